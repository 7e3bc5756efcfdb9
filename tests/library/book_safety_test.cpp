// SPDX-License-Identifier: GPL-3.0-or-later
// A book is never lost or overwritten without a word: what a save replaces when it is not the
// book last read or written, files that are not books, links, permissions, read-only and full
// folders, and the leftovers of killed saves.

#include "library/disk/book_file.h"

#include "support/book_support.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace {

using library::Book;
using library::Bytes;
using library::Failure;
using testsupport::Line;
using testsupport::TempDir;

// The scrambled bytes a save writes for these lines.
Bytes bookbytes(const std::vector<Line>& lines) {
    core::EditorState state;
    for (const Line& l : lines) {
        testsupport::enterline(state, l);
    }
    Bytes plain = library::writebook(state);
    library::scramble(plain);
    return plain;
}

const std::vector<Line> ours = {{{7, 7, 50}, {8, 6, 60}}};
const std::vector<Line> theirs = {{{3, 3, 10}}, {{4, 4, 20}, {5, 5, 30}}};

void enter(core::EditorState& state, const std::vector<Line>& lines) {
    for (const Line& l : lines) {
        testsupport::enterline(state, l);
    }
}

// Names in the folder other than the ones given.
std::vector<std::string> others(const std::filesystem::path& dir,
                                const std::vector<std::string>& known) {
    std::vector<std::string> rest;
    for (const std::string& name : testsupport::entries(dir)) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            rest.push_back(name);
        }
    }
    return rest;
}

std::vector<std::string> keptnames(const std::filesystem::path& dir) {
    std::vector<std::string> kept;
    for (const std::string& name : testsupport::entries(dir)) {
        if (name.starts_with("Opening.lib.kept-")) {
            kept.push_back(name);
        }
    }
    return kept;
}

class BookSafetyTest : public ::testing::Test {
protected:
    std::filesystem::path lib() const { return dir / "Opening.lib"; }
    TempDir dir;
    core::EditorState state;
};

// A book whose load was refused is kept under a new name by the next save, which then writes the
// tree; the box-worthy reason is that it was never read. A second save replaces silently.
TEST_F(BookSafetyTest, RefusedBookIsKeptBeforeTheSave) {
    Bytes damaged = bookbytes(theirs);
    damaged[damaged.size() / 2] ^= 0xF0;  // the first record's move count
    testsupport::writebytes(lib(), damaged);
    Book book(lib());
    const auto failure = book.load(state);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Failure::Kind::damaged);

    enter(state, ours);
    ASSERT_FALSE(book.save(state));
    ASSERT_TRUE(book.kept());
    EXPECT_EQ(book.kept()->why, Book::Why::neverread);
    const auto kept = keptnames(dir.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::filesystem::path(book.kept()->file).filename(), kept[0]);
    EXPECT_EQ(testsupport::readbytes(dir / kept[0]), damaged);
    EXPECT_EQ(testsupport::readbytes(lib()), bookbytes(ours));

    ASSERT_FALSE(book.save(state));
    EXPECT_FALSE(book.kept());
    EXPECT_EQ(keptnames(dir.path()).size(), 1u);
    EXPECT_TRUE(others(dir.path(), {"Opening.lib", kept[0]}).empty());
}

// The same when the book could not be read at all, and when it is missing at the load and
// appears before the save; an empty file holds nothing to keep.
TEST_F(BookSafetyTest, UnknownFileIsKeptEmptyOneIsNot) {
    {
        Book book(lib());
        ASSERT_FALSE(book.load(state));                     // missing: created empty
        testsupport::writebytes(lib(), bookbytes(theirs));  // another program's book appears
        ASSERT_FALSE(book.save(state));
        ASSERT_TRUE(book.kept());
        EXPECT_EQ(book.kept()->why, Book::Why::changed);
        EXPECT_EQ(testsupport::readbytes(book.kept()->file), bookbytes(theirs));
        std::filesystem::remove(book.kept()->file);
    }
    {
        testsupport::writebytes(lib(), {});
        Book book(lib());  // nothing read
        ASSERT_FALSE(book.save(state));
        EXPECT_FALSE(book.kept());
        EXPECT_TRUE(keptnames(dir.path()).empty());
    }
}

