// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace library {

namespace {

using Action = Failure::Action;

Failure fileerror(Action action, const std::filesystem::path& file, int err = errno) {
    return filefailure(action, file, err);
}

// Closes a descriptor on every path out of a scope unless released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

FileType filetypeof(std::uint32_t mode) {
    if (S_ISREG(mode)) {
        return FileType::regular;
    }
    if (S_ISDIR(mode)) {
        return FileType::directory;
    }
    if (S_ISFIFO(mode)) {
        return FileType::fifo;
    }
    if (S_ISSOCK(mode)) {
        return FileType::socket;
    }
    if (S_ISCHR(mode)) {
        return FileType::chardevice;
    }
    if (S_ISBLK(mode)) {
        return FileType::blockdevice;
    }
    return FileType::other;
}

namespace {

// What is at file is not a regular file, but what its mode says.
Failure notafile(const std::filesystem::path& file, std::uint32_t mode) {
    Failure f;
    f.kind = Failure::Kind::notafile;
    f.file = file;
    f.type = filetypeof(mode);
    return f;
}

Stamp stampof(std::uint64_t size, std::span<const std::uint8_t> bytes) {
    Stamp s;
    s.exists = true;
    s.size = size;
    s.digest = digest(bytes);
    return s;
}

bool writeall(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::filesystem::path directoryof(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

constexpr const char* tempsuffix = ".tmp";

// The longest name a file may have in folder (255 bytes on most file systems).
std::size_t namelimit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
}

// stem and tail as one name of at most limit bytes: tail whole, stem cut where it must be, never
// inside a UTF-8 character (a book's name may hold them).
std::string fitted(std::string_view stem, std::string_view tail, std::size_t limit) {
    std::size_t keep = stem.size();
    if (keep + tail.size() > limit) {
        keep = limit > tail.size() ? limit - tail.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) {
            --keep;
        }
    }
    return std::string(stem.substr(0, keep)) + std::string(tail);
}

// The numbers after a temporary file's stem: ".<pid>.<n>.<try>.tmp".
std::string temporarytail(long pid, unsigned n, unsigned attempt) {
    return "." + std::to_string(pid) + "." + std::to_string(n) + "." + std::to_string(attempt) +
           tempsuffix;
}

mode_t currentumask() {
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

void syncdirectory(const std::filesystem::path& file) {
    Descriptor dir(::open(directoryof(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

// The mode of a scratch file: the owner's alone, and the sticky bit as the mark of ours.
constexpr mode_t scratchmode = S_ISVTX | 0600;

Outcome writescratch(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // A new file every time, never through a link. A scratch file of ours that is there (a
    // killed save's, or another writer's in the same folder, which may make its own again
    // between our unlink and our create) is removed first; anything else is not ours to remove.
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        raw = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, scratchmode);
        if (raw >= 0 || errno != EEXIST) {
            break;
        }
        if (!isscratch(file)) {
            struct stat st {};
            if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
                continue;  // gone since: another writer's, removed by it
            }
            Failure f;
            f.kind = Failure::Kind::inway;
            f.file = file;
            return f;
        }
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            return fileerror(Action::remove, file);
        }
    }
    Descriptor fd(raw);
    if (fd.get() < 0) {
        return fileerror(Action::create, file);
    }
    if (!writeall(fd.get(), bytes)) {
        const int err = errno;
        ::unlink(file.c_str());
        return fileerror(Action::write, file, err);
    }
    if (::close(fd.release()) != 0) {
        const int err = errno;
        ::unlink(file.c_str());
        return fileerror(Action::write, file, err);
    }
    return std::nullopt;
}

constexpr const char* aclattribute = "system.posix_acl_access";

// A file's access ACL as the kernel keeps it (the entries beyond its permission bits); empty
// when it has none, or its file system keeps none.
std::vector<char> aclof(const std::filesystem::path& file) {
    std::vector<char> acl;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t n = ::getxattr(file.c_str(), aclattribute, nullptr, 0);
        if (n <= 0) {
            return {};
        }
        acl.resize(static_cast<std::size_t>(n));
        const ssize_t got = ::getxattr(file.c_str(), aclattribute, acl.data(), acl.size());
        if (got >= 0) {
            acl.resize(static_cast<std::size_t>(got));
            return acl;
        }
        if (errno != ERANGE) {
            return {};
        }
    }
    return {};
}

// Gives a new file the permissions of the file it stands in for: mode and, when that file had
// one, its access ACL; without one, any ACL the new file inherited from its folder goes. Never
// wider than the old file: where the ACL cannot be set or removed, the group's and others' bits
// go too (the mode's group bits stand for the ACL's mask). False when the mode cannot be set.
bool dress(int fd, mode_t mode, const std::vector<char>& acl) {
    if (::fchmod(fd, mode) != 0) {
        return false;
    }
    const bool aclok = acl.empty() ? ::fremovexattr(fd, aclattribute) == 0 || errno == ENODATA ||
                                         errno == ENOTSUP || errno == EOPNOTSUPP
                                   : ::fsetxattr(fd, aclattribute, acl.data(), acl.size(), 0) == 0;
    return aclok || ::fchmod(fd, mode & ~mode_t{077}) == 0;
}

// A copy of target under a new name, for when the folder takes no hard links.
Outcome copyfile(const std::filesystem::path& target, const std::filesystem::path& name,
                 mode_t mode, const std::vector<char>& acl) {
    Bytes bytes;
    if (auto failure = readfile(target, bytes)) {
        return failure;
    }
    Descriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        return fileerror(Action::create, name);
    }
    auto fail = [&](Action action) {
        const int err = errno;
        ::unlink(name.c_str());
        return fileerror(action, name, err);
    };
    if (!writeall(fd.get(), bytes)) {
        return fail(Action::write);
    }
    if (!dress(fd.get(), mode, acl)) {
        return fail(Action::write);
    }
    if (::fsync(fd.get()) != 0) {
        return fail(Action::sync);
    }
    if (::close(fd.release()) != 0) {
        return fail(Action::write);
    }
    return std::nullopt;
}

// Keeps target under the first free kept name: a second name for the same file where the folder
// allows it (nothing copied, the replacement then leaves the old file under that name alone), a
// copy elsewhere. Never replaces an existing file.
Outcome keepfile(const std::filesystem::path& target, mode_t mode, const std::vector<char>& acl,
                 std::filesystem::path& kept) {
    const std::filesystem::path first = keptname(target, std::time(nullptr));
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path name =
            n == 1 ? first : std::filesystem::path(first.string() + "." + std::to_string(n));
        if (::link(target.c_str(), name.c_str()) == 0) {
            kept = name;
            return std::nullopt;
        }
        const int err = errno;
        if (err == EEXIST) {
            continue;
        }
        if (err != EPERM && err != EXDEV && err != EMLINK && err != ENOTSUP && err != EOPNOTSUPP &&
            err != ENOSYS && err != EACCES) {
            Failure f = fileerror(Action::create, name, err);
            f.kind = Failure::Kind::keep;
            f.target = target;
            return f;
        }
        Outcome copied = copyfile(target, name, mode, acl);
        if (copied && copied->kind == Failure::Kind::file && copied->action == Action::create &&
            copied->error == std::errc::file_exists) {
            continue;
        }
        if (copied) {
            copied->kind = Failure::Kind::keep;
            copied->target = target;
            return copied;
        }
        kept = name;
        return std::nullopt;
    }
    Failure f = fileerror(Action::create, first, EEXIST);
    f.kind = Failure::Kind::keep;
    f.target = target;
    return f;
}

