// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's writing commands run the way a user means them: an import, a merge or a salvage
// that would drop lines of a sound book (or put default scores in place of the book's own) keeps
// the old book first and says so; --add adds instead of replacing; an export replaces only an
// earlier export of its own.

#include "support/renlib_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Result;
using testsupport::TempDir;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class WritesTest : public ::testing::Test {
protected:
    Result run(const std::string& args, const std::string& input = "") {
        return testsupport::runtool(dir, OPENING_BOOK_EXE, args, input);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    void book(const std::string& name, const std::string& text) {
        const Result r = run("import --force - " + name, text);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& entry : kept(name)) {
            std::filesystem::remove(dir / entry);
        }
    }
    std::vector<std::uint8_t> bytes(const std::string& name) {
        return testsupport::readbytes(dir / name);
    }
    std::string dump(const std::string& name = "Opening.lib") { return run("dump " + name).out; }
    // The kept copies of name in the folder.
    std::vector<std::string> kept(const std::string& name = "Opening.lib") {
        return testsupport::keptcopies(dir.path(), name);
    }

    TempDir dir;
};

// My book of 14 nodes (8 lines) and a friend's of 2 lines sharing its first move.
const std::string mine = "h8:50 i9:60 j10:70\nh8:50 i9:60 g7:40\nh8:50 h9:55 h10:65\nh8:50 g9:45\n"
                         "h8:50 i8:52 j8:58\nh8:50 i7:47\nh8:50 g8:51 f8:49\nh8:50 g7:44\n";
const std::string friends = "h8:90 i9:20 k11:30\nh8:90 j8:35\n";

// Each way a user writes "bring my friend's lines into my book" without --add replaces the
// book by one without most of its lines: the book is kept byte for byte first, the command
// succeeds and says how many lines the new book drops, where the old one is and how to add.
TEST_F(WritesTest, ReplacingADroppingBookKeepsItFirst) {
    book("friend.lib", friends);
    ASSERT_EQ(run("export --format renlib friend.renlib friend.lib").status, 0);
    write("friend.txt", friends);
    struct Case {
        const char* args;
        const char* hint;
    };
    for (const Case c : {Case{"import --format renlib friend.renlib", "import --add"},
                         Case{"import friend.txt", "import --add"},
                         Case{"merge Opening.lib friend.lib", "merge OUT OUT FILE"}}) {
        SCOPED_TRACE(c.args);
        book("Opening.lib", mine);
        const auto before = bytes("Opening.lib");
        const Result r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "the new book drops 8 of the 8 lines of \"Opening.lib\"")) << r.err;
        EXPECT_TRUE(has(r.err, c.hint)) << r.err;
        const auto copies = kept();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(has(r.err, "the old book was kept as \"" + copies[0] + "\"")) << r.err;
        EXPECT_EQ(bytes(copies[0]), before);
        EXPECT_EQ(dump(), "h8:90 i9:20 k11:30\nh8:90 j8:35\n");
        std::filesystem::remove(dir / copies[0]);
    }
}

// A dump that a full disk cut in the middle of a row imports as a shorter book: kept first,
// with the count of the lines it lost.
TEST_F(WritesTest, CutDumpKeepsTheBook) {
    std::string text;
    int lines = 0;
    for (char column = 'a'; column <= 'o'; ++column) {
        for (const int row : {1, 2, 3, 4, 5, 6}) {
            text += "h8:50 " + std::string(1, column) + std::to_string(row) + ":" +
                    std::to_string(row) + " " + std::string(1, column) + std::to_string(row + 8) +
                    ":7\n";
            ++lines;
        }
    }
    book("Opening.lib", text);
    const auto before = bytes("Opening.lib");
    const std::string full = dump();
    // Cut inside the first score of a row in the middle: "h8:5" still reads as a move.
    const std::string cut = full.substr(0, full.find('\n', full.size() / 2) + 1 + 4);
    const Result r = run("import -", cut);
    ASSERT_EQ(r.status, 0) << r.err;
    const int whole = static_cast<int>(std::count(cut.begin(), cut.end(), '\n'));
    EXPECT_TRUE(has(r.err, "drops " + std::to_string(lines - whole) + " of the " +
                               std::to_string(lines) + " lines"))
        << r.err;
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(bytes(kept()[0]), before);
}

