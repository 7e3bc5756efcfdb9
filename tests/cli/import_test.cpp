// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book import of several sources in one write (--into), the refusal of every writing
// command to write over a file that is not a book, and whose score wins (--prefer), run the way a
// user runs them, in a fresh directory.

#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        write("g1.psq", "Piskvorky 15x15, 0:0, 0\n8,8\n9,9\n");
        write("g2.psq", "Piskvorky 15x15, 0:0, 0\n8,8\n7,9\n");
        write("tree.sgf", "(;GM[4]SZ[15];B[hh]C[score 70];W[ii])\n");
    }
    Result run(const std::string& args, const std::string& input = "") {
        return testsupport::runtool(dir, OPENING_BOOK_EXE, args, input);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // The book name holding text, with no kept copy of what it held before.
    void book(const std::string& text, const std::string& name = "Opening.lib") {
        const Result r = run("import --force - " + name, text);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& entry : kept(name)) {
            std::filesystem::remove(dir / entry);
        }
    }
    std::vector<std::uint8_t> bytes(const std::string& name = "Opening.lib") {
        return testsupport::readbytes(dir / name);
    }
    std::string dump(const std::string& name = "Opening.lib") { return run("dump " + name).out; }
    // The kept copies of name in the folder.
    std::vector<std::string> kept(const std::string& name = "Opening.lib") {
        return testsupport::keptcopies(dir.path(), name);
    }

    TempDir dir;
};

// import --add SOURCE... --into FILE reads every source, of any form, then adds them to the book
// in one write: standard error says what each source is and gave, and how many new moves each
// brought, in all; a move already there keeps its first score.
TEST_F(ImportTest, SeveralSourcesAddedInOneWrite) {
    const Result r = run("import --add g1.psq g2.psq tree.sgf --into Opening.lib");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "opening-book: \"g1.psq\" is a Piskvork game record, by its bytes (import --format "
              "FORM reads it as another form)\n"
              "opening-book: \"g2.psq\" is a Piskvork game record, by its bytes (import --format "
              "FORM reads it as another form)\n"
              "opening-book: \"tree.sgf\" is an SGF tree, by its bytes (import --format FORM "
              "reads it as another form)\n"
              "opening-book: added 3 new moves of 3 sources to \"Opening.lib\" (4 nodes, 2 "
              "lines): 2 of \"g1.psq\", 1 of \"g2.psq\" and 0 of \"tree.sgf\"; 1 score of the "
              "sources was not taken (its move already had another)\n"
              "opening-book: read \"g1.psq\" (Piskvork game, 2 moves): 2 moves at 50\n"
              "opening-book: read \"g2.psq\" (Piskvork game, 2 moves): 2 moves at 50\n"
              "opening-book: read \"tree.sgf\" (SGF, 1 game tree): 2 moves, 1 scored by its "
              "comment, 0 by V[] and 1 at 50\n");
    EXPECT_EQ(dump(), "h8:50 i7:50\nh8:50 g7:50\n");
    EXPECT_EQ(r.out, "");

    // --into takes its value either way, anywhere among the options; a text from standard
    // input is one of the sources.
    const Result more = run("import --into=Opening.lib --add - g1.psq", "a1:5\n");
    ASSERT_EQ(more.status, 0) << more.err;
    EXPECT_TRUE(has(more.err, "added 1 new move of 2 sources to \"Opening.lib\" (5 nodes, 3 "
                              "lines): 1 of standard input and 0 of \"g1.psq\"\n"))
        << more.err;
    EXPECT_EQ(dump(), "h8:50 i7:50\nh8:50 g7:50\na1:5\n");
    EXPECT_EQ(kept(), std::vector<std::string>{});
}

// Several sources without --add make one book of all of them, which replaces FILE as one
// source's book does: FILE is kept first when the new book drops some of its lines.
TEST_F(ImportTest, SeveralSourcesMakeOneBook) {
    const Result made = run("import g1.psq g2.psq --into games.lib");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(has(made.err, "opening-book: imported 2 sources into \"games.lib\" (4 nodes, 2 "
                              "lines): 2 new moves of \"g1.psq\" and 1 new move of \"g2.psq\"\n"
                              "opening-book: read \"g1.psq\" (Piskvork game, 2 moves): 2 moves "
                              "at 50\n"))
        << made.err;
    EXPECT_EQ(dump("games.lib"), "h8:50 i7:50\nh8:50 g7:50\n");
    EXPECT_EQ(kept("games.lib"), std::vector<std::string>{});

    book("a1:5\n");
    const auto before = bytes();
    const Result over = run("import --into Opening.lib g2.psq tree.sgf");
    ASSERT_EQ(over.status, 0) << over.err;
    EXPECT_TRUE(has(over.err, "the new book drops 1 of the 1 line of \"Opening.lib\"; the old book "
                              "was kept as \"Opening.lib.kept-"))
        << over.err;
    EXPECT_EQ(dump(), "h8:50 g7:50\nh8:50 i7:50\n");
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(bytes(kept()[0]), before);
}