// Whether a directory entry is a temporary file of a save of the book called base in a folder
// whose names have at most limit bytes: exactly the name temporaryname gives,
// ".<base>.<pid>.<n>.<try>.tmp" with base cut as it cuts it; its process id goes to pid.
bool istemporary(std::string_view name, std::string_view base, std::size_t limit, long& pid) {
    const std::string_view suffix = tempsuffix;
    if (!name.ends_with(suffix)) {
        return false;
    }
    // The three numbers, from the end: try, n, pid.
    std::string_view rest = name.substr(0, name.size() - suffix.size());
    std::array<std::string_view, 3> fields;
    for (std::string_view& field : fields) {
        const std::size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos) {
            return false;
        }
        field = rest.substr(dot + 1);
        rest = rest.substr(0, dot);
        if (field.empty() || field.size() > 10 ||
            !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
    }
    if (name != fitted("." + std::string(base), name.substr(rest.size()), limit)) {
        return false;
    }
    pid = std::stol(std::string(fields[2]));
    return true;
}

}  // namespace

std::uint64_t digest(std::span<const std::uint8_t> bytes) {
    // Four independent lanes of multiply and shift over 8-byte words, so the multiplications
    // overlap; then the tail, the length, and a final mix.
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15u;
    constexpr std::uint64_t k2 = 0xC2B2AE3D27D4EB4Fu;
    std::array<std::uint64_t, 4> lane = {k1, k2, k1 ^ k2, k1 + k2};
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    auto mix = [](std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * k1;
        return h ^ (h >> 29);
    };
    for (; n >= 32; n -= 32, p += 32) {
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            lane[i] = mix(lane[i], w);
        }
    }
    std::uint64_t h = bytes.size() * k2;
    for (const std::uint64_t l : lane) {
        h = mix(h, l);
    }
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix(h, w);
    }
    std::uint64_t tail = 0;
    for (std::size_t i = 0; i < n; ++i) {
        tail |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    h = mix(h, tail);
    h *= k2;
    return h ^ (h >> 32);
}

