// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book import --format sgf and --format psq, moves without scores, --depth and sources
// over the tables, run the way a user runs them, in a fresh directory.

#include "library/disk/failure.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::Result;
using testsupport::TempDir;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class SourcesTest : public ::testing::Test {
protected:
    Result run(const std::string& args, const std::string& input = "") {
        return testsupport::runtool(dir, OPENING_BOOK_EXE, args, input);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    void book(const std::string& text) {
        const Result r = run("import --force - Opening.lib", text);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::uint8_t> bytes(const std::string& name = "Opening.lib") {
        return testsupport::readbytes(dir / name);
    }
    std::string dump(const std::string& name = "Opening.lib") { return run("dump " + name).out; }
    // The folder's names besides the given ones.
    std::size_t files() { return testsupport::entries(dir.path()).size(); }

    TempDir dir;
};

// An SGF tree: every variation a line, scores from "score N" comments and V[], the rest at
// --score; its other comments go to the notes file, what was not kept and the lines that ended
// early are counted. The file says UTF-8 and holds GBK, and says GM[1].
TEST_F(SourcesTest, ImportsAnSgfTree) {
    write("tree.sgf", "(;FF[4]GM[1]SZ[15]CA[UTF-8]C[\xba\xc3\xc6\xe5 \\] \xd5\\]]\n"
                      ";B[hh]C[score 70]\n"
                      "(;W[ii]V[60];B[jj]C[\xba\xc3](;W[kk])(;W[])(;W[gg];B[ff];B[ee]))\n"
                      "(;W[gi]C[score 35]))\n");
    const Result r = run("import --format sgf --score 40 tree.sgf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump(), "h8:70 i7:60 j6:40 k5:40\nh8:70 i7:60 j6:40 g9:40 f10:40\nh8:70 g7:35\n");
    EXPECT_EQ(r.err,
              "opening-book: imported \"tree.sgf\" (SGF, 1 game tree) into \"Opening.lib\" (8 "
              "nodes): 7 new moves, 2 scored by their comment, 1 by V[] and 4 at 40\n"
              "opening-book: notes kept in \"Opening.lib.notes\": 2 comments of \"tree.sgf\"\n"
              "opening-book: lines ended early at 1 pass and 1 move of the colour not to play; 0 "
              "moves below were not entered\n");
    EXPECT_EQ(testsupport::slurp(dir, "Opening.lib.notes"),
              "# opening-book notes: comments and board labels by move order (see "
              "opening-book(1))\n"
              "\n[]\n> 好棋 ] 誡\n"
              "\n[h8 i7 j6]\n> 好\n");
}

// A renju server's collection: GM[5] on 15 x 15 is five in a row, RU[] names the rule, and the
// trees no book holds (a Go game, a set-up position) are passed over and named.
TEST_F(SourcesTest, ImportsTheSoundTreesOfACollection) {
    write("renju.sgf", "(;GM[5]FF[4]SZ[15]RU[Renju];B[hh];W[ii](;B[jj])(;B[gg]))\n"
                       "(;GM[1]FF[4]SZ[19];B[pd];W[dp])\n"
                       "(;GM[5]SZ[15]AB[hh][ii]AW[jj];W[kk])\n");
    const Result r = run("import --format sgf renju.sgf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump(), "h8:50 i7:50 j6:50\nh8:50 i7:50 g9:50\n");
    EXPECT_EQ(r.err,
              "opening-book: imported \"renju.sgf\" (SGF, 3 game trees, GM[5] read as five in a "
              "row) into \"Opening.lib\" (5 nodes): 4 new moves, 0 scored by their comment, 0 by "
              "V[] and 4 at 50\n"
              "opening-book: the source's rule: renju (RU[Renju])\n"
              "opening-book: the book's rule is now renju, as \"renju.sgf\" names it\n"
              "opening-book: passed over 2 game trees that no book holds: byte 70: a board of "
              "size 19, not 15 x 15; byte 103: stones set up on the game tree's root (AB[], AW[]): "
              "a book is a move order from the empty board, and a set-up position does not say "
              "in which order its stones were played\n");
    // A rule no one can read is named, not guessed; two rules leave the rule unset.
    write("swap.sgf", "(;GM[4]RU[Swap2];B[hh])");
    write("two.sgf", "(;RU[renju];B[hh])(;RU[gomoku];B[ii])");
    const Result swap = run("import --add --format sgf swap.sgf");
    EXPECT_EQ(swap.status, 0) << swap.err;
    EXPECT_TRUE(has(swap.err, "opening-book: RU[Swap2] names no rule this program knows "
                              "(freestyle, standard, renju); no rule was taken from the source\n"))
        << swap.err;
    const Result two = run("import --add --format sgf two.sgf");
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(has(two.err, "opening-book: the game trees name two rules, RU[renju] and "
                             "RU[gomoku]; no rule was taken from the source\n"))
        << two.err;
}

// The rule an SGF file's RU[] names becomes the book's, in its notes file, when the book has
// none; a book with a rule of its own keeps it, with --add or without, and standard error says
// so. A source that names no rule, or one no one knows, leaves the notes file as it was.
TEST_F(SourcesTest, TheSourcesRuleBecomesTheBooksWhereItHasNone) {
    write("renju.sgf", "(;GM[5]FF[4]SZ[15]RU[Renju];B[hh];W[ii])");
    write("swap.sgf", "(;GM[4]RU[Swap2];B[hh];W[ij])");
    write("plain.sgf", "(;GM[4];B[hh];W[jj])");
    struct Case {
        const char* notes;    // the book's notes file before; nullptr for none
        const char* command;
        const char* rule;     // the book's rule after, as opening-book rule prints it
        const char* said;     // what standard error says of the rule; "" for nothing
        bool notesfile;       // whether the book has a notes file after
    };
    const std::string now = "the book's rule is now renju, as \"renju.sgf\" names it";
    const std::string stays = "\"renju.sgf\" names the rule renju; the book's stays standard";
    const std::vector<Case> cases = {
        {nullptr, "import renju.sgf", "renju", now.c_str(), true},
        {nullptr, "import --add renju.sgf", "renju", now.c_str(), true},
        {"[h8]\n> a comment\n", "import --add renju.sgf", "renju", now.c_str(), true},
        {"settings rule=standard\n", "import --add renju.sgf", "standard", stays.c_str(), true},
        {"settings rule=standard\n", "import --force renju.sgf", "standard", stays.c_str(), true},
        {"settings rule=renju\n", "import --add renju.sgf", "renju", "", true},
        {nullptr, "import swap.sgf", "freestyle", "", false},
        {nullptr, "import plain.sgf", "freestyle", "", false},
        {"settings rule=standard\n", "import --add plain.sgf", "standard", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notes != nullptr ? c.notes : "no notes") + " | " + c.command);
        std::filesystem::remove(dir / "Opening.lib");
        std::filesystem::remove(dir / "Opening.lib.notes");
        write("Opening.lib", "");
        if (c.notes != nullptr) {
            write("Opening.lib.notes", c.notes);
        }
        const Result r = run(c.command);
        ASSERT_EQ(r.status, 0) << r.err;
        if (*c.said != '\0') {
            EXPECT_TRUE(has(r.err, std::string("opening-book: ") + c.said + "\n")) << r.err;
        }
        EXPECT_EQ(has(r.err, "the book's rule is now") || has(r.err, "the book's stays"),
                  *c.said != '\0')
            << r.err;
        EXPECT_EQ(std::filesystem::exists(dir / "Opening.lib.notes"), c.notesfile);
        EXPECT_EQ(run("rule").out, std::string(c.rule) + "\n");
    }
}

// Without --format, import reads each source as the form its bytes are and says which it took:
// an SGF tree (behind a byte-order mark and blank rows, from standard input too), a game record
// without the time column, a RenLib library, a text. --format still decides when it is given. A
// book or bytes of no form are refused, saying what to do, and nothing is written.
TEST_F(SourcesTest, ImportTakesTheFormItsBytesAre) {
    write("tree.sgf", "\xEF\xBB\xBF\n\n  (;GM[4]SZ[15];B[hh]C[score 70];W[ii])\n");
    write("game.psq", "Piskvorky 15x15, 0:0, 0\n8,8\n9,9\n10,10\n-1\n");
    write("rows.txt", "# from a friend\n\nh8:70 g9:40\n");
    const Result sgf = run("import --add tree.sgf");
    ASSERT_EQ(sgf.status, 0) << sgf.err;
    EXPECT_EQ(sgf.err.substr(0, sgf.err.find('\n') + 1),
              "opening-book: \"tree.sgf\" is an SGF tree, by its bytes (import --format FORM reads "
              "it as another form)\n");
    EXPECT_TRUE(has(sgf.err, "read \"tree.sgf\" (SGF, 1 game tree): 2 moves, 1 scored")) << sgf.err;
    const Result psq = run("import --add game.psq");
    ASSERT_EQ(psq.status, 0) << psq.err;
    EXPECT_TRUE(has(psq.err, "\"game.psq\" is a Piskvork game record, by its bytes")) << psq.err;
    const Result text = run("import --add rows.txt");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "opening-book: added 1 new move of \"rows.txt\" to \"Opening.lib\" (5 "
                        "nodes, 2 lines)\n"
                        "opening-book: read \"rows.txt\" (text): 2 moves, 2 scored in the text "
                        "and 0 at 50\n");
    EXPECT_EQ(dump(), "h8:70 i7:50 j6:50\nh8:70 g9:40\n");

    ASSERT_EQ(run("export --format renlib friend.lib").status, 0);
    const Result lib = run("import friend.lib copy.lib");
    ASSERT_EQ(lib.status, 0) << lib.err;
    EXPECT_TRUE(has(lib.err, "\"friend.lib\" is a RenLib library, by its bytes")) << lib.err;
    EXPECT_EQ(bytes("copy.lib"), bytes());
    const Result in = run("import - piped.lib", "(;B[hh];W[gg])");
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_TRUE(has(in.err, "standard input is an SGF tree, by its bytes")) << in.err;
    EXPECT_EQ(dump("piped.lib"), "h8:50 g9:50\n");

    // --format wins, whatever the bytes are; when the source does not read as it says, what its
    // bytes are is said after the fault, with the --format that reads it (nothing of bytes of no
    // form; a book is told to merge).
    const auto before = bytes();
    write("junk.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    struct Wrong {
        const char* args;
        const char* fault;
        const char* hint;
    };
    for (const Wrong c : {
             Wrong{"--format text tree.sgf", "\"tree.sgf\", line 3: bad cell in",
                   "\"tree.sgf\" is an SGF tree by its bytes: import --format sgf reads it, and "
                   "so does import without --format"},
             Wrong{"--format psq tree.sgf", "not a Piskvork game record",
                   "\"tree.sgf\" is an SGF tree by its bytes: import --format sgf"},
             Wrong{"--format sgf game.psq", "not an SGF file",
                   "\"game.psq\" is a Piskvork game record by its bytes: import --format psq"},
             Wrong{"--format renlib rows.txt", "not a RenLib library",
                   "\"rows.txt\" is a text by its bytes: import --format text"},
             Wrong{"--format sgf friend.lib", "not an SGF file",
                   "\"friend.lib\" is a RenLib library by its bytes: import --format renlib"},
             Wrong{"--format text copy.lib", "", "\"copy.lib\" is a book, not a source to import"},
             Wrong{"--format sgf junk.bin", "not an SGF file", nullptr},
         }) {
        const Result r = run(std::string("import --add ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_TRUE(has(r.err, c.fault)) << c.args << "\n" << r.err;
        EXPECT_EQ(has(r.err, "by its bytes") || has(r.err, "is a book"), c.hint != nullptr)
            << c.args << "\n" << r.err;
        if (c.hint != nullptr) {
            EXPECT_TRUE(has(r.err, c.hint)) << c.args << "\n" << r.err;
        }
        EXPECT_EQ(bytes(), before) << c.args;
    }

    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case c :
         {Case{"import --add copy.lib",
               "opening-book: \"copy.lib\" is a book, not a source to import; merge writes a "
               "book's lines into another: opening-book merge Opening.lib Opening.lib copy.lib\n"},
          Case{"import copy.lib 'my book.lib'",
               "opening-book: \"copy.lib\" is a book, not a source to import; merge writes a "
               "book's lines into another: opening-book merge 'my book.lib' copy.lib\n"},
          Case{"import --add junk.bin",
               "opening-book: \"junk.bin\" is none of the forms import reads (a text of lines as "
               "dump prints them, a RenLib library, an SGF tree, a Piskvork game record); nothing "
               "was written (import --format FORM reads it as one of them)\n"}}) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
        EXPECT_EQ(bytes(), before) << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "my book.lib"));
}

// The text dump --notes prints of a book with notes and no line is a text by its bytes too: its
// notes begin where its lines would, and import reads it as the empty book with those notes;
// check, count and dump name it as a text.
TEST_F(SourcesTest, ATextOfNotesAloneIsAText) {
    write("Opening.lib", "");
    write("Opening.lib.notes", "[]\n> the empty board\n");
    const Result noted = run("dump --notes");
    ASSERT_EQ(noted.status, 0) << noted.err;
    ASSERT_FALSE(noted.out.empty());
    write("notes.txt", noted.out);
    const Result r = run("import notes.txt fresh.lib");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "read \"notes.txt\" (text)") ||
                has(r.err, "imported \"notes.txt\" (text)"))
        << r.err;
    EXPECT_TRUE(has(r.err, "notes kept in \"fresh.lib.notes\": 1 comment of \"notes.txt\""))
        << r.err;
    EXPECT_EQ(dump("fresh.lib"), "");
    EXPECT_TRUE(has(testsupport::slurp(dir, "fresh.lib.notes"), "[]\n> the empty board\n"));
    const Result count = run("count notes.txt");
    EXPECT_EQ(count.status, 1);
    EXPECT_TRUE(has(count.err, "\"notes.txt\" is a text, not a book: opening-book import --add "
                               "notes.txt"))
        << count.err;
}

