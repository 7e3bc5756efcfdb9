// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/five.h"

namespace core {

FiveRuns fiveruns(const EditorState& state) {
    FiveRuns found;
    const int last = state.moveno - 1;
    // On an empty board moveno is 1, so last is 0 and there is no stone to start from.
    if (last < 1 || last > maxmoves) {
        return found;
    }
    const histentry at = state.movehist[static_cast<std::size_t>(last)];
    const int x = at.x;
    const int y = at.y;
    // The coordinates are checked before they index the board, and the cell must still hold this
    // stone's number.
    if (x >= boardsize || y >= boardsize || state.board[x][y] != last) {
        return found;
    }
    // A stone of the last stone's colour: a number of the same parity.
    const auto same = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= boardsize || cy >= boardsize) {
            return false;
        }
        const int n = state.board[cx][cy];
        // Zero is even, so without the first test empty cells would count as white stones.
        return n != 0 && n % 2 == last % 2;
    };
    constexpr std::array<std::array<int, 2>, 4> directions{{{1, 0}, {0, 1}, {1, 1}, {1, -1}}};
    for (const auto& [dx, dy] : directions) {
        int back = 0;
        while (same(x - dx * (back + 1), y - dy * (back + 1))) {
            ++back;
        }
        int ahead = 0;
        while (same(x + dx * (ahead + 1), y + dy * (ahead + 1))) {
            ++ahead;
        }
        // The 1 is the last stone itself: in a row filled from x 3 to 7 with the last stone at 5,
        // back and ahead are both 2, giving 5.
        if (back + ahead + 1 >= 5) {
            found.runs[static_cast<std::size_t>(found.count++)] = {x - dx * back, y - dy * back,
                                                                   x + dx * ahead, y + dy * ahead};
        }
    }
    return found;
}

}  // namespace core