namespace {

// Reads fd to its end into out (a Bytes or a Buffer), at most maxbytes.
template <class Out>
Outcome readinto(int fd, const std::filesystem::path& name, Out& out, std::uint64_t maxbytes) {
    try {
        // Straight into the buffer, sized from the file when it is one; a file that grows
        // meanwhile, or a stream, is read on until its end or past the bound.
        struct stat st {};
        std::size_t expected = 0;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            expected = static_cast<std::size_t>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), maxbytes));
        }
        std::size_t have = 0;
        out.resize(std::max<std::size_t>(expected + 1, expected == 0 ? 65536 : 0));
        while (true) {
            if (have == out.size()) {
                if (have > maxbytes) {
                    Failure f;
                    f.kind = Failure::Kind::toolarge;
                    f.file = name;
                    f.size = have;
                    out.clear();
                    return f;
                }
                out.resize(static_cast<std::size_t>(
                    std::min<std::uint64_t>(std::uint64_t{out.size()} * 2, maxbytes + 1)));
            }
            const ssize_t n = ::read(fd, out.data() + have, out.size() - have);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                const int err = errno;
                out.clear();
                return fileerror(Action::read, name, err);
            }
            if (n == 0) {
                break;
            }
            have += static_cast<std::size_t>(n);
        }
        out.resize(have);
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        out.clear();
        return memoryfailure(name);
    }
}

template <class Out>
Outcome readregular(const std::filesystem::path& file, Out& out, Stamp* stamp,
                    std::uint64_t maxbytes) {
    out.clear();
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0) {
        // A socket cannot be opened at all: say what it is rather than why open refused.
        const int err = errno;
        if (err != ENOENT && ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return notafile(file, st.st_mode);
        }
        return fileerror(Action::open, file, err);
    }
    if (::fstat(fd.get(), &st) != 0) {
        return fileerror(Action::read, file);
    }
    if (!S_ISREG(st.st_mode)) {
        return notafile(file, st.st_mode);
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxbytes) {
        Failure f;
        f.kind = Failure::Kind::toolarge;
        f.file = file;
        f.size = static_cast<std::uint64_t>(st.st_size);
        return f;
    }
    // Regular files are read whole whatever the flag; clear it all the same.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (auto failure = readinto(fd.get(), file, out, maxbytes)) {
        return failure;
    }
    if (stamp != nullptr) {
        *stamp = stampof(out.size(), std::span<const std::uint8_t>(out.data(), out.size()));
    }
    return std::nullopt;
}

}  // namespace

