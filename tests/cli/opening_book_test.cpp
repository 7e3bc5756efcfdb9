// Runs the built opening-book tool the way a user does, in a fresh directory.

#include "support/run_tool.h"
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
         {"count [FILE]", "dump [FILE]", "check [FILE]",
          "import [--force] [--format text|renlib] [--score N] TEXT|LIB [FILE]"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    const Result one = run("import --help");
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("usage: opening-book import [--force] [--format text|renlib] [--score "
                           "N] TEXT|LIB [FILE]"),
              std::string::npos)
        << one.out;
    EXPECT_EQ(run("count --force").status, 2);
}

// A failed read of TEXT is a failure that writes nothing: standard input closed, a directory as
// standard input, a missing file. A TEXT with no line (such as the empty output of a dump that
// failed) does not replace a book that has lines, unless --force is given.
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
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// Import over a file that is not a sound book keeps that file under a new name first and says
// so; over a sound book it replaces silently.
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

    const Result again = run("import -", "i9:60\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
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
    // The three records before it may hold where the damage begins: dropped with it.
    EXPECT_NE(r.out.find("record 6 at byte 84: read soundly, but it lies just before damaged"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("wrote \"out.lib\": 18 nodes, 8 lines"), std::string::npos) << r.out;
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
    EXPECT_EQ(run("salvage missing.lib out.lib").status, 1);
    EXPECT_EQ(run("dump out.lib").out, kept);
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