struct Refusal {
    const char* args;
    const char* input;
    const char* message;  // standard error, whole (a usage error's first line)
};

// Every source is read and checked before anything is written: a damaged source or one of no
// form anywhere among them writes nothing. Several sources without --into, standard input
// named twice and a book among the sources are refused too.
TEST_F(ImportTest, SeveralSourcesAllOrNothing) {
    book("a1:5\n");
    const auto before = bytes();
    write("bad.sgf", "(;B[hh];W[ii]");
    write("junk.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const Refusal cases[] = {
        {"import --add g1.psq bad.sgf --into Opening.lib", "",
         "opening-book: \"g1.psq\" is a Piskvork game record, by its bytes (import --format FORM "
         "reads it as another form)\n"
         "opening-book: \"bad.sgf\" is an SGF tree, by its bytes (import --format FORM reads it "
         "as another form)\n"
         "opening-book: \"bad.sgf\", byte 14: the file ends inside a game tree (the \"(\" at "
         "byte 1 is not closed); nothing was written\n"},
        {"import --add --format psq g1.psq tree.sgf --into Opening.lib", "",
         "opening-book: \"tree.sgf\", line 1: not a Piskvork game record (its first line is not "
         "\"Piskvorky 15x15, ...\"); nothing was written\n"
         "opening-book: \"tree.sgf\" is an SGF tree by its bytes: import --format sgf reads it, "
         "and so does import without --format\n"},
        {"import --add junk.bin g1.psq --into Opening.lib", "",
         "opening-book: \"junk.bin\" is none of the forms import reads (a text of lines as dump "
         "prints them, a RenLib library, an SGF tree, a Piskvork game record); nothing was "
         "written (import --format FORM reads it as one of them)\n"},
        {"import --add g1.psq g2.psq tree.sgf", "",
         "opening-book: import takes one SOURCE and the book FILE; several sources go with --into "
         "FILE: opening-book import --add g1.psq g2.psq tree.sgf --into Opening.lib\n"},
        {"import --add - - --into Opening.lib", "h8\n",
         "opening-book: standard input (-) is named twice among the sources\n"},
        {"import --add g1.psq Opening.lib --into Opening.lib", "",
         "opening-book: \"g1.psq\" is a Piskvork game record, by its bytes (import --format FORM "
         "reads it as another form)\n"
         "opening-book: \"Opening.lib\" is a book, not a source to import; merge writes a book's "
         "lines into another: opening-book merge Opening.lib Opening.lib Opening.lib\n"},
    };
    for (const Refusal& c : cases) {
        const Result r = run(c.args, c.input);
        EXPECT_NE(r.status, 0) << c.args;
        if (r.status == 2) {
            EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message) << c.args;
        } else {
            EXPECT_EQ(r.err, c.message) << c.args;
        }
        EXPECT_EQ(bytes(), before) << c.args;
        EXPECT_EQ(kept(), std::vector<std::string>{}) << c.args;
    }
}

// No writing command writes over a file that is not a book and not empty without --force: it is
// named for what it is, with how to say what was meant, and left byte for byte; with --force it
// is kept first and the book written. An empty file is the empty book.
TEST_F(ImportTest, NoBookWrittenOverWhatIsNoBook) {
    book("h8:50 i9:60\n");
    write("junk.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    write("rows.txt", "h8:50 i9:60\n");
    const Refusal cases[] = {
        {"import --format psq g1.psq g2.psq", "",
         "opening-book: \"g2.psq\" is a Piskvork game record, not a book; nothing was written (to "
         "import both into a book: opening-book import --add --format psq g1.psq g2.psq --into "
         "Opening.lib; import --force writes the book over it, keeping it under a new name "
         "first)\n"},
        {"import --add g1.psq tree.sgf", "",
         "opening-book: \"g1.psq\" is a Piskvork game record, by its bytes (import --format FORM "
         "reads it as another form)\n"
         "opening-book: \"tree.sgf\" is an SGF tree, not a book; nothing was written (to import "
         "both into a book: opening-book import --add g1.psq tree.sgf --into Opening.lib; import "
         "--force writes the book over it, keeping it under a new name first)\n"},
        {"import - --into junk.bin", "h8\n",
         "opening-book: \"junk.bin\" is not a book, nor any form this program reads; nothing was "
         "written (import --force writes the book over it, keeping it under a new name first)\n"},
        {"merge rows.txt Opening.lib", "",
         "opening-book: \"rows.txt\" is a text, not a book; nothing was written (OUT, the first "
         "name, is the book merge writes; merge --force writes the book over it, keeping it "
         "under a new name first)\n"},
        {"salvage Opening.lib tree.sgf", "",
         "opening-book: \"tree.sgf\" is an SGF tree, not a book; nothing was written (salvage "
         "writes its books at OUT and beside it; salvage --force writes the book over it, "
         "keeping it under a new name first)\n"},
    };
    for (const Refusal& c : cases) {
        std::vector<std::vector<std::uint8_t>> before;
        for (const char* name : {"Opening.lib", "g2.psq", "tree.sgf", "junk.bin", "rows.txt"}) {
            before.push_back(bytes(name));
        }
        const std::size_t files = testsupport::entries(dir.path()).size();
        const Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, 1) << c.args;
        // salvage's report on standard output comes first; the refusal is its last word.
        EXPECT_TRUE(r.err.ends_with(c.message)) << c.args << ":\n" << r.err << "\nnot\n" << c.message;
        std::size_t i = 0;
        for (const char* name : {"Opening.lib", "g2.psq", "tree.sgf", "junk.bin", "rows.txt"}) {
            EXPECT_EQ(bytes(name), before[i++]) << c.args << ": " << name;
        }
        EXPECT_EQ(testsupport::entries(dir.path()).size(), files) << c.args;
    }

    // With --force the file is kept first, and standard error says what it was.
    const auto game = bytes("g2.psq");
    const Result forced = run("import --force --format psq g1.psq g2.psq");
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(has(forced.err, "opening-book: \"g2.psq\" was a Piskvork game record, not a "
                                "book; it was kept as \"g2.psq.kept-"))
        << forced.err;
    ASSERT_EQ(kept("g2.psq").size(), 1u);
    EXPECT_EQ(bytes(kept("g2.psq")[0]), game);
    EXPECT_EQ(dump("g2.psq"), "h8:50 i7:50\n");
    const Result merged = run("merge --force rows.txt Opening.lib");
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_TRUE(has(merged.err, "\"rows.txt\" was a text, not a book; it was kept as")) << merged.err;
    EXPECT_EQ(dump("rows.txt"), "h8:50 i9:60\n");

    // An empty file is the empty book, and a missing one is made.
    write("empty.lib", "");
    const Result intoempty = run("import g1.psq empty.lib");
    ASSERT_EQ(intoempty.status, 0) << intoempty.err;
    EXPECT_EQ(kept("empty.lib"), std::vector<std::string>{});
    EXPECT_EQ(dump("empty.lib"), "h8:50 i7:50\n");
}

