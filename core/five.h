// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Five in a row: the lines of stones of one colour through a stone that win for that colour
// under a rule, as the board marks them and as deciding that a game is won needs them.

#include "core/editor_state.h"
#include "core/rules.h"

#include <array>

namespace core {

// One run of stones along a row, a column or a diagonal, from its first cell to its last.
struct Run {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// Winning runs, at most one in each of the four directions.
struct FiveRuns {
    std::array<Run, 4> runs{};
    int count = 0;
};

// The runs through the stone at (x, y) that win for its colour under rule (rules.h: five or
// more, or exactly five); none when the cell is empty. Under renju black's overline is no win,
// and a run of exactly five wins whatever other line the same stone makes.
[[nodiscard]] FiveRuns fiveruns(const Stones& stones, int x, int y, Rule rule);

// The runs through the last stone of the editor's board (number moveno - 1; odd numbers black,
// even ones white); none on an empty board.
[[nodiscard]] FiveRuns fiveruns(const EditorState& state, Rule rule = Rule::freestyle);

}  // namespace core
