// SPDX-License-Identifier: GPL-3.0-or-later
// Renju's forbidden points on the classic hard shapes: every cell of each board is judged, and
// the forbidden ones (and only they) are found, each for its reason. Every board here was also
// put to the real engine, which names the same cells.

#include "core/forbidden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A part of the board drawn from (x0, y0) on (x to the right, y down), the rest empty:
// X black, O white, . an empty cell black may play, + one worth a look that black may play too,
// and the forbidden ones by reason: 6 overline, 4 double four, 3 double three.
struct Case {
    const char* name;
    int x0;
    int y0;
    std::vector<const char*> rows;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

core::Forbidden expected(char mark) {
    switch (mark) {
    case '6': return core::Forbidden::overline;
    case '4': return core::Forbidden::doublefour;
    case '3': return core::Forbidden::doublethree;
    default: return core::Forbidden::no;
    }
}

class ForbiddenPoints : public ::testing::TestWithParam<Case> {};

TEST_P(ForbiddenPoints, EveryCellJudged) {
    const Case& c = GetParam();
    core::Stones stones;
    std::vector<char> marks(core::boardsize * core::boardsize, '.');
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
        const std::string text = c.rows[row];
        for (std::size_t col = 0; col < text.size(); ++col) {
            const int x = c.x0 + static_cast<int>(col);
            const int y = c.y0 + static_cast<int>(row);
            marks[static_cast<std::size_t>(y * core::boardsize + x)] = text[col];
            if (text[col] == 'X' || text[col] == 'O') {
                stones.put(x, y, text[col] == 'X' ? core::Stone::black : core::Stone::white);
            }
        }
    }
    const core::CellSet all = core::forbiddencells(stones);
    for (int y = 0; y < core::boardsize; ++y) {
        for (int x = 0; x < core::boardsize; ++x) {
            const auto at = static_cast<std::size_t>(y * core::boardsize + x);
            const core::Forbidden want = expected(marks[at]);
            EXPECT_EQ(core::forbiddenat(stones, x, y), want) << "at " << x << "," << y;
            EXPECT_EQ(all.test(at), want != core::Forbidden::no) << "at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Renju, ForbiddenPoints,
    ::testing::Values(
        // Two open threes through one cell; a four and a three are allowed.
        Case{"DoubleThree",
             4,
             4,
             {
                 ".......",
                 "...X...",
                 "...X...",
                 ".XX3...",
                 ".......",
             }},
        Case{"FourThree",
             4,
             4,
             {
                 "...X...",
                 "...X...",
                 "...X...",
                 ".XX+...",
                 ".......",
             }},
        // Fours closed at one end count as fours.
        Case{"DoubleFour",
             4,
             4,
             {
                 "....O...",
                 "....X...",
                 "....X...",
                 "....X...",
                 ".XXX4O..",
                 "........",
             }},
        Case{"DoubleFourClosedTheOtherWay",
             6,
             6,
             {
                 "........",
                 ".O4XXX..",
                 "..X.....",
                 "..X.....",
                 "..X.....",
                 "..O.....",
             }},
        // Two fours in one line: X_XXX_X and XX_XX_XX, each end making its own five.
        Case{"DoubleFourInOneLine",
             3,
             2,
             {
                 "X.X4X.X.",
                 "........",
                 "........",
                 "........",
                 "........",
                 "........",
                 "XX.X4.XX",
             }},
        // Six or more, also at either end of five.
        Case{"Overline",
             2,
             2,
             {
                 "..XXX6XX",
                 "........",
                 "........",
                 "........",
                 "........",
                 "6XXXXX6.",
                 "........",
                 "........",
                 "........",
                 "........",
                 ".6XXXXX6",
             }},
        // Beside an overline point, the cell that makes exactly five wins.
        Case{"OverlineNextToAFive",
             3,
             5,
             {
                 "+XXXX6X",
             }},
        // A move that makes exactly five wins, whatever else it makes: six along the row, two
        // fours, two threes.
        Case{"FiveWinsOverAnOverline",
             2,
             2,
             {
                 "...X..",
                 "...X..",
                 "..3X..",
                 "...X..",
                 "XXX+XX",
             }},
        Case{"FiveWinsOverDoubleFour",
             1,
             1,
             {
                 "...........",
                 "...........",
                 "..X33X.....",
                 "...X3X.....",
                 "...3XX3....",
                 "...XX+XX...",
                 "...3.......",
                 "...........",
             }},
        Case{"FiveWinsOverDoubleThree",
             1,
             1,
             {
                 "...........",
                 "...........",
                 "...........",
                 "...X3X.....",
                 "...3XX3....",
                 "...XX+XX...",
                 "...3.......",
                 "...........",
             }},
        // XX+ in the row can only make straight fours whose ends would be six with the far
        // stones, so it is no three; without the stone on the right it is one.
        Case{"FalseThreeNeedsAnOverline",
             2,
             5,
             {
                 ".....X.....",
                 ".....X.....",
                 "X..XX+..X..",
                 "...........",
             }},
        Case{"TheSameThreeWithRoom",
             2,
             5,
             {
                 ".....X.....",
                 ".....X.....",
                 "X..XX3.....",
                 "...........",
             }},
        // The diagonal three's only straight four (below right of +) also makes five in the
        // row: that move is a five, and the three adds nothing to it.
        Case{"FalseThreeMakingFive",
             0,
             3,
             {
                 ".X...X.",
                 "..X....",
                 "...+...",
                 "XXXX...",
                 ".......",
             }},
        Case{"TheSameThreeWithoutTheFive",
             0,
             3,
             {
                 ".X...X.",
                 "..X....",
                 "...3...",
                 "..X....",
                 ".......",
             }},
        // + makes two threes, but the straight four of the one rising to the right (the cell
        // below left of +) would be four in a row on the falling diagonal as well: a double
        // four, so that three is no three.
        Case{"ThreeBlockedByAForbiddenPoint",
             0,
             0,
             {
                 "...............",
                 "...............",
                 "...............",
                 "...X.X.X.......",
                 "....X.+........",
                 ".......X.......",
                 "....X.X3.......",
                 "...............",
             }},
        // (4, 1) makes two threes. The straight four of the diagonal one, (6, 3), makes a four
        // and two threes there, but one of those needs (4, 5), a double four once (4, 1) and
        // (6, 3) stand: so (6, 3) has one three, black may play it, the diagonal three counts,
        // and (4, 1) is forbidden. Judging (6, 3)'s threes without looking below them finds
        // (6, 3) a double three and (4, 1) allowed.
        Case{"TwoLevels",
             0,
             0,
             {
                 "..........",
                 "....3.....",
                 ".....X....",
                 "...XX33...",
                 "...3XX.X..",
                 "....33....",
                 "...X......",
                 "..........",
             }},
        // Four verdicts in a chain, each stone above on the board: + at (6, 5) is allowed, as
        // the straight four of its second three, (7, 6), is a double three, as (8, 6), the
        // straight four of one of (7, 6)'s threes, is allowed, as (9, 5), the straight four of
        // one of (8, 6)'s threes, is a double three.
        Case{"FourLevels",
             0,
             0,
             {
                 "...............",
                 "...............",
                 "...............",
                 "......X....X...",
                 ".....X..3XX3...",
                 "......+.X3.....",
                 "......X33X.....",
                 "........X......",
                 "...............",
             }},
        // Against the edge XX+ can make no straight four, so + has one three; one cell off
        // the edge the column's three is one.
        Case{"ThreesAtTheEdge",
             0,
             0,
             {
                 "...............",
                 "..........X....",
                 "XX+.......X....",
                 "..X.......3XX..",
                 "..X............",
                 "...............",
             }},
        // Exactly five along the corner's diagonal wins over the two threes.
        Case{"FiveInTheCorner",
             0,
             0,
             {
                 "X.......",
                 ".X......",
                 "..X.....",
                 "...X....",
                 "..XX+...",
                 "...3....",
                 "....X...",
                 "....X...",
                 "........",
             }},
        // The row ending at the right edge does not go on at the left of the next row: + makes
        // no overline, only the column's three.
        Case{"RowsDoNotJoin",
             0,
             6,
             {
                 "...............",
                 "............XXX",
                 "+XX............",
                 "X..............",
                 "X..............",
                 "...............",
             }}),
    ::testing::PrintToStringParamName());

// White's stones make no shape for black, and a cell with a stone is no forbidden point.
TEST(ForbiddenPoints, OnlyBlackStonesAndEmptyCells) {
    core::Stones stones;
    for (const auto& [x, y] : {std::pair{7, 4}, {7, 5}, {5, 7}, {6, 7}}) {
        stones.put(x, y, core::Stone::white);
    }
    EXPECT_EQ(core::forbiddenat(stones, 7, 7), core::Forbidden::no);
    EXPECT_FALSE(core::forbiddencells(stones).any());
    stones.put(7, 7, core::Stone::black);
    EXPECT_EQ(core::forbiddenat(stones, 7, 7), core::Forbidden::no);
}

}  // namespace
