// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/tree/book_outline.h"

#include "library/tree/book_labels.h"

#include <cstring>

namespace library {

// Flattens a tree into one array of nodes in depth-first order, and turns any node of that array
// into its move order as text. Both builders keep the array index of the open node at each depth:
// a node finds its parent one level up, and its end is set to the array's size once its subtree is
// complete. The text side climbs parent links only as far as the path it already holds, then
// appends the missing moves from the label tables.
Outline outline(const TreeBuilder& builder, std::vector<std::int32_t>* index) {
    Outline result;
    std::vector<OutlineNode>& nodes = result.nodes_;
    nodes.reserve(static_cast<std::size_t>(builder.nodecount()));
    if (index != nullptr) {
        index->assign(static_cast<std::size_t>(builder.nodecount()), 0);
    }
    // The outline's number of the node at each depth of the walk.
    std::array<std::int32_t, core::maxmoves + 1> open{};
    auto enter = [&](std::int32_t node, int depth) {
        const auto at = static_cast<std::int32_t>(nodes.size());
        OutlineNode& n = nodes.emplace_back();
        n.parent = depth == 0 ? 0 : open[static_cast<std::size_t>(depth - 1)];
        n.cell = depth == 0 ? 0 : builder.cellof(node);
        n.score = depth == 0 ? 0 : builder.scoreof(node);
        n.depth = static_cast<std::uint8_t>(depth);
        if (depth > 0) {
            ++nodes[static_cast<std::size_t>(n.parent)].children;
        }
        // Replaces the previous node at this depth, so that one must be closed first or its end
        // would stay 0.
        open[static_cast<std::size_t>(depth)] = at;
        if (index != nullptr) {
            (*index)[static_cast<std::size_t>(node)] = at;
        }
    };
    auto close = [&](int depth) {
        nodes[static_cast<std::size_t>(open[static_cast<std::size_t>(depth)])].end =
            static_cast<std::int32_t>(nodes.size());
    };
    // Depth first, children in the order they were entered, as a save walks the installed tree.
    std::int32_t node = 0;
    int depth = 0;
    enter(0, 0);
    while (true) {
        if (const std::int32_t child = builder.firstchild(node); child != 0) {
            node = child;
            enter(node, ++depth);
            continue;
        }
        // Climbs past last siblings, closing each. With root 0, A 1, A's child B 2 and A's sibling
        // C, leaving B sets the ends of B and A to 3, the number C then gets.
        while (depth > 0 && builder.nextsibling(node) == 0) {
            close(depth--);
            node = builder.parentof(node);
        }
        close(depth);
        if (depth == 0) {
            break;
        }
        node = builder.nextsibling(node);
        enter(node, depth);
    }
    return result;
}

// Needs entries in depth-first order with depths from 1, each at most one deeper than the entry
// before it, because a parent is looked up at depth d - 1.
Outline outline(const core::TreeShape& shape) {
    Outline result;
    std::vector<OutlineNode>& nodes = result.nodes_;
    nodes.reserve(shape.size() + 1);
    // The outline's number of the node at each depth of the walk.
    std::array<std::int32_t, core::maxmoves + 1> open{};
    int depth = 0;
    nodes.emplace_back();
    for (const std::uint64_t entry : shape) {
        // An entry holds x, y, score and depth from the low byte up: 0x02320708 is depth 2, score
        // 50, y 7, x 8.
        const int d = static_cast<int>(entry >> 24 & 0xFF);
        // Going from depth 3 to an entry at depth 2 closes depths 3 and 2; a child one deeper
        // closes nothing.
        for (; depth >= d; --depth) {
            nodes[static_cast<std::size_t>(open[static_cast<std::size_t>(depth)])].end =
                static_cast<std::int32_t>(nodes.size());
        }
        const auto at = static_cast<std::int32_t>(nodes.size());
        OutlineNode& n = nodes.emplace_back();
        n.parent = open[static_cast<std::size_t>(d - 1)];
        n.cell = packpoint(static_cast<int>(entry & 0xFF), static_cast<int>(entry >> 8 & 0xFF));
        n.score = static_cast<std::uint8_t>(entry >> 16 & 0xFF);
        n.depth = static_cast<std::uint8_t>(d);
        ++nodes[static_cast<std::size_t>(n.parent)].children;
        open[static_cast<std::size_t>(d)] = at;
        depth = d;
    }
    // The last line and the root are still open here; an empty shape leaves the root alone with
    // end 1.
    for (; depth >= 0; --depth) {
        nodes[static_cast<std::size_t>(open[static_cast<std::size_t>(depth)])].end =
            static_cast<std::int32_t>(nodes.size());
    }
    return result;
}

std::string_view OrderText::of(std::int32_t node) {
    // Up from the node until a node of the text's path: the moves below it are rebuilt.
    std::array<std::int32_t, core::maxmoves + 1> up;  // filled from the depth it ends at
    int d = outline_[node].depth;
    const int depth = d;
    std::int32_t n = node;
    // The depth test comes first because path entries beyond depth_ may be stale. The climb stops
    // at the root at the latest, since path_[0] stays 0.
    while (d > depth_ || path_[static_cast<std::size_t>(d)] != n) {
        up[static_cast<std::size_t>(d)] = n;
        n = outline_[n].parent;
        --d;
    }
    // After "h8:50 i9:60", a sibling of i9 restarts at offset 5, just behind "h8:50".
    char* out = text_.data() + end_[static_cast<std::size_t>(d)];
    for (++d; d <= depth; ++d) {
        const std::int32_t at = up[static_cast<std::size_t>(d)];
        const OutlineNode& move = outline_[at];
        if (d > 1) {
            *out++ = ' ';
        }
        const detail::Label& cell = detail::labels.cells[move.cell];
        // Copies all four bytes, length included; out advances by the length alone, so the next
        // write or the returned view's end drops the surplus.
        std::memcpy(out, cell.data(), cell.size());
        out += cell[3];
        if (scores_) {
            *out++ = ':';
            const detail::Label& score = detail::labels.scores[move.score];
            std::memcpy(out, score.data(), score.size());
            out += score[3];
        }
        path_[static_cast<std::size_t>(d)] = at;
        end_[static_cast<std::size_t>(d)] = static_cast<std::uint16_t>(out - text_.data());
    }
    depth_ = depth;
    return {text_.data(), end_[static_cast<std::size_t>(depth)]};
}

}  // namespace library
