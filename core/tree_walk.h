// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Walks of the tree that answer questions about it: how many lines of the book go through a move,
// which move a stone on the board stands for, and the tree's shape as a save sees it, which tells
// whether the tree would save a different book than the one last read or written. Every walk
// reads the tables only and visits each record at most once, so it is bounded by them.

#include "core/editor_state.h"

#include <cstdint>
#include <vector>

namespace core {

// The lines of the book that go through node: the leaves of its subtree, a move without
// continuations being one line itself. Every child slot below it is looked at.
[[nodiscard]] int linesthrough(const EditorState& state, std::int32_t node);

// The records of node's subtree, node itself included: what deleting the move takes out of the
// book. Every child slot below it is looked at.
[[nodiscard]] int movesbelow(const EditorState& state, std::int32_t node);

// The continuation of node on cell (x, y), wherever in its slots it stands; -1 when it has none.
[[nodiscard]] std::int32_t childat(const EditorState& state, std::int32_t node, int x, int y);

// The continuation of node with the highest score, the first in slot order among equals; -1 when
// node has none.
[[nodiscard]] std::int32_t bestchild(const EditorState& state, std::int32_t node);

// The move of stone number `stone` on the board (1 to moveno - 1): the ancestor of curnode at that
// depth. -1 for any other number.
[[nodiscard]] std::int32_t nodeofstone(const EditorState& state, int stone);

// The tree as a save writes it: every move the root leads to, depth first, the children of each
// position in slot order (the order a save writes its lines in), each entry its cell, score and
// depth. The root's own score, which no book holds, and detached moves are not part of it. Two
// trees have the same shape exactly when a save writes the same book for both: a position never
// holds two moves on one cell, so the lines a save writes make the tree again.
using TreeShape = std::vector<std::uint64_t>;
void treeshape(const EditorState& state, TreeShape& shape);

}  // namespace core
