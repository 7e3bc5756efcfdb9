// Faults the file system rarely shows, made on purpose: the library's calls to fsync, link,
// unlink and clock_gettime are routed through this test (the linker's --wrap), which can fail
// them, look at the folder at that moment, or move the clock.

#include "library/book_file.h"

#include "support/book_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int __real_fsync(int fd);
extern "C" int __real_link(const char* from, const char* to);
extern "C" int __real_unlink(const char* path);
extern "C" int __real_clock_gettime(clockid_t clock, timespec* t);

namespace seam {
std::function<int(int)> fsync;
std::function<int(const char*, const char*)> link;
std::function<void(const char*)> unlink;
long clockahead = 0;  // seconds added to the real-time clock
}  // namespace seam

extern "C" int __wrap_fsync(int fd) {
    return seam::fsync ? seam::fsync(fd) : __real_fsync(fd);
}
extern "C" int __wrap_link(const char* from, const char* to) {
    return seam::link ? seam::link(from, to) : __real_link(from, to);
}
extern "C" int __wrap_unlink(const char* path) {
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
    return result;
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

// While a save writes, every file it has made (the three scratch files and the hidden temporary
// file) is readable by its owner alone, whatever the book's permissions; so is the scratch copy
// a load writes. The book itself keeps its own permissions.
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
                        EXPECT_EQ(modeof(dir / name), 0600u) << name;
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
                EXPECT_EQ(modeof(path), 0600u);
            }
        };
        ASSERT_FALSE(book.load(other));
        EXPECT_TRUE(sawdec);
        seam::unlink = nullptr;
        seam::clockahead = 0;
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

// A book read long after its last change (here: the clock an hour ahead) is told apart by its
// identity, size and modification time alone, without a digest: a change of content is kept,
// a change of permissions (which moves only the change time) is not.
TEST_F(SeamTest, TimesTellWhenTheyCan) {
    seam::clockahead = 3600;
    library::Book book(lib());
    ASSERT_FALSE(book.load(other));
    ::chmod(lib().c_str(), 0640);
    ASSERT_FALSE(book.save(state));
    EXPECT_FALSE(book.kept());

    // The book as written two hours ago, so that a write now gives it another time.
    const timespec past[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lib().c_str(), past, 0), 0);
    library::Book later(lib());
    ASSERT_FALSE(later.load(other));
    Bytes samesize = testsupport::readbytes(lib());
    samesize[1] ^= 1;  // another score: the same length, written in place
    testsupport::writebytes(lib(), samesize);
    ASSERT_FALSE(later.save(state));
    ASSERT_TRUE(later.kept());
    EXPECT_EQ(testsupport::readbytes(later.kept()->file), samesize);
}

}  // namespace