// What only adds lines or edits scores keeps nothing and says no more than what it wrote: a dump
// edited and imported back, a RenLib export imported back, a merge that names the book first.
TEST_F(WritesTest, RoundTripsThatLoseNothingKeepNothing) {
    book("Opening.lib", mine);
    book("friend.lib", friends);
    std::string edited = dump();
    for (std::size_t at = edited.find("i9:60"); at != std::string::npos;
         at = edited.find("i9:60")) {
        edited.replace(at, 5, "i9:61");  // a score changed by hand, in every row that has it
    }
    edited += "a1:3 b2:4\n";  // and a line added
    const Result text = run("import -", edited);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "opening-book: imported standard input (text) into \"Opening.lib\" (16 "
                        "nodes): 15 new moves, 15 scored in the text and 0 at 50\n");
    EXPECT_EQ(dump(), edited);

    ASSERT_EQ(run("export --format renlib mine.renlib").status, 0);
    const Result renlib = run("import --format renlib mine.renlib");
    ASSERT_EQ(renlib.status, 0) << renlib.err;
    EXPECT_FALSE(has(renlib.err, "was kept as")) << renlib.err;

    const Result merged = run("merge Opening.lib Opening.lib friend.lib");
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_FALSE(has(merged.err, "was kept as")) << merged.err;
    EXPECT_TRUE(kept().empty());
    EXPECT_TRUE(has(dump(), "h8:50 i9:61 k11:30\n")) << dump();
}

// A library with every line of the book but no score comments would put the default score in
// place of the book's own: the book is kept first, and the message says so.
TEST_F(WritesTest, DefaultScoresOverTheBooksOwnKeepIt) {
    namespace flag = testsupport::renlibflag;
    book("Opening.lib", "h8:50 i9:60\n");
    const auto before = bytes("Opening.lib");
    testsupport::writebytes(
        dir / "bare.lib",
        testsupport::Library().header().root().node("h8", 0).node("i9", flag::leaf).bytes);
    const Result r = run("import --format renlib bare.lib");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "drops no line of \"Opening.lib\" and gives 1 move of it a default "
                           "score instead of its own"))
        << r.err;
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(bytes(kept()[0]), before);
    EXPECT_EQ(dump(), "h8:50 i9:50\n");
}

// --add enters the source's lines after the book's own: the book's moves keep their scores,
// nothing is kept, and the summary says what was added; a missing book starts empty. A damaged
// book cannot be added to, and a sum the tables cannot hold is refused: both write nothing.
TEST_F(WritesTest, AddAddsToTheBook) {
    book("friend.lib", friends);
    ASSERT_EQ(run("export --format renlib friend.renlib friend.lib").status, 0);
    write("friend.txt", friends);
    for (const char* args : {"import --add --format renlib friend.renlib",
                             "import --add friend.txt", "import --add - Opening.lib"}) {
        SCOPED_TRACE(args);
        book("Opening.lib", mine);
        const Result r = run(args, friends);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "added 2 new moves of ")) << r.err;
        EXPECT_TRUE(has(r.err, "(16 nodes, 10 lines); 2 moves already there with another score "
                               "kept the book's"))
            << r.err;
        EXPECT_TRUE(kept().empty());
        const std::size_t after = mine.find("h8:50 h9:55");
        EXPECT_EQ(dump(), mine.substr(0, after) + "h8:50 i9:60 k11:30\n" + mine.substr(after) +
                              "h8:50 j8:35\n");
    }

    const Result fresh = run("import --add friend.txt new.lib");
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(dump("new.lib"), dump("friend.lib"));

    const std::vector<std::uint8_t> damaged = {1, 48, 63, 4, 3, 114, 240 ^ 3, 4};
    testsupport::writebytes(dir / "bad.lib", damaged);
    const Result bad = run("import --add friend.txt bad.lib");
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(has(bad.err, "cannot add to \"bad.lib\"")) << bad.err;
    EXPECT_EQ(bytes("bad.lib"), damaged);

    std::string wide1;
    std::string wide2;
    for (const int row : {1, 2, 3, 4, 9, 10, 11, 12}) {
        for (char column = 'a'; column <= 'o'; ++column) {
            (row <= 4 ? wide1 : wide2) +=
                "h8:1 " + std::string(1, column) + std::to_string(row) + ":1\n";
        }
    }
    book("wide.lib", wide1);
    const auto wide = bytes("wide.lib");
    const Result full = run("import --add - wide.lib", wide2);
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(has(full.err, "the move h8 k11 of standard input would give a position more "
                              "than 100 continuations together with \"wide.lib\"; nothing was "
                              "written"))
        << full.err;
    EXPECT_EQ(bytes("wide.lib"), wide);
}

