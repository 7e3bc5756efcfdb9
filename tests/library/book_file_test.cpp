// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/book_file.h"

#include "support/book_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using library::Bytes;
using testsupport::Line;
using testsupport::TempDir;

const std::vector<std::string> onlylib = {"Opening.lib"};

class BookFileTest : public ::testing::Test {
protected:
    std::filesystem::path lib() const { return dir / "Opening.lib"; }
    TempDir dir;
    core::EditorState state;
};

// A missing book is created empty and loads as the root alone; no temporary file stays.
TEST_F(BookFileTest, MissingBookIsCreatedEmpty) {
    ASSERT_FALSE(library::loadlib(state, lib()));
    EXPECT_EQ(state.nodecount, 1);
    EXPECT_EQ(testsupport::entries(dir.path()), onlylib);
    EXPECT_EQ(std::filesystem::file_size(lib()), 0u);
}

// A save writes the scrambled book byte for byte, leaves only the book behind, changes nothing
// in the state, and a second save writes the same bytes.
TEST_F(BookFileTest, SaveWritesTheScrambledBook) {
    testsupport::enterline(state, {{7, 7, 50}, {8, 6, 60}, {9, 5, 70}});
    testsupport::enterline(state, {{7, 7, 50}, {6, 6, 40}});
    state.curnode = 2;
    state.moveno = 3;
    ASSERT_FALSE(library::savelib(state, lib()));
    const Bytes expected = {1, 48, 63, 66, 5, 52, 47, 8, 2, 114, 131, 148, 7, 118, 121, 8};
    EXPECT_EQ(testsupport::readbytes(lib()), expected);
    EXPECT_EQ(testsupport::entries(dir.path()), onlylib);
    EXPECT_EQ(state.curnode, 2);
    EXPECT_EQ(state.moveno, 3);
    ASSERT_FALSE(library::savelib(state, lib()));
    EXPECT_EQ(testsupport::readbytes(lib()), expected);
}

// A read into the staging tree alone is the read into the tables without the install: the same
// tree for a sound book, creating no file; a damaged or missing book is a failure that leaves the
// builder empty.
TEST_F(BookFileTest, ReadIntoTheStagingTree) {
    testsupport::enterline(state, {{7, 7, 50}, {8, 6, 60}, {9, 5, 70}});
    testsupport::enterline(state, {{7, 7, 50}, {6, 6, 40}});
    ASSERT_FALSE(library::savelib(state, lib()));
    library::TreeBuilder builder;
    ASSERT_FALSE(library::readbook(lib(), builder));
    core::EditorState installed;
    builder.install(installed);
    EXPECT_EQ(testsupport::linesof(installed), testsupport::linesof(state));
    EXPECT_EQ(testsupport::entries(dir.path()), onlylib);

    Bytes bytes = testsupport::readbytes(lib());
    bytes[14] = 240 ^ 7;  // the second line's last point (byte 15, key 7) made 240: no cell
    testsupport::writebytes(dir / "bad.lib", bytes);
    const auto damaged = library::readbook(dir / "bad.lib", builder);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->kind, library::Failure::Kind::damaged);
    EXPECT_EQ(builder.nodecount(), 1);
    ASSERT_FALSE(library::readbook(lib(), builder));
    EXPECT_TRUE(library::readbook(dir / "missing.lib", builder));
    EXPECT_EQ(builder.nodecount(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.lib"));
}

// What a save wrote loads back into the same lines, with scores above 100 kept; the root's
// score is 0 after every load.
TEST_F(BookFileTest, SaveThenLoadGivesTheSameLines) {
    std::mt19937 rng(3);
    for (const Line& l : testsupport::randomlines(rng, 500, 60)) {
        testsupport::enterline(state, l);
    }
    const auto lines = testsupport::linesof(state);
    ASSERT_FALSE(library::savelib(state, lib()));
    core::EditorState loaded;
    loaded.movelist[0].score = 77;  // the root's score, as the score button sets it
    ASSERT_FALSE(library::loadlib(loaded, lib()));
    EXPECT_EQ(loaded.movelist[0].score, 0);
    EXPECT_EQ(testsupport::linesof(loaded), lines);
    EXPECT_EQ(loaded.nodecount, state.nodecount);
    EXPECT_EQ(testsupport::entries(dir.path()), onlylib);
}

// A damaged book is refused with its position; the tree, the file and the directory stay.
TEST_F(BookFileTest, DamagedBookIsRefusedAndKept) {
    testsupport::enterline(state, {{1, 1, 10}});
    Bytes plain = testsupport::plainbook({{{7, 7, 50}, {8, 6, 60}}});
    plain[6] = 240;  // not a cell
    library::scramble(plain);
    testsupport::writebytes(lib(), plain);

    const auto failure = library::loadlib(state, lib());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, library::Failure::Kind::damaged);
    EXPECT_EQ(failure->fault.kind, library::BookFault::Kind::badpoint);
    EXPECT_EQ(failure->fault.position, 7u);
    EXPECT_NE(library::describe(*failure).find("byte 7"), std::string::npos);
    EXPECT_EQ(state.nodecount, 2);
    EXPECT_EQ(testsupport::readbytes(lib()), plain);
    EXPECT_EQ(testsupport::entries(dir.path()), onlylib);
}

