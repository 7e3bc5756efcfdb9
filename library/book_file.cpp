/*
 * Moves books between disk and memory through POSIX calls, turning each reported failure into a
 * value that carries the path and error code. Loading descrambles the book into a buffer and a
 * scratch file, parses the buffer into a staging tree, and installs it only when parsing and
 * cleanup have both succeeded. Saving goes the other way: the plain bytes go to three scratch
 * files, are then scrambled in place, and replace the book through a temporary file and a rename.
 * Scratch files are removed before the result of parsing or saving is returned.
 */
#include "library/book_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace library {

namespace {

using Action = Failure::Action;

// The default reads errno at the moment of the call, so a caller that cleans up first must save
// errno and pass it in.
Failure fileerror(Action action, const std::filesystem::path& file, int err = errno) {
    Failure f;
    f.kind = Failure::Kind::file;
    f.action = action;
    f.file = file;
    f.error = std::error_code(err, std::generic_category());
    return f;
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
    // Hands ownership to the caller, whose own close can then be checked; the destructor sees -1
    // and does not close a second time.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A single write may take only part of the data: if 6 of 10 bytes go out, the next call starts at
// offset 6 with 4 left. On false, errno holds the reason; an empty span succeeds without a call.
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
        // A write of zero bytes sets no errno, so one is supplied; looping on it could go on
        // forever.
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
    // A bare file name has an empty parent path, which cannot be opened as a directory.
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// A name beside target that no other writer uses: hidden, with the process id and a counter.
std::filesystem::path temporaryname(const std::filesystem::path& target, unsigned attempt) {
    // Shared by all threads of the process, so two simultaneous saves get different names although
    // their process id is the same.
    static std::atomic<unsigned> counter{0};
    const std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) +
                             "." + std::to_string(counter++) + "." + std::to_string(attempt) +
                             ".tmp";
    return target.parent_path() / name;
}

Outcome writescratch(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // The exclusive create below fails on any existing name, so a leftover from an interrupted run
    // has to go first. This also removes a symbolic link itself instead of writing through it.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return fileerror(Action::remove, file);
    }
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return fileerror(Action::create, file);
    }
    if (!writeall(fd.get(), bytes)) {
        // Saved first because unlink may overwrite errno.
        const int err = errno;
        ::unlink(file.c_str());
        return fileerror(Action::write, file, err);
    }
    // Some file systems report a failed write only at close, so its result counts as part of the
    // write.
    if (::close(fd.release()) != 0) {
        const int err = errno;
        ::unlink(file.c_str());
        return fileerror(Action::write, file, err);
    }
    return std::nullopt;
}

Outcome writedurable(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // Keep the permissions of the book being replaced.
    mode_t mode = 0666;
    struct stat old {};
    const bool existed = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::filesystem::path temp;
    int raw = -1;
    // Only a name that already exists is worth another attempt; other errors, such as a missing
    // directory, would repeat and end the loop at once.
    for (unsigned attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = temporaryname(file, attempt);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (raw < 0 && errno != EEXIST) {
            break;
        }
    }
    if (raw < 0) {
        return fileerror(Action::create, file);
    }
    Descriptor fd(raw);
    auto fail = [&](Action action) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fileerror(action, file, err);
    };
    // The mode given to open is reduced by the umask, so the old permission bits are set
    // explicitly, before any content is written.
    if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
        return fail(Action::write);
    }
    if (!writeall(fd.get(), bytes)) {
        return fail(Action::write);
    }
    // The data must be on disk before the rename; otherwise a crash could leave the book's name
    // pointing at incomplete content.
    if (::fsync(fd.get()) != 0) {
        return fail(Action::sync);
    }
    if (::close(fd.release()) != 0) {
        return fail(Action::write);
    }
    // Up to here the old book is untouched, and each failure deletes only the temporary file. The
    // rename swaps the name in one step, which works because both files are in the same directory.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        return fail(Action::rename);
    }
    // The rename itself reaches the disk only with the directory.
    Descriptor dir(::open(directoryof(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new book is already in place, so a directory that cannot be opened or flushed does not
    // turn the save into a failure.
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
    return std::nullopt;
}

// Reads source whole; a missing source is created empty, as loading expects.
Outcome readorcreate(const std::filesystem::path& source, Bytes& out) {
    Outcome failure = readfile(source, out);
    // Only a missing file leads to creation; a permission error, for instance, is returned as it
    // is. The buffer is already empty then, matching the new file.
    if (!failure || failure->action != Action::open ||
        failure->error != std::errc::no_such_file_or_directory) {
        return failure;
    }
    Descriptor created(::open(source.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (created.get() < 0) {
        return fileerror(Action::create, source);
    }
    return std::nullopt;
}

}  // namespace

std::string describe(const Failure& failure) {
    const std::string name = "\"" + failure.file.string() + "\"";
    switch (failure.kind) {
    case Failure::Kind::damaged: return name + " is damaged: " + describe(failure.fault);
    case Failure::Kind::internal:
        return "the tree cannot be written to " + name + ": a line is deeper than a board holds";
    case Failure::Kind::file: break;
    }
    std::string verb;
    switch (failure.action) {
    case Action::create: verb = "cannot create "; break;
    case Action::open: verb = "cannot open "; break;
    case Action::read: verb = "cannot read "; break;
    case Action::write: verb = "cannot write "; break;
    case Action::sync: verb = "cannot flush to disk "; break;
    case Action::rename: verb = "cannot replace "; break;
    case Action::remove: verb = "cannot delete "; break;
    }
    std::string text = verb + name + ": " + failure.error.message();
    if (failure.committed) {
        text += " (the book itself was saved)";
    }
    return text;
}

Outcome readfile(const std::filesystem::path& file, Bytes& out) {
    out.clear();
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return fileerror(Action::open, file);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return fileerror(Action::read, file);
    }
    if (S_ISDIR(st.st_mode)) {
        return fileerror(Action::read, file, EISDIR);
    }
    // Straight into the buffer, sized from the file; a file that grows meanwhile is read whole.
    std::size_t have = 0;
    // The extra byte leaves room for the read that detects the end: a file of 100 bytes gets 101,
    // so the second read returns 0 without the buffer being doubled.
    out.resize(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1);
    while (true) {
        // A read into no space would return 0 and be mistaken for the end of the file.
        if (have == out.size()) {
            out.resize(out.size() * 2);
        }
        const ssize_t n = ::read(fd.get(), out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fileerror(Action::read, file);
        }
        if (n == 0) {
            break;
        }
        have += static_cast<std::size_t>(n);
    }
    out.resize(have);
    return std::nullopt;
}

Outcome writefile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                  Replace replace) {
    return replace == Replace::durable ? writedurable(file, bytes) : writescratch(file, bytes);
}

Outcome removefile(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return fileerror(Action::remove, file);
    }
    return std::nullopt;
}

