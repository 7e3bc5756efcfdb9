// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The walk of the editor's tree: every line, leaf by leaf, in the order a save writes them, and
// the plain book that walk makes.

#include "core/editor_state.h"
#include "library/tree/book_bytes.h"
#include "library/tree/book_outline.h"
#include "library/tree/book_staging.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace library {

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
// The same bytes for a staging tree, as if it were installed (its children in the order they
// were entered): without the editor's tables, so a tool that writes a tree it built never fills
// and walks them.
Bytes writebook(const TreeBuilder& tree);

// The same bytes into plain, replacing what it held, in fresh memory and with no copy (what a
// save writes from): for the editor's tree (false, with plain empty, when it cannot be walked)
// and for a book's outline, whose save order is the order its lines are written in.
bool writeplain(const core::EditorState& state, Buffer& plain);
void writeplain(const Outline& book, Buffer& plain);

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
