// SPDX-License-Identifier: GPL-3.0-or-later
// The workbench commands of opening-book (merge, diff, positions, find, stats) run the way a user
// runs them, in a fresh directory, on small books imported from text.

#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using testsupport::TempDir;

using testsupport::Result;

// Each test builds small books from text, or writes damaged bytes in place of one, runs one
// command line of the tool, and checks its exit status, standard output, standard error and
// sometimes the bytes of the files left behind. The books come from the tool's own import, so a
// broken import fails these tests too. Commands given no FILE read Opening.lib, which is why many
// tests use that name. Outputs are compared whole where the format is the point, and by fragment
// where only part of the message matters.
class WorkbenchTest : public ::testing::Test {
protected:
    Result run(const std::string& args) {
        return testsupport::runtool(dir, OPENING_BOOK_EXE, args);
    }
    std::string slurp(const std::string& name) { return testsupport::slurp(dir, name); }
    // The book `name` imported from text.
    void book(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is fully on
        // disk before import reads it.
        std::ofstream(dir / (name + ".txt")) << text;
        const Result r = run("import " + name + ".txt " + name);
        // A failed ASSERT here returns from this helper only; the calling test is marked failed
        // but runs on without the book.
        ASSERT_EQ(r.status, 0) << r.err;
        std::filesystem::remove(dir / (name + ".txt"));
    }

    // GoogleTest constructs a new fixture for every test, so no test sees the books of another.
    TempDir dir;
};

// The one-line book with its second packed point made 240 (see CheckReportsDamage).
const std::vector<std::uint8_t> damaged = {1, 48, 63, 4, 3, 114, 240 ^ 3, 4};

// merge writes what importing the books' dumps one after another writes, byte for byte; the
// moves that kept their first score are counted, and listed with --conflicts.
TEST_F(WorkbenchTest, Merge) {
    // The expected count of 3 comes from h8 (50, then 55), g9 after h8 (40, then 41) and k3 (1,
    // then 2). The move i9 has 60 in both books and is no conflict. The 6 nodes are the root, h8,
    // i9, g9, j10 and k3.
    book("a.lib", "h8:50 i9:60\nh8:50 g9:40\n");
    // The last line repeats h8 with 50, but within b.lib the first score, 55, stands, so the
    // conflict listing below reports 55.
    book("b.lib", "h8:55 i9:60 j10:70\nk3:1\nh8:50 g9:41\n");
    book("c.lib", "k3:2\n");
    const Result merged = run("merge out.lib a.lib b.lib c.lib");
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, "");
    EXPECT_NE(merged.err.find(
                  "merged 3 books into \"out.lib\" (6 nodes); 3 moves of the later books were"),
              std::string::npos)
        << merged.err;
    EXPECT_NE(merged.err.find("--conflicts lists them"), std::string::npos) << merged.err;
    // The same lines in the order the books are named to merge; another order would let other
    // first scores win and change the bytes.
    book("all.lib", "h8:50 i9:60\nh8:50 g9:40\nh8:55 i9:60 j10:70\nk3:1\nh8:50 g9:41\nk3:2\n");
    EXPECT_EQ(testsupport::readbytes(dir / "out.lib"), testsupport::readbytes(dir / "all.lib"));

    const Result listed = run("merge --conflicts out.lib a.lib b.lib c.lib");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "h8:50 (b.lib has 55)\nh8:50 g9:40 (b.lib has 41)\nk3:1 (c.lib has 2)\n");

    // A book with no conflict says so in its count alone.
    const Result clean = run("merge out.lib a.lib a.lib");
    // Merging a book with itself meets every move again, each time with an equal score, so nothing
    // counts as a conflict.
    EXPECT_EQ(clean.status, 0);
    EXPECT_NE(clean.err.find("no move of the later books had another score"), std::string::npos)
        << clean.err;
    EXPECT_EQ(clean.err.find("--conflicts"), std::string::npos) << clean.err;
}

