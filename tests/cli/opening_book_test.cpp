// Runs the built opening-book tool the way a user does, in a fresh directory.

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

using testsupport::TempDir;

struct Result {
    int status;
    std::string out;
    std::string err;
};

class OpeningBookTest : public ::testing::Test {
protected:
    Result run(const std::string& args, const std::string& input = "") {
        const std::string in = (dir / "stdin").string();
        std::ofstream(in) << input;
        const std::string command = "cd '" + dir.path().string() + "' && '" OPENING_BOOK_EXE "' " +
                                    args + " < stdin > stdout 2> stderr";
        const int raw = std::system(command.c_str());
        Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp("stdout"), slurp("stderr")};
        for (const char* name : {"stdin", "stdout", "stderr"}) {
            std::filesystem::remove(dir / name);
        }
        return r;
    }
    std::string slurp(const std::string& name) {
        std::ifstream f(dir / name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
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
    EXPECT_NE(help.out.find("import TEXT [FILE]"), std::string::npos);
}

}  // namespace