// A book changed on disk between the load and the save, in each of the ways that happen: a
// second editor's save, the tool's import, a copy from a backup written in place at once (the
// same size, within the same clock step), the same bytes renamed into place, the book damaged.
// Each change is kept, and the kept copy says whether it is a sound book (whose lines a merge
// brings back) or not (which only salvage reads); a new file with the very same bytes is not kept.
TEST_F(BookSafetyTest, ChangedOnDiskIsKept) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool kept;
        bool sound = true;
    };
    const Bytes original = bookbytes(theirs);
    Bytes samesize = original;
    samesize[1] ^= 0x01;  // another score for the first move: same length, same framing
    const std::vector<Case> cases = {
        {"a second editor's save",
         [&] {
             core::EditorState other;
             Book second(lib());
             ASSERT_FALSE(second.load(other));
             enter(other, {{{1, 1, 1}}});
             ASSERT_FALSE(second.save(other));
         },
         true},
        {"the tool's import",
         [&] {
             core::EditorState other;
             enter(other, {{{2, 2, 2}}});
             ASSERT_FALSE(library::savelib(other, lib()));
         },
         true},
        {"a copy written in place, same size",
         [&] {
             const int fd = ::open(lib().c_str(), O_WRONLY | O_TRUNC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, samesize.data(), samesize.size()),
                       static_cast<ssize_t>(samesize.size()));
             ::close(fd);
         },
         true},
        {"damaged in place",
         [&] {
             Bytes damaged = original;
             damaged.resize(damaged.size() - 1);
             testsupport::writebytes(lib(), damaged);
         },
         true, false},
        {"the same bytes renamed into place",
         [&] {
             testsupport::writebytes(dir / "copy", original);
             std::filesystem::rename(dir / "copy", lib());
         },
         false},
        {"permissions changed only",
         [&] {
             std::filesystem::permissions(lib(), std::filesystem::perms::group_write,
                                          std::filesystem::perm_options::add);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writebytes(lib(), original);
        Book book(lib());
        ASSERT_FALSE(book.load(state));
        const Bytes before = testsupport::readbytes(lib());
        c.change();
        const Bytes changed = testsupport::readbytes(lib());
        enter(state, ours);
        ASSERT_FALSE(book.save(state));
        core::EditorState reread;
        ASSERT_FALSE(library::readbook(lib(), reread));
        EXPECT_EQ(testsupport::linesof(reread), testsupport::linesof(state));
        EXPECT_EQ(bool(book.kept()), c.kept);
        if (book.kept()) {
            EXPECT_EQ(book.kept()->why, Book::Why::changed);
            EXPECT_EQ(book.kept()->sound, c.sound);
            EXPECT_EQ(testsupport::readbytes(book.kept()->file), changed);
            EXPECT_NE(changed, before);
            std::filesystem::remove(book.kept()->file);
        }
        EXPECT_TRUE(others(dir.path(), {"Opening.lib"}).empty());
    }
}

// Kept copies never replace one another: two in the same second get distinct names, both sort
// next to the book, and each holds what it kept.
TEST_F(BookSafetyTest, KeptCopiesNeverOverwriteEachOther) {
    const Bytes first = bookbytes(theirs);
    const Bytes second = bookbytes({{{9, 9, 9}}});
    for (const Bytes& bytes : {first, second}) {
        testsupport::writebytes(lib(), bytes);
        Book stranger(lib());  // has read nothing: keeps whatever is there
        ASSERT_FALSE(stranger.save(state));
        ASSERT_TRUE(stranger.kept());
    }
    auto kept = keptnames(dir.path());
    ASSERT_EQ(kept.size(), 2u);
    std::vector<Bytes> contents;
    for (const auto& name : kept) {
        contents.push_back(testsupport::readbytes(dir / name));
    }
    EXPECT_NE(std::find(contents.begin(), contents.end(), first), contents.end());
    EXPECT_NE(std::find(contents.begin(), contents.end(), second), contents.end());
    const auto name = library::keptname("Opening.lib", 0).string();
    EXPECT_TRUE(name.starts_with("Opening.lib.kept-")) << name;
}

