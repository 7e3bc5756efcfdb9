// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book forbidden run the way a user runs it: the forbidden points of a position in the
// board's labels, and the positions no game under renju reaches refused with the reason.

#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Result;

// Two double threes, m3 and c13, in the board's labels and in order from a1 row by row (m3's
// row first though c comes before m); the same cells when white is to move, with a note; the
// empty board and a position without any print an empty line.
TEST(Forbidden, PointsOfAPosition) {
    testsupport::TempDir dir;
    const auto run = [&](const std::string& moves) {
        return testsupport::runtool(dir, OPENING_BOOK_EXE, "forbidden '" + moves + "'");
    };
    const std::string black = "l3 a1 k3 a3 m4 a5 m5 a7 d13 g15 e13 i15 c12 k15 c11 o15";
    struct Case {
        std::string moves;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {black, "m3 c13\n", ""},
        {black.substr(0, black.size() - 4), "m3 c13\n",
         "opening-book: note: white is to move after MOVES: these are the cells black could not "
         "play there if it were black's turn\n"},
        {"", "\n", ""},
        {"h8 h9 i8 i9", "\n", ""},
        // Scores as dump writes them are ignored.
        {"h8:50 a1:40 j8 a2 i10 a3 i11 a4", "i8\n", ""},
    };
    for (const Case& c : cases) {
        const Result r = run(c.moves);
        EXPECT_EQ(r.status, 0) << c.moves << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.moves;
        EXPECT_EQ(r.err, c.err) << c.moves;
    }
}

// A MOVES that no game under renju plays to the end is refused, naming the move that ended the
// game and why, and prints nothing.
TEST(Forbidden, RefusesWhatNoGameReaches) {
    testsupport::TempDir dir;
    struct Case {
        const char* moves;
        const char* err;
    };
    const Case cases[] = {
        {"h8 a1 j8 a2 i10 a3 i11 a4 i8",
         "move 9 (i8) is black's on a forbidden point (double three): the game ends there, lost "
         "for black"},
        {"h8 a1 h9 a3 h10 a5 e11 a7 f11 o1 g11 o3 h11",
         "move 13 (h11) is black's on a forbidden point (double four)"},
        {"a1 h8 b1 h9 c1 h10 e1 h11 f1 h13 d1",
         "move 11 (d1) is black's on a forbidden point (overline)"},
        {"a1 h8 b1 h9 c1 h10 d1 h11 e1", "move 9 (e1) makes five in a row: the game ends there"},
        // Exactly five wins for black even on a double three; six wins for white.
        {"h8 a1 j8 a3 j9 a5 k10 a7 i9 a9 i10 a11 i11 a13 i12 a15 i8",
         "move 17 (i8) makes five in a row: the game ends there"},
        {"a1 h8 b1 h9 c1 h10 a3 h11 b3 h13 c3 h12",
         "move 12 (h12) makes five in a row: the game ends there"},
        // Nothing after the end counts, and what the position would be does not matter.
        {"a1 h8 b1 h9 c1 h10 d1 h11 e1 o15",
         "move 9 (e1) makes five in a row: the game ends there"},
        {"h8 h8", "MOVES: cell h8 is named twice"},
        {"h8 z9", "MOVES: bad cell in \"z9\""},
    };
    for (const Case& c : cases) {
        const Result r =
            testsupport::runtool(dir, OPENING_BOOK_EXE, "forbidden '" + std::string(c.moves) + "'");
        EXPECT_EQ(r.status, 1) << c.moves;
        EXPECT_EQ(r.out, "") << c.moves;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.moves << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.moves << ": " << r.err;
    }
}

}  // namespace
