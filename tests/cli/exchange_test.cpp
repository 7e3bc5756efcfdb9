// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book import --format renlib and export, run the way a user runs them, in a fresh
// directory, on small books and on libraries written byte by byte.

#include "support/renlib_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using testsupport::Library;
using testsupport::TempDir;
namespace flag = testsupport::renlibflag;

struct Result {
    int status;
    std::string out;
    std::string err;
};

class ExchangeTest : public ::testing::Test {
protected:
    Result run(const std::string& args) {
        const std::string command = "cd '" + dir.path().string() + "' && '" OPENING_BOOK_EXE "' " +
                                    args + " < /dev/null > stdout 2> stderr";
        const int raw = std::system(command.c_str());
        Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp("stdout"), slurp("stderr")};
        std::filesystem::remove(dir / "stdout");
        std::filesystem::remove(dir / "stderr");
        return r;
    }
    std::string slurp(const std::string& name) {
        std::ifstream f(dir / name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void book(const std::string& name, const std::string& text) {
        std::ofstream(dir / "book.txt") << text;
        const Result r = run("import book.txt " + name);
        ASSERT_EQ(r.status, 0) << r.err;
        std::filesystem::remove(dir / "book.txt");
    }
    std::vector<std::uint8_t> bytes(const std::string& name) {
        return testsupport::readbytes(dir / name);
    }
    // Names in the folder that start with prefix.
    std::vector<std::string> named(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& name : testsupport::entries(dir.path())) {
            if (name.starts_with(prefix)) {
                found.push_back(name);
            }
        }
        return found;
    }

    TempDir dir;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A library with a score comment, a comment of its own, a mark, a board text and a pass that has
// moves below it.
Library sample() {
    using namespace flag;
    return Library()
        .header()
        .root()
        .node("h8", sibling | comment | mark)
        .text("score 70")
        .node("i9", sibling | comment)
        .text("a strong reply")
        .node("j10", leaf)
        .node(std::uint8_t{0}, 0)  // a pass
        .node("g7", sibling | leaf)
        .node("k11", leaf)
        .node("a1", extension | leaf)
        .raw({0x00, 0x01})
        .text("X");
}

// import --format renlib enters the library's lines, scores from "score N" comments, the rest
// at --score; a comment beyond the score and a board text go to the book's notes file; standard
// error counts them, what was not kept and the lines that ended early.
TEST_F(ExchangeTest, ImportLibrary) {
    testsupport::writebytes(dir / "lib.lib", sample().bytes);
    const Result r = run("import --format renlib --score 7 lib.lib");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run("dump").out, "h8:70 i9:7 j10:7\na1:7\n");
    EXPECT_TRUE(has(r.err, "imported \"lib.lib\" (RenLib 3.4) into \"Opening.lib\" (5 nodes): 4 "
                           "new moves, 1 scored by its comment and 3 at 7\n"))
        << r.err;
    EXPECT_TRUE(has(r.err, "notes kept in \"Opening.lib.notes\": 1 comment and 1 label of "
                           "\"lib.lib\"\n"))
        << r.err;
    EXPECT_TRUE(has(r.err, "not kept: 1 mark\n")) << r.err;
    EXPECT_TRUE(has(r.err, "lines ended early at 1 pass; 2 moves below were not entered\n"))
        << r.err;
    // The board text stands on a1 in the position before it, the empty board.
    EXPECT_EQ(run("dump --notes").out, "h8:70 i9:7 j10:7\na1:7\n"
                                      "# opening-book notes: comments and board labels by move "
                                      "order (see opening-book(1))\n"
                                      "\n[]\n@ a1 X\n"
                                      "\n[h8 i9]\n> a strong reply\n");

    // The option's value may follow an equals sign; the default score is 50.
    const Result again = run("import --format=renlib lib.lib again.lib");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(run("dump again.lib").out, "h8:70 i9:50 j10:50\na1:50\n");
}

// --score takes any score a book can hold, 0 to 255: scores above 100 are kept as books written
// by other means carry them.
TEST_F(ExchangeTest, ScoreOptionTakesEveryByte) {
    testsupport::writebytes(dir / "lib.lib", sample().bytes);
    for (const std::string score : {"0", "100", "101", "200", "255"}) {
        const Result r = run("import --format renlib --score " + score + " lib.lib " + score);
        ASSERT_EQ(r.status, 0) << score << ": " << r.err;
        EXPECT_EQ(run("dump " + score).out,
                  "h8:70 i9:" + score + " j10:" + score + "\na1:" + score + "\n");
        EXPECT_TRUE(has(r.err, "3 at " + score + "\n")) << r.err;
    }
}

// An option given twice takes the later value, also when the earlier one would be refused.
TEST_F(ExchangeTest, OptionGivenTwiceTakesTheLaterValue) {
    struct Case {
        const char* options;
        const char* dump;
    };
    for (const Case c :
         {Case{"--score 10 --score 20", "h8:20 i9:60 j10:20\n"},
          Case{"--score=20 --score 10", "h8:10 i9:60 j10:10\n"},
          Case{"--score 300 --score 0", "h8:0 i9:60 j10:0\n"},
          Case{"--depth 1 --depth 2", "h8:50 i9:60\n"},
          Case{"--depth=2 --depth 3 --format sgf --format text", "h8:50 i9:60 j10:50\n"}}) {
        SCOPED_TRACE(c.options);
        std::ofstream(dir / "twice.txt") << "h8 i9:60 j10\n";
        const Result r = run(std::string("import ") + c.options + " twice.txt twice.lib");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(run("dump twice.lib").out, c.dump);
    }
}

