// SPDX-License-Identifier: GPL-3.0-or-later
// Faults while loading and saving: damaged and truncated books, saves killed at any moment.

#include "library/disk/book_file.h"

#include "support/book_support.h"
#include "support/temp_dir.h"
#include "support/tree_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using library::Bytes;
using testsupport::Line;

// A small book of a few branching lines, scrambled as on disk.
Bytes smallbook() {
    core::EditorState state;
    testsupport::enterline(state, {{7, 7, 50}, {8, 6, 60}, {9, 5, 70}, {6, 8, 101}});
    testsupport::enterline(state, {{7, 7, 50}, {6, 6, 40}});
    testsupport::enterline(state, {{3, 3, 255}});
    Bytes plain = library::writebook(state);
    library::scramble(plain);
    return plain;
}

// Loads bytes into a state that already holds another tree; the outcome must be either a refusal
// that left that tree exactly as it was, or a sound tree that saves and loads back to itself.
// The two states are kept from call to call, as the editor keeps its one state.
void loadandcheck(const Bytes& scrambled, const std::string& what) {
    static core::EditorState state;
    static core::EditorState again;
    static const Bytes resident = testsupport::plainbook({{{1, 1, 1}, {2, 2, 2}}});
    ASSERT_FALSE(library::loadbook(resident, state));
    const auto before = testsupport::linesof(state);
    Bytes plain = scrambled;
    library::scramble(plain);
    const auto fault = library::loadbook(plain, state);
    if (fault) {
        ASSERT_EQ(testsupport::linesof(state), before) << what;
        ASSERT_LE(fault->position, scrambled.size()) << what;
        ASSERT_GE(fault->position, 1u) << what;
        return;
    }
    ASSERT_EQ(testsupport::checktree(state), "") << what;
    const auto lines = testsupport::linesof(state);
    ASSERT_FALSE(library::loadbook(library::writebook(state), again)) << what;
    ASSERT_EQ(testsupport::linesof(again), lines) << what;
}

// A book cut short at every length either loads soundly or is refused, never anything else.
TEST(LoadFaults, TruncatedAtEveryLength) {
    const Bytes book = smallbook();
    for (std::size_t length = 0; length <= book.size(); ++length) {
        loadandcheck(Bytes(book.begin(), book.begin() + static_cast<std::ptrdiff_t>(length)),
                     "length " + std::to_string(length));
    }
}

// Every byte of a small book flipped in turn, and every single bit of it.
TEST(LoadFaults, EveryByteAndBitFlipped) {
    const Bytes book = smallbook();
    for (std::size_t i = 0; i < book.size(); ++i) {
        for (int mask : {0xFF, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}) {
            Bytes damaged = book;
            damaged[i] = static_cast<std::uint8_t>(damaged[i] ^ mask);
            loadandcheck(damaged, "byte " + std::to_string(i + 1) + " ^ " + std::to_string(mask));
        }
    }
}

// Random bytes of random lengths.
TEST(LoadFaults, RandomBytes) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes(rng() % 64);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 256 : rng() % 8);
        }
        loadandcheck(bytes, "round " + std::to_string(round));
    }
}

// A save killed with SIGKILL at any moment leaves "Opening.lib" either the complete old book or
// the complete new one; whatever the killed saves left behind, one more save leaves only the book.
TEST(SaveFaults, KilledAtRandomMomentsLeavesOldOrNew) {
    testsupport::TempDir dir;
    const auto lib = dir / "Opening.lib";
    std::mt19937 rng(77);
    core::EditorState oldtree;
    for (const Line& l : testsupport::randomlines(rng, 200, 20)) {
        testsupport::enterline(oldtree, l);
    }
    core::EditorState newtree;
    for (const Line& l : testsupport::randomlines(rng, 3000, 80)) {
        testsupport::enterline(newtree, l);
    }
    ASSERT_FALSE(library::savelib(newtree, lib));
    const Bytes newbytes = testsupport::readbytes(lib);
    ASSERT_FALSE(library::savelib(oldtree, lib));
    const Bytes oldbytes = testsupport::readbytes(lib);
    ASSERT_GT(newbytes.size(), 50000u);

    // How long one save takes here, so the kills spread over the whole of it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(library::savelib(newtree, dir / "timing.lib"));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::filesystem::remove(dir / "timing.lib");

    int keptold = 0;
    int gotnew = 0;
    for (int i = 0; i < 120; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool ok = !library::savelib(newtree, lib);
            ::_exit(ok ? 0 : 3);
        }
        const auto delay =
            std::chrono::microseconds(rng() % static_cast<unsigned>(took.count() * 3 / 2 + 200));
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        const Bytes now = testsupport::readbytes(lib);
        if (now == oldbytes) {
            ++keptold;
        } else {
            ASSERT_EQ(now, newbytes) << "iteration " << i << ": a torn book";
            ++gotnew;
        }
        // Back to the old book for the next round, written in place so that no save runs (and
        // cleans up) between the kills.
        testsupport::writebytes(lib, oldbytes);
    }
    const auto leftovers = testsupport::entries(dir.path()).size() - 1;
    ASSERT_FALSE(library::savelib(oldtree, lib));
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
    EXPECT_EQ(testsupport::readbytes(lib), oldbytes);
    std::cout << "killed saves: old book kept " << keptold << " times, new book complete " << gotnew
              << " times (one save takes " << took.count() << " us); " << leftovers
              << " files left behind, removed by the next save\n";
    EXPECT_GT(keptold, 0);
}

}  // namespace
