// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree_walk.h"

namespace core {

namespace {

// Visits node and every record below it once, each with whether it is a leaf.
template <class Visit> void walkbelow(const EditorState& state, std::int32_t node, Visit&& visit) {
    // A number outside the table gets no visit, so both counts come out as 0.
    if (node < 0 || node >= maxnodes) {
        return;
    }
    std::vector<std::int32_t> pending{node};
    pending.reserve(maxchildren);
    // A tree visits each record once; the bound keeps a damaged table from looping.
    for (int visits = 0; !pending.empty() && visits < maxnodes; ++visits) {
        const movenode& n = state.movelist[static_cast<std::size_t>(pending.back())];
        // n refers into movelist, not into pending, so it outlives this pop and the pushes below.
        pending.pop_back();
        bool leaf = true;
        for (const std::int32_t child : n.next) {
            if (child != 0) {
                leaf = false;
                pending.push_back(child);
            }
        }
        visit(leaf);
    }
}

}  // namespace

int linesthrough(const EditorState& state, std::int32_t node) {
    int lines = 0;
    walkbelow(state, node, [&](bool leaf) { lines += leaf ? 1 : 0; });
    return lines;
}

int movesbelow(const EditorState& state, std::int32_t node) {
    int moves = 0;
    walkbelow(state, node, [&](bool) { ++moves; });
    return moves;
}

std::int32_t childat(const EditorState& state, std::int32_t node, int x, int y) {
    for (const std::int32_t k : state.movelist[static_cast<std::size_t>(node)].next) {
        const movenode& c = state.movelist[static_cast<std::size_t>(k)];
        // An empty slot holds 0, which is also the root's record number; without the k != 0 test
        // the root's own x and y could match.
        if (k != 0 && c.x == x && c.y == y) {
            return k;
        }
    }
    return -1;
}

std::int32_t bestchild(const EditorState& state, std::int32_t node) {
    std::int32_t best = -1;
    for (const std::int32_t k : state.movelist[static_cast<std::size_t>(node)].next) {
        // The first child is taken whatever its score, and after it only a strictly higher one:
        // scores 5, 9, 9 give the second child.
        if (k != 0 && (best < 0 || state.movelist[static_cast<std::size_t>(k)].score >
                                       state.movelist[static_cast<std::size_t>(best)].score)) {
            best = k;
        }
    }
    return best;
}

std::int32_t nodeofstone(const EditorState& state, int stone) {
    if (stone < 1 || stone >= state.moveno) {
        return -1;
    }
    std::int32_t node = state.curnode;
    // moveno is the number of the next stone, so curnode is stone moveno - 1. With moveno 6, stone
    // 3 is two parent steps up from stone 5.
    for (int depth = state.moveno - 1; depth > stone && node != 0; --depth) {
        node = state.movelist[static_cast<std::size_t>(node)].parent;
    }
    return node != 0 ? node : -1;
}

void treeshape(const EditorState& state, TreeShape& shape) {
    shape.clear();
    struct frame {
        std::int32_t node;
        int slot;  // the next child slot to look at
    };
    std::vector<frame> path{{0, 0}};
    path.reserve(maxmoves + 1);
    // Only recorded moves count as visits, not the steps back up; the bound ends the walk even if
    // damaged slots form a loop.
    for (int visits = 0; !path.empty() && visits < maxnodes;) {
        frame& top = path.back();
        const movenode& n = state.movelist[static_cast<std::size_t>(top.node)];
        while (top.slot < maxchildren && n.next[static_cast<std::size_t>(top.slot)] == 0) {
            ++top.slot;
        }
        // Every slot has been looked at, so the walk returns to the parent, whose slot already
        // points past this child.
        if (top.slot == maxchildren) {
            path.pop_back();
            continue;
        }
        // The slot advances before the push below, which may move the frames and leave top
        // dangling.
        const std::int32_t child = n.next[static_cast<std::size_t>(top.slot++)];
        const movenode& c = state.movelist[static_cast<std::size_t>(child)];
        // x starts at bit 0, y at bit 8, the score at bit 16 and the depth at bit 24. The path
        // still ends at the parent here, so its size is the child's depth: 1 for a move right
        // under the root.
        shape.push_back(std::uint64_t{c.x} | std::uint64_t{c.y} << 8 |
                        std::uint64_t{c.score} << 16 | std::uint64_t{path.size()} << 24);
        path.push_back({child, 0});
        ++visits;
    }
}

}  // namespace core