// merge follows import's rules for OUT: a file that is not a sound book is kept first; books with
// no line do not replace a book with lines without --force. What the tables cannot hold, or a
// damaged FILE, writes nothing.
TEST_F(WorkbenchTest, MergeWritesSafelyOrNothing) {
    book("a.lib", "h8:50\n");
    book("empty.lib", "# nothing\n");
    testsupport::writebytes(dir / "out.lib", damaged);
    const Result kept = run("merge out.lib a.lib");
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("was not a sound book; it was kept as"), std::string::npos) << kept.err;
    EXPECT_EQ(run("dump out.lib").out, "h8:50\n");

    // The sound one-line book is the reference from here on: every refused merge below must leave
    // exactly these bytes.
    const auto before = testsupport::readbytes(dir / "out.lib");
    const Result empty = run("merge out.lib empty.lib");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("--force"), std::string::npos) << empty.err;
    EXPECT_EQ(testsupport::readbytes(dir / "out.lib"), before);

    std::string wide1;
    std::string wide2;
    // Rows 1 to 4 go to the first book and 9 to 12 to the second, 15 columns each. The two sets
    // share no cell, and row 8 is skipped so that h8 never follows itself. Each book is under the
    // limit of 100 alone; only their sum exceeds it.
    for (const int row : {1, 2, 3, 4, 9, 10, 11, 12}) {
        for (char column = 'a'; column <= 'o'; ++column) {
            (row <= 4 ? wide1 : wide2) +=
                "h8:1 " + std::string(1, column) + std::to_string(row) + ":1\n";
        }
    }
    book("wide1.lib", wide1);  // 60 continuations of h8 each, 120 together
    book("wide2.lib", wide2);
    testsupport::writebytes(dir / "bad.lib", damaged);
    struct Case {
        const char* args;
        const char* message;
    };
    // The second case names an OUT that does not exist yet, to show that a refused merge creates
    // no file either. In the last two the first book is sound and the fault lies in a later one,
    // so a merge that wrote as it read would be caught.
    for (const Case c : {Case{"merge out.lib wide1.lib wide2.lib", "100 continuations"},
                         Case{"merge new.lib wide1.lib wide2.lib", "100 continuations"},
                         Case{"merge out.lib a.lib bad.lib", "byte 7"},
                         Case{"merge out.lib a.lib missing.lib", "missing.lib"}}) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(testsupport::readbytes(dir / "out.lib"), before) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir / "new.lib")) << c.args;
    }
    EXPECT_EQ(run("merge --force out.lib empty.lib").status, 0);
    // A book without lines still counts its root.
    EXPECT_EQ(run("count out.lib").out, "1\n");
}

// diff prints one row per difference and exits as diff(1) does.
TEST_F(WorkbenchTest, Diff) {
    // The i9 line has two moves below its first, which diff folds into one row, "- i9 (+2 below)",
    // instead of a row for each lost move.
    book("a.lib", "h8:50 i9:60 j10:70\nh8:50 g9:40\ni9:10 j9:1 k9:1\n");
    // The lines of a.lib in another order: the order of continuations is no difference to diff.
    book("same.lib", "i9:10 j9:1 k9:1\nh8:50 g9:40\nh8:50 i9:60 j10:70\n");
    book("b.lib", "h8:55 i9:60 j10:70 k11:1\nh8:55 f9:1\n");
    EXPECT_EQ(run("diff a.lib a.lib").status, 0);
    const Result same = run("diff a.lib same.lib");
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    const Result changed = run("diff a.lib b.lib");
    EXPECT_EQ(changed.status, 1) << changed.err;
    EXPECT_EQ(changed.out, "~ h8: 50 -> 55\n"
                           "+ h8 i9 j10 k11\n"
                           "- h8 g9\n"
                           "+ h8 f9\n"
                           "- i9 (+2 below)\n");
    EXPECT_EQ(changed.err, "");

    testsupport::writebytes(dir / "bad.lib", damaged);
    // Status 2 covers both unreadable books and wrong usage, keeping 1 free to mean that the books
    // differ.
    for (const char* args : {"diff a.lib bad.lib", "diff missing.lib a.lib", "diff a.lib",
                             "diff a.lib b.lib c.lib", "diff --json a.lib b.lib"}) {
        EXPECT_EQ(run(args).status, 2) << args;
    }
}

// A position is the set of stones of each side, whatever order they were played in. The orders h8
// i9 j10 and j10 i9 h8 both give one side h8 and j10 and the other i9, so they match; i9 h8 j10
// holds the same cells with the sides changed, so it does not.
TEST_F(WorkbenchTest, Positions) {
    book("Opening.lib", "h8:50 i9:60 j10:70\nh8:50 g9:40\nj10:70 i9:60 h8:55\ni9:1 h8:1 j10:1\n");
    const Result plain = run("positions");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "h8:50 i9:60 j10:70\nj10:70 i9:60 h8:55\n");
    EXPECT_EQ(plain.err,
              "opening-book: 1 position reached by more than one move order, 2 move orders in "
              "all\n");
    // With symmetry, i9 and g9 are mirror images across the h column, so h8 i9 and h8 g9 become a
    // second position. A blank line parts the groups.
    const Result symmetric = run("positions --symmetric Opening.lib");
    ASSERT_EQ(symmetric.status, 0) << symmetric.err;
    EXPECT_EQ(symmetric.out,
              "h8:50 i9:60\nh8:50 g9:40\n\nh8:50 i9:60 j10:70\nj10:70 i9:60 h8:55\n");
    EXPECT_NE(symmetric.err.find("2 positions"), std::string::npos) << symmetric.err;
    EXPECT_NE(symmetric.err.find("4 move orders"), std::string::npos) << symmetric.err;

    // Finding no transposition is a normal result: status 0, nothing on standard output and the
    // zero count on standard error.
    book("none.lib", "h8:1 i9:1\n");
    const Result none = run("positions none.lib");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("0 positions"), std::string::npos) << none.err;
}

