// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Permission bits bind only users without root's rights, and the tests often run as root (CI
// does). These helpers run a case as an unprivileged user there, the way setpriv --reuid does:
// a child process that drops to the user "nobody" before it acts; as any other user the case
// runs as that user.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

inline constexpr uid_t nobodyid = 65534;

inline bool runningasroot() {
    return ::geteuid() == 0;
}

// Gives a folder (and what is in it) to the user the cases run as, so that user can work in it.
inline void giveaway(const std::filesystem::path& dir) {
    if (!runningasroot()) {
        return;
    }
    [[maybe_unused]] const int given = ::chown(dir.c_str(), nobodyid, nobodyid);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        [[maybe_unused]] const int entrygiven = ::lchown(entry.path().c_str(), nobodyid, nobodyid);
    }
}

// Runs fn in a child process as an unprivileged user and returns what it returned: an empty
// string when the case held, else what went wrong. nullopt when no user could be taken on.
inline std::optional<std::string> asunprivileged(const std::function<std::string()>& fn) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        if (runningasroot() &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(nobodyid, nobodyid, nobodyid) != 0 ||
             ::setresuid(nobodyid, nobodyid, nobodyid) != 0)) {
            ::_exit(77);
        }
        result = fn();
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the case's process did not end normally";
    }
    return result;
}

}  // namespace testsupport
