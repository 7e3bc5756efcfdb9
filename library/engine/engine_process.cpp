// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/engine_process.h"

#include "library/disk/failure.h"
#include "library/disk/file_io.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace library::engine {

namespace {

// Runs another program as a child with pipes on its standard streams, in a process group and a
// temporary folder of its own, and ends it together with what it started. start() checks the
// program, makes folder and pipes, forks, and learns through a status pipe whether the exec
// worked; afterwards send, flush, read and readerrors move bytes without blocking. An engine is
// over only once reap or reapnow has waited for it: both kill its group and go through finish,
// which closes the descriptors and removes the folder. Folders whose owner died are swept once per
// process, and endleftovers kills children that live outside this process group.
constexpr std::size_t keptstderr = 512;

// Writes without SIGPIPE: the signal is held back for this thread during the write and taken
// off again when the write raised it, so a dead engine is an EPIPE, never the caller's death,
// whatever the caller does with SIGPIPE otherwise.
ssize_t writequietly(int fd, const char* data, std::size_t size) {
    sigset_t pipeset;
    sigset_t old;
    sigemptyset(&pipeset);
    sigaddset(&pipeset, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeset, &old);
    sigset_t before;
    // Noted before the write: a SIGPIPE already pending was not raised here, so it must stay
    // pending for whoever it belongs to.
    sigpending(&before);
    ssize_t written = 0;
    do {
        written = ::write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    // Kept because the signal calls below may change errno, and flush decides by it whether the
    // pipe is full or broken.
    const int error = errno;
    if (written < 0 && error == EPIPE && sigismember(&before, SIGPIPE) == 0) {
        // A zero timeout takes the pending signal off without ever waiting for one.
        const timespec zero{};
        while (sigtimedwait(&pipeset, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return written;
}

// Sets the caller's variable to -1, so closing twice is harmless and cannot hit a descriptor
// number that has been reused meanwhile.
void closefd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

constexpr std::string_view folderprefix = "opening-engine-";

// The owner's pid in a name makeenginefolder makes, or nullopt for any other name.
std::optional<pid_t> ownerof(std::string_view name) {
    if (!name.starts_with(folderprefix)) {
        return std::nullopt;
    }
    name.remove_prefix(folderprefix.size());
    const std::size_t dash = name.find('-');
    // At most nine digits keep the pid within an int, and exactly six characters must follow the
    // dash, as mkdtemp makes them: in "1234-Ab12Cd" the dash is at 4 and the size is 11.
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || name.size() != dash + 7) {
        return std::nullopt;
    }
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        pid = pid * 10 + (c - '0');
    }
    for (const char c : name.substr(dash + 1)) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) {
            return std::nullopt;
        }
    }
    // Zero is refused because kill(0, ...) addresses the caller's own process group, not a
    // process.
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

// The parent and process group of a process, from /proc (nullopt when it is gone).
struct ProcessState {
    pid_t parent = 0;
    pid_t group = 0;
};

std::optional<ProcessState> stateof(pid_t pid) {
    const std::string file = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) {
        return std::nullopt;
    }
    buffer[n] = '\0';
    // pid (comm) state ppid pgrp ...: comm may hold blanks and parentheses.
    const char* close = std::strrchr(buffer, ')');
    ProcessState found;
    // Reading starts after the last parenthesis: from "7 (a) b) S 1 7" it skips the state S and
    // takes parent 1 and group 7.
    if (close == nullptr ||
        std::sscanf(close + 1, " %*c %d %d", &found.parent, &found.group) != 2) {
        return std::nullopt;
    }
    return found;
}

// The numbers a file of /proc lists, separated by blanks; nullopt when it cannot be read.
std::optional<std::vector<pid_t>> pidsin(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (n < 0) {
        return std::nullopt;
    }
    std::vector<pid_t> pids;
    // For "12 34 " the words are 12 and 34, then at equals the size and the loop ends. Without a
    // further blank, end is npos and substr takes the rest.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find(' ', at);
        const std::string word = text.substr(at, end - at);
        if (!word.empty() && word.find_first_not_of("0123456789\n") == std::string::npos) {
            pids.push_back(static_cast<pid_t>(std::stol(word)));
        }
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return pids;
}

// The children of this process: those of each of its threads, which the kernel lists in
// /proc/self/task/TID/children; where it keeps no such list, every process whose parent it is.
std::vector<pid_t> ownchildren() {
    std::vector<pid_t> found;
    std::error_code error;
    bool listed = true;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end;
         listed && !error && it != end; it.increment(error)) {
        if (auto pids = pidsin(it->path() / "children")) {
            found.insert(found.end(), pids->begin(), pids->end());
        } else {
            // One unreadable list, for instance of a thread that has just ended, makes the whole
            // result incomplete, so all of it is dropped and /proc is searched instead.
            listed = false;
        }
    }
    if (listed && !error) {
        return found;
    }
    found.clear();
    const pid_t self = ::getpid();
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (const auto state = stateof(pid); state && state->parent == self) {
            found.push_back(pid);
        }
    }
    return found;
}