Outcome scramblefile(const std::filesystem::path& source, const std::filesystem::path& target,
                     Replace replace, Bytes* targetbytes) {
    Bytes local;
    // Without a caller's buffer the work is done in a local one. A given buffer receives the
    // scrambled bytes even when writing the target then fails.
    Bytes& bytes = targetbytes != nullptr ? *targetbytes : local;
    if (auto failure = readorcreate(source, bytes)) {
        return failure;
    }
    scramble(bytes);
    return writefile(target, bytes, replace);
}

Outcome loadlib(core::EditorState& state, const std::filesystem::path& lib) {
    const std::filesystem::path dec = lib.parent_path() / decname;
    Bytes plain;
    if (auto failure = scramblefile(lib, dec, Replace::scratch, &plain)) {
        removefile(dec);
        return failure;
    }
    TreeBuilder& builder = stagingbuilder();
    const auto fault = parsebook(plain, builder);
    // Removed before the fault is looked at, so the plain copy goes in both cases. A damaged book
    // is reported ahead of a failed removal, and either one returns before the state is changed.
    const auto removed = removefile(dec);
    if (fault) {
        Failure f;
        f.kind = Failure::Kind::damaged;
        f.file = lib;
        f.fault = *fault;
        return f;
    }
    if (removed) {
        return removed;
    }
    builder.install(state);
    return std::nullopt;
}

Outcome savelib(const core::EditorState& state, const std::filesystem::path& lib) {
    const std::filesystem::path dir = lib.parent_path();
    const std::filesystem::path scorehalf = dir / scorehalfname;
    const std::filesystem::path movehalf = dir / movehalfname;
    const std::filesystem::path dec = dir / decname;
    auto cleanup = [&]() -> Outcome {
        Outcome first;
        for (const auto* file : {&scorehalf, &movehalf, &dec}) {
            // Every file is tried even after one removal fails; the first failure is the one
            // returned.
            if (auto failure = removefile(*file); failure && !first) {
                first = failure;
            }
        }
        return first;
    };

    Bytes plain = writebook(state);
    if (plain.empty()) {
        Failure f;
        f.kind = Failure::Kind::internal;
        f.file = lib;
        return f;
    }
    // Each half is t bytes plus a filler, so the size is 2t + 2. One line of 3 moves gives 10
    // bytes and t = 4: scores at offsets 0 to 3, moves at 5 to 8, fillers at 4 and 9.
    const std::size_t t = (plain.size() - 2) / 2;
    const std::span<const std::uint8_t> all(plain);
    Outcome failure = writefile(scorehalf, all.subspan(0, t), Replace::scratch);
    if (!failure) {
        failure = writefile(movehalf, all.subspan(t + 1, t), Replace::scratch);
    }
    if (!failure) {
        failure = writefile(dec, all, Replace::scratch);
    }
    if (!failure) {
        // Scrambling changes the very bytes that the span above views, so the plain files must be
        // written before it.
        scramble(plain);
        failure = writefile(lib, plain, Replace::durable);
    }
    const Outcome cleaned = cleanup();
    if (failure) {
        return failure;
    }
    // Reached only when the book was replaced, hence the committed mark; a failed save takes
    // precedence over a failed cleanup.
    if (cleaned) {
        Failure f = *cleaned;
        f.committed = true;
        return f;
    }
    return std::nullopt;
}

Outcome readbook(const std::filesystem::path& file, core::EditorState& state) {
    Bytes bytes;
    if (auto failure = readfile(file, bytes)) {
        return failure;
    }
    scramble(bytes);
    if (auto fault = loadbook(bytes, state)) {
        Failure f;
        f.kind = Failure::Kind::damaged;
        f.file = file;
        f.fault = *fault;
        return f;
    }
    return std::nullopt;
}

}  // namespace library