// check, count and dump given a file of another form name it and the command that imports it,
// the name one word for a shell whatever it holds, before reading it as a book: the small RenLib
// library here has a book's framing, and check would read it as a sound book. A damaged book is
// damaged as before. A book's first byte, which no reader reads, can be anything: "(" still
// begins a book, "(;A" (with what follows) an SGF tree.
TEST_F(SourcesTest, BookCommandsNameTheFormTheyAreGiven) {
    write("it's a tree.sgf", "(;GM[4];B[hh];W[gg])");
    write("-game.psq", "Piskvorky 15x15, 0:0, 0\n8,8,0\n");
    write("notes.txt", "# my book, to be typed in\n");
    book("h8:50 i9:60\n");
    ASSERT_EQ(run("export --format renlib friend.lib").status, 0);
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case c :
         {Case{"check \"it's a tree.sgf\"",
               "opening-book: \"it's a tree.sgf\" is an SGF tree, not a book: opening-book import "
               "--add 'it'\\''s a tree.sgf'\n"},
          Case{"count -- -game.psq",
               "opening-book: \"-game.psq\" is a Piskvork game record, not a book: opening-book "
               "import --add './-game.psq'\n"},
          Case{"dump notes.txt",
               "opening-book: \"notes.txt\" is a text, not a book: opening-book import --add "
               "notes.txt\n"},
          Case{"check friend.lib",
               "opening-book: \"friend.lib\" is a RenLib library, not a book: opening-book import "
               "--add friend.lib\n"}}) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    // The command it names does what it says.
    const std::string err = run("check \"it's a tree.sgf\"").err;
    const Result imported = run(err.substr(err.find("import --add")));
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(dump(), "h8:50 i9:60\nh8:50 g9:50\n");

    auto damaged = bytes();
    damaged.pop_back();
    testsupport::writebytes(dir / "cut.lib", damaged);
    EXPECT_TRUE(has(run("count cut.lib").err, "\"cut.lib\" is damaged: byte"))
        << run("count cut.lib").err;
    auto other = bytes();
    other[0] = '(';
    testsupport::writebytes(dir / "other.lib", other);
    const Result count = run("count other.lib");
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(count.out, "4\n");
    // Scores 57 and 66 scramble to ";" and "A".
    book("h8:57 i9:66\n");
    auto sgflike = bytes();
    sgflike[0] = '(';
    testsupport::writebytes(dir / "sgflike.lib", sgflike);
    EXPECT_TRUE(has(run("count sgflike.lib").err, "\"sgflike.lib\" is an SGF tree, not a book"));
}

