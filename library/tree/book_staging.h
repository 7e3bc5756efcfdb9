// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The staging tree: a plain book's records (or a text's lines) entered the way loading enters
// them, in a table of its own, and installed into the editor's tables only when the whole book
// is sound.
//
// Reading is all or nothing: a book that no save can produce, or that does not fit the tables,
// is refused with the fault and its byte position, and the editor state is left untouched.

#include "core/editor_state.h"
#include "library/tree/book_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace library {

// Builds a tree from lines the way loading enters them (a move already under the current node is
// followed and keeps its first score; a new one is appended after its siblings), in a staging
// table of its own so that a refused book never reaches the editor state. Consecutive lines of
// a saved book share their first moves: the builder keeps the previous line's path, and the
// moves a line shares with it are taken from there instead of being looked up again.
class TreeBuilder {
public:
    enum class Status { ok, samecell, toomanycontinuations, toomanyrecords };

    TreeBuilder();

    void clear();
    // Nodes of the tree built so far, the root included.
    [[nodiscard]] int nodecount() const { return static_cast<int>(nodes_.size()); }
    // Starts a line; its first `shared` moves are those of the previous line (at most its length).
    void beginline(int shared = 0);
    Status entermove(std::uint8_t packed, std::uint8_t score);
    void endline();

    // Takes every node deeper than `depth` moves out of the tree; the others keep their order and
    // close up their numbers, and the line being entered keeps its moves up to that depth. When
    // renumber is given, (*renumber)[n] is the new number of the old node n, -1 when it was taken
    // out. For a source larger than the tables: the first `depth` moves of every line.
    void cutbelow(int depth, std::vector<std::int32_t>* renumber = nullptr);

    // Moves of the line being entered so far (after endline, of the line just ended).
    [[nodiscard]] int depth() const { return depth_; }

    // The previous line's cells, move 1 first, while no new line has begun.
    [[nodiscard]] std::span<const std::uint8_t> lastline() const {
        return {pathcell_.data() + 1, static_cast<std::size_t>(depth_)};
    }

    // A read-only look at the tree built so far, node 0 the root. A node's children run from
    // firstchild on through nextsibling, in the order they were entered (the slot order install
    // gives them); 0 ends the run. Node numbers are those of the builder, not of any install.
    [[nodiscard]] std::int32_t firstchild(std::int32_t node) const { return at(node).first; }
    [[nodiscard]] std::int32_t nextsibling(std::int32_t node) const { return at(node).sibling; }
    [[nodiscard]] std::int32_t parentof(std::int32_t node) const { return at(node).parent; }
    [[nodiscard]] std::uint8_t cellof(std::int32_t node) const { return at(node).cell; }
    [[nodiscard]] std::uint8_t scoreof(std::int32_t node) const { return at(node).score; }
    // The node at `depth` of the line being entered (depth 0: the root), up to its last move.
    [[nodiscard]] std::int32_t pathnode(int depth) const {
        return path_[static_cast<std::size_t>(depth)];
    }

    // Gives a node of the tree built so far another score.
    void setscore(std::int32_t node, std::uint8_t score) {
        nodes_[static_cast<std::size_t>(node)].score = score;
    }

    // Replaces the editor's tree by this one and leaves the empty board: all records that were
    // in use are cleared (every child slot), nodecount, curnode, moveno, board and movehist are
    // reset. curx, cury and the score display are left alone.
    void install(core::EditorState& state) const;

private:
    struct Node {
        std::int32_t parent = 0;
        std::int32_t first = 0;  // first child, 0 when none
        std::int32_t last = 0;   // last child
        std::int32_t sibling = 0;
        std::uint8_t cell = 0;  // packed point
        std::uint8_t score = 0;
        std::uint8_t children = 0;
    };

    void dropfrom(int depth);  // takes the path's moves from `depth` on off the line
    [[nodiscard]] const Node& at(std::int32_t node) const {
        return nodes_[static_cast<std::size_t>(node)];
    }

    std::vector<Node> nodes_;
    // Per node, a bit for each cell one of its children stands on: a move new to a position is
    // known to be new without walking the position's children.
    std::vector<std::array<std::uint64_t, 4>> childcells_;
    std::array<std::int32_t, core::maxmoves + 1> path_{};  // node at each depth of the line
    std::array<std::uint8_t, core::maxmoves + 1> pathcell_{};
    std::array<std::uint8_t, cellcount> onpath_{};  // depth at which a cell is used, 0 if not
    int depth_ = 0;                                 // moves of the line so far
    int previous_ = 0;  // length of the previous line, whose path the current one may follow
    bool following_ = false;
};

// Told of every record parsebook has entered, for a caller that looks at more than the tree
// (the tool's check): the record's number, the position of its first byte in the score half, its
// move count, how many of its first moves are the previous record's (the same cells), and how
// many nodes the tree had before it, so a node of its path numbered from there on is one the
// record made. Its path is the builder's pathnode(1..count) at that moment.
class RecordWatch {
public:
    virtual void entered(std::size_t record, std::size_t start, int count, int shared,
                         std::int32_t nodesbefore) = 0;

protected:
    ~RecordWatch() = default;
};

// Reads a plain book into the builder (cleared first). Refuses what no save produces.
std::optional<BookFault> parsebook(std::span<const std::uint8_t> plain, TreeBuilder& builder,
                                   RecordWatch* watch = nullptr);

// The staging table loads build in: allocated once, on first use, like the editor's own tables.
TreeBuilder& stagingbuilder();

// Parses a plain book and, when it is sound, installs it into the state; a refused book leaves
// the state exactly as it was.
std::optional<BookFault> loadbook(std::span<const std::uint8_t> plain, core::EditorState& state);

}  // namespace library
