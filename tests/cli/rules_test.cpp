// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book forbidden run the way a user runs it: the forbidden points of a position in the
// board's labels, and the positions no game under renju reaches refused with the reason.

#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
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

// check --rule renju notes each black move of the book onto a forbidden point, in dump order,
// after the notes about the bytes, and leaves the exit status 0; white's move onto the same cell
// is none, and under another rule, or without one, nothing is noted.
TEST(Forbidden, CheckNotesMovesOntoThem) {
    testsupport::TempDir dir;
    std::ofstream(dir / "book.txt") << "h8 a1 j8 a2 i10 a3 i11 a5 i8 o15 g8\n"
                                       "h8 a1 j8 a2 i10 a3 i11 i8\n"
                                       "a1 h8 b1 h9 c1 h10 e1 h11 f1 h13 d1\n";
    ASSERT_EQ(testsupport::runtool(dir, OPENING_BOOK_EXE, "import book.txt book.lib").status, 0);
    const std::string sound = "ok: 24 nodes, 3 lines\n";
    const Result renju = testsupport::runtool(dir, OPENING_BOOK_EXE, "check --rule renju book.lib");
    EXPECT_EQ(renju.status, 0) << renju.err;
    EXPECT_EQ(renju.out, sound +
                             "note: h8 a1 j8 a2 i10 a3 i11 a5 i8: black's last move i8 is on a "
                             "forbidden point (double three) under renju, and loses the game\n"
                             "note: a1 h8 b1 h9 c1 h10 e1 h11 f1 h13 d1: black's last move d1 is "
                             "on a forbidden point (overline) under renju, and loses the game\n");
    EXPECT_EQ(renju.err, "");
    for (const char* other :
         {"check book.lib", "check --rule standard book.lib", "check --rule freestyle book.lib"}) {
        const Result r = testsupport::runtool(dir, OPENING_BOOK_EXE, other);
        EXPECT_EQ(r.status, 0) << other;
        EXPECT_EQ(r.out, sound) << other;
    }
    const Result bad = testsupport::runtool(dir, OPENING_BOOK_EXE, "check --rule renju5 book.lib");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--rule takes freestyle, standard or renju, not \"renju5\""),
              std::string::npos)
        << bad.err;
}

// A book whose notes name renju is checked under renju without --rule; --rule still wins.
TEST(Forbidden, CheckTakesTheBooksOwnRule) {
    testsupport::TempDir dir;
    std::ofstream(dir / "book.txt") << "h8 a1 j8 a2 i10 a3 i11 a5 i8\nh8 i9\n";
    ASSERT_EQ(testsupport::runtool(dir, OPENING_BOOK_EXE, "import book.txt book.lib").status, 0);
    std::ofstream(dir / "book.lib.notes") << "settings rule=renju\n";
    const std::string sound = "ok: 11 nodes, 2 lines\n";
    const Result own = testsupport::runtool(dir, OPENING_BOOK_EXE, "check book.lib");
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.out, sound + "note: h8 a1 j8 a2 i10 a3 i11 a5 i8: black's last move i8 is on a "
                               "forbidden point (double three) under renju, and loses the game\n");
    const Result asked =
        testsupport::runtool(dir, OPENING_BOOK_EXE, "check --rule freestyle book.lib");
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(asked.out, sound);
}

// Past the first 20, check counts the moves onto forbidden points it did not show.
TEST(Forbidden, CheckCountsWhatItDoesNotShow) {
    testsupport::TempDir dir;
    // 25 lines that end in black's double three on i8, each after another first white move.
    std::string text;
    const char* whites[] = {"a1",  "b1",  "c1",  "d1",  "e1",  "f1", "g1", "a15", "b15",
                            "c15", "d15", "e15", "f15", "g15", "o1", "n1", "m1",  "l1",
                            "o15", "n15", "m15", "l15", "a7",  "a9", "o7"};
    for (const char* white : whites) {
        text += std::string("h8 ") + white + " j8 a2 i10 a3 i11 a5 i8\n";
    }
    std::ofstream(dir / "book.txt") << text;
    ASSERT_EQ(testsupport::runtool(dir, OPENING_BOOK_EXE, "import book.txt book.lib").status, 0);
    const Result r = testsupport::runtool(dir, OPENING_BOOK_EXE, "check --rule renju book.lib");
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t notes = 0;
    for (std::size_t at = r.out.find("note: "); at != std::string::npos;
         at = r.out.find("note: ", at + 1)) {
        ++notes;
    }
    EXPECT_EQ(notes, 21u) << r.out;
    EXPECT_TRUE(r.out.ends_with("note: and 5 more black moves onto forbidden points\n")) << r.out;
}

}  // namespace