// What is not a regular file is refused at once by a load, a read and a save, also behind a
// link, and nothing is created: a FIFO (which would block a plain open forever), a directory, a
// socket, a link to /dev/zero. The cases run in a child with an alarm, so a hang fails the test.
TEST_F(BookSafetyTest, NotAFileIsRefusedAtOnce) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        library::FileType type;
    };
    const std::vector<Case> cases = {
        {"FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         library::FileType::fifo},
        {"directory", [](const auto& p) { std::filesystem::create_directory(p); },
         library::FileType::directory},
        {"socket",
         [](const auto& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
         },
         library::FileType::socket},
        {"link to /dev/zero",
         [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         library::FileType::chardevice},
        {"link to a FIFO",
         [&](const auto& p) {
             ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
             std::filesystem::create_symlink(dir / "pipe", p);
         },
         library::FileType::fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(lib());
        std::filesystem::remove_all(dir / "pipe");
        c.make(lib());
        const auto before = testsupport::entries(dir.path());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            core::EditorState s;
            enter(s, ours);
            Book book(lib());
            const auto loaded = book.load(s);
            const auto read = library::readbook(lib(), s);
            const auto saved = book.save(s);
            const bool ok = loaded && loaded->kind == Failure::Kind::notafile &&
                            loaded->type == c.type && read &&
                            read->kind == Failure::Kind::notafile && saved &&
                            saved->kind == Failure::Kind::notafile && s.nodecount == 3;
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the load hung or crashed";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(testsupport::entries(dir.path()), before);
    }
}

// A file larger than any book is refused before it is read (a 40 GB sparse file here), and no
// scratch copy of it is written.
TEST_F(BookSafetyTest, HugeFileIsRefusedWithoutReading) {
    {
        const int fd = ::open(lib().c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{40} << 30), 0);
        ::close(fd);
    }
    enter(state, ours);
    const auto start = std::chrono::steady_clock::now();
    Book book(lib());
    const auto failure = book.load(state);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Failure::Kind::toolarge);
    EXPECT_EQ(failure->size, std::uint64_t{40} << 30);
    EXPECT_NE(library::describe(*failure).find("larger than any book"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(state.nodecount, 3);
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// Memory that cannot be had is a failure with a message, never an abort: a load of a large file
// under an address-space limit. (Sanitizers need vast address space of their own.)
TEST_F(BookSafetyTest, OutOfMemoryIsAFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#endif
#endif
    {
        const int fd = ::open(lib().c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{200} << 20), 0);
        ::close(fd);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // Room for what the process already maps, not for a 200 MB buffer on top.
        limit.rlim_cur = std::uint64_t{160} << 20;
        std::ifstream maps("/proc/self/statm");
        std::uint64_t pages = 0;
        maps >> pages;
        limit.rlim_cur += pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        ::setrlimit(RLIMIT_AS, &limit);
        Book book(lib());
        const auto failure = book.load(state);
        ::_exit(failure && failure->kind == Failure::Kind::memory ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the load aborted";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A save through a symbolic link replaces the file the link leads to, and the link stays a link;
// a load reads through it. A link that leads nowhere is reported by load and save, and nothing
// is created in its place.
TEST_F(BookSafetyTest, LinksAreFollowed) {
    const std::filesystem::path elsewhere = dir / "books";
    std::filesystem::create_directory(elsewhere);
    testsupport::writebytes(elsewhere / "main.lib", bookbytes(theirs));
    std::filesystem::create_symlink("books/main.lib", lib());
    Book book(lib());
    ASSERT_FALSE(book.load(state));
    EXPECT_EQ(state.nodecount, 4);
    enter(state, ours);
    ASSERT_FALSE(book.save(state));
    EXPECT_FALSE(book.kept());
    EXPECT_TRUE(std::filesystem::is_symlink(lib()));
    EXPECT_EQ(std::filesystem::read_symlink(lib()), "books/main.lib");
    core::EditorState reread;
    ASSERT_FALSE(library::readbook(elsewhere / "main.lib", reread));
    EXPECT_EQ(testsupport::linesof(reread), testsupport::linesof(state));
    EXPECT_EQ(testsupport::entries(elsewhere), std::vector<std::string>{"main.lib"});
    EXPECT_EQ(testsupport::entries(dir.path()), (std::vector<std::string>{"Opening.lib", "books"}));

    std::filesystem::remove(elsewhere / "main.lib");
    core::EditorState other;
    Book dangling(lib());
    const auto loaded = dangling.load(other);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->kind, Failure::Kind::danglinglink);
    EXPECT_EQ(loaded->target, "books/main.lib");
    const auto saved = dangling.save(state);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, Failure::Kind::danglinglink);
    EXPECT_TRUE(std::filesystem::is_symlink(lib()));
    EXPECT_TRUE(testsupport::entries(elsewhere).empty());
}

// As a user without root's rights: a book whose permissions forbid writing (0444, the user's
// own) is not replaced, and the refusal names it; a book in a read-only folder loads (its scratch
// copy cannot be written there), a missing one there loads as the empty book, and a save there
// says it cannot write and changes nothing.
TEST_F(BookSafetyTest, PermissionsAreRespected) {
    testsupport::writebytes(lib(), bookbytes(theirs));
    std::filesystem::create_directory(dir / "readonly");
    testsupport::writebytes(dir / "readonly" / "Opening.lib", bookbytes(theirs));
    std::filesystem::create_directory(dir / "empty");
    testsupport::giveaway(dir.path());
    ::chmod(lib().c_str(), 0444);
    ::chmod((dir / "readonly").c_str(), 0555);
    ::chmod((dir / "empty").c_str(), 0555);
    const auto result = testsupport::asunprivileged([&]() -> std::string {
        core::EditorState s;
        Book book(lib());
        if (book.load(s) || s.nodecount != 4) {
            return "the read-only book did not load";
        }
        enter(s, ours);
        const auto saved = book.save(s);
        if (!saved || saved->kind != Failure::Kind::readonly ||
            library::describe(*saved).find("Opening.lib") == std::string::npos) {
            return "a read-only book was replaced, or the refusal did not name it";
        }
        Book inro(dir / "readonly" / "Opening.lib");
        core::EditorState r;
        if (auto f = inro.load(r); f || r.nodecount != 4) {
            return "a book in a read-only folder did not load: " + library::describe(*f);
        }
        const auto rosave = inro.save(s);
        if (!rosave || rosave->kind != Failure::Kind::file) {
            return "a save in a read-only folder did not fail";
        }
        Book missing(dir / "empty" / "Opening.lib");
        core::EditorState m;
        enter(m, ours);
        if (auto f = missing.load(m); f || m.nodecount != 1) {
            return "a missing book in a read-only folder did not load as the empty book";
        }
        return {};
    });
    if (!result) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    ::chmod((dir / "readonly").c_str(), 0755);
    ::chmod((dir / "empty").c_str(), 0755);
    EXPECT_EQ(*result, "");
    EXPECT_EQ(testsupport::readbytes(lib()), bookbytes(theirs));
    EXPECT_EQ(testsupport::entries(dir / "readonly"), std::vector<std::string>{"Opening.lib"});
    EXPECT_TRUE(testsupport::entries(dir / "empty").empty());
    EXPECT_EQ(testsupport::entries(dir.path()),
              (std::vector<std::string>{"Opening.lib", "empty", "readonly"}));
}

// A disk too full for the scratch copy (here a file-size limit below the book's size) still
// loads the book from memory, and leaves no scratch file.
TEST_F(BookSafetyTest, FullDiskStillLoads) {
    std::mt19937 rng(5);
    core::EditorState big;
    for (const Line& l : testsupport::randomlines(rng, 500, 40)) {
        testsupport::enterline(big, l);
    }
    ASSERT_FALSE(library::savelib(big, lib()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        Book book(lib());
        const bool ok = !book.load(state) && state.nodecount == big.nodecount;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// A private book stays private: a save over a 0600 book leaves it 0600, its kept copy too, and a
// new book gets the umask's permissions.
TEST_F(BookSafetyTest, PermissionsOfTheBookAreKept) {
    testsupport::writebytes(lib(), bookbytes(theirs));
    ::chmod(lib().c_str(), 0600);
    Book stranger(lib());
    enter(state, ours);
    ASSERT_FALSE(stranger.save(state));
    ASSERT_TRUE(stranger.kept());
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(lib()), 0600u);
    EXPECT_EQ(mode(stranger.kept()->file), 0600u);

    const mode_t old = ::umask(027);
    ASSERT_FALSE(library::savelib(state, dir / "new.lib"));
    ::umask(old);
    EXPECT_EQ(mode(dir / "new.lib"), 0640u);
}

// Hidden temporary files of saves whose process has ended are removed by the next load or save;
// files of running processes, and every other name, are left alone.
TEST_F(BookSafetyTest, LeftoversAreRemovedAndNothingElse) {
    // A process that has ended: a child, reaped.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> leftovers = {".Opening.lib." + dead + ".0.0.tmp",
                                                ".Opening.lib." + dead + ".17.3.tmp"};
    const std::vector<std::string> keep = {
        ".Opening.lib." + alive + ".0.0.tmp",  // a save that may still be running
        ".Opening.lib." + dead + ".0.tmp",     // not our form
        ".Opening.lib." + dead + ".x.0.tmp",
        ".Opening.lib.tmp",
        ".other.lib." + dead + ".0.0.tmp",
        "Opening.lib." + dead + ".0.0.tmp",
        ".Opening.lib." + dead + ".0.0",  // without the ending
        ".Opening.lib." + dead + ".0.0.tmpx",
        ".Opening.lib." + dead + ".0.0.tmp.bak",
        ".Opening.lib." + dead + ".0.0.bak",  // another ending of the same length
        ".Opening.lib." + dead + ".0.0.TMP",
        ".Opening.lib." + dead + ".0.0.0.tmp",
        ".Opening.lib.x." + dead + ".0.0.tmp",
        "Opening.lib.kept-2026-01-01-000000",
        "notes.txt"};
    for (const auto& name : leftovers) {
        testsupport::writebytes(dir / name, {1, 2, 3});
    }
    for (const auto& name : keep) {
        testsupport::writebytes(dir / name, {4, 5, 6});
    }
    testsupport::writebytes(lib(), bookbytes(theirs));
    Book book(lib());
    ASSERT_FALSE(book.load(state));
    std::vector<std::string> expected = keep;
    expected.push_back("Opening.lib");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testsupport::entries(dir.path()), expected);

    testsupport::writebytes(dir / leftovers[0], {1});
    ASSERT_FALSE(book.save(state));
    EXPECT_EQ(testsupport::entries(dir.path()), expected);
}

// The leftovers of a book behind a symbolic link are those beside the file the link leads to,
// named after it: a load through the link removes them there.
TEST_F(BookSafetyTest, LeftoversBesideTheLinkedBook) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    std::filesystem::create_directory(dir / "books");
    testsupport::writebytes(dir / "books" / "main.lib", bookbytes(theirs));
    std::filesystem::create_symlink("books/main.lib", lib());
    const std::string leftover = ".main.lib." + std::to_string(child) + ".0.0.tmp";
    testsupport::writebytes(dir / "books" / leftover, {1, 2, 3});
    Book book(lib());
    ASSERT_FALSE(book.load(state));
    EXPECT_EQ(testsupport::entries(dir / "books"), std::vector<std::string>{"main.lib"});
    // A save through the link removes them there too.
    testsupport::writebytes(dir / "books" / leftover, {1, 2, 3});
    ASSERT_FALSE(book.save(state));
    EXPECT_EQ(testsupport::entries(dir / "books"), std::vector<std::string>{"main.lib"});
    EXPECT_TRUE(std::filesystem::is_symlink(lib()));
}

// A book whose name leaves no room for a temporary file's numbers in the folder's 255 bytes is
// saved through a temporary file whose copy of the name is cut; the leftovers of such saves are
// removed, and a name one byte shorter (no cut of ours gives it) is left alone.
TEST_F(BookSafetyTest, LeftoversOfALongBookName) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const std::string name = std::string(246, 'c') + ".lib";
    const std::string tail = "." + std::to_string(child) + ".0.0.tmp";
    const std::string stem = "." + name;
    const std::string leftover = stem.substr(0, 255 - tail.size()) + tail;
    const std::string other = stem.substr(0, 254 - tail.size()) + tail;
    testsupport::writebytes(dir / leftover, {1, 2, 3});
    testsupport::writebytes(dir / other, {4, 5, 6});
    enter(state, ours);
    ASSERT_FALSE(library::savelib(state, dir / name));
    std::vector<std::string> expected = {other, name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testsupport::entries(dir.path()), expected);
    auto back = std::make_unique<core::EditorState>();
    ASSERT_FALSE(library::readbook(dir / name, *back));
    EXPECT_EQ(testsupport::linesof(*back), testsupport::linesof(state));
}

// The scratch files a killed save or load left behind ("Openin.dec", "Openin.de2", "Opening.dec",
// each with the sticky bit every scratch file of ours carries) are removed by the next load, and
// replaced by the next save; nothing reads them.
TEST_F(BookSafetyTest, ScratchFilesOfAKilledSaveGoWithTheNextLoad) {
    testsupport::writebytes(lib(), bookbytes(theirs));
    const auto leave = [&] {
        for (const char* name : {"Openin.dec", "Openin.de2", "Opening.dec"}) {
            testsupport::writebytes(dir / name, {0, 10, 0});
            ::chmod((dir / name).c_str(), S_ISVTX | 0600);
        }
    };
    leave();
    Book book(lib());
    ASSERT_FALSE(book.load(state));
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
    leave();
    enter(state, ours);
    ASSERT_FALSE(book.save(state));
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
    core::EditorState back;
    ASSERT_FALSE(library::readbook(lib(), back));
    EXPECT_EQ(testsupport::linesof(back), testsupport::linesof(state));
}

// Files of the scratch names that this program did not make (the user's own "Opening.dec", a
// link, a folder) are never removed or replaced: a load reads the book from memory beside them,
// and a save is refused naming the first one in its way, writing nothing and leaving none of its
// own scratch files.
TEST_F(BookSafetyTest, TheUsersFilesOfScratchNamesAreLeftAlone) {
    testsupport::writebytes(lib(), bookbytes(theirs));
    const std::vector<std::string> names = {"Openin.dec", "Openin.de2", "Opening.dec"};
    for (const std::string& name : names) {
        testsupport::writebytes(dir / name, {'m', 'i', 'n', 'e'});
        ::chmod((dir / name).c_str(), 0600);
    }
    Book book(lib());
    ASSERT_FALSE(book.load(state));
    EXPECT_EQ(testsupport::linesof(state), theirs);
    const auto untouched = [&](std::size_t from) {
        for (std::size_t i = from; i < names.size(); ++i)
            EXPECT_EQ(testsupport::readbytes(dir / names[i]),
                      (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}))
                << names[i];
    };
    untouched(0);
    enter(state, ours);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto failure = book.save(state);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, library::Failure::Kind::inway);
        EXPECT_EQ(failure->file, dir / names[i]);
        EXPECT_FALSE(failure->committed);
        EXPECT_EQ(testsupport::readbytes(lib()), bookbytes(theirs));
        untouched(i);
        std::vector<std::string> expected(names.begin() + static_cast<std::ptrdiff_t>(i),
                                          names.end());
        expected.push_back("Opening.lib");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(testsupport::entries(dir.path()), expected);
        std::filesystem::remove(dir / names[i]);
    }
    ASSERT_FALSE(book.save(state));
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});

    // A link and a folder of a scratch name are not ours either; the file a link leads to is
    // left as it is.
    testsupport::writebytes(dir / "notes.txt", {'n'});
    std::filesystem::create_symlink("notes.txt", dir / "Openin.de2");
    std::filesystem::create_directory(dir / "Opening.dec");
    ASSERT_FALSE(book.load(state));
    const auto failure = book.save(state);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, library::Failure::Kind::inway);
    EXPECT_EQ(failure->file, dir / "Openin.de2");
    EXPECT_EQ(testsupport::readbytes(dir / "notes.txt"), std::vector<std::uint8_t>{'n'});
    EXPECT_EQ(testsupport::entries(dir.path()),
              (std::vector<std::string>{"Openin.de2", "Opening.dec", "Opening.lib", "notes.txt"}));
    EXPECT_NE(library::describe(*failure).find("\"" + (dir / "Openin.de2").string() + "\""),
              std::string::npos)
        << library::describe(*failure);
}

