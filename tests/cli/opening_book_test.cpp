// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built opening-book tool the way a user does, in a fresh directory.

#include "library/disk/failure.h"
#include "library/tree/book_bytes.h"
#include "support/run_tool.h"
#include "support/salvage_books.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using testsupport::TempDir;

using testsupport::Result;

class OpeningBookTest : public ::testing::Test {
protected:
    Result run(const std::string& args, const std::string& input = "") {
        return testsupport::runtool(dir, OPENING_BOOK_EXE, args, input);
    }
    std::string slurp(const std::string& name) { return testsupport::slurp(dir, name); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }

    TempDir dir;
};

// Import a text, then count, dump and check it: the dump is the text's tree in save order.
TEST_F(OpeningBookTest, ImportDumpCountCheck) {
    write("book.txt", "# two lines\nh8:50 i9:60 j10:70\nH8:99   g9:40\n");
    const Result imported = run("import book.txt");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(testsupport::entries(dir.path()),
              (std::vector<std::string>{"Opening.lib", "book.txt"}));
    EXPECT_EQ(
        testsupport::readbytes(dir / "Opening.lib"),
        (std::vector<std::uint8_t>{1, 48, 63, 66, 5, 52, 47, 8, 2, 114, 131, 148, 7, 118, 121, 8}));

    const Result dumped = run("dump");
    EXPECT_EQ(dumped.status, 0);
    EXPECT_EQ(dumped.out, "h8:50 i9:60 j10:70\nh8:50 g9:40\n");
    EXPECT_EQ(run("count").out, "5\n");
    EXPECT_EQ(run("check Opening.lib").out, "ok: 5 nodes, 2 lines\n");

    // The dump imports back into the same bytes.
    write("again.txt", dumped.out);
    ASSERT_EQ(run("import again.txt copy.lib").status, 0);
    EXPECT_EQ(testsupport::readbytes(dir / "copy.lib"),
              testsupport::readbytes(dir / "Opening.lib"));
}

// Standard input as TEXT; the empty book dumps nothing and counts 1.
TEST_F(OpeningBookTest, StandardInputAndEmptyBook) {
    ASSERT_EQ(run("import - empty.lib", "# nothing\n").status, 0);
    EXPECT_EQ(run("dump empty.lib").out, "");
    EXPECT_EQ(run("count empty.lib").out, "1\n");
    EXPECT_EQ(run("check empty.lib").out, "ok: 1 nodes, 0 lines\n");
    ASSERT_EQ(run("import - one.lib", "h8:50 i9:60\n").status, 0);
    EXPECT_EQ(run("dump one.lib").out, "h8:50 i9:60\n");
}

// A damaged book: check exits 1 with the fault and its byte position, and the file stays.
TEST_F(OpeningBookTest, CheckReportsDamage) {
    // The one-line book with its second packed point made 240: plain byte 7 = 240 ^ key 3.
    const std::vector<std::uint8_t> damaged = {1, 48, 63, 4, 3, 114, 240 ^ 3, 4};
    testsupport::writebytes(dir / "Opening.lib", damaged);
    const Result checked = run("check");
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find("byte 7"), std::string::npos) << checked.err;
    EXPECT_NE(checked.err.find("Opening.lib"), std::string::npos) << checked.err;
    EXPECT_EQ(run("dump").status, 1);
    EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib"), damaged);
}