Outcome createempty(const std::filesystem::path& file, Stamp* stamp) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return fileerror(Action::create, file);
    }
    if (stamp != nullptr) {
        *stamp = stampof(0, {});
    }
    return std::nullopt;
}

Outcome readall(int fd, const std::filesystem::path& name, Bytes& out, std::uint64_t maxbytes) {
    return readinto(fd, name, out, maxbytes);
}

Outcome readfile(const std::filesystem::path& file, Bytes& out, Stamp* stamp,
                 std::uint64_t maxbytes) {
    return readregular(file, out, stamp, maxbytes);
}

Outcome readfile(const std::filesystem::path& file, Buffer& out, Stamp* stamp,
                 std::uint64_t maxbytes) {
    return readregular(file, out, stamp, maxbytes);
}

Outcome writefile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                  Replace replace) {
    if (replace == Replace::scratch) {
        return writescratch(file, bytes);
    }
    std::filesystem::path target;
    if (auto failure = resolvetarget(file, target)) {
        return failure;
    }
    return replacefile(target, bytes);
}

Outcome removefile(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return fileerror(Action::remove, file);
    }
    return std::nullopt;
}

bool isscratch(const std::filesystem::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

void removescratch(const std::filesystem::path& file) {
    if (isscratch(file)) {
        ::unlink(file.c_str());
    }
}

Outcome resolvetarget(const std::filesystem::path& name, std::filesystem::path& target) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        target = name;  // a plain name, or one that is not there yet
        return std::nullopt;
    }
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved != nullptr) {
        target = resolved;
        std::free(resolved);
        return std::nullopt;
    }
    const int err = errno;
    if (err == ENOENT) {
        Failure f;
        f.kind = Failure::Kind::danglinglink;
        f.file = name;
        std::array<char, PATH_MAX> link{};
        const ssize_t n = ::readlink(name.c_str(), link.data(), link.size() - 1);
        if (n > 0) {
            f.target = std::string(link.data(), static_cast<std::size_t>(n));
        }
        return f;
    }
    return fileerror(Action::open, name, err);
}

Outcome replaceable(const std::filesystem::path& name, Replaceable& found) {
    found = Replaceable{};
    if (auto failure = resolvetarget(name, found.target)) {
        return failure;
    }
    removeleftovers(found.target);
    struct stat st {};
    found.exists = ::stat(found.target.c_str(), &st) == 0;
    if (!found.exists && errno != ENOENT) {
        return fileerror(Action::open, name);
    }
    if (!found.exists) {
        return std::nullopt;
    }
    found.size = static_cast<std::uint64_t>(st.st_size);
    Failure f;
    f.file = name;
    if (!S_ISREG(st.st_mode)) {
        f.kind = Failure::Kind::notafile;
        f.type = filetypeof(st.st_mode);
        return f;
    }
    if (!maywrite(found.target)) {
        f.kind = Failure::Kind::readonly;
        return f;
    }
    return std::nullopt;
}

bool maywrite(const std::filesystem::path& file) {
    if (::geteuid() == 0) {
        struct stat st {};
        return ::stat(file.c_str(), &st) != 0 || (st.st_mode & 0222) != 0;
    }
    // Only the permissions decide here; a read-only file system is the rename's to report.
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
}

std::filesystem::path temporaryname(const std::filesystem::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const std::string tail = temporarytail(::getpid(), counter++, attempt);
    return target.parent_path() /
           fitted("." + target.filename().string(), tail, namelimit(directoryof(target)));
}

