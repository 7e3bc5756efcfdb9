// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/five.h"

namespace core {

// Measures the unbroken run of one colour through a stone in four directions and keeps, as end
// cells, those runwins accepts for that colour and rule. The overload for the editor's state finds
// the last stone placed, checks it against the board and passes it on to the first.
FiveRuns fiveruns(const Stones& stones, int x, int y, Rule rule) {
    FiveRuns found;
    const Stone colour = stones.at(x, y);
    if (colour == Stone::empty) {
        return found;
    }
    // The border never holds a stone, so a run ends at the edge of the board.
    const auto& cells = stones.layout();
    const auto own = static_cast<std::uint8_t>(colour);
    const int at = Stones::index(x, y);
    // Must stay in the order of Stones::steps: the step counts the run, the pair here turns the
    // counts into coordinates.
    constexpr std::array<std::array<int, 2>, 4> directions{{{1, 0}, {0, 1}, {1, 1}, {1, -1}}};
    for (std::size_t d = 0; d < directions.size(); ++d) {
        const int step = Stones::steps[d];
        int back = 0;
        while (cells[static_cast<std::size_t>(at - step * (back + 1))] == own) {
            ++back;
        }
        int ahead = 0;
        while (cells[static_cast<std::size_t>(at + step * (ahead + 1))] == own) {
            ++ahead;
        }
        if (runwins(rule, colour == Stone::black, back + ahead + 1)) {
            const auto [dx, dy] = directions[d];
            // From (7, 7) along {1, -1} with back 2 and ahead 2, the run goes from (5, 9) to (9,
            // 5).
            found.runs[static_cast<std::size_t>(found.count++)] = {x - dx * back, y - dy * back,
                                                                   x + dx * ahead, y + dy * ahead};
        }
    }
    return found;
}

FiveRuns fiveruns(const EditorState& state, Rule rule) {
    const int last = state.moveno - 1;
    // With moveno 1 last is 0, so no stone has been placed.
    if (last < 1 || last > maxmoves) {
        return {};
    }
    const histentry at = state.movehist[static_cast<std::size_t>(last)];
    // The range tests come first, as they guard the board index.
    if (at.x >= boardsize || at.y >= boardsize || state.board[at.x][at.y] != last) {
        return {};
    }
    return fiveruns(Stones(state), at.x, at.y, rule);
}

}  // namespace core
