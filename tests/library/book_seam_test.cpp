// SPDX-License-Identifier: GPL-3.0-or-later
// Faults the file system rarely shows, made on purpose: the library's calls to fsync, link,
// unlink, rename, flock, open and clock_gettime are routed through this test (the linker's
// --wrap), which can fail them, look at the folder or write to it at that moment, end the process
// there, count them, or move the clock.

#include "library/disk/book_aside.h"
#include "library/disk/book_file.h"
#include "library/disk/book_rewrite.h"
#include "library/exchange/book_text.h"
#include "library/notes/noted_book.h"

#include "support/book_support.h"
#include "support/notes_support.h"
#include "support/outline_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <fstream>
#include <optional>
#include <set>
#include <functional>
#include <thread>

extern "C" int __real_fsync(int fd);
extern "C" int __real_link(const char* from, const char* to);
extern "C" int __real_unlink(const char* path);
extern "C" int __real_clock_gettime(clockid_t clock, timespec* t);
extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __real_flock(int fd, int operation);
extern "C" int __real_open(const char* path, int flags, ...);

namespace seam {
std::function<int(int)> fsync;
std::function<int(const char*, const char*)> link;
std::function<void(const char*)> unlink;
long clockahead = 0;     // seconds added to the real-time clock
long monotonicstep = 0;  // seconds the monotonic clock jumps at every reading
long monotonicahead = 0;
std::function<void(const char*, const char*)> rename;  // called before the real rename
std::function<int(int, int)> flock;
std::function<void(const char*)> open;  // told every path opened
// Told of every fsync, link, unlink, rename and flock before it is made: a step of a save.
std::function<void(const char*)> step;
void stepped(const char* what) {
    if (step) {
        step(what);
    }
}
}  // namespace seam

extern "C" int __wrap_fsync(int fd) {
    seam::stepped("fsync");
    return seam::fsync ? seam::fsync(fd) : __real_fsync(fd);
}
extern "C" int __wrap_link(const char* from, const char* to) {
    seam::stepped("link");
    return seam::link ? seam::link(from, to) : __real_link(from, to);
}
extern "C" int __wrap_open(const char* path, int flags, ...) {
    if (seam::open) {
        seam::open(path);
    }
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return __real_open(path, flags, mode);
}
extern "C" int __wrap_unlink(const char* path) {
    seam::stepped("unlink");
    if (seam::unlink) {
        seam::unlink(path);
    }
    return __real_unlink(path);
}

extern "C" int __wrap_clock_gettime(clockid_t clock, timespec* t) {
    const int result = __real_clock_gettime(clock, t);
    if (clock == CLOCK_REALTIME) {
        t->tv_sec += seam::clockahead;
    }
    if (clock == CLOCK_MONOTONIC) {
        seam::monotonicahead += seam::monotonicstep;
        t->tv_sec += seam::monotonicahead;
    }
    return result;
}
extern "C" int __wrap_rename(const char* from, const char* to) {
    seam::stepped("rename");
    if (seam::rename) {
        seam::rename(from, to);
    }
    return __real_rename(from, to);
}
extern "C" int __wrap_flock(int fd, int operation) {
    seam::stepped("flock");
    return seam::flock ? seam::flock(fd, operation) : __real_flock(fd, operation);
}