// check of a sound book that a save would write otherwise: ok (exit 0), then one note per place,
// with its byte; many of them are cut to the first 20 and counted by kind. count is unchanged.
TEST_F(OpeningBookTest, CheckNotesWhatASaveWritesOtherwise) {
    ASSERT_EQ(run("import -", "h8:50 i9:60 j10:70\nh8:50 g9:40\n").status, 0);
    // The plain book: records at bytes 1 and 5 of a half of 8.
    const std::vector<std::uint8_t> plain = {0, 50,  60,  70,  0, 50,  40,  0,
                                             3, 112, 128, 144, 2, 112, 126, 0};
    std::vector<std::uint8_t> book = plain;
    library::scramble(book);
    ASSERT_EQ(testsupport::readbytes(dir / "Opening.lib"), book);
    EXPECT_EQ(run("check").out, "ok: 5 nodes, 2 lines\n");

    std::vector<std::uint8_t> other = plain;
    other[4] = 5;   // record 2's first byte
    other[5] = 60;  // record 2's score for h8, which record 1 brought
    library::scramble(other);
    testsupport::writebytes(dir / "other.lib", other);
    const Result noted = run("check other.lib");
    EXPECT_EQ(noted.status, 0);
    EXPECT_EQ(noted.out,
              "ok: 5 nodes, 2 lines\n"
              "note: byte 5: the score half's record-start byte of record 2 is 5; a save writes 0\n"
              "note: byte 6: record 2 gives move 1 (h8) the score 60; the tree keeps 50 from "
              "record 1\n");
    EXPECT_EQ(noted.err, "");
    EXPECT_EQ(run("count other.lib").out, "5\n");
    EXPECT_EQ(run("dump other.lib").out, run("dump").out);

    // 40 copies of one line, a filler byte of 1 and one more byte.
    std::vector<std::uint8_t> many;
    for (int i = 0; i < 40; ++i) {
        many.insert(many.end(), {0, 50});
    }
    many.push_back(1);
    for (int i = 0; i < 40; ++i) {
        many.insert(many.end(), {1, 112});
    }
    many.insert(many.end(), {0, 7});
    library::scramble(many);
    testsupport::writebytes(dir / "many.lib", many);
    const Result bounded = run("check many.lib");
    EXPECT_EQ(bounded.status, 0);
    std::istringstream rows(bounded.out);
    std::vector<std::string> lines;
    for (std::string row; std::getline(rows, row);) {
        lines.push_back(row);
    }
    ASSERT_EQ(lines.size(), 22u) << bounded.out;
    EXPECT_EQ(lines[0], "ok: 2 nodes, 1 lines");
    EXPECT_EQ(lines[1], "note: byte 3: record 2 repeats the line of record 1 and adds no move; a "
                        "save writes it once");
    EXPECT_EQ(lines[21], "note: and 21 more: 19 records that add no move, 1 filler byte, 1 byte "
                         "after the move half");
}