// A book that cannot be read (a directory in its place) is refused; the tree stays.
TEST_F(BookFileTest, UnreadableBookIsRefused) {
    testsupport::enterline(state, {{1, 1, 10}});
    std::filesystem::create_directory(lib());
    const auto failure = library::loadlib(state, lib());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, library::Failure::Kind::notafile);
    EXPECT_EQ(state.nodecount, 2);
    EXPECT_EQ(testsupport::entries(dir.path()), onlylib);
}

// A save that cannot replace the book, or cannot make its temporary files, reports it and leaves
// the old book and no temporary file.
TEST_F(BookFileTest, FailedSaveKeepsTheOldBook) {
    testsupport::enterline(state, {{7, 7, 50}});
    {
        std::filesystem::create_directory(lib());
        const auto failure = library::savelib(state, lib());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, library::Failure::Kind::notafile);
        EXPECT_FALSE(failure->committed);
        EXPECT_TRUE(std::filesystem::is_directory(lib()));
        EXPECT_EQ(testsupport::entries(dir.path()), onlylib);
        std::filesystem::remove(lib());
    }
    const Bytes old = {9, 8, 7, 6};
    testsupport::writebytes(lib(), old);
    for (const char* blocker : {"Openin.dec", "Openin.de2", "Opening.dec"}) {
        std::filesystem::create_directories(dir / blocker / "inside");
        const auto failure = library::savelib(state, lib());
        ASSERT_TRUE(failure) << blocker;
        EXPECT_EQ(failure->file.filename(), blocker);
        EXPECT_EQ(testsupport::readbytes(lib()), old) << blocker;
        std::filesystem::remove_all(dir / blocker);
        EXPECT_EQ(testsupport::entries(dir.path()), onlylib) << blocker;
    }
}

// A disk that fills up during the save (here a file-size limit in a child process) is reported
// as a failure, never as success, and the old book stays byte for byte.
TEST_F(BookFileTest, WriteThatFailsPartWayKeepsTheOldBook) {
    std::mt19937 rng(11);
    for (const Line& l : testsupport::randomlines(rng, 2000, 60)) {
        testsupport::enterline(state, l);
    }
    const Bytes old(3000, 0x5A);
    testsupport::writebytes(lib(), old);
    const Bytes plain = library::writebook(state);
    ASSERT_GT(plain.size(), 20000u);
    // Limits below, between and above the sizes of the halves and of the plain book.
    for (rlim_t limit : {rlim_t{100}, rlim_t{plain.size() / 2 + 10}, rlim_t{plain.size() - 10}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit rl{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &rl);
            const auto failure = library::savelib(state, lib());
            ::_exit(failure ? 3 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "limit " << limit;
        EXPECT_EQ(testsupport::readbytes(lib()), old) << "limit " << limit;
        EXPECT_EQ(testsupport::entries(dir.path()), onlylib) << "limit " << limit;
    }
}

// scramblefile makes the target from the whole source; scrambling twice gives the source back.
TEST_F(BookFileTest, ScramblefileRoundTrip) {
    const Bytes source = {10, 20, 30, 40, 50, 60, 70};
    testsupport::writebytes(dir / "a", source);
    testsupport::writebytes(dir / "b", Bytes(100, 1));  // replaced, not overwritten in place
    ASSERT_FALSE(library::scramblefile(dir / "a", dir / "b"));
    EXPECT_EQ(testsupport::readbytes(dir / "b"),
              (Bytes{10 ^ 1, 20 ^ 2, 30 ^ 3, 40 ^ 1, 50 ^ 2, 60, 70 ^ 3}));
    ASSERT_FALSE(library::scramblefile(dir / "b", dir / "c", library::Replace::scratch));
    EXPECT_EQ(testsupport::readbytes(dir / "c"), source);
    ASSERT_FALSE(library::scramblefile(dir / "missing", dir / "d"));
    EXPECT_EQ(std::filesystem::file_size(dir / "missing"), 0u);
    EXPECT_EQ(std::filesystem::file_size(dir / "d"), 0u);
}

// The saved book keeps the permissions of the book it replaces.
TEST_F(BookFileTest, SaveKeepsPermissions) {
    testsupport::writebytes(lib(), {1, 0, 1, 0});
    std::filesystem::permissions(lib(), std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
    ASSERT_FALSE(library::savelib(state, lib()));
    EXPECT_EQ(std::filesystem::status(lib()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

}  // namespace