// The search is by position, not by sequence: the moves given as j10 i9 h8 also find h8 i9 j10.
// Under each order found, its continuations are indented.
TEST_F(WorkbenchTest, Find) {
    book("Opening.lib", "h8:50 i9:60 j10:70 k11:70\nh8:50 i9:60 j10:70 k12:1\n"
                        "j10:1 i9:2 h8:3\nh8:50 g9:40 f10:30 e11:5\n");
    const Result found = run("find 'j10 i9 h8'");
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "h8:50 i9:60 j10:70\n  k11:70\n  k12:1\nj10:1 i9:2 h8:3\n");
    // The image h8 g9 f10 is printed before j10 i9 h8 although its text line came last, because it
    // shares the first move h8 and so belongs to that earlier branch.
    const Result images = run("find --symmetric 'h8 i9 j10' Opening.lib");
    EXPECT_EQ(images.out, "h8:50 i9:60 j10:70\n  k11:70\n  k12:1\nh8:50 g9:40 f10:30\n  e11:5\n"
                          "j10:1 i9:2 h8:3\n");
    struct Case {
        const char* args;
        int status;
        const char* message;  // on standard error; "" for none
    };
    // A position the book lacks is an answer, not an error, hence status 0 and silence. Bad moves
    // or a missing book give 1. Without quotes the three moves arrive as separate arguments, which
    // is wrong usage and gives 2.
    for (const Case c :
         {Case{"find 'i9 h8 j10'", 0, ""}, Case{"find o15", 0, ""},
          Case{"find 'h8 z9'", 1, "bad cell in \"z9\""}, Case{"find 'h8 h8'", 1, "named twice"},
          Case{"find ''", 1, "no cell"}, Case{"find h8 i9 j10", 2, "usage"},
          Case{"find h8 missing.lib", 1, "missing.lib"}}) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        // Searching for an empty string succeeds in any text, so the check above proves nothing
        // for these cases; silence needs a test of its own.
        if (std::string(c.message).empty()) {
            EXPECT_EQ(r.err, "") << c.args;
        }
    }
}

// The 8 nodes are the root and 7 moves, and the score counts add up to those 7. The "moves" figure
// is also 8 but by another sum, the lengths of the lines: 3 + 2 + 3. The root and h8 both have 2
// continuations, and the root is the one reported.
TEST_F(WorkbenchTest, Stats) {
    book("Opening.lib", "h8:50 i9:60 j10:70\nh8:50 g9:40\nj10:70 i9:60 h8:100\n");
    const Result json = run("stats --json");
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"nodes\": 8, \"lines\": 3, \"moves\": 8,\n"
              " \"deepest_line\": {\"moves\": 3, \"line\": 1, \"order\": \"h8 i9 j10\"},\n"
              " \"most_continuations\": {\"continuations\": 2, \"order\": \"\"},\n"
              " \"line_lengths\": {\"2\": 1, \"3\": 2},\n"
              " \"scores\": {\"40\": 1, \"50\": 1, \"60\": 2, \"70\": 2, \"100\": 1},\n"
              " \"transpositions\": {\"positions\": 1, \"orders\": 2},\n"
              " \"symmetric_transpositions\": {\"positions\": 2, \"orders\": 4}}\n");
    const Result readable = run("stats");
    ASSERT_EQ(readable.status, 0) << readable.err;
    // Bars are scaled to the largest count of their table: here a count of 2 fills the bar and a
    // count of 1 gets half of it.
    for (const char* row :
         {"nodes                8 (the root included)\n",
          "deepest line         3 moves (line 1 of dump): h8 i9 j10\n",
          "most continuations   2, on the empty board\n",
          "transpositions       1 position reached by 2 move orders\n",
          "  with symmetry      2 positions reached by 4 move orders\n",
          "  3 moves                   2  ########################################\n",
          "  100                       1  ####################\n"}) {
        EXPECT_NE(readable.out.find(row), std::string::npos) << row << readable.out;
    }
    // A top score of exactly 100 has no row above it; a score above 100 (books from elsewhere
    // carry them) gets one of its own.
    EXPECT_EQ(readable.out.find("above 100"), std::string::npos) << readable.out;
    // This replaces the first book. The scores 101 and 255 share the single "above 100" row,
    // giving it the count 2.
    book("Opening.lib", "h8:100 i9:101\nh8:100 g9:255\n");
    const Result above = run("stats");
    ASSERT_EQ(above.status, 0) << above.err;
    for (const char* row :
         {"  100                       1  ####################\n",
          "  above 100                 2  ########################################\n"}) {
        EXPECT_NE(above.out.find(row), std::string::npos) << row << above.out;
    }
}