// Twelve adds at once on a book of one line, each of a line of its own: every one succeeds and
// says it added its move, and the book holds all twelve beside its own, with nothing else in the
// folder. Each add reads the book under the folder's lock and lets the lock go only once the
// book it wrote is in place, so no add writes over another.
TEST_F(WritesTest, ParallelAddsAllStayInTheBook) {
    book("Opening.lib", "h8:50 i9:60\n");
    std::string script;
    std::string expected = "h8:50 i9:60\n";
    for (int n = 1; n <= 12; ++n) {
        const std::string cell = std::string(1, static_cast<char>('a' + n - 1)) + "1";
        const std::string name = "add" + std::to_string(n);
        script += "(echo '" + cell + ":" + std::to_string(n) + "' | \"$1\" import --add - 2> " +
                  name + ".err; echo $? > " + name + ".status) &\n";
        expected += cell + ":" + std::to_string(n) + "\n";
    }
    script += "wait\n";
    write("adds.sh", script);
    const std::string command = "cd '" + dir.path().string() + "' && bash adds.sh '" +
                                OPENING_BOOK_EXE + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(dir / "adds.sh");
    for (int n = 1; n <= 12; ++n) {
        const std::string name = "add" + std::to_string(n);
        const std::string err = testsupport::slurp(dir, name + ".err");
        EXPECT_EQ(testsupport::slurp(dir, name + ".status"), "0\n") << name << ": " << err;
        EXPECT_TRUE(has(err, "added 1 new move of standard input to \"Opening.lib\"")) << err;
        std::filesystem::remove(dir / (name + ".err"));
        std::filesystem::remove(dir / (name + ".status"));
    }
    std::vector<std::string> rows;
    std::istringstream text(dump());
    for (std::string row; std::getline(text, row);) {
        rows.push_back(row + "\n");
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> want;
    std::istringstream wanted(expected);
    for (std::string row; std::getline(wanted, row);) {
        want.push_back(row + "\n");
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rows, want);
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// salvage never writes over the damaged file itself, however OUT names it.
TEST_F(WritesTest, SalvageOutIsNeverTheFile) {
    book("book.lib", mine);
    std::vector<std::uint8_t> damaged = bytes("book.lib");
    damaged[damaged.size() / 2 + 6] ^= 0x80;
    testsupport::writebytes(dir / "damaged.lib", damaged);
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink("../damaged.lib", dir / "sub" / "link.lib");
    for (const char* out : {"./damaged.lib", "sub/../damaged.lib", "sub/link.lib"}) {
        const Result r = run(std::string("salvage damaged.lib ") + out);
        EXPECT_EQ(r.status, 2) << out;
        EXPECT_TRUE(has(r.err, "another file")) << out << ": " << r.err;
        EXPECT_EQ(bytes("damaged.lib"), damaged) << out;
    }
}

// An export replaces OUT only when OUT is empty, holds the very bytes, or is an earlier export
// that no one changed since. A book, a library RenLib saved and a text edited by hand, even one
// that still looks like a dump, are refused and left as they are; --force keeps them first.
TEST_F(WritesTest, ExportReplacesOnlyWhatItWrote) {
    book("Opening.lib", "h8:50 i9:60\n");
    book("friend.lib", "a1:1\n");
    ASSERT_EQ(run("export book.txt").status, 0);
    std::string edited = testsupport::slurp(dir, "book.txt");
    edited.replace(edited.find("i9:60"), 5, "i9:65");
    write("book.txt", edited);  // edited by hand: still the form dump writes
    testsupport::writebytes(
        dir / "renlib.lib",
        testsupport::Library().header().root().node("a1", 0x08 | 0x40).text("my note").bytes);
    struct Case {
        const char* args;
        const char* out;
        const char* says;
    };
    for (const Case c : {Case{"export --format renlib friend.lib", "friend.lib", "a book of 2"},
                         Case{"export --format renlib renlib.lib", "renlib.lib", "not an earlier"},
                         Case{"export book.txt", "book.txt", "not an earlier export"}}) {
        SCOPED_TRACE(c.args);
        const auto old = bytes(c.out);
        const Result refused = run(c.args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(has(refused.err, c.says)) << refused.err;
        EXPECT_TRUE(has(refused.err, "--force")) << refused.err;
        EXPECT_EQ(bytes(c.out), old);
        EXPECT_TRUE(kept(c.out).empty());

        const Result forced = run(std::string(c.args) + " --force");
        ASSERT_EQ(forced.status, 0) << forced.err;
        ASSERT_EQ(kept(c.out).size(), 1u);
        EXPECT_EQ(bytes(kept(c.out)[0]), old);
        // Now it is an export of ours: replaced with no word but the summary, nothing more kept.
        const Result again = run(c.args);
        EXPECT_EQ(again.status, 0);
        EXPECT_TRUE(again.err.starts_with("opening-book: exported \"Opening.lib\" (")) << again.err;
        EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1) << again.err;
        EXPECT_EQ(kept(c.out).size(), 1u);
    }

    // A copy of an export carries no mark, but while it holds the very bytes an export writes,
    // it is replaced all the same; so is an empty file.
    book("Opening.lib", "h8:50 i9:60\n");
    ASSERT_EQ(run("export plain.txt").status, 0);
    std::filesystem::copy_file(dir / "plain.txt", dir / "copy.txt");
    EXPECT_LT(::getxattr((dir / "copy.txt").c_str(), "user.opening-book.export", nullptr, 0), 0);
    EXPECT_EQ(run("export copy.txt").status, 0);
    write("empty.txt", "");
    EXPECT_EQ(run("export empty.txt").status, 0);
    EXPECT_TRUE(kept("copy.txt").empty());
    EXPECT_TRUE(kept("empty.txt").empty());
}

// A write that fails before it has written anything (a scratch file's name taken by a folder,
// which is not ours to remove) says what is in the way and never that the book was saved; the
// book stays byte for byte and the command fails.
TEST_F(WritesTest, WriteThatCannotBeginSaysNothingWasSaved) {
    book("Opening.lib", "h8:50 i9:60\n");
    book("friend.lib", friends);
    const auto before = bytes("Opening.lib");
    for (const char* blocker : {"Openin.dec", "Openin.de2", "Opening.dec"}) {
        for (const char* args : {"import -", "import --add -", "merge Opening.lib friend.lib"}) {
            SCOPED_TRACE(std::string(blocker) + ", " + args);
            std::filesystem::create_directories(dir / blocker / "inside");
            const Result r = run(args, "a1:5\n");
            std::filesystem::remove_all(dir / blocker);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(has(r.err, std::string("\"") + blocker + "\" is in the way")) << r.err;
            EXPECT_FALSE(has(r.err, "saved")) << r.err;
            EXPECT_FALSE(has(r.err, "added")) << r.err;
            EXPECT_EQ(bytes("Opening.lib"), before);
            EXPECT_EQ(testsupport::entries(dir.path()),
                      (std::vector<std::string>{"Opening.lib", "friend.lib"}));
        }
    }
}

// An export never writes over the book it exports, --force or not, however OUT names it: the
// book's own name (FILE is Opening.lib when not given), another path to it, or a link to it. The
// book stays byte for byte and nothing is kept beside it.
TEST_F(WritesTest, ExportNeverReplacesItsBook) {
    book("Opening.lib", "h8:50 i9:60\n");
    book("other.lib", "a1:1\n");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink("../Opening.lib", dir / "sub" / "link.lib");
    std::filesystem::create_symlink("other.lib", dir / "tolink.lib");
    const auto before = bytes("Opening.lib");
    const auto other = bytes("other.lib");
    for (const char* args :
         {"export --force Opening.lib", "export Opening.lib", "export --force ./Opening.lib",
          "export --force --format renlib sub/../Opening.lib", "export --force sub/link.lib",
          "export --force --format sgf other.lib tolink.lib",
          "export --force tolink.lib other.lib"}) {
        SCOPED_TRACE(args);
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "is the book it exports")) << r.err;
        EXPECT_TRUE(has(r.err, "nothing was written")) << r.err;
        EXPECT_EQ(bytes("Opening.lib"), before);
        EXPECT_EQ(bytes("other.lib"), other);
        EXPECT_TRUE(kept().empty());
        EXPECT_TRUE(kept("other.lib").empty());
    }
}