// A bad text is refused with its line number and nothing is written, the old book kept.
TEST_F(OpeningBookTest, BadTextWritesNothing) {
    ASSERT_EQ(run("import -", "h8:50\n").status, 0);
    const auto before = testsupport::readbytes(dir / "Opening.lib");
    const Result bad = run("import -", "h8:50\n\ni9:60 z3:1\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("line 3"), std::string::npos) << bad.err;
    EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib"), before);
    EXPECT_EQ(testsupport::entries(dir.path()), (std::vector<std::string>{"Opening.lib"}));
}

// Inspecting never creates a file; a missing book is a file error naming it.
TEST_F(OpeningBookTest, MissingBookIsAnErrorAndNotCreated) {
    const Result r = run("count");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Opening.lib"), std::string::npos) << r.err;
    EXPECT_TRUE(testsupport::entries(dir.path()).empty());
}

// Usage errors exit 2 with the usage text; --help prints it and exits 0.
TEST_F(OpeningBookTest, Usage) {
    for (const char* args : {"", "frobnicate", "count a b", "import"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
    const Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* command :
         {"count [FILE]", "dump [--notes] [FILE]", "check [--rule NAME] [FILE]",
          "import [--add [--prefer source|book]] [--force] [--format text|renlib|sgf|psq] [--score "
          "N] [--depth N] {SOURCE [FILE] | SOURCE... --into FILE}"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    const Result one = run("import --help");
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("usage: opening-book import [--add [--prefer source|book]] [--force] "
                           "[--format text|renlib|sgf|psq] [--score N] [--depth N] {SOURCE "
                           "[FILE] | SOURCE... --into FILE}"),
              std::string::npos)
        << one.out;
    EXPECT_EQ(run("count --force").status, 2);
}

// help COMMAND prints what COMMAND --help prints, for every command; help alone is --help; help
// of no command, or of two, is a usage error.
TEST_F(OpeningBookTest, HelpCommand) {
    for (const std::string command :
         {"count", "dump", "check", "diff", "positions", "find", "stats", "merge", "import",
          "export", "salvage", "eval", "analyse", "forbidden"}) {
        const Result help = run("help " + command);
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_TRUE(help.out.starts_with("usage: opening-book " + command + " ")) << help.out;
        EXPECT_EQ(help.out, run(command + " --help").out) << command;
        EXPECT_NE(help.out.find("  " + command + " "), 0u);
    }
    EXPECT_EQ(run("help").out, run("--help").out);
    const Result none = run("help frobnicate");
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.starts_with("opening-book: unknown command \"frobnicate\"\n\nusage: "
                                     "opening-book COMMAND [ARGS]\n"))
        << none.err;
    EXPECT_EQ(run("help count dump").status, 2);
}

struct Misuse {
    const char* args;
    const char* says;
};

// A command given what it cannot take says why, then shows its own usage and where its help is,
// not the list of every command.
TEST_F(OpeningBookTest, UsageErrorShowsTheCommandsOwnUsage) {
    const Misuse cases[] = {
        {"count a b", "count takes [FILE]"},
        {"import --frob x", "import has no option \"--frob\""},
        {"import x --score", "import --score takes a value"},
        {"import --depth 0 x", "--depth takes a number of moves from 1 to 225, not \"0\""},
        {"export --format doc out", "export --format takes text, renlib or sgf, not \"doc\""},
        {"analyse --jobs 0", "--jobs takes a number of engines from 1 to 1024, not \"0\""},
        {"eval --time x h8", "--time takes milliseconds from 1 to 86400000, not \"x\""},
    };
    for (const Misuse& c : cases) {
        const std::string command = std::string(c.args).substr(0, std::string(c.args).find(' '));
        const Result help = run(command + " --help");
        const std::string usage = help.out.substr(0, help.out.find('\n') + 1);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, "opening-book: " + std::string(c.says) + "\n" + usage +
                             "(opening-book help " + command + " describes it)\n")
            << c.args;
    }
}

// --version names the program and the project's version, and the licence.
TEST_F(OpeningBookTest, Version) {
    const Result r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("opening-book " OPENING_VERSION "\nCopyright (C) ")) << r.out;
    EXPECT_NE(r.out.find("GNU GPL version 3 or later"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// After "--" every argument is an operand, even one that looks like an option.
TEST_F(OpeningBookTest, DoubleDashEndsTheOptions) {
    const Result imported = run("import -- - --json", "h8:50\n");
    ASSERT_EQ(imported.status, 0) << imported.err;
    for (const char* args : {"dump -- --json", "stats -- --json", "positions -- --symmetric"}) {
        const Result r = run(args);
        EXPECT_NE(r.status, 2) << args << ": " << r.err;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << args << ": " << r.err;
    }
    EXPECT_EQ(run("dump -- --json").out, "h8:50\n");
    EXPECT_EQ(run("count -- --json").out, "2\n");
    EXPECT_NE(run("stats -- --json").out.find("nodes                2"), std::string::npos);
    const Result missing = run("positions -- --symmetric");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("\"--symmetric\""), std::string::npos) << missing.err;
}

// A failed read of TEXT is a failure that writes nothing: standard input closed, a directory as
// standard input, a missing file. A TEXT with no line (such as the empty output of a dump that
// failed) does not replace a book that has lines, unless --force is given, and then the book is
// kept first.
TEST_F(OpeningBookTest, FailedOrEmptyTextKeepsTheBook) {
    ASSERT_EQ(run("import -", "h8:50 i9:60\n").status, 0);
    const auto before = testsupport::readbytes(dir / "Opening.lib");
    for (const char* args : {"import - <&-", "import - < /", "import missing.txt"}) {
        const std::string command =
            "cd '" + dir.path().string() + "' && '" OPENING_BOOK_EXE "' " + args + " 2> stderr";
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << args;
        EXPECT_NE(slurp("stderr").find("cannot"), std::string::npos) << args << slurp("stderr");
        EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib"), before) << args;
    }
    std::filesystem::remove(dir / "stderr");
    const Result empty = run("import -", "# nothing here\n");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("--force"), std::string::npos) << empty.err;
    EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib"), before);
    const Result forced = run("import --force -", "");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(run("count").out, "1\n");
    const auto names = testsupport::entries(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(testsupport::readbytes(dir / names[1]), before);
}

// A TEXT that is not a regular file is refused before a byte is read (the commands run under a
// time limit: a FIFO without a writer, or /dev/zero, would never end), naming what it is;
// standard input may be a pipe. Text up to the bound is read, one byte more is refused with the
// right figures: a file's length, or for a stream only that it holds more.
TEST_F(OpeningBookTest, TextIsARegularFileOrStandardInputWithinTheBound) {
    ASSERT_EQ(run("import -", "h8:50\n").status, 0);
    const auto before = testsupport::readbytes(dir / "Opening.lib");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    const std::string bound = std::to_string(library::maxtextbytes);
    const std::string tool = "'" OPENING_BOOK_EXE "'";
    auto shell = [&](const std::string& command) {
        const int raw =
            std::system(("cd '" + dir.path().string() + "' && " + command + " 2> stderr").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    struct Case {
        const char* args;
        std::string message;
    };
    const std::string refused = ", not a file; a text is read from a regular file or from "
                                "standard input (-)";
    for (const Case& c :
         {Case{"import /dev/zero", "\"/dev/zero\" is a character device" + refused},
          Case{"import fifo", "\"fifo\" is a FIFO (named pipe)" + refused},
          Case{"import folder", "\"folder\" is a directory" + refused},
          Case{"import - < /dev/zero", "\"standard input\" holds more than " + bound +
                                           " bytes, larger than a text may be (at most " + bound +
                                           " bytes are read)"}}) {
        EXPECT_EQ(shell("timeout 10 " + tool + " " + c.args), 1) << c.args;
        EXPECT_EQ(slurp("stderr"), "opening-book: " + c.message + "\n") << c.args;
        EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib"), before) << c.args;
    }

    // One line and a comment row that fills the text to the bound exactly; the text as a file,
    // as a file on standard input and through a pipe.
    const std::string line = "h8:50 i9:60\n";
    {
        std::ofstream text(dir / "full.txt");
        text << line << '#' << std::string(library::maxtextbytes - line.size() - 2, 'x') << '\n';
    }
    ASSERT_EQ(std::filesystem::file_size(dir / "full.txt"), library::maxtextbytes);
    const std::vector<std::string> ways = {tool + " import full.txt a.lib",
                                           tool + " import - a.lib < full.txt",
                                           "cat full.txt | " + tool + " import - a.lib"};
    for (const std::string& way : ways) {
        EXPECT_EQ(shell(way), 0) << way << slurp("stderr");
        EXPECT_EQ(run("dump a.lib").out, line) << way;
        std::filesystem::remove(dir / "a.lib");
    }
    std::ofstream(dir / "full.txt", std::ios::app) << '\n';
    const std::vector<std::string> names = {"full.txt", "standard input", "standard input"};
    for (std::size_t w = 0; w < ways.size(); ++w) {
        EXPECT_EQ(shell(ways[w]), 1) << ways[w];
        EXPECT_EQ(slurp("stderr"), "opening-book: \"" + names[w] + "\" holds more than " + bound +
                                       " bytes, larger than a text may be (at most " + bound +
                                       " bytes are read)\n")
            << ways[w];
        EXPECT_FALSE(std::filesystem::exists(dir / "a.lib")) << ways[w];
    }
    // A file far over the bound is refused by its length, unread.
    std::filesystem::resize_file(dir / "full.txt", std::uintmax_t{10} << 30);
    for (std::size_t w = 0; w < 2; ++w) {
        EXPECT_EQ(shell("timeout 10 " + ways[w]), 1) << ways[w];
        EXPECT_EQ(slurp("stderr"), "opening-book: \"" + names[w] +
                                       "\" is 10737418240 bytes long, larger than a text may be "
                                       "(at most " +
                                       bound + " bytes are read)\n")
            << ways[w];
    }
    EXPECT_NE(run("--help").out.find("at most 64 MiB"), std::string::npos);
}

// Import over a file that is not a sound book keeps that file under a new name first and says
// so; over a sound book whose lines it keeps it replaces it, and says no more than what it wrote.
TEST_F(OpeningBookTest, ImportKeepsWhatIsNotABook) {
    const std::vector<std::uint8_t> damaged = {1, 48, 63, 4, 3, 114, 240 ^ 3, 4};
    testsupport::writebytes(dir / "Opening.lib", damaged);
    const Result r = run("import -", "h8:50\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("was not a sound book"), std::string::npos) << r.err;
    const auto names = testsupport::entries(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[1].starts_with("Opening.lib.kept-")) << names[1];
    EXPECT_EQ(testsupport::readbytes(dir / names[1]), damaged);
    EXPECT_EQ(run("dump").out, "h8:50\n");

    const Result again = run("import -", "h8:50\ni9:60\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "opening-book: imported standard input (text) into \"Opening.lib\" (3 "
                         "nodes): 2 new moves, 2 scored in the text and 0 at 50\n");
    EXPECT_EQ(testsupport::entries(dir.path()).size(), 2u);
}

// A full board's line (225 moves), which the editor can save, imports and dumps back.
TEST_F(OpeningBookTest, FullBoardLine) {
    std::string line;
    for (int row = 15; row >= 1; --row) {
        for (char column = 'a'; column <= 'o'; ++column) {
            line += (line.empty() ? "" : " ") + std::string(1, column) + std::to_string(row) + ":7";
        }
    }
    const Result r = run("import -", line + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run("dump").out, line + "\n");
    EXPECT_EQ(run("count").out, "226\n");
    EXPECT_EQ(run("import - big.lib", line + " a1:7\n").status, 1);
}

// What the tool says about a text: a long token is cut to an excerpt, NUL, control bytes and
// invalid UTF-8 are escaped, valid UTF-8 is kept; a byte-order mark at the start is skipped.
TEST_F(OpeningBookTest, MessagesShowTextSafely) {
    const Result longtoken = run("import -", "h8:50 " + std::string(1 << 20, 'x') + "\n");
    EXPECT_EQ(longtoken.status, 1);
    EXPECT_LT(longtoken.err.size(), 300u) << longtoken.err.substr(0, 300);
    EXPECT_NE(longtoken.err.find("xxx..."), std::string::npos) << longtoken.err.substr(0, 300);

    const Result bytes = run("import -", std::string("h8:5\x01\0\xFF\xC3\xA9\n", 10));
    EXPECT_EQ(bytes.status, 1);
    EXPECT_NE(bytes.err.find("\"h8:5\\x01\\x00\\xFF\xC3\xA9\""), std::string::npos) << bytes.err;
    EXPECT_EQ(bytes.err.find('\0'), std::string::npos);

    const Result bom = run("import -", "\xEF\xBB\xBFh8:50 i9:60\n");
    EXPECT_EQ(bom.status, 0) << bom.err;
    EXPECT_EQ(run("dump").out, "h8:50 i9:60\n");
}

// A write error on standard output is reported, naming it, and fails the command.
TEST_F(OpeningBookTest, FullStandardOutputIsReported) {
    ASSERT_EQ(run("import -", "h8:50\n").status, 0);
    const std::string command =
        "cd '" + dir.path().string() + "' && '" OPENING_BOOK_EXE "' dump > /dev/full 2> stderr";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_NE(slurp("stderr").find("cannot write standard output"), std::string::npos)
        << slurp("stderr");
}

// A FIFO in the book's place is refused at once, not waited on (the commands run under a time
// limit), and so is a file far larger than any book.
TEST_F(OpeningBookTest, NotABookIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((dir / "Opening.lib").c_str(), 0600), 0);
    for (const char* args : {"count", "import - <<< h8:50"}) {
        const std::string command = "cd '" + dir.path().string() +
                                    "' && timeout 10 '" OPENING_BOOK_EXE "' " + args + " 2> stderr";
        const int raw = std::system(("bash -c \"" + command + "\"").c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << args;
        EXPECT_NE(slurp("stderr").find("FIFO"), std::string::npos) << slurp("stderr");
    }
    std::filesystem::remove(dir / "Opening.lib");
    std::filesystem::remove(dir / "stderr");
    {
        std::ofstream(dir / "Opening.lib").put('x');
        std::filesystem::resize_file(dir / "Opening.lib", std::uintmax_t{40} << 30);
    }
    const Result huge = run("check");
    EXPECT_EQ(huge.status, 1);
    EXPECT_NE(huge.err.find("larger than any book"), std::string::npos) << huge.err;
}

// Links and permissions as a user without root's rights (as setpriv runs the tool when the
// tests run as root): import writes through a symbolic link to the file it names, and refuses
// a book whose permissions forbid writing.
TEST_F(OpeningBookTest, LinksAndPermissions) {
    ASSERT_EQ(run("import - real.lib", "h8:50\n").status, 0);
    std::filesystem::create_symlink("real.lib", dir / "Opening.lib");
    ASSERT_EQ(run("import -", "i9:60\n").status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Opening.lib"));
    EXPECT_EQ(run("dump real.lib").out, "i9:60\n");

    testsupport::writebytes(dir / "ro.lib", testsupport::readbytes(dir / "real.lib"));
    testsupport::giveaway(dir.path());
    ::chmod((dir / "ro.lib").c_str(), 0444);
    const std::string as =
        testsupport::runningasroot() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string command = "cd '" + dir.path().string() + "' && " + as +
                                "'" OPENING_BOOK_EXE "' import - ro.lib < in 2> stderr";
    std::ofstream(dir / "in") << "j10:70\n";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_NE(slurp("stderr").find("ro.lib\" is read-only"), std::string::npos) << slurp("stderr");
    EXPECT_EQ(run("dump ro.lib").out, "i9:60\n");
}

// Salvage keeps the records read soundly away from the damage and reports the rest; the damaged
// file stays as it was. A sound book salvages to itself; the output may not be the input.
TEST_F(OpeningBookTest, SalvageKeepsWhatCanBeRead) {
    const std::string lines = "h8:50 i9:55 j10:60 g7:40\nh8:50 i9:55 j10:60 k11:45\n"
                              "h8:50 i9:55 g9:52 f10:48 e11:47\nh8:50 i9:55 g9:52 h10:51\n"
                              "h8:50 i9:55 h10:53\nh8:50 g9:48 f10:52\nh8:50 g9:48 i7:46 j6:44\n"
                              "h8:50 g9:48 i7:46 g7:43\nh8:50 g8:51 f8:53\n"
                              "h8:50 g8:51 g9:49 f10:50\nh8:50 h9:47 h10:45\n"
                              "h8:50 h9:47 g10:44 f11:42\n";
    ASSERT_EQ(run("import - book.lib", lines).status, 0);
    std::vector<std::uint8_t> damaged = testsupport::readbytes(dir / "book.lib");
    ASSERT_EQ(damaged.size(), 116u);
    damaged[99] ^= 0x80;  // byte 100, record 9's second packed point: not a cell
    testsupport::writebytes(dir / "damaged.lib", damaged);
    ASSERT_EQ(run("check damaged.lib").status, 1);

    const Result r = run("salvage damaged.lib out.lib");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("kept 8 records whole"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("record 9 at byte 98: packed point 239 at byte 100"), std::string::npos)
        << r.out;
    // The three records before it may hold where the damage begins: they are not vouched for,
    // and go with the damaged record's sound first move to the unsure book beside OUT.
    EXPECT_NE(r.out.find("record 6 at byte 84: read soundly, but it lies just before damaged"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "opening-book: wrote \"out.lib\": 18 nodes, 8 lines\n"
                     "opening-book: wrote \"out.unsure.lib\": 7 nodes, 3 lines read but not "
                     "vouched for (they may hold damage)\n");
    EXPECT_EQ(run("dump out.unsure.lib").out,
              "h8:50 g9:48 f10:52\nh8:50 g9:48 i7:46 j6:44\nh8:50 g9:48 i7:46 g7:43\n");
    const std::string kept =
        "h8:50 i9:55 j10:60 g7:40\nh8:50 i9:55 j10:60 k11:45\n"
        "h8:50 i9:55 g9:52 f10:48 e11:47\nh8:50 i9:55 g9:52 h10:51\nh8:50 i9:55 h10:53\n"
        "h8:50 g8:51 g9:49 f10:50\nh8:50 h9:47 h10:45\nh8:50 h9:47 g10:44 f11:42\n";
    EXPECT_EQ(run("dump out.lib").out, kept);
    EXPECT_EQ(testsupport::readbytes(dir / "damaged.lib"), damaged);

    const Result sound = run("salvage book.lib same.lib");
    ASSERT_EQ(sound.status, 0) << sound.err;
    EXPECT_EQ(run("dump same.lib").out, lines);

    const Result self = run("salvage book.lib book.lib");
    EXPECT_EQ(self.status, 2);
    EXPECT_NE(self.err.find("another file"), std::string::npos) << self.err;
    // Nor may the unsure book beside OUT be FILE.
    ASSERT_EQ(run("import - out.unsure.lib", lines).status, 0);
    const Result beside = run("salvage out.unsure.lib out.lib");
    EXPECT_EQ(beside.status, 2);
    EXPECT_NE(beside.err.find("so must \"out.unsure.lib\" beside it"), std::string::npos)
        << beside.err;
    EXPECT_EQ(run("dump out.unsure.lib").out, lines);
    EXPECT_EQ(run("salvage missing.lib out.lib").status, 1);
    EXPECT_EQ(run("dump out.lib").out, kept);
}

// Past 10 000 drops the report lists the first 10 000 and says how many more there are: the
// largest book with 3 477 counts flipped, 13 908 drops.
TEST_F(OpeningBookTest, SalvageListsTenThousandDropsAndCountsTheRest) {
    testsupport::writebytes(dir / "damaged.lib", testsupport::largestflipped().file);
    const Result r = run("salvage damaged.lib out.lib");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    std::string line;
    std::vector<std::string> drops;
    bool dropping = false;
    while (std::getline(out, line)) {
        if (line.starts_with("dropped or cut short ")) {
            EXPECT_EQ(line, "dropped or cut short 13908 records:");
            dropping = true;
        } else if (dropping && line.starts_with("  ")) {
            drops.push_back(line);
        } else {
            dropping = false;
        }
    }
    ASSERT_EQ(drops.size(), 10001u) << r.out.substr(0, 2000);
    EXPECT_TRUE(drops[9999].starts_with("  record ")) << drops[9999];
    EXPECT_EQ(drops.back(), "  and 3908 more");
}

// A file whose length and filler bytes are a book's but whose first record does not frame, while
// a half length 512 bytes off reads it: 1 024 bytes taken out of a book of alike records. The
// report says why nothing is vouched for; only the unsure book is written, and the status is 1.
TEST_F(OpeningBookTest, SalvageOfAFileReadAskewVouchesForNothing) {
    testsupport::writebytes(dir / "askew.lib",
                            testsupport::readbytes(std::string(SALVAGE_INVENTED_FOLDER) +
                                                   "/framesout-seed1-book4462.lib"));
    const Result r = run("salvage askew.lib out.lib");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("the file is as long as a book of that half length and both its filler "
                         "bytes read so, but its first record does not frame"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("nothing was written to \"out.lib\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wrote \"out.unsure.lib\""), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(dir / "out.lib").good());
}

// A file in which no line can be read soundly is a failure: noise, zeros, a book whose every
// record is damaged. Exit 1 with a message, and nothing written, not even over an older OUT.
TEST_F(OpeningBookTest, SalvageOfNothingReadableWritesNothing) {
    std::vector<std::uint8_t> noise(5000);
    unsigned state = 12345;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    testsupport::writebytes(dir / "noise.lib", noise);
    testsupport::writebytes(dir / "zeros.lib", std::vector<std::uint8_t>(5000, 0));
    // A one-line book with its first packed point not a cell.
    testsupport::writebytes(dir / "one.lib", {1, 48, 63, 4, 3, 240 ^ 2, 121, 4});
    write("older.lib", "kept as it was");
    for (const std::string name : {"noise.lib", "zeros.lib", "one.lib"}) {
        ASSERT_EQ(run("check " + name).status, 1) << name;
        const Result r = run("salvage " + name + " out.lib");
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(
            r.err.find("no line of \"" + name + "\" can be read soundly; nothing was written"),
            std::string::npos)
            << name << ": " << r.err;
        EXPECT_FALSE(std::ifstream(dir / "out.lib").good()) << name;
        EXPECT_EQ(run("salvage " + name + " older.lib").status, 1) << name;
        EXPECT_EQ(slurp("older.lib"), "kept as it was") << name;
    }
}

}  // namespace
