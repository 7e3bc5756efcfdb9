// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/book_aside.h"

#include "library/disk/file_io.h"
#include "library/tree/book_bytes.h"
#include "library/tree/book_walk.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

namespace library {

namespace {

using Action = Failure::Action;

// Closes the descriptor on every path out.
struct Closing {
    int fd;
    ~Closing() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool writeall(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

mode_t newfilemode() {
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives temp the name, unless a file of that name exists: a rename that refuses to replace, or,
// on file systems without one, a second link and the temporary name removed. EEXIST when taken.
int claim(const std::filesystem::path& temp, const std::filesystem::path& name) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        return errno;
    }
    if (::link(temp.c_str(), name.c_str()) != 0) {
        return errno;
    }
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

std::filesystem::path asidename(const std::filesystem::path& target, std::int64_t unixseconds) {
    return stampedname(target, "unsaved", unixseconds);
}

Outcome writeaside(const core::EditorState& state, const std::filesystem::path& book,
                   const std::filesystem::path& folder, std::filesystem::path& written,
                   std::int64_t unixseconds) {
    written.clear();
    std::filesystem::path target;
    if (resolvetarget(book, target)) {
        target = book;  // a link that leads nowhere: beside the link
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const mode_t mode = exists ? (st.st_mode & 07777) : newfilemode();
    const std::filesystem::path beside = folder.empty() ? target : folder / target.filename();

    Bytes bytes;
    try {
        bytes = writebook(state);
    } catch (const std::bad_alloc&) {
        return memoryfailure(beside);
    }
    if (bytes.empty()) {
        Failure f;
        f.kind = Failure::Kind::internal;
        f.file = beside;
        return f;
    }
    scramble(bytes);

    std::filesystem::path temp;
    Closing fd{-1};
    for (unsigned attempt = 0; attempt < 100 && fd.fd < 0; ++attempt) {
        temp = temporaryname(beside, attempt);
        fd.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd.fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd.fd < 0) {
        return filefailure(Action::create, asidename(beside, unixseconds), errno);
    }
    // Locked while written, so that another editor's clean-up never takes it for a leftover.
    ::flock(fd.fd, LOCK_EX | LOCK_NB);
    auto fail = [&](Action action, const std::filesystem::path& name) {
        const int err = errno;
        ::unlink(temp.c_str());
        return filefailure(action, name, err);
    };
    const std::filesystem::path first = asidename(beside, unixseconds);
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        // Root keeping a user's work leaves it the user's, as a save leaves the book.
        [[maybe_unused]] const int given = ::fchown(fd.fd, st.st_uid, st.st_gid);
    }
    if (!writeall(fd.fd, bytes)) {
        return fail(Action::write, first);
    }
    if (::fsync(fd.fd) != 0) {
        return fail(Action::sync, first);
    }
    if (::fchmod(fd.fd, mode) != 0) {
        return fail(Action::write, first);
    }
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path name =
            n == 1 ? first : std::filesystem::path(first.string() + "." + std::to_string(n));
        const int err = claim(temp, name);
        if (err == EEXIST) {
            continue;
        }
        if (err != 0) {
            errno = err;
            return fail(Action::rename, name);
        }
        // The new name reaches the disk with the folder (as after a save, a folder that cannot
        // be flushed leaves the file whole under its name all the same).
        const Closing dir{::open(name.parent_path().empty() ? "." : name.parent_path().c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (dir.fd >= 0) {
            ::fsync(dir.fd);
        }
        written = name;
        return std::nullopt;
    }
    errno = EEXIST;
    return fail(Action::create, first);
}

namespace {

bool digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether name is one asidename gives a book whose own name it begins with (prefix ends in
// ".unsaved-"): the date and time as stampedname writes them, and perhaps ".2" to ".1000".
bool asideof(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return false;
    }
    const std::string_view when = name.substr(prefix.size());
    // 2026-12-22-103205
    constexpr std::size_t stamp = 17;
    if (when.size() < stamp || !digits(when.substr(0, 4)) || when[4] != '-' ||
        !digits(when.substr(5, 2)) || when[7] != '-' || !digits(when.substr(8, 2)) ||
        when[10] != '-' || !digits(when.substr(11, 6))) {
        return false;
    }
    const std::string_view more = when.substr(stamp);
    return more.empty() || (more[0] == '.' && digits(more.substr(1)) && more.size() <= 5);
}

std::filesystem::path folderof(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

std::int64_t mtimeof(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::vector<std::filesystem::path> unsavedwork(const std::filesystem::path& book,
                                               const std::filesystem::path& folder) {
    std::filesystem::path target;
    if (resolvetarget(book, target)) {
        target = book;
    }
    // No book there: all of it is newer.
    struct stat st {};
    const std::int64_t bookmtime = ::stat(target.c_str(), &st) == 0 ? mtimeof(st) : 0;
    std::vector<std::pair<std::int64_t, std::filesystem::path>> found;
    std::vector<std::filesystem::path> places{target};
    std::error_code error;
    if (!folder.empty() && !std::filesystem::equivalent(folder, folderof(target), error)) {
        places.push_back(folder / target.filename());
    }
    for (const std::filesystem::path& beside : places) {
        // The name asidename gives, its date and time taken off: the book's name as cut for it.
        const std::string first = asidename(beside, 0).filename().string();
        const std::string prefix = first.substr(0, first.rfind(".unsaved-") + 9);
        const std::filesystem::path dir = folderof(beside);
        for (auto it = std::filesystem::directory_iterator(dir, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            const std::filesystem::path& file = it->path();
            struct stat aside {};
            if (asideof(file.filename().string(), prefix) && ::stat(file.c_str(), &aside) == 0 &&
                S_ISREG(aside.st_mode) && mtimeof(aside) > bookmtime) {
                found.emplace_back(mtimeof(aside), file);
            }
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> files;
    for (auto& [mtime, file] : found) {
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace library