// Writers racing on one book lose nothing: three processes each add eight lines of their own,
// one import --add at a time, all at once on a book of 1 440 lines. Each writer reads the book
// under the folder's lock and renames its new book before it lets the lock go, so every line
// added is in the book itself, and nothing is kept aside.
TEST_F(WritesTest, RacingWritersLoseNothing) {
    std::string base;
    for (const std::string reply : {"h9", "g7", "j10", "g9", "i7", "h10", "g8", "k8", "j9", "i10",
                                    "j7", "k7", "l8", "l9", "k10", "j11"}) {
        for (char column = 'a'; column <= 'f'; ++column) {
            for (int row = 1; row <= 15; ++row) {
                const std::string cell = std::string(1, column) + std::to_string(row);
                if (cell != "h8" && cell != reply) {
                    base += "h8:50 " + reply + ":5 " + cell + ":9\n";
                }
            }
        }
    }
    book("Opening.lib", base);
    std::string script;
    std::vector<std::string> added;
    for (const char column : {'l', 'm', 'n'}) {
        script += "(for r in 1 2 3 4 5 6 7 8; do echo \"o15:1 " + std::string(1, column) +
                  "$r:2\" | \"$1\" import --add - || exit 1; done) &\n";
        for (int row = 1; row <= 8; ++row) {
            added.push_back("o15:1 " + std::string(1, column) + std::to_string(row) + ":2");
        }
    }
    script += "status=0\nfor j in 1 2 3; do wait -n || status=1; done\nexit $status\n";
    write("race.sh", script);
    const std::string command = "cd '" + dir.path().string() + "' && bash race.sh '" +
                                OPENING_BOOK_EXE + "' > /dev/null 2> race.err";
    const int status = std::system(command.c_str());
    const std::string err = testsupport::slurp(dir, "race.err");
    std::filesystem::remove(dir / "race.sh");
    std::filesystem::remove(dir / "race.err");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << err;
    const std::string book = dump();
    for (const std::string& line : added) {
        EXPECT_TRUE(has(book, line + "\n")) << line << " is not in the book\n" << err;
    }
    EXPECT_EQ(kept(), std::vector<std::string>{}) << err;
}

}  // namespace

