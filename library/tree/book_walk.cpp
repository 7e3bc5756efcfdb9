// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/tree/book_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace library {

namespace {

Bytes copied(const Buffer& plain) {
    return Bytes(plain.data(), plain.data() + plain.size());
}

}  // namespace

// One walk, the score half written straight into its place and the move half past the end of
// the largest score half the tree could make (every node a leaf of a full board), then moved
// down behind the score half: the space costs address space only, pages are taken as they are
// written, and the move was 0.6 ms of the 11.8 MB book where a second walk to size the halves
// first would cost the whole walk again.
bool writeplain(const core::EditorState& state, Buffer& plain) {
    const std::size_t bound =
        static_cast<std::size_t>(std::clamp(state.nodecount, 1, core::maxnodes)) *
        (core::maxmoves + 1);
    plain.clear();
    plain.resize(2 * bound + 2);
    std::uint8_t* s = plain.data();
    std::uint8_t* const movesfrom = plain.data() + bound + 1;
    std::uint8_t* m = movesfrom;
    const bool walked = walklines(state, [&](const LineView& line) {
        const std::size_t n = line.points.size();
        *s++ = 0;
        std::memcpy(s, line.scores.data(), n);
        s += n;
        *m++ = static_cast<std::uint8_t>(n);
        std::memcpy(m, line.points.data(), n);
        m += n;
    });
    if (!walked) {
        plain.clear();
        return false;
    }
    const auto half = static_cast<std::size_t>(s - plain.data());
    *s++ = fillerbyte;
    std::memmove(s, movesfrom, half);
    s[half] = fillerbyte;
    plain.resize(2 * half + 2);
    return true;
}

void writeplain(const Outline& book, Buffer& plain) {
    // Walking the nodes by index is the save's depth-first walk; a leaf ends a record of its
    // depth. A first pass sizes the halves (a few bytes a node), the second writes them.
    std::size_t half = 0;
    for (std::int32_t i = 1; i < book.size(); ++i) {
        half += book.leaf(i) ? std::size_t{book[i].depth} + 1 : 0;
    }
    if (book.size() <= 1) {
        half = 1;  // the empty book: one record of no move
    }
    plain.clear();
    plain.resize(2 * half + 2);
    std::array<std::uint8_t, core::maxmoves + 1> scores{};
    std::array<std::uint8_t, core::maxmoves + 1> points{};
    std::uint8_t* s = plain.data();
    std::uint8_t* m = plain.data() + half + 1;
    if (book.size() <= 1) {
        *s++ = 0;
        *m++ = 0;
    }
    for (std::int32_t i = 1; i < book.size(); ++i) {
        const OutlineNode& node = book[i];
        scores[node.depth] = node.score;
        points[node.depth] = node.cell;
        if (book.leaf(i)) {
            const std::size_t n = node.depth;
            *s++ = 0;
            std::memcpy(s, scores.data() + 1, n);
            s += n;
            *m++ = static_cast<std::uint8_t>(n);
            std::memcpy(m, points.data() + 1, n);
            m += n;
        }
    }
    plain.data()[half] = fillerbyte;
    plain.data()[2 * half + 1] = fillerbyte;
}

Bytes writebook(const core::EditorState& state) {
    Buffer plain;
    return writeplain(state, plain) ? copied(plain) : Bytes{};
}

Bytes writebook(const TreeBuilder& tree) {
    Buffer plain;
    writeplain(outline(tree), plain);
    return copied(plain);
}

}  // namespace library
