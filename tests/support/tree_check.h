// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Checks that an editor state is a sound tree inside its tables: every index in range, every
// attached node reached once with its parent link right, cells on the board, no two stones on one
// cell in a line, no two children of a node on the same cell, no line longer than a board.
// Returns what is wrong, or an empty string.

#include "core/editor_state.h"

#include <array>
#include <string>
#include <vector>

namespace testsupport {

inline std::string checktree(const core::EditorState& state) {
    if (state.nodecount < 1 || state.nodecount > core::maxnodes) {
        return "nodecount " + std::to_string(state.nodecount) + " outside the table";
    }
    if (state.curnode < 0 || state.curnode >= state.nodecount) {
        return "curnode " + std::to_string(state.curnode) + " not in use";
    }
    std::vector<bool> seen(static_cast<std::size_t>(state.nodecount), false);
    seen[0] = true;
    struct Frame {
        std::int32_t node;
        int depth;
    };
    std::vector<Frame> stack{{0, 0}};
    std::array<std::int32_t, core::maxmoves + 1> path{};
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        path[static_cast<std::size_t>(f.depth)] = f.node;
        const core::movenode& node = state.movelist[static_cast<std::size_t>(f.node)];
        std::array<bool, 225> childcells{};
        for (const std::int32_t child : node.next) {
            if (child == 0) {
                continue;
            }
            if (child < 0 || child >= state.nodecount) {
                return "node " + std::to_string(f.node) + " links " + std::to_string(child) +
                       ", not in use";
            }
            if (seen[static_cast<std::size_t>(child)]) {
                return "node " + std::to_string(child) + " is reached twice";
            }
            seen[static_cast<std::size_t>(child)] = true;
            const core::movenode& c = state.movelist[static_cast<std::size_t>(child)];
            if (c.parent != f.node) {
                return "node " + std::to_string(child) + " has the wrong parent";
            }
            if (c.x >= core::boardsize || c.y >= core::boardsize) {
                return "node " + std::to_string(child) + " is off the board";
            }
            const int cell = c.y * core::boardsize + c.x;
            if (childcells[static_cast<std::size_t>(cell)]) {
                return "node " + std::to_string(f.node) + " has two children on one cell";
            }
            childcells[static_cast<std::size_t>(cell)] = true;
            if (f.depth + 1 > core::maxmoves) {
                return "a line is longer than a board holds";
            }
            for (int d = 1; d <= f.depth; ++d) {
                const core::movenode& a =
                    state.movelist[static_cast<std::size_t>(path[static_cast<std::size_t>(d)])];
                if (a.x == c.x && a.y == c.y) {
                    return "node " + std::to_string(child) + " repeats a cell of its line";
                }
            }
            stack.push_back({child, f.depth + 1});
        }
    }
    return {};
}

}  // namespace testsupport
