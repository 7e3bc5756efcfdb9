#pragma once

// The book file's bytes, in memory: packed points, the position-keyed scrambling, reading a plain
// book into a tree and writing a tree into a plain book. Nothing here touches the file system.
//
// Layout of the plain book: two halves of equal length N, the score half at positions 1..N and
// the move half at N+1..2N (positions count from 1). Each line of the tree is one record, laid
// side by side in the two halves: byte 0 holds 0 (score half) and the move count n (move half),
// bytes 1..n hold the scores and packed points of the line's moves. Each half ends with one
// filler byte that no reader reads.
//
// Reading is all or nothing: a book that no save can produce, or that does not fit the tables,
// is refused with the fault and its byte position, and the editor state is left untouched.

#include "core/editor_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace library {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t fillerbyte = 0;
inline constexpr int cellcount = core::boardsize * core::boardsize;

struct Cell {
    int x;
    int y;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// One byte per cell, numbered row by row from the bottom-left corner: 15 * (14 - y) + x.
std::uint8_t packpoint(int x, int y);
Cell unpackpoint(std::uint8_t packed);

// Key of the byte at position (from 1) in a file of the given length.
std::uint8_t scramblekey(std::size_t position, std::size_t length);
// Scrambles or descrambles a whole file's bytes in place; the same step serves both ways.
void scramble(std::span<std::uint8_t> bytes);

// Why a book was refused. position is the 1-based byte position of the offending byte in the
// file (the same in its scrambled and plain forms); record and move are 1-based, 0 when none.
struct BookFault {
    enum class Kind {
        onebyte,               // a file of exactly one byte
        countabove225,         // a record's move count above 225
        badpoint,              // a packed point above 224
        runsintofiller,        // a record that runs into its half's filler byte or past it
        samecell,              // a line that puts two stones on one cell
        toomanycontinuations,  // a position with more continuations than a node has slots
        toomanyrecords,        // a tree with more nodes than movelist has records
    };
    Kind kind;
    std::size_t position = 0;
    std::size_t record = 0;
    int move = 0;
    int value = 0;  // the offending count or packed point, where there is one
};

// English, for the command-line tool and logs: e.g. "byte 17 (record 2, move 3): packed point
// 230 is not a board cell".
std::string describe(const BookFault& fault);

struct Move {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t score = 0;
    friend bool operator==(const Move&, const Move&) = default;
};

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

    // The previous line's cells, move 1 first, while no new line has begun.
    [[nodiscard]] std::span<const std::uint8_t> lastline() const {
        return {pathcell_.data() + 1, static_cast<std::size_t>(depth_)};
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

// Reads a plain book into the builder (cleared first). Refuses what no save produces.
std::optional<BookFault> parsebook(std::span<const std::uint8_t> plain, TreeBuilder& builder);

// The staging table loads build in: allocated once, on first use, like the editor's own tables.
TreeBuilder& stagingbuilder();

// Parses a plain book and, when it is sound, installs it into the state; a refused book leaves
// the state exactly as it was.
std::optional<BookFault> loadbook(std::span<const std::uint8_t> plain, core::EditorState& state);

// One line of the tree as walklines hands it out: its moves, and the same moves as the packed
// points and scores a record stores.
struct LineView {
    std::span<const Move> moves;
    std::span<const std::uint8_t> points;
    std::span<const std::uint8_t> scores;
};

// Calls fn(const LineView&) for every line of the tree, leaf by leaf, depth first, the children
// of every node in slot order, every child of the root and all child slots included. A tree whose
// root has no child is one line of no move. Returns false only for a tree deeper than a board
// holds, which the tree procedures cannot build.
template <class Fn> bool walklines(const core::EditorState& state, Fn&& fn);

// The plain book of the tree, filler bytes included: what a save writes before scrambling.
// Empty when the tree cannot be walked (see walklines).
Bytes writebook(const core::EditorState& state);

// ---------------------------------------------------------------------------------------------

namespace detail {
// The first slot from `from` on that holds a child, or maxchildren; empty slots are passed over
// four at a time.
inline int nextchild(const core::movenode& node, int from) {
    const std::int32_t* slots = node.next.data();
    int j = from;
#if defined(__SSE2__)
    for (; j + 4 <= core::maxchildren; j += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slots + j));
        const int empty = _mm_movemask_epi8(_mm_cmpeq_epi32(four, _mm_setzero_si128()));
        if (empty != 0xFFFF) {
            return j + std::countr_zero(static_cast<unsigned>(~empty & 0xFFFF)) / 4;
        }
    }
#endif
    for (; j < core::maxchildren; ++j) {
        if (slots[j] != 0) {
            return j;
        }
    }
    return core::maxchildren;
}
}  // namespace detail

template <class Fn> bool walklines(const core::EditorState& state, Fn&& fn) {
    std::array<Move, core::maxmoves> moves{};
    std::array<std::uint8_t, core::maxmoves> points{};
    std::array<std::uint8_t, core::maxmoves> scores{};
    std::array<std::int32_t, core::maxmoves + 1> nodes{};
    std::array<std::uint8_t, core::maxmoves + 1> slot{};  // next slot to look at, per depth
    int d = 0;
    nodes[0] = 0;
    slot[0] = 0;
    while (true) {
        const core::movenode& node = state.movelist[static_cast<std::size_t>(nodes[d])];
        const int j = detail::nextchild(node, slot[d]);
        if (j < core::maxchildren) {
            if (d == core::maxmoves) {
                return false;
            }
            slot[d] = static_cast<std::uint8_t>(j + 1);
            const std::int32_t child = node.next[static_cast<std::size_t>(j)];
            const core::movenode& c = state.movelist[static_cast<std::size_t>(child)];
            moves[d] = Move{c.x, c.y, c.score};
            points[d] = packpoint(c.x, c.y);
            scores[d] = c.score;
            ++d;
            nodes[d] = child;
            slot[d] = 0;
            continue;
        }
        if (slot[d] == 0) {  // no child at all: a leaf
            const auto n = static_cast<std::size_t>(d);
            fn(LineView{{moves.data(), n}, {points.data(), n}, {scores.data(), n}});
        }
        if (d == 0) {
            return true;
        }
        --d;
    }
}

}  // namespace library