std::filesystem::path stampedname(const std::filesystem::path& target, std::string_view word,
                                  std::int64_t unixseconds) {
    const auto t = static_cast<std::time_t>(unixseconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    std::array<char, 32> when{};
    std::strftime(when.data(), when.size(), "%Y-%m-%d-%H%M%S", &local);
    const std::string tail = "." + std::string(word) + "-" + when.data();
    // Room for the ".2" to ".1000" that a second copy in the same second gets.
    constexpr std::size_t numbered = 5;
    const std::size_t limit = namelimit(directoryof(target));
    return target.parent_path() /
           fitted(target.filename().string(), tail, limit > numbered ? limit - numbered : 0);
}

std::filesystem::path keptname(const std::filesystem::path& target, std::int64_t unixseconds) {
    return stampedname(target, "kept", unixseconds);
}

namespace {

void pause(int milliseconds) {
    timespec t{0, static_cast<long>(milliseconds) * 1'000'000};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

std::int64_t monotonicmilliseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

}  // namespace

FolderLock::~FolderLock() {
    release();
}

Outcome FolderLock::take(const std::filesystem::path& dir, const std::filesystem::path& file) {
    release();
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        return std::nullopt;
    }
    const std::int64_t deadline = monotonicmilliseconds() + folderlockmilliseconds;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            ::close(std::exchange(fd_, -1));  // locks do not work here
            return std::nullopt;
        }
        if (monotonicmilliseconds() > deadline) {
            ::close(std::exchange(fd_, -1));
            Failure f;
            f.kind = Failure::Kind::busy;
            f.file = file;
            return f;
        }
        pause(5);
    }
    held_ = true;
    return std::nullopt;
}

void FolderLock::release() {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));  // releases the lock
    }
    held_ = false;
}

Outcome lookat(const std::filesystem::path& target, Seen& seen) {
    seen = Seen{};
    struct stat now {};
    if (::stat(target.c_str(), &now) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        return fileerror(Action::open, target);
    }
    if (!S_ISREG(now.st_mode)) {
        return notafile(target, now.st_mode);
    }
    seen.there = true;
    seen.size = static_cast<std::uint64_t>(now.st_size);
    seen.mode = now.st_mode & 07777;
    seen.owner = now.st_uid;
    seen.group = now.st_gid;
    seen.device = now.st_dev;
    seen.inode = now.st_ino;
    return std::nullopt;
}

bool holdsknown(const std::filesystem::path& target, const Seen& seen, const Stamp& known,
                Buffer& into) {
    if (!seen.there || !known.exists || known.size != seen.size) {
        return false;
    }
    Stamp now;
    return !readfile(target, into, &now) && now.size == known.size && now.digest == known.digest;
}

Replacement::~Replacement() {
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Outcome Replacement::write(const std::filesystem::path& target,
                           std::span<const std::uint8_t> bytes) {
    target_ = target;
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (existed) {
        first_.there = true;
        first_.device = old.st_dev;
        first_.inode = old.st_ino;
    }
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = temporaryname(target, attempt);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        return fileerror(Action::create, target, err);
    }
    // Held while the file is being written, so that another writer's clean-up of leftovers
    // never takes it for one. Where the file system cannot lock, that clean-up goes by the
    // file's age instead (see removeleftovers).
    static_cast<void>(::flock(fd_, LOCK_EX | LOCK_NB));
    if (existed) {
        giveowner(old.st_uid, old.st_gid);
    }
    if (!writeall(fd_, bytes)) {
        return failed(Action::write);
    }
    // The disk takes the bytes while the digest of the new file is made: the flush then waits
    // for what is left (on the largest book the digest is 1.5 ms of a 14 ms flush). The flush
    // alone says whether they reached the disk.
    static_cast<void>(::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE));
    stamp_ = stampof(bytes.size(), bytes);
    if (::fsync(fd_) != 0) {
        return failed(Action::sync);
    }
    return std::nullopt;
}

void Replacement::giveowner(std::uint32_t owner, std::uint32_t group) {
    // Root saving a user's book leaves it the user's; others can at most pass on the group.
    if (owner != ::geteuid() || group != ::getegid()) {
        [[maybe_unused]] const int given = ::fchown(fd_, owner, group);
    }
}

Failure Replacement::failed(Action action) {
    const int err = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    return fileerror(action, target_, err);
}