struct Summary {
    const char* args;
    const char* input;
    const char* first;  // the first line on standard error, whole
};

// Every writing command ends its run with one line on standard error saying what it wrote and
// where, and puts nothing on standard output (salvage's report aside).
TEST_F(WritesTest, EveryWritingCommandSaysWhatItWrote) {
    book("Opening.lib", "h8:50 i9:60\nh8:50 g7:40\n");
    book("friend.lib", friends);
    ASSERT_EQ(run("export --format renlib mine.renlib").status, 0);
    ASSERT_EQ(run("export --format sgf mine.sgf").status, 0);
    write("game.psq", "Piskvorky 15x15, 11:11, 0\n8,8,0\n9,9,0\n");
    const Summary cases[] = {
        {"import - text.lib", "h8:50 i9\n",
         "opening-book: imported standard input (text) into \"text.lib\" (3 nodes): 2 new "
         "moves, 1 scored in the text and 1 at 50"},
        {"import --add - friend.lib", "h8:50 a1:5\n",
         "opening-book: added 1 new move of standard input to \"friend.lib\" (6 nodes, 3 lines); 1 "
         "move already there with another score kept the book's"},
        {"import --format renlib mine.renlib renlib.lib", "",
         "opening-book: imported \"mine.renlib\" (RenLib 3.4) into \"renlib.lib\" (4 nodes): 3 new "
         "moves, 3 scored by their comment and 0 at 50"},
        {"import --format sgf mine.sgf sgf.lib", "",
         "opening-book: imported \"mine.sgf\" (SGF, 1 game tree) into \"sgf.lib\" (4 nodes): 3 new "
         "moves, 3 scored by their comment, 0 by V[] and 0 at 50"},
        {"import --format psq game.psq psq.lib", "",
         "opening-book: imported \"game.psq\" (Piskvork game, 2 moves) into \"psq.lib\" (3 nodes): "
         "2 new moves at 50"},
        {"export out.txt", "",
         "opening-book: exported \"Opening.lib\" (4 nodes, 2 lines) to \"out.txt\" as text"},
        {"export --format sgf out.sgf", "",
         "opening-book: exported \"Opening.lib\" (4 nodes, 2 lines) to \"out.sgf\" as an SGF game "
         "tree"},
        {"merge merged.lib Opening.lib friend.lib", "",
         "opening-book: merged 2 books into \"merged.lib\" (7 nodes); 2 moves of the later books "
         "were already there with another score and kept the first (--conflicts lists them)"},
        {"salvage Opening.lib salvaged.lib", "",
         "opening-book: wrote \"salvaged.lib\": 4 nodes, 2 lines"},
    };
    for (const Summary& c : cases) {
        const Result r = run(c.args, c.input);
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first) << c.args;
        if (!std::string(c.args).starts_with("salvage")) {
            EXPECT_EQ(r.out, "") << c.args;
        }
    }
}