// A board of another size, another game, a cut file or one that is no SGF is refused with the
// byte position, and the book is left as it was.
TEST_F(SourcesTest, RefusedSgfWritesNothing) {
    book("h8:50 i9:60\n");
    const auto before = bytes();
    write("go.sgf", "(;FF[4]GM[1]SZ[19];B[pd];W[dp])");
    write("cut.sgf", "(;GM[4]SZ[15];B[hh](;W[ii]");
    write("open.sgf", "(;GM[4]SZ[15];B[hh]C[score 5");
    write("book.txt", "h8:50\n");
    write("setup.sgf", "(;FF[4]GM[4]SZ[15]AB[hh]AW[ii];B[jj])");
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case c :
         {Case{"import --format sgf go.sgf",
               "opening-book: \"go.sgf\", byte 13: a board of size 19, not 15 x 15; nothing was "
               "written\n"},
          Case{"import --format sgf cut.sgf",
               "\"cut.sgf\", byte 27: the file ends inside a game tree (the \"(\" at byte 20 is "
               "not closed); nothing was written\n"},
          Case{"import --add --format sgf open.sgf", "byte 21: a value that the file ends in"},
          Case{"import --format sgf book.txt", "byte 1: not an SGF file"},
          Case{"import --add --format sgf setup.sgf",
               "\"setup.sgf\", byte 19: stones set up on the game tree's root (AB[], AW[]): a "
               "book is a move order from the empty board"},
          Case{"import --format sgf missing.sgf", "cannot open"}}) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_TRUE(has(r.err, c.message)) << c.args << ": " << r.err;
        EXPECT_EQ(bytes(), before) << c.args;
    }
    EXPECT_EQ(files(), 6u);  // the book and the five sources, no kept copy
}

