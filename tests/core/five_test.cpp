// SPDX-License-Identifier: GPL-3.0-or-later
// Five in a row: which runs through the last stone are found, and which are not, under each
// rule.

#include "core/five.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    const char* moves;            // cells in move order, "x,y" (x from the left, y from the top)
    std::vector<core::Run> runs;  // under freestyle
    // Under standard and renju, where they differ.
    std::optional<std::vector<core::Run>> standard = std::nullopt;
    std::optional<std::vector<core::Run>> renju = std::nullopt;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

bool operator==(const core::Run& a, const core::Run& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

class FiveRuns : public ::testing::TestWithParam<Case> {};

// The board as the moves leave it; the last move is the last stone. Freestyle is the default.
TEST_P(FiveRuns, ThroughTheLastStone) {
    const Case& c = GetParam();
    core::EditorState state;
    std::istringstream in(c.moves);
    for (std::string cell; in >> cell;) {
        const int x = std::stoi(cell.substr(0, cell.find(',')));
        const int y = std::stoi(cell.substr(cell.find(',') + 1));
        state.movehist[static_cast<std::size_t>(state.moveno)] = {static_cast<std::uint8_t>(x),
                                                                  static_cast<std::uint8_t>(y)};
        state.board[x][y] = static_cast<std::uint8_t>(state.moveno++);
    }
    const auto check = [&](const core::FiveRuns& found, const std::vector<core::Run>& runs) {
        ASSERT_EQ(found.count, static_cast<int>(runs.size()));
        for (int i = 0; i < found.count; ++i) {
            EXPECT_TRUE(found.runs[static_cast<std::size_t>(i)] ==
                        runs[static_cast<std::size_t>(i)])
                << "run " << i;
        }
    };
    {
        SCOPED_TRACE("freestyle");
        check(core::fiveruns(state), c.runs);
    }
    for (const auto& [rule, runs] : {std::pair{core::Rule::freestyle, c.runs},
                                     {core::Rule::standard, c.standard.value_or(c.runs)},
                                     {core::Rule::renju, c.renju.value_or(c.runs)}}) {
        SCOPED_TRACE(core::rulename(rule));
        check(core::fiveruns(state, rule), runs);
    }
}

// Black plays the odd moves, white the even ones; white's stones are kept out of the way
// (column 14 from row 0 down) unless the case is about them.
INSTANTIATE_TEST_SUITE_P(
    Five, FiveRuns,
    ::testing::Values(
        Case{"Empty", "", {}}, Case{"FourIsNot", "3,7 14,0 4,7 14,2 5,7 14,4 6,7", {}},
        Case{"RowClosedAtTheEnd", "3,7 14,0 4,7 14,2 5,7 14,4 6,7 14,6 7,7", {{{3, 7, 7, 7}}}},
        Case{"FilledInTheMiddle", "3,7 14,0 4,7 14,2 6,7 14,4 7,7 14,6 5,7", {{{3, 7, 7, 7}}}},
        Case{"Column", "2,0 14,0 2,1 14,2 2,2 14,4 2,3 14,6 2,4", {{{2, 0, 2, 4}}}},
        Case{"Diagonal", "0,0 14,0 1,1 14,2 2,2 14,4 3,3 14,6 4,4", {{{0, 0, 4, 4}}}},
        Case{"RisingDiagonalAtTheEdge",
             "10,4 0,14 11,3 1,14 12,2 2,14 13,1 3,14 14,0",
             {{{10, 4, 14, 0}}}},
        // Six: a win in freestyle; in standard for neither colour, in renju for white only.
        Case{"SixAndMore",
             "1,9 14,0 2,9 14,2 3,9 14,4 5,9 14,6 6,9 14,8 4,9",
             {{{1, 9, 6, 9}}},
             std::vector<core::Run>{},
             std::vector<core::Run>{}},
        Case{"WhiteSix",
             "0,0 1,3 0,2 2,3 0,4 3,3 0,6 5,3 0,8 6,3 0,10 4,3",
             {{{1, 3, 6, 3}}},
             std::vector<core::Run>{}},
        // Exactly five and six with one stone: the five wins in every rule, the six where six
        // does.
        Case{"BlackFiveAndSix",
             "3,7 14,0 4,7 14,2 5,7 14,4 6,7 14,6 7,4 14,8 7,5 14,10 7,6 14,12 7,8 14,14 7,9 "
             "12,14 7,7",
             {{{3, 7, 7, 7}, {7, 4, 7, 9}}},
             std::vector<core::Run>{{3, 7, 7, 7}},
             std::vector<core::Run>{{3, 7, 7, 7}}},
        Case{"WhiteFiveAndSix",
             "0,0 3,7 0,2 4,7 0,4 5,7 0,6 6,7 0,8 7,4 0,10 7,5 0,12 7,6 0,14 7,8 2,14 7,9 4,14 "
             "7,7",
             {{{3, 7, 7, 7}, {7, 4, 7, 9}}},
             std::vector<core::Run>{{3, 7, 7, 7}}},
        // A row that ends at the right edge does not go on at the left of the row above (the
        // next cell in the book's packed order) or below (the next in row-major order from the
        // top).
        Case{"NoWrapToTheRowAbove", "11,7 14,0 12,7 14,2 13,7 14,4 14,7 14,6 0,6", {}},
        Case{"NoWrapFromTheRowAbove", "0,6 14,0 11,7 14,2 12,7 14,4 13,7 14,6 14,7", {}},
        Case{"NoWrapToTheRowBelow", "11,7 14,0 12,7 14,2 13,7 14,4 14,7 14,6 0,8", {}},
        // A five that was already there is not the last stone's.
        Case{"NotThroughTheLastStone", "3,7 14,0 4,7 14,2 5,7 14,4 6,7 14,6 7,7 13,6 0,0", {}},
        // The other colour's stones break the run.
        Case{"BrokenByTheOtherColour", "3,7 5,7 4,7 14,2 6,7 14,4 7,7 14,6 8,7", {}},
        Case{"WhiteFive", "0,0 3,3 0,2 4,3 0,4 5,3 0,6 6,3 0,8 7,3", {{{3, 3, 7, 3}}}},
        // Two runs at once, across and down.
        Case{"Double",
             "3,5 14,0 4,5 14,2 5,5 14,4 6,5 14,6 7,1 14,8 7,2 14,10 7,3 14,12 7,4 "
             "13,14 7,5",
             {{{3, 5, 7, 5}, {7, 1, 7, 5}}}}));

}  // namespace