// book -> RenLib -> book gives the same book file; the text export is what dump prints.
TEST_F(ExchangeTest, RoundTrips) {
    book("Opening.lib", "h8:50 i9:60 j10:255\nh8:50 g7:0\na1:100\no15:3 n14:4\n");
    const Result out = run("export --format renlib out.lib");
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err,
              "opening-book: exported \"Opening.lib\" (8 nodes, 4 lines) to \"out.lib\" as "
              "a RenLib 3.4 library\n");
    const Result in = run("import --format renlib out.lib copy.lib");
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_TRUE(has(in.err, "7 new moves, 7 scored by their comment and 0 at 50")) << in.err;
    EXPECT_FALSE(has(in.err, "not kept")) << in.err;
    EXPECT_FALSE(has(in.err, "notes")) << in.err;
    EXPECT_EQ(bytes("copy.lib"), bytes("Opening.lib"));

    const std::string dump = run("dump").out;
    ASSERT_EQ(run("export --format text book.txt").status, 0);
    EXPECT_EQ(slurp("book.txt"), dump);
    ASSERT_EQ(run("export plain.txt").status, 0);
    EXPECT_EQ(slurp("plain.txt"), dump);
}

// A damaged library, one the tables cannot hold, or one with no line over a book with lines
// writes nothing; the empty library is the empty book with --force.
TEST_F(ExchangeTest, RefusedLibraryWritesNothing) {
    using namespace flag;
    book("Opening.lib", "h8:50 i9:60\n");
    const auto before = bytes("Opening.lib");
    Library wide = Library().header().root();
    int n = 0;
    for (int cell = 1; cell < 240 && n <= 100; ++cell) {
        if (cell % 16 != 0) {
            wide.node(static_cast<std::uint8_t>(cell), n < 100 ? sibling | leaf : leaf);
            ++n;
        }
    }
    testsupport::writebytes(dir / "cut.lib", Library().header().root().raw({0x78}).bytes);
    testsupport::writebytes(dir / "wide.lib", wide.bytes);
    testsupport::writebytes(dir / "empty.lib", Library().header().root().bytes);
    testsupport::writebytes(dir / "text.lib", {'h', '8', ':', '5', '0', '\n'});
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case c : {Case{"import --format renlib cut.lib",
                              "\"cut.lib\", byte 23: a node is cut short by the end of the file; "
                              "nothing was written"},
                         Case{"import --format renlib wide.lib", "100 continuations"},
                         Case{"import --format renlib text.lib", "byte 1: not a RenLib library"},
                         Case{"import --format renlib missing.lib", "cannot open"},
                         Case{"import --format renlib empty.lib", "--force"}}) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_TRUE(has(r.err, c.message)) << c.args << ": " << r.err;
        EXPECT_EQ(bytes("Opening.lib"), before) << c.args;
        EXPECT_TRUE(named("Opening.lib.kept").empty()) << c.args;
    }
    EXPECT_EQ(run("import --format renlib cut.lib new.lib").status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.lib"));

    const Result forced = run("import --force --format renlib empty.lib");
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(run("count").out, "1\n");
}

// What is not a file is refused as an export's OUT, and a damaged book exports nothing (what an
// export replaces is in writes_test.cpp).
TEST_F(ExchangeTest, ExportRefusesWhatItCannotWrite) {
    book("Opening.lib", "h8:50 i9:60\n");
    std::filesystem::create_directory(dir / "folder");
    const Result folder = run("export --format renlib folder");
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(has(folder.err, "a directory")) << folder.err;
    testsupport::writebytes(dir / "bad.lib", {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
    const Result damaged = run("export --format renlib new.lib bad.lib");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(has(damaged.err, "damaged")) << damaged.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "new.lib"));
}

TEST_F(ExchangeTest, Usage) {
    book("Opening.lib", "h8:50\n");
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case c : {Case{"import --format bmp x.lib", "text, renlib, sgf or psq, not \"bmp\""},
                         Case{"import --score 256 x.txt", "from 0 to 255"},
                         Case{"import --format renlib --score 256 x.lib", "from 0 to 255"},
                         Case{"import --format sgf --score=-1 x.sgf", "from 0 to 255"},
                         Case{"import --depth 0 x.txt", "from 1 to 225, not \"0\""},
                         Case{"import --format psq --depth 226 x.psq", "from 1 to 225"},
                         Case{"import --format sgf --depth=x x.sgf", "from 1 to 225"},
                         Case{"import --format", "takes a value"},
                         Case{"export --format bmp out", "text, renlib or sgf"},
                         Case{"export --score 5 out", "has no option"}, Case{"export", "usage:"}}) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_TRUE(has(r.err, c.message)) << c.args << ": " << r.err;
    }
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
    const Result help = run("export --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(has(help.out, "\"score N\"")) << help.out;
    EXPECT_TRUE(has(run("--help").out, "export [--force] [--format text|renlib|sgf] OUT [FILE]"));
}

}  // namespace