// The children of this process outside its process group.
std::vector<pid_t> childrenelsewhere() {
    std::vector<pid_t> found = ownchildren();
    const pid_t self = ::getpid();
    const pid_t group = ::getpgrp();
    // Each pid is looked up again, since a process may have gone since it was listed. Running
    // engines lead groups of their own and therefore remain in the result.
    std::erase_if(found, [&](pid_t pid) {
        const auto state = stateof(pid);
        return !state || state->parent != self || state->group == group;
    });
    return found;
}

}  // namespace

// Leaves the source with an empty path and lock -1, so its destructor neither deletes the folder
// nor releases the lock.
EngineFolder::EngineFolder(EngineFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), lock_(std::exchange(other.lock_, -1)) {}

EngineFolder& EngineFolder::operator=(EngineFolder&& other) noexcept {
    if (this != &other) {
        // The folder held so far is deleted before the new one is taken over; without the check
        // for self-assignment this would delete the very folder being moved.
        remove();
        path_ = std::exchange(other.path_, {});
        lock_ = std::exchange(other.lock_, -1);
    }
    return *this;
}

EngineFolder::~EngineFolder() {
    remove();
}

// Deletes first and unlocks last, so no looker can get the exclusive lock while the deletion is
// under way. Calling it again does nothing.
void EngineFolder::remove() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }
    closefd(lock_);
}

std::variant<EngineFolder, Failure> makeenginefolder() {
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        temporary = "/tmp";
    }
    const std::string owned = std::string(folderprefix) + std::to_string(::getpid()) + "-";
    // Made under a hidden name no looker takes for an engine's folder, locked, and only then
    // given its name: a looker never sees it unlocked while its owner lives. A shared lock: one
    // that can take the folder exclusively knows no owner holds it.
    std::string hidden = (temporary / ("." + owned + "XXXXXX")).string();
    if (::mkdtemp(hidden.data()) == nullptr) {
        return filefailure(Failure::Action::create, hidden, errno);
    }
    // From ".opening-engine-42-Ab12Cd" this cuts the dot and the owned part and keeps "Ab12Cd",
    // giving "opening-engine-42-Ab12Cd", the form ownerof accepts.
    const std::string name =
        (temporary / (owned + std::filesystem::path(hidden).filename().string().substr(
                                  1 + owned.size())))
            .string();
    const int lock = ::open(hidden.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The order matters: the lock must be held before the rename makes the folder visible to
    // lookers. RENAME_NOREPLACE makes the rename fail rather than replace something that already
    // has the name.
    if (lock < 0 || ::flock(lock, LOCK_SH | LOCK_NB) != 0 ||
        ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
        // Saved first, because the cleanup below may overwrite errno.
        const int failed = errno;
        if (lock >= 0) {
            ::close(lock);
        }
        std::filesystem::remove_all(hidden, error);
        return filefailure(Failure::Action::create, name, failed);
    }
    return EngineFolder(std::filesystem::path(name), lock);
}