// The book as SGF and back: the same book byte for byte; the export is marked as its own, so a
// second export replaces it.
TEST_F(SourcesTest, SgfRoundTrip) {
    book("a15:1 o1:2 a1:3 o15:4\nh8:50 i9:60 j10:255\nh8:50 g7:0\nh8:50 h9:100 h10:101\n");
    const Result out = run("export --format sgf book.sgf");
    ASSERT_EQ(out.status, 0) << out.err;
    const Result in = run("import --format sgf book.sgf copy.lib");
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_TRUE(has(in.err, "10 new moves, 10 scored by their comment, 0 by V[] and 0 at 50"))
        << in.err;
    EXPECT_EQ(bytes("copy.lib"), bytes());
    book("h8:50\n");
    EXPECT_EQ(run("export --format sgf book.sgf").status, 0);
    EXPECT_EQ(run("import --format sgf book.sgf copy.lib").status, 0);
    EXPECT_EQ(dump("copy.lib"), "h8:50\n");
}

// Piskvork's game records: one game is one line, at --score; several games go in one after the
// other with --add; a board other than 15 x 15 is refused.
TEST_F(SourcesTest, ImportsPiskvorkGames) {
    write("1.psq", "Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n9,9,120\r\n10,10,55\r\n"
                   "pbrain-a.zip\r\npbrain-b.zip\r\n-1\r\n");
    write("2.psq", "Piskvorky 15x15, 11:11, 1\r\n8,8,0\r\n9,9,31\r\n7,9,2\r\n8,8,1\r\n-1\r\n");
    write("3.psq", "Piskvorky 15x15, 0:0, 0\n1,1,0\n16,1,0\n2,2,0\n");
    write("20.psq", "Piskvorky 20x20, 11:11, 0\n10,10,0\n");
    const Result one = run("import --format psq --score 45 1.psq");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "opening-book: imported \"1.psq\" (Piskvork game, 3 moves) into "
                       "\"Opening.lib\" (4 nodes): 3 new moves at 45\n");
    const Result two = run("import --add --format psq 2.psq");
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(has(two.err, "added 1 new move of \"2.psq\" to \"Opening.lib\" (5 nodes, 2 lines)"))
        << two.err;
    EXPECT_TRUE(has(two.err, "read \"2.psq\" (Piskvork game, 4 moves): 3 moves at 50\n"))
        << two.err;
    EXPECT_TRUE(has(two.err, "ended early at a move on a cell it holds; 0 moves after it were"))
        << two.err;
    const Result three = run("import --add --format psq 3.psq");
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_TRUE(has(three.err, "ended early at a move off the board; 1 move after it was"))
        << three.err;
    EXPECT_EQ(dump(), "h8:45 i7:45 j6:45\nh8:45 i7:45 g7:50\na15:50\n");
    // A move line whose numbers do not read ends the line as one off the board does, and is
    // named; one with a sign is off the board.
    write("4.psq", "Piskvorky 15x15, 0:0, 0\n8,8,0\nx,9,0\n9,9,0\n10,10,0\n-1\n");
    write("5.psq", "Piskvorky 15x15, 0:0, 0\n8,8,0\n-1,8,0\n");
    const Result four = run("import --format psq 4.psq games.lib");
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_EQ(four.err,
              "opening-book: imported \"4.psq\" (Piskvork game, 4 moves) into \"games.lib\" (2 "
              "nodes): 1 new move at 50\n"
              "opening-book: the game's line ended early at line 3, \"x,9,0\", which is not a move "
              "(x,y,time); 2 moves after it were not entered\n");
    const Result five = run("import --format psq 5.psq games.lib");
    EXPECT_TRUE(has(five.err, "ended early at a move off the board; 0 moves after it were"))
        << five.err;

    const auto before = bytes();
    const Result wide = run("import --add --format psq 20.psq");
    EXPECT_EQ(wide.status, 1);
    EXPECT_EQ(wide.err, "opening-book: \"20.psq\", line 1: a board of 20x20, not 15x15; nothing "
                        "was written\n");
    EXPECT_EQ(bytes(), before);
}

