// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What processes a test leaves behind. A test that runs the tool first makes itself the reaper
// of its orphaned descendants, so that an engine the tool failed to reap (still running, or a
// zombie) becomes this process's child when the tool ends, and is found here.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline void becomesubreaper() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Calls fn(pid, folder) for each process in /proc.
template <class Fn> void eachprocess(Fn&& fn) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            fn(static_cast<pid_t>(std::stol(name)), entry.path());
        }
    }
}

// A file of /proc as text; empty when the process has gone meanwhile (a read then fails, which
// an ifstream would turn into an exception).
inline std::string slurpfile(const std::filesystem::path& file) {
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return n < 0 ? std::string() : text;
}

// The children of this process, running or zombies, read from /proc.
inline std::vector<pid_t> children() {
    std::vector<pid_t> found;
    const pid_t self = ::getpid();
    eachprocess([&](pid_t pid, const std::filesystem::path& folder) {
        // pid (comm) state ppid ...: comm may hold blanks and parentheses, so read after the
        // last ')'.
        const std::string text = slurpfile(folder / "stat");
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) {
            return;
        }
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == self) {
            found.push_back(pid);
        }
    });
    return found;
}

// Kills and reaps the children left, so one test's leftovers do not reach the next; returns how
// many there were.
inline std::size_t reapleftovers() {
    const std::vector<pid_t> left = children();
    for (const pid_t pid : left) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return left.size();
}

// Processes whose command line holds the word (a marker argument given to a fake engine).
inline std::vector<pid_t> processeswith(const std::string& word) {
    std::vector<pid_t> found;
    eachprocess([&](pid_t pid, const std::filesystem::path& folder) {
        std::string line = slurpfile(folder / "cmdline");
        for (char& c : line) {
            c = c == '\0' ? ' ' : c;
        }
        if (line.find(word) != std::string::npos) {
            found.push_back(pid);
        }
    });
    return found;
}

}  // namespace testsupport
