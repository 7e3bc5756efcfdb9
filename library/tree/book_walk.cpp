// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/tree/book_walk.h"

#include <algorithm>
#include <array>

namespace library {

// One walk, writing the score half straight into the book and the move half beside it. Both are
// reserved for the largest book the tree could make (every node a leaf of a full board), which
// costs address space only: pages are taken as they are written.
Bytes writebook(const core::EditorState& state) {
    const std::size_t bound =
        static_cast<std::size_t>(std::clamp(state.nodecount, 1, core::maxnodes)) *
        (core::maxmoves + 1);
    Bytes plain;
    plain.reserve(2 * bound + 2);
    Bytes moves;
    moves.reserve(bound);
    const bool walked = walklines(state, [&](const LineView& line) {
        plain.push_back(0);
        plain.insert(plain.end(), line.scores.begin(), line.scores.end());
        moves.push_back(static_cast<std::uint8_t>(line.points.size()));
        moves.insert(moves.end(), line.points.begin(), line.points.end());
    });
    if (!walked) {
        return {};
    }
    plain.push_back(fillerbyte);
    plain.insert(plain.end(), moves.begin(), moves.end());
    plain.push_back(fillerbyte);
    return plain;
}

Bytes writebook(const TreeBuilder& tree) {
    // The path's scores and points at each depth, and the node whose children come next.
    std::array<std::uint8_t, core::maxmoves + 1> scores{};
    std::array<std::uint8_t, core::maxmoves + 1> points{};
    std::array<std::int32_t, core::maxmoves + 1> path{};
    // Depth first from the root, calling leaf(depth) at every leaf, children in entry order.
    auto walk = [&](auto&& leaf) {
        int d = 0;
        path[0] = 0;
        std::int32_t next = tree.firstchild(0);
        while (true) {
            if (next != 0) {
                ++d;
                path[static_cast<std::size_t>(d)] = next;
                scores[static_cast<std::size_t>(d)] = tree.scoreof(next);
                points[static_cast<std::size_t>(d)] = tree.cellof(next);
                next = tree.firstchild(next);
                continue;
            }
            if (tree.firstchild(path[static_cast<std::size_t>(d)]) == 0) {
                leaf(d);
            }
            // Up to the first node with a next sibling.
            while (d > 0 && tree.nextsibling(path[static_cast<std::size_t>(d)]) == 0) {
                --d;
            }
            if (d == 0) {
                return;
            }
            next = tree.nextsibling(path[static_cast<std::size_t>(d)]);
            --d;
        }
    };
    std::size_t half = 0;  // the records' bytes in each half
    walk([&](int d) { half += static_cast<std::size_t>(d) + 1; });
    Bytes plain(2 * half + 2);
    std::uint8_t* s = plain.data();
    std::uint8_t* m = plain.data() + half + 1;
    walk([&](int d) {
        const auto n = static_cast<std::size_t>(d);
        *s++ = 0;
        std::copy_n(scores.data() + 1, n, s);
        s += n;
        *m++ = static_cast<std::uint8_t>(n);
        std::copy_n(points.data() + 1, n, m);
        m += n;
    });
    plain[half] = fillerbyte;
    plain[2 * half + 1] = fillerbyte;
    return plain;
}

}  // namespace library