void removedeadfolders() {
    static bool looked = false;
    if (looked) {
        return;
    }
    looked = true;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        return;
    }
    // Collected first and deleted after the loop, so the directory is not changed by this function
    // while it is being read.
    std::vector<std::filesystem::path> dead;
    for (std::filesystem::directory_iterator it(temporary, error), end; !error && it != end;
         it.increment(error)) {
        const auto owner = ownerof(it->path().filename().string());
        struct stat st {};
        // lstat does not follow a symbolic link, so only a real folder belonging to this user
        // passes.
        if (!owner || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid()) {
            continue;
        }
        // Signal 0 only asks whether the pid exists. Success means it does, and so does EPERM, so
        // just ESRCH counts as a dead owner.
        if (::kill(*owner, 0) == 0 || errno != ESRCH) {
            continue;
        }
        // A pid is only this namespace's view: the lock tells an owner elsewhere that still runs.
        const int lock = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) {
            continue;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            dead.push_back(it->path());
        }
        ::close(lock);
    }
    for (const std::filesystem::path& folder : dead) {
        std::filesystem::remove_all(folder, error);
    }
}

// Remembers the earlier setting before turning the reaper on. From then on orphaned descendants
// become children of this process, where ownchildren finds them.
Reaping::Reaping() {
    ::prctl(PR_GET_CHILD_SUBREAPER, &before_);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Puts back the remembered setting rather than switching off, so a process that was already a
// reaper stays one. Nested objects must therefore end in reverse order.
Reaping::~Reaping() {
    ::prctl(PR_SET_CHILD_SUBREAPER, before_);
}

// keep must name the engines that are to live on: they are children in groups of their own and
// would otherwise be killed as leftovers. Children in this process's own group are not touched.
void endleftovers(std::span<const pid_t> keep) {
    // An upper bound, so that processes that do not go away, or keep starting others, cannot hold
    // the caller for ever.
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (true) {
        // Listed anew each round: killing a process hands its children to this one while it is the
        // reaper, so they show up only in a later round.
        std::vector<pid_t> left = childrenelsewhere();
        std::erase_if(left, [&](pid_t pid) {
            return std::find(keep.begin(), keep.end(), pid) != keep.end();
        });
        if (left.empty() || Clock::now() >= until) {
            return;
        }
        // Each is a child of ours, so its pid stays its own until it is reaped here.
        for (const pid_t pid : left) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, WNOHANG);
        }
        // A killed process may not have ended yet when waitpid looks; it stays listed as a child
        // and is waited for in the next round.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Runs in the child between fork and exec, so it must keep to plain system calls: locks held by
// other threads at the fork would never be released here.
void becomeengine(pid_t parent) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl. If it died before, the child
    // already has another parent and must leave by itself.
    if (::getppid() != parent) {
        ::_exit(127);
    }
    // A signal mask and ignored signals survive an exec, so both are reset here; otherwise the
    // engine would inherit the caller's blocked or ignored signals.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) {
            ::signal(sig, SIG_DFL);
        }
    }
}

std::optional<std::filesystem::path> findprogram(const std::string& name) {
    std::error_code ignored;
    // A name with a slash is taken as a path without searching or checking it; checkprogram finds
    // out whether anything is there.
    if (name.find('/') != std::string::npos) {
        return std::filesystem::absolute(name, ignored);
    }
    const char* env = std::getenv("PATH");
    const std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t from = 0;
    // With <= an empty last entry counts too: for "/bin:" the first round ends with from at 5,
    // which is the size, and the second looks in the empty folder, meaning ".".
    while (from <= path.size()) {
        std::size_t to = path.find(':', from);
        if (to == std::string::npos) {
            to = path.size();
        }
        const std::string folder = path.substr(from, to - from);
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : folder) / name;
        struct stat st {};
        // The type is asked as well because folders usually carry execute permission and would
        // pass access alone. A file that fails is passed over and the search goes on.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return std::filesystem::absolute(candidate, ignored);
        }
        from = to + 1;
    }
    return std::nullopt;
}

std::string describe(const ProgramFault& fault) {
    const std::string program = library::quoted(fault.program.string());
    switch (fault.kind) {
    case ProgramFault::Kind::notonpath:
        return fill(tr("there is no program %s in the folders of PATH"),
                    library::quoted(fault.name).c_str());
    case ProgramFault::Kind::unreachable:
        return fill(tr("cannot start %s: %s"), program.c_str(), systemerror(fault.error).c_str());
    case ProgramFault::Kind::folder:
        return fill(tr("%s is a folder, not a program"), program.c_str());
    case ProgramFault::Kind::notregular:
        return fill(tr("%s is %s, not a program"), program.c_str(),
                    library::describe(fault.type).c_str());
    case ProgramFault::Kind::notexecutable:
        return fill(tr("%s is not executable (it has no execute permission)"), program.c_str());
    }
    return "";
}

