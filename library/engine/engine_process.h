// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An engine as a child process, spoken to over pipes. Nothing here waits without a deadline: the
// pipes are non-blocking and the caller polls them (engine_pool.h), writes never raise SIGPIPE,
// and every process started is reaped, on every path (the destructor kills and reaps one that is
// still there).
//
// The engine runs in an empty folder of its own (made under the temporary folder and removed
// when it has ended), so files in the caller's folder never reach it (an engine may read a
// config.toml from its working folder), in a process group of its own (so the terminal's Ctrl+C
// reaches the caller alone, which then stops it, and stopping it stops what it started too), and
// with a parent-death signal: should the caller die, the kernel kills it.
//
// What an engine starts may leave its group (a new session, a daemon's double fork) and ignore
// SIGTERM. While a Reaping lives the caller is the reaper of its orphaned descendants, so what
// an engine leaves comes to the caller, which ends it (endleftovers) and reaps it.

#include "library/disk/failure.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace library::engine {

using Clock = std::chrono::steady_clock;

// The longest line an engine may print (64 KiB): no answer comes near it, so a longer one is a
// fault, not something to keep reading.
inline constexpr std::size_t maxlinebytes = 64 * 1024;

// The program a command names: with a slash, from the working folder; else the first executable
// regular file of that name in a folder of PATH (an empty entry is the working folder), as a
// shell finds it. Made absolute, as the engine runs in a folder of its own. nullopt when PATH
// has none.
std::optional<std::filesystem::path> findprogram(const std::string& name);

// The folder an engine runs in, made under the temporary folder: opening-engine-<pid>-XXXXXX,
// the pid being this process's, so that a later run can tell a folder its owner was killed
// before it could remove it. While the EngineFolder lives it holds a lock on the folder (a lock
// the kernel drops when this process dies, whatever pid namespace the looker is in), and it
// removes the folder and drops the lock when it ends or is told to.
class EngineFolder {
public:
    EngineFolder() = default;
    EngineFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
    EngineFolder(EngineFolder&& other) noexcept;
    EngineFolder& operator=(EngineFolder&& other) noexcept;
    EngineFolder(const EngineFolder&) = delete;
    EngineFolder& operator=(const EngineFolder&) = delete;
    ~EngineFolder();

    const std::filesystem::path& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // Removes the folder with what is in it and drops the lock; empty afterwards.
    void remove();

private:
    std::filesystem::path path_;
    int lock_ = -1;
};

// Makes an engine's folder, or says why it cannot be made (a failure to create the folder named
// there).
std::variant<EngineFolder, Failure> makeenginefolder();

// Removes, from the temporary folder, the engine folders whose owner no longer runs: folders
// (not links or files) of this user named as makeenginefolder names them, whose pid no process
// has and that no process holds locked. Looked at once in a process, before its first engine.
void removedeadfolders();

// While one lives, this process is the reaper of its orphaned descendants
// (PR_SET_CHILD_SUBREAPER), as it was before once it ends.
class Reaping {
public:
    Reaping();
    Reaping(const Reaping&) = delete;
    Reaping& operator=(const Reaping&) = delete;
    ~Reaping();

private:
    int before_ = 0;
};

// Ends what engines left: every child of this process outside its process group (engines run in
// groups of their own, and nothing else this program starts does) that is not in keep, with
// SIGKILL, and reaps it; again for what each one's end hands on, until none is left (at most a
// second). Within a Reaping, what an engine started and left, wherever it went, is among them.
void endleftovers(std::span<const pid_t> keep);

// Why the program a command names cannot be run, found before anything starts.
struct ProgramFault {
    enum class Kind {
        notonpath,      // no executable file of that name in a folder of PATH
        unreachable,    // named with a slash, and it cannot be looked at: error
        folder,         // a folder
        notregular,     // not a regular file: type
        notexecutable,  // no execute permission
    };
    Kind kind = Kind::notonpath;
    std::string name;                 // as the command names it
    std::filesystem::path program;    // all but notonpath: the file, made absolute
    int error = 0;                    // unreachable
    FileType type = FileType::other;  // notregular
};
// In English for library::tr, e.g. "there is no program \"x\" in the folders of PATH".
std::string describe(const ProgramFault& fault);

