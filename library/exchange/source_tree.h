// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A book's tree read from another form (a text, a RenLib library, an SGF tree, game records),
// entered line by line into a staging tree as loading enters a book's lines, with what every
// import shares: the first N moves of every line kept when asked (--depth N), the moves whose
// score was a default noted, and a source larger than the tables measured instead of refused at
// its first move too many.
//
// A source that needs more than the tables hold (30 000 nodes, 100 continuations of a position) is
// read on to its end all the same, at ever smaller depths: whenever a move finds no room, every
// move at the deepest depth still in the tree is taken out and no deeper move is entered from then
// on. The tree then holds the first N moves of every line read so far, and the source up to there
// did not fit at depth N + 1; so when the source ends, N is the largest depth at which the whole
// source fits, found in one pass. An import refuses such a source and names N.

#include "core/editor_state.h"
#include "library/tree/book_staging.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace library {

// How a source fitted the tables.
struct SourceFit {
    int asked = core::maxmoves;  // the depth asked for: moves deeper than it are not entered
    bool cut = false;            // the source does not fit at `asked`
    // When cut: the largest depth at which it fits (0 when not even the first moves do), and why
    // one move deeper does not: what the tables ran out of (toomanyrecords or
    // toomanycontinuations) for the move that found no room last, its depth, and the cells of its
    // line up to it (the position that had no room for another continuation).
    int depth = core::maxmoves;
    TreeBuilder::Status why = TreeBuilder::Status::ok;
    int whydepth = 0;
    std::vector<std::uint8_t> whyline;
    int nodes = 0;  // nodes of the tree at `depth`, the root included
    // Moves of the source deeper than `asked`, left out (each move of the source once, as it was
    // read: a line that repeats an earlier one's moves adds none).
    std::size_t beyond = 0;
};

// Why a move could not be entered, in words: "would need more than 30000 tree nodes", "would give
// a position more than 100 continuations", ...
std::string describe(TreeBuilder::Status status);

class SourceTree {
public:
    // Clears builder; moves deeper than depth (1..225) are not entered.
    explicit SourceTree(TreeBuilder& builder, int depth = core::maxmoves);

    enum class Entered {
        fresh,     // a new node
        followed,  // a move the tree already held, which keeps its first score
        beyond,    // deeper than the depth asked for (or, once the source did not fit, the depth
                   // that fits): not entered
        samecell,  // a cell the line already holds: not entered
    };

    // Starts a line whose first `shared` moves are those of the line before (as
    // TreeBuilder::beginline).
    void beginline(int shared = 0);
    // Enters the line's next move with its score; chosen is false for a score no one gave it (a
    // default), and such a new node is noted in unchosen().
    Entered entermove(std::uint8_t packed, std::uint8_t score, bool chosen = true);
    void endline();

    // Moves of the line so far, those not entered included.
    [[nodiscard]] int depth() const { return depth_; }
    // The node of the line's move at depth d (1..the entered moves of the line).
    [[nodiscard]] std::int32_t node(int d) const { return builder_.pathnode(d); }

    // New nodes whose score came from the source, and those at a default score (the builder's
    // numbers, in the order they were made). Once the source did not fit, these are no longer
    // kept: the import is refused.
    [[nodiscard]] std::size_t scored() const { return scored_; }
    [[nodiscard]] const std::vector<std::int32_t>& unchosen() const { return unchosen_; }

    // Whether the source has turned out larger than the tables at the depth asked.
    [[nodiscard]] bool cut() const { return fit_.cut; }
    // How the source fitted, once it has been read to its end.
    [[nodiscard]] const SourceFit& fit();
    // Ends the last line and hands out how the source fitted and the new nodes at a default score.
    void finish(SourceFit& fit, std::vector<std::int32_t>& unchosen);

private:
    // Lowers the depth the tree holds below `deepest` after a move found no room.
    void cut(int deepest, TreeBuilder::Status why);

    TreeBuilder& builder_;
    SourceFit fit_;
    int cap_;          // the deepest move entered: asked, or less once the source did not fit
    int depth_ = 0;    // moves of the line so far
    int entered_ = 0;  // moves of the line in the builder (at most cap_)
    std::size_t scored_ = 0;
    std::vector<std::int32_t> unchosen_;
    std::vector<int> perdepth_;  // nodes at each depth, to find the deepest one left
};

}  // namespace library