namespace {

using library::Bytes;
using testsupport::TempDir;

mode_t modeof(const std::filesystem::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

bool regularfile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Whether another open of the folder can take the lock our writers share.
bool folderfree(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    const bool free = __real_flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

class SeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::enterline(state, {{7, 7, 50}, {8, 6, 60}});
        testsupport::enterline(other, {{1, 1, 10}});
        ASSERT_FALSE(library::savelib(other, lib()));
        old = testsupport::readbytes(lib());
    }
    void TearDown() override {
        seam::fsync = nullptr;
        seam::link = nullptr;
        seam::unlink = nullptr;
        seam::clockahead = 0;
        seam::monotonicstep = 0;
        seam::monotonicahead = 0;
        seam::rename = nullptr;
        seam::flock = nullptr;
        seam::open = nullptr;
        seam::step = nullptr;
    }
    std::filesystem::path lib() const { return dir / "Opening.lib"; }
    TempDir dir;
    core::EditorState state;
    core::EditorState other;
    Bytes old;
};

// A new book that cannot be flushed to disk is never renamed over the old one: the failure is
// reported, the old book stays byte for byte, and no temporary file is left.
TEST_F(SeamTest, FailedFlushKeepsTheOldBook) {
    int calls = 0;
    seam::fsync = [&](int fd) {
        if (regularfile(fd)) {
            ++calls;
            errno = EIO;
            return -1;
        }
        return __real_fsync(fd);
    };
    const auto failure = library::savelib(state, lib());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->action, library::Failure::Action::sync);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(testsupport::readbytes(lib()), old);
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// Unsaved work written aside is flushed to disk before it gets its name, as a save's new book
// is: a flush that fails is reported, and neither the file nor its temporary file is left.
TEST_F(SeamTest, UnsavedWorkIsFlushedBeforeItIsNamed) {
    int flushed = 0;
    bool named = false;
    seam::fsync = [&](int fd) {
        if (regularfile(fd)) {
            ++flushed;
            for (const auto& name : testsupport::entries(dir.path()))
                named = named || name.starts_with("Opening.lib.unsaved-");
        }
        return __real_fsync(fd);
    };
    std::filesystem::path written;
    ASSERT_FALSE(library::writeaside(state, lib(), {}, written, 1'798'195'925));
    EXPECT_EQ(flushed, 1);
    EXPECT_FALSE(named);
    std::filesystem::remove(written);

    seam::fsync = [&](int fd) {
        if (regularfile(fd)) {
            errno = EIO;
            return -1;
        }
        return __real_fsync(fd);
    };
    const auto failure = library::writeaside(state, lib(), {}, written, 1'798'195'925);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->action, library::Failure::Action::sync);
    EXPECT_EQ(failure->error, std::errc::io_error);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(testsupport::readbytes(lib()), old);
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// While a save writes, every file it has made (the three scratch files and the hidden temporary
// file) is readable by its owner alone, whatever the book's permissions; so is the scratch copy
// a load writes. The scratch files carry the sticky bit, the mark of ours. The book itself keeps
// its own permissions.
TEST_F(SeamTest, TemporariesAreNeverWiderThanTheOwners) {
    for (const mode_t bookmode : {mode_t{0600}, mode_t{0644}}) {
        SCOPED_TRACE(bookmode);
        ::chmod(lib().c_str(), bookmode);
        std::vector<std::string> seen;
        seam::fsync = [&](int fd) {
            if (regularfile(fd)) {
                for (const auto& name : testsupport::entries(dir.path())) {
                    if (name != "Opening.lib") {
                        seen.push_back(name);
                        EXPECT_EQ(modeof(dir / name),
                                  name.starts_with(".") ? 0600u : S_ISVTX | 0600u)
                            << name;
                    }
                }
            }
            return __real_fsync(fd);
        };
        library::Book book(lib());
        ASSERT_FALSE(book.load(other));
        ASSERT_FALSE(book.save(state));
        EXPECT_EQ(seen.size(), 4u);  // Openin.dec, Openin.de2, Opening.dec and the temporary
        EXPECT_EQ(modeof(lib()), bookmode);

        bool sawdec = false;
        seam::unlink = [&](const char* path) {
            if (std::filesystem::path(path).filename() == "Opening.dec" &&
                std::filesystem::exists(path)) {
                sawdec = true;
                EXPECT_EQ(modeof(path), S_ISVTX | 0600u);
            }
        };
        ASSERT_FALSE(book.load(other));
        EXPECT_TRUE(sawdec);
        seam::unlink = nullptr;
        seam::clockahead = 0;
        seam::monotonicstep = 0;
        seam::monotonicahead = 0;
        seam::rename = nullptr;
        seam::flock = nullptr;
        seam::open = nullptr;
        seam::step = nullptr;
    }
}

// Where the folder takes no second name for a file, the book that must be kept is copied, with
// its bytes and permissions; where keeping fails for another reason, nothing is written.
TEST_F(SeamTest, KeepingWithoutLinks) {
    ::chmod(lib().c_str(), 0640);
    seam::link = [](const char*, const char*) {
        errno = EPERM;
        return -1;
    };
    library::Book stranger(lib());
    ASSERT_FALSE(stranger.save(state));
    ASSERT_TRUE(stranger.kept());
    EXPECT_EQ(testsupport::readbytes(stranger.kept()->file), old);
    EXPECT_EQ(modeof(stranger.kept()->file), 0640u);
    std::filesystem::remove(stranger.kept()->file);

    const Bytes now = testsupport::readbytes(lib());
    seam::link = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    library::Book another(lib());
    const auto failure = another.save(other);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, library::Failure::Kind::keep);
    EXPECT_NE(library::describe(*failure).find("nothing was written"), std::string::npos);
    EXPECT_EQ(testsupport::readbytes(lib()), now);
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// Another writer's save that lands while ours is flushing its new file (the longest moment of a
// save) is never overwritten unseen: our last look at the book comes after the flush, right
// before the rename, so that save's book is kept and the window or tool can say so.
TEST_F(SeamTest, ChangeDuringTheFlushIsKept) {
    library::Book book(lib());
    ASSERT_FALSE(book.load(other));
    core::EditorState theirs;
    testsupport::enterline(theirs, {{3, 3, 30}});
    bool inside = false;
    int landed = 0;
    seam::fsync = [&](int fd) {
        if (regularfile(fd) && !inside && landed == 0) {
            bool temporary = false;
            for (const auto& name : testsupport::entries(dir.path())) {
                temporary = temporary || name.ends_with(".tmp");
            }
            if (temporary) {  // our save's new book, being flushed
                inside = true;
                EXPECT_FALSE(library::savelib(theirs, lib()));
                inside = false;
                ++landed;
            }
        }
        return __real_fsync(fd);
    };
    const Bytes theirbytes = [&] {
        library::Bytes plain = library::writebook(theirs);
        library::scramble(plain);
        return plain;
    }();
    ASSERT_FALSE(book.save(state));
    EXPECT_EQ(landed, 1);
    ASSERT_TRUE(book.kept());
    EXPECT_EQ(book.kept()->why, library::Book::Why::changed);
    EXPECT_EQ(testsupport::readbytes(book.kept()->file), theirbytes);
    core::EditorState reread;
    ASSERT_FALSE(library::readbook(lib(), reread));
    EXPECT_EQ(testsupport::linesof(reread), testsupport::linesof(state));
}

// The rename happens while the folder's lock is held, and the lock is free again afterwards; a
// writer that finds it held waits for it.
TEST_F(SeamTest, RenameHappensUnderTheFolderLock) {
    int renames = 0;
    seam::rename = [&](const char*, const char* to) {
        if (std::filesystem::path(to).filename() == "Opening.lib") {
            ++renames;
            EXPECT_FALSE(folderfree(dir.path()));
        }
    };
    ASSERT_FALSE(library::savelib(state, lib()));
    EXPECT_EQ(renames, 1);
    EXPECT_TRUE(folderfree(dir.path()));

    // Another writer holds the lock for a moment: the save waits and then goes through.
    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(__real_flock(held, LOCK_EX), 0);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(held);
    });
    library::Book book(lib());
    ASSERT_FALSE(book.load(other));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(book.save(state));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    release.join();
    EXPECT_TRUE(book.locked());
}

// A read-modify-write renames its book while the lock it took for its read is still held, and
// lets it go afterwards; so does the editor's merge at a save.
TEST_F(SeamTest, ChangeRenamesUnderItsLock) {
    int renames = 0;
    seam::rename = [&](const char*, const char* to) {
        if (std::filesystem::path(to).filename() == "Opening.lib") {
            ++renames;
            EXPECT_FALSE(folderfree(dir.path()));
        }
    };
    library::Book book(lib());
    const library::Outline adding = testsupport::outlineof("a1:3\n");
    library::BookWrite write;
    write.parts = {nullptr, &adding};
    library::BookWritten done;
    ASSERT_FALSE(library::rewritebook(book, write, done));
    library::MergedSave merged;
    ASSERT_FALSE(library::mergesave(book, state, merged));
    EXPECT_EQ(renames, 2);
    EXPECT_TRUE(folderfree(dir.path()));
    EXPECT_EQ(testsupport::rowsof(lib()),
              (std::vector<std::string>{"h8:50 i9:60", "b14:10", "a1:3"}));
}

// A lock held far longer than any look and rename takes (here the clock jumps a second at every
// reading) ends the wait: the save fails, says why, and writes nothing.
TEST_F(SeamTest, FolderLockedTooLongIsAFailure) {
    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(__real_flock(held, LOCK_EX), 0);
    seam::monotonicstep = 1;
    library::Book book(lib());
    ASSERT_FALSE(book.load(other));
    const auto failure = book.save(state);
    ::close(held);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, library::Failure::Kind::busy);
    EXPECT_NE(library::describe(*failure).find("nothing was written"), std::string::npos);
    EXPECT_EQ(testsupport::readbytes(lib()), old);
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// Where the file system does not lock (some network file systems), a save goes on with the look
// alone and says so (locked() is false); the clean-up of leftovers then removes only those old
// enough that no save can still be writing them.
TEST_F(SeamTest, WithoutLocks) {
    seam::flock = [](int, int) {
        errno = ENOLCK;
        return -1;
    };
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const std::string fresh = ".Opening.lib." + std::to_string(child) + ".0.0.tmp";
    const std::string stale = ".Opening.lib." + std::to_string(child) + ".1.0.tmp";
    testsupport::writebytes(dir / fresh, {1});
    testsupport::writebytes(dir / stale, {2});
    const timespec long_ago[2] = {{::time(nullptr) - 60 * (library::leftoverminutes + 1), 0},
                                  {::time(nullptr) - 60 * (library::leftoverminutes + 1), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / stale).c_str(), long_ago, 0), 0);

    library::Book book(lib());
    ASSERT_FALSE(book.load(other));
    EXPECT_EQ(testsupport::entries(dir.path()), (std::vector<std::string>{fresh, "Opening.lib"}));
    ASSERT_FALSE(book.save(state));
    EXPECT_FALSE(book.locked());
    EXPECT_EQ(testsupport::entries(dir.path()), (std::vector<std::string>{fresh, "Opening.lib"}));
    core::EditorState reread;
    ASSERT_FALSE(library::readbook(lib(), reread));
    EXPECT_EQ(testsupport::linesof(reread), testsupport::linesof(state));
}

// Times are no evidence of what a file holds: a book read long after its last change (here the
// clock an hour ahead, so no time is recent) that is then changed in place with the same size
// and its modification time put back (`dd conv=notrunc`, then `touch -r`), with nanosecond or
// whole-second times, is kept; a permission change alone, which moves only the change time, and
// the very bytes written back under a new inode keep nothing.
TEST_F(SeamTest, TimesAreNoEvidence) {
    seam::clockahead = 3600;
    struct Case {
        const char* what;
        long nanoseconds;  // of the book's modification time
        std::function<void()> change;
        bool kept;
    };
    auto inplace = [&] {
        Bytes samesize = testsupport::readbytes(lib());
        samesize[1] ^= 1;  // another score: the same length
        const int fd = ::open(lib().c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, samesize.data(), samesize.size(), 0),
                  static_cast<ssize_t>(samesize.size()));
        ::close(fd);
    };
    const std::vector<Case> cases = {
        {"same size in place, time put back", 123456789, inplace, true},
        {"same size in place, whole-second time put back", 0, inplace, true},
        {"permissions only", 123456789, [&] { ::chmod(lib().c_str(), 0640); }, false},
        {"the same bytes renamed into place", 123456789,
         [&] {
             testsupport::writebytes(dir / "copy", testsupport::readbytes(lib()));
             std::filesystem::rename(dir / "copy", lib());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(library::savelib(other, lib()));
        const timespec past[2] = {{::time(nullptr) - 7200, c.nanoseconds},
                                  {::time(nullptr) - 7200, c.nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, lib().c_str(), past, 0), 0);
        library::Book book(lib());
        ASSERT_FALSE(book.load(other));
        c.change();
        ASSERT_EQ(::utimensat(AT_FDCWD, lib().c_str(), past, 0), 0);
        const Bytes changed = testsupport::readbytes(lib());
        ASSERT_FALSE(book.save(state));
        EXPECT_EQ(bool(book.kept()), c.kept);
        if (book.kept()) {
            EXPECT_EQ(testsupport::readbytes(book.kept()->file), changed);
            std::filesystem::remove(book.kept()->file);
        }
    }
}

// A book and its notes as they are on disk: the book's lines (dump's rows, none for a damaged or
// missing book) and the notes file's text (none: no file).
struct Pair {
    std::vector<std::string> rows;
    std::optional<std::string> notes;
    bool operator==(const Pair&) const = default;
};

Pair pairin(const std::filesystem::path& dir) {
    Pair p;
    library::TreeBuilder builder;
    if (!library::readbook(dir / "Opening.lib", builder)) {
        p.rows = testsupport::rowsof(library::outline(builder));
    }
    std::ifstream in(dir / "Opening.lib.notes", std::ios::binary);
    if (in) {
        p.notes = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return p;
}

void writepair(const std::filesystem::path& dir, const std::string& rows,
               const std::optional<std::string>& notes) {
    testsupport::writetextbook(dir / "Opening.lib", rows);
    std::filesystem::remove(dir / "Opening.lib.notes");
    if (notes) {
        std::ofstream(dir / "Opening.lib.notes", std::ios::binary) << *notes;
    }
}

library::Notes notesfrom(const std::string& text) {
    library::Notes notes;
    EXPECT_FALSE(library::parsenotes(text, notes));
    return notes;
}

// The notes go first. A save killed at any step it makes on the file system (before each flush,
// lock, link, unlink and rename), the editor's save or a read-modify-write of the tool's, either
// way between two versions and when the notes go away, leaves the book and its notes each whole,
// the old version or the new, and never a book newer than its notes: old and old, the old book
// with the new notes, or new and new. Such notes read as any: a note on a line the old book lacks
// is kept, and placed as a note the book does not hold. The next save removes what the killed
// one left.
TEST_F(SeamTest, KilledBetweenTheNotesAndTheBook) {
    const std::string onerows = "h8:50 i9:60\n";
    const std::string tworows = "h8:50 i9:60\nh8:50 g7:40\n";
    const std::string onenotes = "[h8 i9]\n> one\n";
    const std::string twonotes = "[h8 i9]\n> two\n\n[h8 g7]\n> two's own line\n";
    struct Case {
        const char* what;
        std::string fromrows;
        std::optional<std::string> fromnotes;
        std::string torows;
        std::optional<std::string> tonotes;  // none: the notes are taken away
        bool change;                          // a read-modify-write rather than the editor's save
    };
    const std::vector<Case> cases = {
        {"save: a line and its note added", onerows, onenotes, tworows, twonotes, false},
        {"save: a line deleted, a note edited", tworows, twonotes, onerows, onenotes, false},
        {"save: the last note deleted", tworows, twonotes, onerows, std::nullopt, false},
        {"import: a line and its note added", onerows, onenotes, tworows, twonotes, true},
        {"import: a book of fewer lines", tworows, twonotes, onerows, onenotes, true},
    };
    // Writes the case's new version over the old one, as the process that is to be killed does.
    const auto write = [](const Case& c, const std::filesystem::path& folder) {
        library::Book book(folder / "Opening.lib");
        static core::EditorState tree;
        library::NotesFound found;
        if (book.load(tree, &found)) {
            return false;
        }
        const library::Outline lines = testsupport::outlineof(c.torows);
        if (c.change) {
            const library::Notes notes = notesfrom(c.tonotes.value_or(""));
            library::NotesJoin join({&notes});
            library::BookWrite w;
            w.parts = {&lines};
            w.notes = &join;
            library::BookWritten done;
            return !library::rewritebook(book, w, done);
        }
        static core::EditorState next;
        library::TreeBuilder builder;
        if (library::parsetext(c.torows, builder)) {
            return false;
        }
        builder.install(next);
        std::string text;
        library::NotesWrite notes;
        notes.what = library::NotesWrite::What::remove;
        if (c.tonotes) {
            text = library::writenotes(notesfrom(*c.tonotes), lines);
            notes.what = library::NotesWrite::What::write;
            notes.bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
        }
        return !book.save(next, library::Book::Changed::keep, notes);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new version, and the steps of a write that is not killed.
        TempDir clean;
        writepair(clean.path(), c.fromrows, c.fromnotes);
        // The notes are written on a thread of their own: the steps are counted from both.
        std::atomic<int> steps = 0;
        seam::step = [&](const char*) { ++steps; };
        ASSERT_TRUE(write(c, clean.path()));
        seam::step = nullptr;
        const Pair from{testsupport::rowsof(testsupport::outlineof(c.fromrows)), c.fromnotes};
        const Pair to = pairin(clean.path());
        const Pair between{from.rows, to.notes};
        ASSERT_NE(to, from);
        ASSERT_GT(steps, 4);
        std::set<std::string> seen;
        for (int k = 0; k <= steps; ++k) {
            SCOPED_TRACE("killed before step " + std::to_string(k));
            TempDir folder;
            writepair(folder.path(), c.fromrows, c.fromnotes);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::atomic<int> at = 0;
                seam::step = [&](const char*) {
                    if (at++ == k) {
                        ::_exit(9);
                    }
                };
                ::_exit(write(c, folder.path()) ? 0 : 3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 3);
            const Pair now = pairin(folder.path());
            if (WEXITSTATUS(status) == 0) {
                EXPECT_EQ(k, steps);
                EXPECT_EQ(now, to);
                continue;
            }
            EXPECT_TRUE(now == from || now == between || now == to)
                << "a book newer than its notes, or one of them torn";
            seen.insert(now == from ? "old" : now == to ? "new" : "old book, new notes");
            // The book and notes read as the editor reads them; a note on a move order the book
            // lacks is kept as one the book does not hold.
            library::Book book(folder / "Opening.lib");
            static core::EditorState loaded;
            library::NotesFound found;
            ASSERT_FALSE(book.load(loaded, &found));
            library::Notes notes;
            const library::NotesLook look = library::readnotes(found, notes);
            EXPECT_FALSE(look.failure || look.fault);
            if (now == between && c.torows.size() > c.fromrows.size()) {
                const auto places = library::placenotes(notes, testsupport::outlineof(c.fromrows));
                EXPECT_EQ(std::count_if(places.begin(), places.end(),
                                        [](const auto& p) { return !p.inbook(); }),
                          1);
            }
            // The next save leaves the book and its notes and what was kept, nothing else.
            ASSERT_FALSE(book.save(loaded));
            for (const std::string& name : testsupport::entries(folder.path())) {
                EXPECT_TRUE(name == "Opening.lib" || name == "Opening.lib.notes" ||
                            name.find(".kept-") != std::string::npos)
                    << name;
            }
        }
        // Each state a kill can leave was met.
        EXPECT_EQ(seen, (std::set<std::string>{"old", "old book, new notes", "new"}));
    }
}

// Another program that writes the notes file while a read-modify-write flushes its new notes (after
// its read under the lock, which such a program does not take) is kept first, and the write says
// why.
TEST_F(SeamTest, NotesChangedDuringAWriteAreKept) {
    std::ofstream(dir / "Opening.lib.notes") << "[b14]\n> ours\n";
    const library::Notes source = notesfrom("[a1]\n> the source's\n");
    library::NotesJoin join({nullptr, &source});
    const library::Outline adding = testsupport::outlineof("a1:3\n");
    library::BookWrite write;
    write.parts = {nullptr, &adding};
    write.notes = &join;
    bool landed = false;
    seam::fsync = [&](int fd) {
        if (regularfile(fd) && !landed) {
            for (const auto& name : testsupport::entries(dir.path())) {
                if (name.starts_with(".Opening.lib.notes.")) {
                    landed = true;
                    std::ofstream(dir / "Opening.lib.notes") << "[b14]\n> theirs\n";
                }
            }
        }
        return __real_fsync(fd);
    };
    library::Book book(lib());
    library::BookWritten done;
    ASSERT_FALSE(library::rewritebook(book, write, done));
    EXPECT_TRUE(landed);
    ASSERT_TRUE(book.notekept());
    EXPECT_EQ(book.notekept()->why, library::Book::Why::changed);
    std::ifstream kept(book.notekept()->file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "[b14]\n> theirs\n");
    std::ifstream now(dir / "Opening.lib.notes");
    EXPECT_EQ(notesfrom(std::string(std::istreambuf_iterator<char>(now), {})),
              notesfrom("[b14]\n> ours\n[a1]\n> the source's\n"));
}

// A book without notes costs its load one look for a notes file and its save none, and neither
// makes one; a load of a book with notes opens that file once.
TEST_F(SeamTest, ABookWithoutNotesLooksOnce) {
    int opened = 0;
    seam::open = [&](const char* path) {
        opened += std::string_view(path).ends_with(".notes") ? 1 : 0;
    };
    library::Book book(lib());
    library::NotesFound found;
    ASSERT_FALSE(book.load(other, &found));
    EXPECT_EQ(opened, 1);
    ASSERT_FALSE(book.save(state));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
    std::ofstream(dir / "Opening.lib.notes") << "[h8]\n> a note\n";
    opened = 0;
    ASSERT_FALSE(book.load(other, &found));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(found.exists);
}

}  // namespace