// A source to import (SGF, psq, RenLib) is a regular file of at most 64 MiB: a FIFO is refused
// unread, naming what it is, and a larger file by its length before a byte of it is read (a
// sparse file, so the test writes nothing); the book is left as it was.
TEST_F(SourcesTest, SourceIsARegularFileWithinTheBound) {
    book("h8:50\n");
    const auto before = bytes();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    { std::ofstream(dir / "large"); }
    std::filesystem::resize_file(dir / "large", std::uintmax_t{200} << 20);
    const std::string bound = std::to_string(library::maxtextbytes);
    for (const char* format : {"sgf", "psq", "renlib"}) {
        const Result fifo = run(std::string("import --add --format ") + format + " fifo");
        EXPECT_EQ(fifo.status, 1) << format;
        EXPECT_EQ(fifo.err, "opening-book: \"fifo\" is a FIFO (named pipe), not a file; a source "
                            "to import is read from a regular file\n")
            << format;
        const Result large = run(std::string("import --add --format ") + format + " large");
        EXPECT_EQ(large.status, 1) << format;
        EXPECT_EQ(large.err, "opening-book: \"large\" is 209715200 bytes long, larger than a "
                             "source to import may be (at most " +
                                 bound + " bytes are read)\n")
            << format;
        EXPECT_EQ(bytes(), before) << format;
    }
}

