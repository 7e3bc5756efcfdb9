// SPDX-License-Identifier: GPL-3.0-or-later
// The SGF export read by an independent SGF reader (@sabaki/sgf, from the npm registry, installed
// into the build folder on first use): it sees the book's lines with their scores, corners where
// the board has them, and what it writes back imports as the same book, byte for byte. Skipped,
// with the reason, where node or the package cannot be had.

#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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
// cannot be.
std::string sabaki() {
    const std::string dir = SGF_READER_MODULES;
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

TEST(SgfReader, ExportReadsInAnIndependentReader) {
    if (!found("node") || !found("npm")) {
        GTEST_SKIP() << "node or npm is not installed; the independent SGF reader needs them";
    }
    const std::string modules = sabaki();
    if (modules.empty()) {
        GTEST_SKIP() << "@sabaki/sgf could not be installed from the npm registry (see "
                     << SGF_READER_MODULES << ".log)";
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

}  // namespace