std::variant<std::filesystem::path, ProgramFault> checkprogram(const std::string& name) {
    ProgramFault fault;
    fault.name = name;
    const auto found = findprogram(name);
    if (!found) {
        return fault;
    }
    fault.program = *found;
    struct stat st {};
    if (::stat(found->c_str(), &st) != 0) {
        fault.kind = ProgramFault::Kind::unreachable;
        fault.error = errno;
        return fault;
    }
    // Tested before the general type test so that a folder gets its own message, and before
    // access, which a folder would usually pass.
    if (S_ISDIR(st.st_mode)) {
        fault.kind = ProgramFault::Kind::folder;
        return fault;
    }
    if (!S_ISREG(st.st_mode)) {
        fault.kind = ProgramFault::Kind::notregular;
        fault.type = filetypeof(st.st_mode);
        return fault;
    }
    if (::access(found->c_str(), X_OK) != 0) {
        fault.kind = ProgramFault::Kind::notexecutable;
        return fault;
    }
    return *found;
}

// Kills and waits at once, without grace, so that no child or zombie outlives the object.
EngineProcess::~EngineProcess() {
    if (running()) {
        kill();
        reapnow();
    }
    closefds();
}

// Returns nullopt once the exec has worked, else a message. An engine started earlier must have
// been reaped first, since pid_ and the descriptors are overwritten.
std::optional<std::string> EngineProcess::start(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) {
        return std::string(tr("the command names no program"));
    }
    auto found = checkprogram(argv[0]);
    if (const auto* fault = std::get_if<ProgramFault>(&found)) {
        return describe(*fault);
    }
    program_ = std::get<std::filesystem::path>(found);

    removedeadfolders();
    auto made = makeenginefolder();
    if (const auto* failure = std::get_if<Failure>(&made)) {
        return describe(*failure);
    }
    folder_ = std::move(std::get<EngineFolder>(made));
    const std::string folder = folder_.path().string();

    // Everything the child needs is made before the fork: after it, the child only makes
    // system calls.
    std::vector<std::string> words = argv;
    // The absolute path is needed because the child changes to its folder before the exec, where a
    // relative path would lead elsewhere.
    words[0] = program_.string();
    // These pointers lead into words, so words must not change until the exec. execv needs the
    // null pointer at the end.
    std::vector<char*> args;
    for (std::string& word : words) {
        args.push_back(word.data());
    }
    args.push_back(nullptr);

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int status[2] = {-1, -1};
    const auto closeall = [&] {
        for (int* pipe : {in, out, err, status}) {
            closefd(pipe[0]);
            closefd(pipe[1]);
        }
    };
    // Close-on-exec keeps engines started later from inheriting these ends; a stray copy of the
    // write end would keep an engine from seeing the end of its input. dup2 in the child clears
    // the flag for descriptors 0 to 2.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
        const int error = errno;
        closeall();
        folder_.remove();
        return fill(tr("cannot make its pipes: %s"), systemerror(error).c_str());
    }
    // Taken before the fork, so the child can compare it with getppid and notice that its parent
    // has died.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        closeall();
        folder_.remove();
        return fill(tr("cannot start it: %s"), systemerror(error).c_str());
    }
    if (pid == 0) {
        becomeengine(parent);
        int error = 0;
        if (::chdir(folder.c_str()) != 0 || ::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 ||
            ::dup2(err[1], 2) < 0) {
            error = errno;
        } else {
            ::execv(args[0], args.data());
            error = errno;
        }
        [[maybe_unused]] const ssize_t ignored = ::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here, so that a signal to the group cannot come before it
    pid_ = pid;
    ended_ = false;
    // The child's ends must be closed here: while this process held a write end, reading the
    // output or the status pipe would never come to an end.
    closefd(in[0]);
    closefd(out[1]);
    closefd(err[1]);
    closefd(status[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    // The status pipe closes at the exec (success) or brings exec's error.
    // Between the fork and the exec the child only makes a few system calls; 10 s is far more
    // than they take.
    int error = 0;
    ssize_t got = 0;
    pollfd waiting{status[0], POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, 10000);
    } while (ready < 0 && errno == EINTR);
    if (ready == 1) {
        do {
            got = ::read(status[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
    } else {
        // Silence is turned into the same form as a reported error, so the code below also kills
        // the hanging child.
        error = ETIMEDOUT;
        got = sizeof error;
    }
    closefd(status[0]);
    // Set after the fork on this side's ends only. Each end of a pipe has its own flags, so the
    // engine still sees ordinary blocking streams.
    for (const int fd : {in_, out_, err_}) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    // A full int is a failure: exec's ENOENT arrives as 4 bytes. On success the pipe closes, read
    // gives 0 and this is skipped.
    if (got == static_cast<ssize_t>(sizeof error)) {
        // Waits for the failed child, and through finish closes the pipes and removes the folder.
        reapnow();
        return fill(tr("cannot start %s: %s"), library::quoted(program_.string()).c_str(),
                    systemerror(error).c_str());
    }
    return std::nullopt;
}

// True means the input is still usable, not that all is written: what the pipe did not take stays
// queued, and the caller must call flush again once in_ is writable.
bool EngineProcess::send(std::string_view text) {
    queued_ += text;
    return flush();
}

bool EngineProcess::flush() {
    while (!queued_.empty()) {
        if (in_ < 0) {
            return false;
        }
        const ssize_t n = writequietly(in_, queued_.data(), queued_.size());
        if (n < 0) {
            // The pipe is full. The rest stays queued in order for the next flush.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return true;
            }
            queued_.clear();
            return false;
        }
        // A write may take only part: of 10 queued bytes with 4 written, 6 remain for the next
        // round.
        queued_.erase(0, static_cast<std::size_t>(n));
    }
    return true;
}

// Appends complete lines without their line end. Lines may have been added whatever is returned,
// so the caller should look at them before acting on end or toolong.
EngineProcess::Read EngineProcess::read(std::vector<std::string>& lines) {
    // At most a few reads a call: an engine that prints without end must not keep the caller
    // from its deadlines.
    char buffer[16384];
    // Four reads of 16384 bytes make at most 65536 bytes a call; what is left stays in the pipe
    // for the next one.
    for (int reads = 0; out_ >= 0 && reads < 4; ++reads) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return Read::more;
            }
            closefd(out_);
            return Read::end;
        }
        if (n == 0) {
            // Text without a final newline stays in partial_ and is not handed over as a line.
            closefd(out_);
            return Read::end;
        }
        // "OK\r\nab" yields the line "OK" and leaves "ab" in partial_, which the next read
        // continues.
        std::size_t from = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            if (buffer[i] == '\n') {
                partial_.append(buffer + from, i - from);
                // Tested on partial_ and not on the buffer, so a carriage return that came with an
                // earlier read is removed too.
                if (!partial_.empty() && partial_.back() == '\r') {
                    partial_.pop_back();
                }
                lines.push_back(std::move(partial_));
                partial_.clear();
                from = i + 1;
            }
        }
        partial_.append(buffer + from, static_cast<std::size_t>(n) - from);
        // Only the unfinished line is measured; this bounds the memory used for an engine that
        // never prints a newline.
        if (partial_.size() > maxlinebytes) {
            return Read::toolong;
        }
    }
    return out_ >= 0 ? Read::more : Read::end;
}

