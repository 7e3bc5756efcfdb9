// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Five in a row: the lines of stones of one colour that the last stone completes, five or more
// stones long, as the board marks them.

#include "core/editor_state.h"

#include <array>

namespace core {

// One run of stones along a row, a column or a diagonal, from its first cell to its last.
struct Run {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// The runs through the last stone (number moveno - 1) of five or more stones of its colour (odd
// numbers black, even ones white), at most one in each of the four directions; none on an empty
// board or when the last stone completes none.
struct FiveRuns {
    std::array<Run, 4> runs{};
    int count = 0;
};
[[nodiscard]] FiveRuns fiveruns(const EditorState& state);

}  // namespace core