// The program a command names (findprogram), or why it cannot be run. What this cannot tell (a
// file the system will not run, for want of a #! line, say) comes from the exec.
std::variant<std::filesystem::path, ProgramFault> checkprogram(const std::string& name);

// In a child forked to run an engine, before the exec: a process group of its own, SIGKILL from
// the kernel should the parent die (and at once when parent is gone already), every signal at its
// default and none held back. Only system calls: safe between fork and exec, also in a QProcess's
// child.
void becomeengine(pid_t parent);

// The tail of what an engine prints on standard error, kept for the messages about its end.
class ErrorTail {
public:
    void add(std::string_view bytes);
    void clear() { kept_.clear(); }
    // The last line it printed, as it can be shown (at most 120 characters); empty when none.
    [[nodiscard]] std::string lastline() const;

private:
    std::string kept_;  // between 512 bytes and 1 KiB of the end, once it printed that much
};

class EngineProcess {
public:
    EngineProcess() = default;
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;
    ~EngineProcess();

    // Starts the program argv[0] with the arguments after it, found and looked at as
    // checkprogram does; no shell runs. Returns why it could not start (no such program, not
    // executable, ...).
    std::optional<std::string> start(const std::vector<std::string>& argv);

    // Whether it was started and has not been reaped yet.
    [[nodiscard]] bool running() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] const std::filesystem::path& program() const { return program_; }
    // The descriptors to poll: its standard output and standard error (POLLIN), its standard
    // input (POLLOUT, while pending()). -1 when closed.
    [[nodiscard]] int outputfd() const { return out_; }
    [[nodiscard]] int errorfd() const { return err_; }
    [[nodiscard]] int inputfd() const { return in_; }

    // Queues text for the engine and writes what its pipe takes now. False when it no longer
    // reads (its end of the pipe is closed: it has ended or closed its input).
    bool send(std::string_view text);
    // Writes more of what is queued; false as for send.
    bool flush();
    [[nodiscard]] bool pending() const { return !queued_.empty(); }

    enum class Read { more, end, toolong };
    // Reads some of what its standard output holds now (at most 64 KiB; poll again for more),
    // appending each complete line (without "\n" or "\r\n") to lines. end: it closed its output (it
    // has ended, most likely); toolong: a line of more than 64 KiB, which no engine prints.
    Read read(std::vector<std::string>& lines);
    // Reads what its standard error holds now; the last few hundred bytes are kept.
    void readerrors();
    // The last line it printed on standard error, as it can be shown; empty when none.
    [[nodiscard]] std::string lasterror() const;

    // No more commands: its standard input is closed, so it sees the end of its input.
    void closeinput();
    // SIGTERM, SIGKILL to its process group.
    void terminate();
    void kill();
    // Reaps it when it has ended; never waits. True when it is no longer running.
    bool reap();
    // After kill: waits for it and reaps it.
    void reapnow();
    // How it ended, once reaped: "exited with status 3", "was killed by signal 11 (Segmentation
    // fault)".
    [[nodiscard]] std::string howended() const;

private:
    void finish(int status);
    void closefds();

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    int status_ = 0;
    bool ended_ = false;  // reaped at least once
    std::filesystem::path program_;
    EngineFolder folder_;
    std::string queued_;
    std::string partial_;  // output after the last complete line
    ErrorTail errors_;
};

// Stops engines and reaps them all: each still running gets lastwords (the protocol's END; empty
// for none) and the end of its input, and has graceful to end by itself; those left get SIGTERM,
// then after termgrace SIGKILL. Returns once every one is reaped.
void stopall(std::span<EngineProcess* const> engines, std::string_view lastwords,
             std::chrono::milliseconds graceful, std::chrono::milliseconds termgrace);

}  // namespace library::engine