// A save keeps the book's access ACL: a 0600 book that the user nobody may read (setfacl -m
// u:nobody:r) comes back with the same ACL, not group-readable, and its kept copy too.
TEST_F(BookSafetyTest, AccessListOfTheBookIsKept) {
    testsupport::writebytes(lib(), bookbytes(theirs));
    ::chmod(lib().c_str(), 0600);
    // The kernel's form of an access ACL: a version, then (tag, permissions, id) entries in
    // order: the owner rw, the user nobody r, the group nothing, the mask r, others nothing.
    struct Entry {
        std::uint16_t tag;
        std::uint16_t perm;
        std::uint32_t id;
    };
    const std::vector<Entry> entries = {{0x01, 6, 0xFFFFFFFF},
                                        {0x02, 4, 65534},
                                        {0x04, 0, 0xFFFFFFFF},
                                        {0x10, 4, 0xFFFFFFFF},
                                        {0x20, 0, 0xFFFFFFFF}};
    std::vector<char> acl(4 + entries.size() * sizeof(Entry));
    const std::uint32_t version = 2;
    std::memcpy(acl.data(), &version, 4);
    std::memcpy(acl.data() + 4, entries.data(), entries.size() * sizeof(Entry));
    const char* name = "system.posix_acl_access";
    if (::setxattr(lib().c_str(), name, acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "the file system keeps no ACL here: " << std::strerror(errno);
    }
    auto aclof = [&](const std::filesystem::path& file) {
        std::vector<char> got(256);
        const ssize_t n = ::getxattr(file.c_str(), name, got.data(), got.size());
        got.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return got;
    };
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    const std::vector<char> before = aclof(lib());
    ASSERT_FALSE(before.empty());
    Book book(lib());
    ASSERT_FALSE(book.load(state));
    enter(state, ours);
    ASSERT_FALSE(book.save(state));
    EXPECT_EQ(aclof(lib()), before);
    EXPECT_EQ(mode(lib()), 0640u);  // the group bits are the ACL's mask: r for nobody alone

    Book stranger(lib());  // has read nothing: keeps what is there
    ASSERT_FALSE(stranger.save(state));
    ASSERT_TRUE(stranger.kept());
    EXPECT_EQ(aclof(stranger.kept()->file), before);
    EXPECT_EQ(aclof(lib()), before);

    // A book without an ACL in a folder whose default ACL would give nobody more: the new book
    // is no wider than the old one.
    ASSERT_EQ(::removexattr(lib().c_str(), name), 0);
    ::chmod(lib().c_str(), 0600);
    std::vector<char> folderdefault = acl;
    std::memcpy(folderdefault.data() + 4 + sizeof(Entry) + 2, "\x06\x00", 2);  // nobody rw
    if (::setxattr(dir.path().c_str(), "system.posix_acl_default", folderdefault.data(),
                   folderdefault.size(), 0) == 0) {
        ASSERT_FALSE(book.save(state));
        EXPECT_TRUE(aclof(lib()).empty());
        EXPECT_EQ(mode(lib()), 0600u);
    }
}

}  // namespace