Outcome Replacement::commit(const Seen& now, bool keep, Replaced& done) {
    done = Replaced{};
    if (now.there && (!first_.there || now.device != first_.device || now.inode != first_.inode)) {
        giveowner(now.owner, now.group);  // another file took its place since the first look
    }
    // What stands there now is what the rename replaces, so its permissions are the ones to pass
    // on (a new file gets the umask's). Only the finished file is opened up to them; the
    // folder's flush takes the change to disk with the rename.
    const std::vector<char> acl = now.there ? aclof(target_) : std::vector<char>{};
    const mode_t mode = now.there ? static_cast<mode_t>(now.mode) : (0666 & ~currentumask());
    if (!dress(fd_, mode, acl)) {
        return failed(Action::write);
    }
    std::filesystem::path keptfile;
    if (keep && now.there && now.size > 0) {
        if (auto failure = keepfile(target_, mode, acl, keptfile)) {
            ::unlink(temp_.c_str());
            temp_.clear();
            return failure;
        }
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        if (!keptfile.empty()) {
            ::unlink(keptfile.c_str());  // a second name of the old file, or a copy of it
        }
        errno = err;
        return failed(Action::rename);
    }
    temp_.clear();
    done.kept = keptfile;
    done.stamp = stamp_;
    return std::nullopt;
}

Outcome removeunder(const std::filesystem::path& target, const Seen& now, bool keep,
                    std::filesystem::path& kept) {
    kept.clear();
    if (!now.there) {
        return std::nullopt;
    }
    if (keep && now.size > 0) {
        if (auto failure = keepfile(target, static_cast<mode_t>(now.mode), aclof(target), kept)) {
            return failure;
        }
    }
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        const int err = errno;
        if (!kept.empty()) {
            ::unlink(kept.c_str());
            kept.clear();
        }
        return fileerror(Action::remove, target, err);
    }
    return std::nullopt;
}

void flushfolder(const std::filesystem::path& file) {
    syncdirectory(file);
}

std::filesystem::path notesbeside(const std::filesystem::path& target) {
    std::filesystem::path file = target;
    file += notessuffix;
    return file;
}

Outcome replacefile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                    const Guard& guard, Replaced* result) {
    Replaced local;
    Replaced& done = result != nullptr ? *result : local;
    done = Replaced{};
    Replacement replacement;
    if (auto failure = replacement.write(target, bytes)) {
        return failure;
    }
    FolderLock lock;
    if (auto failure = lock.take(directoryof(target), target)) {
        return failure;
    }
    // The last look, right before the rename.
    Seen now;
    if (auto failure = lookat(target, now)) {
        return failure;
    }
    bool keep = false;
    bool changed = false;
    switch (guard.keep) {
    case Guard::Keep::never: break;
    case Guard::Keep::always: keep = true; break;
    case Guard::Keep::unlessknown: {
        Buffer bytesnow;
        keep = !guard.known || !holdsknown(target, now, *guard.known, bytesnow);
        changed = keep && guard.known.has_value();
        break;
    }
    }
    if (auto failure = replacement.commit(now, keep, done)) {
        return failure;
    }
    // The rename (and a kept name) reach the disk only with the directory.
    syncdirectory(target);
    done.changed = changed && !done.kept.empty();
    done.locked = lock.held();
    return std::nullopt;
}

void removeleftovers(const std::filesystem::path& target) {
    const std::filesystem::path dir = directoryof(target);
    const std::string base = target.filename().string();
    const std::string notes = base + std::string(notessuffix);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return;
    }
    const int dfd = ::dirfd(d);
    const long self = static_cast<long>(::getpid());
    const std::size_t limit = namelimit(dir);
    while (const dirent* entry = ::readdir(d)) {
        long pid = 0;
        if (!(istemporary(entry->d_name, base, limit, pid) ||
              istemporary(entry->d_name, notes, limit, pid)) ||
            pid == self || pid <= 0 ||
            pid > INT_MAX) {
            continue;
        }
        // A process of that id still running may be the save itself (or one that took its id
        // since): leave the file to a later clean-up.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        Descriptor fd(::openat(dfd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        // A lock held elsewhere means a save on another machine of a shared folder is at it.
        // Where the file system cannot lock at all, only the file's age can tell: a live save
        // writes its temporary file within seconds.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 ||
            (errno != EWOULDBLOCK &&
             st.st_mtime + std::time_t{leftoverminutes} * 60 < ::time(nullptr))) {
            ::unlinkat(dfd, entry->d_name, 0);
        }
    }
    ::closedir(d);
}

}  // namespace library
