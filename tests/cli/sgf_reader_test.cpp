// SPDX-License-Identifier: GPL-3.0-or-later
// The SGF export read by an independent SGF reader (@sabaki/sgf, from the npm registry, installed
// into the build folder on first use): it sees the book's lines with their scores, corners where
// the board has them, and the book's notes, and what it writes back imports as the same book,
// byte for byte, with the same notes. Skipped, with the reason, where node or the package cannot
// be had.

#include "library/exchange/book_sgf.h"

#include "support/notes_support.h"
#include "support/outline_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "tools/note_shapes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using testsupport::Result;
using testsupport::TempDir;

bool found(const char* program) {
    return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// The folder that holds node_modules/@sabaki/sgf, installed there when it is not; empty when it
// cannot be. The tests of this file run side by side: the first to come installs while holding a
// lock on the folder's lock file, and the others wait for it, so none reads a half-made package.
std::string sabaki() {
    const std::string dir = SGF_READER_MODULES;
    std::filesystem::create_directories(std::filesystem::path(dir).parent_path());
    const int lock = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        return {};
    }
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    if (std::filesystem::exists(dir + "/node_modules/@sabaki/sgf/package.json")) {
        return dir;
    }
    const std::string install = "npm install --no-save --no-audit --no-fund --loglevel=error "
                                "--fetch-retries=1 --fetch-timeout=30000 --prefix '" +
                                dir + "' @sabaki/sgf@3.4.7 > '" + dir + ".log' 2>&1";
    std::filesystem::create_directories(dir);
    if (std::system(install.c_str()) != 0 ||
        !std::filesystem::exists(dir + "/node_modules/@sabaki/sgf/package.json")) {
        return {};
    }
    return dir;
}

// The folder of @sabaki/sgf, or empty with the reason the test is skipped.
std::string reader(std::string& why) {
    if (!found("node") || !found("npm")) {
        why = "node or npm is not installed; the independent SGF reader needs them";
        return {};
    }
    const std::string modules = sabaki();
    if (modules.empty()) {
        why = std::string("@sabaki/sgf could not be installed from the npm registry (see ") +
              SGF_READER_MODULES + ".log)";
    }
    return modules;
}

TEST(SgfReader, ExportReadsInAnIndependentReader) {
    std::string why;
    const std::string modules = reader(why);
    if (modules.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    // The four corners, scores from 0 to 255, and random lines that branch everywhere.
    std::string text = "a15:0 o1:255 a1:100 o15:101\n";
    std::mt19937 rng(3);
    for (int row = 0; row < 400; ++row) {
        std::string line;
        std::vector<bool> used(225, false);
        for (int m = 0, length = 1 + static_cast<int>(rng() % 12); m < length; ++m) {
            // Few cells near the centre first, so that lines share their beginnings.
            const int spread = m < 3 ? 3 : 15;
            const int x =
                m < 3 ? 6 + static_cast<int>(rng() % spread) : static_cast<int>(rng() % 15);
            const int y =
                m < 3 ? 6 + static_cast<int>(rng() % spread) : static_cast<int>(rng() % 15);
            if (used[static_cast<std::size_t>(15 * y + x)]) {
                continue;
            }
            used[static_cast<std::size_t>(15 * y + x)] = true;
            line += std::string(line.empty() ? "" : " ") + static_cast<char>('a' + x) +
                    std::to_string(1 + y) + ":" + std::to_string(rng() % 256);
        }
        text += line + "\n";
    }
    const Result made = testsupport::runtool(dir, OPENING_BOOK_EXE, "import -", text);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string dump = testsupport::runtool(dir, OPENING_BOOK_EXE, "dump").out;
    ASSERT_EQ(testsupport::runtool(dir, OPENING_BOOK_EXE, "export --format sgf book.sgf").status,
              0);

    const std::string read = "node '" SGF_READER_SCRIPT "' '" + modules + "' '" +
                             (dir / "book.sgf").string() + "' '" + (dir / "again.sgf").string() +
                             "' > '" + (dir / "lines.txt").string() + "'";
    ASSERT_EQ(std::system(read.c_str()), 0) << read;
    EXPECT_EQ(testsupport::slurp(dir, "lines.txt"), dump);

    const Result back =
        testsupport::runtool(dir, OPENING_BOOK_EXE, "import --format sgf again.sgf again.lib");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(testsupport::readbytes(dir / "again.lib"),
              testsupport::readbytes(dir / "Opening.lib"));
}

// The notes an export carries, as the independent reader sees them: every comment less its score
// line and every label, on the nodes of their move orders (laid out as the notes file lays them
// out, to compare); and what it writes back gives the same notes to our import.
TEST(SgfReader, IndependentReaderSeesTheNotes) {
    std::string why;
    const std::string modules = reader(why);
    if (modules.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    const std::string lines = "h8:50 i9:60 j10:70\nh8:50 g7:40 a1:0\no15:3\nh8:50 i9:60 k11:1\n";
    ASSERT_EQ(testsupport::runtool(dir, OPENING_BOOK_EXE, "import -", lines).status, 0);
    const library::Outline book = testsupport::outlineof(lines);
    library::Notes notes = shapes::randomnotes(book, 9, 7);
    notes.addcomment("", "the empty board's comment\nwith ] and \\ in it");
    notes.addlabel(testsupport::orderof("h8 i9"), testsupport::packedof("a15"), "a:b");
    const std::string text = library::writenotes(notes, book);
    std::ofstream(dir / "Opening.lib.notes") << text;
    const Result exported =
        testsupport::runtool(dir, OPENING_BOOK_EXE, "export --format sgf book.sgf");
    ASSERT_EQ(exported.status, 0) << exported.err;

    const std::string read = "node '" SGF_READER_SCRIPT "' '" + modules + "' '" +
                             (dir / "book.sgf").string() + "' '" + (dir / "again.sgf").string() +
                             "' '" + (dir / "notes.txt").string() + "' > /dev/null";
    ASSERT_EQ(std::system(read.c_str()), 0) << read;
    // The notes file less its header row.
    EXPECT_EQ(testsupport::slurp(dir, "notes.txt"), text.substr(text.find('\n') + 1));

    library::TreeBuilder builder;
    library::Notes back;
    const std::vector<std::uint8_t> again = testsupport::readbytes(dir / "again.sgf");
    ASSERT_FALSE(library::parsesgf(again, builder, 50, nullptr, core::maxmoves, &back));
    EXPECT_EQ(back, notes);
}

}  // namespace