// Has to be called while the engine runs, even if nobody wants the text: with a full error pipe
// the engine would block in its write.
void EngineProcess::readerrors() {
    char buffer[4096];
    for (int reads = 0; err_ >= 0 && reads < 4; ++reads) {
        const ssize_t n = ::read(err_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // An empty pipe leaves err_ open for later; the end of the stream or a real error
            // closes it.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                closefd(err_);
            }
            return;
        }
        errors_.add(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

std::string EngineProcess::lasterror() const {
    return errors_.lastline();
}

void ErrorTail::add(std::string_view bytes) {
    kept_.append(bytes);
    // Cut only beyond twice the size, so that not every add moves the text: 1000 bytes kept plus
    // 100 new make 1100, of which the first 588 go and 512 stay.
    if (kept_.size() > 2 * keptstderr) {
        kept_.erase(0, kept_.size() - keptstderr);
    }
}

std::string ErrorTail::lastline() const {
    std::string_view text = kept_;
    // Line ends at the back go first, else "a\nb\n" would give an empty line instead of "b".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    const std::size_t newline = text.rfind('\n');
    if (newline != std::string_view::npos) {
        text.remove_prefix(newline + 1);
    }
    return printable(text, 120);
}

// The engine reads the end of its input once it has taken what is in the pipe. Text still queued
// here is dropped.
void EngineProcess::closeinput() {
    closefd(in_);
    queued_.clear();
}

// The negative pid addresses the whole group, so helpers the engine started get the signal too.
// The guard is essential: after finish pid_ is -1, and the signal would go to process 1.
void EngineProcess::terminate() {
    if (running()) {
        ::kill(-pid_, SIGTERM);
    }
}

// Only sends the signal; the engine still has to be waited for by reap or reapnow.
void EngineProcess::kill() {
    if (running()) {
        ::kill(-pid_, SIGKILL);
    }
}

// Output not yet read is lost with the descriptors, so read it before reaping. status_ and errors_
// stay, so howended and lasterror still answer afterwards.
void EngineProcess::finish(int status) {
    status_ = status;
    ended_ = true;
    pid_ = -1;
    closefds();
    folder_.remove();
}

// True when no engine is running, including one reaped earlier; false while it still runs. It
// never waits for a living engine.
bool EngineProcess::reap() {
    if (!running()) {
        return true;
    }
    // Looked at without reaping first: while the ended engine is not reaped its process group
    // cannot be taken by another process, so what it started and left behind is killed safely.
    siginfo_t info{};
    // With WNOHANG the call also succeeds when nothing has ended; si_pid, zeroed above, then tells
    // the difference.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid == 0) {
        return false;
    }
    ::kill(-pid_, SIGKILL);
    int status = 0;
    // Does not hold up the caller, as the engine is known to have ended.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    finish(status);
    return true;
}

// The group is killed before the blocking wait, which would otherwise last as long as the engine
// does.
void EngineProcess::reapnow() {
    if (!running()) {
        return;
    }
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    finish(status);
}

std::string EngineProcess::howended() const {
    if (!ended_) {
        // Asked first because status_ holds a wait status only after finish has stored one.
        return tr("is still running");
    }
    if (WIFEXITED(status_)) {
        return fill(tr("exited with status %d"), WEXITSTATUS(status_));
    }
    if (WIFSIGNALED(status_)) {
        const int sig = WTERMSIG(status_);
        const char* name = ::strsignal(sig);
        return name != nullptr ? fill(tr("was killed by signal %d (%s)"), sig, name)
                               : fill(tr("was killed by signal %d"), sig);
    }
    return tr("ended");
}

void EngineProcess::closefds() {
    closefd(in_);
    closefd(out_);
    closefd(err_);
}

// Each stage addresses all engines before waiting, so they wind down side by side and the two
// times are spent once in total, not once per engine.
void stopall(std::span<EngineProcess* const> engines, std::string_view lastwords,
             std::chrono::milliseconds graceful, std::chrono::milliseconds termgrace) {
    for (EngineProcess* engine : engines) {
        if (engine->running()) {
            if (!lastwords.empty()) {
                // What the pipe does not take at once is dropped by closeinput, so an engine that
                // does not read may miss its last words.
                engine->send(lastwords);
            }
            engine->closeinput();
        }
    }
    // Waits until every engine has ended or the time is up, looking every millisecond or two.
    const auto waitfor = [&](std::chrono::milliseconds time) {
        const auto until = Clock::now() + time;
        while (true) {
            bool left = false;
            for (EngineProcess* engine : engines) {
                // reap comes first in the expression so that it is called for each engine; with
                // left in front, the first one still running would keep the others from being
                // reaped.
                left = !engine->reap() || left;
            }
            if (!left || Clock::now() >= until) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(1500));
        }
    };
    // With no graceful time the engines get SIGTERM at once, right after their input closes.
    if (graceful.count() > 0) {
        waitfor(graceful);
    }
    for (EngineProcess* engine : engines) {
        engine->terminate();
    }
    waitfor(termgrace);
    // Kills whatever outlasted both waits; for engines already reaped it does nothing.
    for (EngineProcess* engine : engines) {
        engine->reapnow();
    }
}

}  // namespace library::engine