// analyse --write refuses a file that is not a book before it asks any engine about it.
TEST_F(ImportTest, AnalyseWritesOnlyIntoABook) {
    const Result r = run("analyse --write --engine /nonexistent/engine tree.sgf");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "opening-book: \"tree.sgf\" is an SGF tree, not a book: opening-book import "
                     "--add tree.sgf\n");
    EXPECT_EQ(r.out, "");
}

// --prefer source: with --add, the source's scores replace the book's where both hold a move,
// but a move the source gave no score keeps the book's; the book is kept first, as its own scores
// change, and standard error counts both. --prefer book is the default. One write for all the
// sources: one kept copy.
TEST_F(ImportTest, PreferTheSourcesScores) {
    book("h8:40 i9:60\n");
    const auto before = bytes();
    write("scores.txt", "h8:70 i9 j10:30\n");
    const Result bookwins = run("import --add --prefer book scores.txt");
    ASSERT_EQ(bookwins.status, 0) << bookwins.err;
    EXPECT_EQ(dump(), "h8:40 i9:60 j10:30\n");
    EXPECT_EQ(kept(), std::vector<std::string>{});

    book("h8:40 i9:60\n");
    const Result sourcewins = run("import --add --prefer source scores.txt");
    ASSERT_EQ(sourcewins.status, 0) << sourcewins.err;
    EXPECT_EQ(dump(), "h8:70 i9:60 j10:30\n");
    EXPECT_EQ(sourcewins.err.substr(0, sourcewins.err.find("kept as")),
              "opening-book: the new book drops no line of \"Opening.lib\" and gives 1 move of it "
              "the source's score instead of its own; the old book was ");
    EXPECT_TRUE(has(sourcewins.err,
                    "opening-book: added 1 new move of \"scores.txt\" to \"Opening.lib\" (4 nodes, "
                    "1 line); 1 move of the book took the source's score; 1 move already there "
                    "with another score kept the book's\n"))
        << sourcewins.err;
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(bytes(kept()[0]), before);

    // Two sources, each with scores of its own for the book's moves: the first one's win, in
    // one write.
    book("h8:40 i9:60\n");
    write("more.txt", "h8:80 i9:20\n");
    const Result two = run("import --add --prefer source scores.txt more.txt --into Opening.lib");
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(dump(), "h8:70 i9:20 j10:30\n");
    EXPECT_TRUE(has(two.err, "(4 nodes, 1 line): 1 of \"scores.txt\" and 0 of \"more.txt\"; 2 "
                             "moves of the book took a source's score; 2 scores of the sources were "
                             "not taken (their moves already had another)\n"))
        << two.err;
    EXPECT_EQ(kept().size(), 1u);

    for (const char* args : {"import --add --prefer mine scores.txt",
                             "import --prefer source scores.txt"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(has(r.err, std::string(args).find("mine") != std::string::npos
                                   ? "--prefer takes source or book, not \"mine\""
                                   : "--prefer goes with --add"))
            << r.err;
    }
}

}  // namespace