// Moves written without a score take --score (50 by default). Replacing a book by such a text,
// when it would give a move of the book a default score, keeps the book first.
TEST_F(SourcesTest, MovesWithoutScores) {
    const Result r = run("import --score 60 - new.lib", "h8 i9:70 j10\nh8 g7\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("new.lib"), "h8:60 i9:70 j10:60\nh8:60 g7:60\n");
    EXPECT_EQ(r.err, "opening-book: imported standard input (text) into \"new.lib\" (5 nodes): 4 "
                     "new moves, 1 scored in the text and 3 at 60\n");

    book("h8:50 i9:70\n");
    const auto before = bytes();
    const Result again = run("import -", "h8 i9\n");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(has(again.err, "gives 1 move of it a default score instead of its own"))
        << again.err;
    EXPECT_EQ(dump(), "h8:50 i9:50\n");
    bool kept = false;
    for (const std::string& name : testsupport::entries(dir.path())) {
        if (name.starts_with("Opening.lib.kept-")) {
            kept = testsupport::readbytes(dir / name) == before;
        }
    }
    EXPECT_TRUE(kept);
}

// A source over the tables is refused before anything is written, naming the largest --depth at
// which it fits; at that depth it goes in, one deeper is refused again. The same for a text, an
// SGF tree and a RenLib library's export of it.
TEST_F(SourcesTest, SourceOverTheTablesNamesTheDepthThatFits) {
    // 40 first moves, 40 replies to each, 40 third moves after each reply: 65 641 nodes.
    auto cell = [](int i) {
        return std::string(1, static_cast<char>('a' + i % 15)) + std::to_string(1 + i / 15);
    };
    auto point = [](int i) {
        return std::string{static_cast<char>('a' + i % 15), static_cast<char>('a' + 14 - i / 15)};
    };
    std::string text;
    std::string sgf = "(;GM[4]SZ[15]";
    for (int a = 0; a < 40; ++a) {
        sgf += "(;B[" + point(a) + "]";
        for (int b = 40; b < 80; ++b) {
            sgf += "(;W[" + point(b) + "]";
            for (int c = 80; c < 120; ++c) {
                text += cell(a) + " " + cell(b) + " " + cell(c) + "\n";
                sgf += "(;B[" + point(c) + "])";
            }
            sgf += ")";
        }
        sgf += ")";
    }
    write("big.txt", text);
    write("big.sgf", sgf + ")");
    book("h8:50\n");
    const auto before = bytes();
    for (const std::string format : {"text", "sgf"}) {
        const std::string source = format == "text" ? "big.txt" : "big.sgf";
        const Result refused = run("import --format " + format + " " + source);
        EXPECT_EQ(refused.status, 1) << format;
        EXPECT_EQ(refused.err, "opening-book: \"" + source +
                                   "\" needs more than 30000 tree nodes; the first 2 moves of "
                                   "every line fit (1641 nodes): import --depth 2 keeps them; "
                                   "nothing was written\n")
            << format;
        EXPECT_EQ(bytes(), before) << format;
        const Result deeper = run("import --add --depth 3 --format " + format + " " + source);
        EXPECT_EQ(deeper.status, 1) << format;
        EXPECT_TRUE(has(deeper.err, "needs more than 30000 tree nodes at --depth 3; the first 2 "
                                    "moves of every line fit"))
            << deeper.err;
        EXPECT_EQ(bytes(), before) << format;
        const Result fits =
            run("import --depth 2 --format " + format + " " + source + " " + format + ".lib");
        ASSERT_EQ(fits.status, 0) << fits.err;
        EXPECT_TRUE(has(fits.err, "--depth 2 kept the first 2 moves of every line; 64000 moves "
                                  "below were not entered\n"))
            << fits.err;
        EXPECT_EQ(run("count " + format + ".lib").out, "1641\n") << format;
    }
    EXPECT_EQ(testsupport::readbytes(dir / "text.lib"), testsupport::readbytes(dir / "sgf.lib"));
}

// A position with more than a hundred continuations is named by its moves.
TEST_F(SourcesTest, TooManyContinuationsNamesThePosition) {
    std::string text;
    for (int p = 0; p < 102; ++p) {
        const std::string c =
            std::string(1, static_cast<char>('a' + p % 15)) + std::to_string(1 + p / 15);
        if (c != "h8" && c != "i9") {
            text += "h8 i9 " + c + "\n";
        }
    }
    const Result r = run("import -", text);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "opening-book: standard input gives the position after h8 i9 more than 100 "
                     "continuations; the first 2 moves of every line fit (3 nodes): import "
                     "--depth 2 keeps them; nothing was written\n");
}

}  // namespace