// A person's stats shorten a move order of more than 12 moves to its first six and last three;
// --json keeps it whole.
TEST_F(WorkbenchTest, StatsShortenLongMoveOrders) {
    const std::string twelve = "a1 b2 c3 d4 e5 f6 g7 h8 i9 j10 k11 l12";
    const std::string thirteen = twelve + " m13";
    // Gives every move the score 1, so "a1 b2" becomes "a1:1 b2:1" and a line end, the form import
    // reads.
    auto scored = [](const std::string& order) {
        std::string text;
        std::istringstream moves(order);
        for (std::string move; moves >> move;) {
            text += move + ":1 ";
        }
        return text + "\n";
    };
    struct Case {
        std::string book;
        std::vector<std::string> rows;
    };
    // Twelve moves is the longest order printed whole and thirteen the shortest one cut. The last
    // two books branch after 13 and after 12 moves, so the same limit is checked on the "most
    // continuations" row. Where two lines are equally deep, the first is shown.
    const std::vector<Case> cases = {
        {scored(twelve), {"deepest line         12 moves (line 1 of dump): " + twelve + "\n"}},
        {scored(thirteen),
         {"deepest line         13 moves (line 1 of dump): a1 b2 c3 d4 e5 f6 ... k11 l12 m13\n"}},
        {scored(thirteen + " a2") + scored(thirteen + " a3"),
         {"deepest line         14 moves (line 1 of dump): a1 b2 c3 d4 e5 f6 ... l12 m13 a2\n",
          "most continuations   2, after 13 moves: a1 b2 c3 d4 e5 f6 ... k11 l12 m13\n"}},
        {scored(twelve + " a2") + scored(twelve + " a3"),
         {"most continuations   2, after 12 moves: " + twelve + "\n"}},
    };
    for (const Case& c : cases) {
        book("Opening.lib", c.book);
        const Result r = run("stats");
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& row : c.rows) {
            EXPECT_NE(r.out.find(row), std::string::npos) << row << r.out;
        }
        // Each case then imports into a free name rather than over the previous case's book.
        std::filesystem::remove(dir / "Opening.lib");
    }
    book("Opening.lib", scored(thirteen + " a2") + scored(thirteen + " a3"));
    const Result json = run("stats --json");
    EXPECT_NE(json.out.find("\"order\": \"" + thirteen + " a2\""), std::string::npos) << json.out;
    // The closing quote right after m13 matters: without it the 14-move order, which begins with
    // the same moves, would match too.
    EXPECT_NE(json.out.find("\"order\": \"" + thirteen + "\""), std::string::npos) << json.out;
}

// Every reading command refuses a damaged book as count does, naming the fault's byte.
TEST_F(WorkbenchTest, DamagedBookIsRefused) {
    testsupport::writebytes(dir / "Opening.lib", damaged);
    for (const char* args : {"positions", "positions --symmetric", "find h8", "stats",
                             "stats --json", "diff Opening.lib Opening.lib"}) {
        const Result r = run(args);
        // For diff, 1 already means that the books differ, so it reports damage with 2. Naming the
        // same file twice does not spare it from being read.
        EXPECT_EQ(r.status, std::string(args).starts_with("diff") ? 2 : 1) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("byte 7"), std::string::npos) << args << ": " << r.err;
    }
}

// The usage lists every command; COMMAND --help gives its details; each command takes its own
// options only.
TEST_F(WorkbenchTest, Help) {
    const Result help = run("--help");
    for (const char* command :
         {"diff A B", "positions [--symmetric] [FILE]", "find MOVES [--symmetric] [FILE]",
          "stats [--json] [FILE]", "merge [--force] [--conflicts] OUT FILE..."}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    const Result merge = run("merge --help");
    EXPECT_EQ(merge.status, 0);
    EXPECT_NE(merge.out.find("h8:50 i9:60 j10:70 (b.lib has 65)"), std::string::npos) << merge.out;
    // Each option here is valid for another command, and "merge out.lib" names no book to merge.
    for (const char* args :
         {"positions --json", "stats --symmetric", "merge out.lib", "find --conflicts h8"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
}

}  // namespace
