// SPDX-License-Identifier: GPL-3.0-or-later
// Times whole processes, as a user meets them: each command is started afresh (posix_spawn) and
// waited for, the commands taking turns (A B A B ...) so that all see the machine in the same
// state, and each is compared with the first command of its group, its floor, run by run.
//   process-bench [--runs N] [--warmup N] [--allow-status N] [--inner] [--record FILE]
//                 LABEL=COMMAND ... [-- LABEL=COMMAND ...]
// COMMAND is split at blanks; "--" starts a new group. A word ">FILE" sends the command's standard
// output to FILE (made anew each run) and "<FILE" reads its standard input from FILE, as a shell
// would; ">|" sends it into a pipe that process-bench reads to its end, as a reader on the other
// side of a pipe would; otherwise output goes to /dev/null. A command must exit with 0, or with
// the status --allow-status names (1 for "opening-book diff" of two books that differ). With
// --inner each command times itself and prints the seconds as the last line of its standard
// output, which is taken instead of the process's wall time (for a step inside a process, such as
// a save after a load). For each command it prints the median and the fastest time, its ratio to
// its group's floor (the median of the ratios of the runs taken in the same turn, paired, with
// their quartiles), and the peak resident memory (the child's maximum resident set, from wait4).
// --record appends the same as tab-separated rows to FILE (bench/paired.h), for
// scripts/figures.sh to write the page from.

#include "bench/paired.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string label;
    std::size_t group = 0;  // index of its group's first command
    std::vector<std::string> argv;
    std::string out;    // ">FILE": standard output to FILE
    std::string in;     // "<FILE": standard input from FILE
    bool pipe = false;  // ">|": standard output into a pipe read to its end
    std::vector<double> seconds;
    long maxrsskb = 0;
};

// The command as it was run, its redirections written as a shell would.
std::string commandline(const Command& c) {
    std::string line;
    for (const std::string& a : c.argv) {
        line += (line.empty() ? "" : " ") + a;
    }
    if (!c.in.empty()) {
        line += " <" + c.in;
    }
    if (!c.out.empty()) {
        line += " >" + c.out;
    } else if (c.pipe) {
        line += " | (read to its end)";
    }
    return line;
}

// Runs the command once; returns the wall time in seconds, or with inner the seconds the command
// printed last.
double runonce(Command& c, int allowed, bool inner) {
    std::vector<char*> argv;
    for (std::string& a : c.argv) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if ((c.pipe || inner) && ::pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fds[1] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else if (!c.out.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (!c.in.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, c.in.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    std::string said;
    if (fds[1] >= 0) {
        ::close(fds[1]);
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0 && inner) {
                said.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fds[0]);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        std::perror("wait4");
        std::exit(1);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != allowed)) {
        std::fprintf(stderr, "process-bench: %s failed (status %d)\n", c.label.c_str(), status);
        std::exit(1);
    }
    if (inner) {
        while (!said.empty() && said.back() == '\n') {
            said.pop_back();
        }
        seconds = std::atof(said.substr(said.rfind('\n') + 1).c_str());
    }
    c.maxrsskb = std::max(c.maxrsskb, usage.ru_maxrss);
    return seconds;
}

int usage() {
    std::fprintf(stderr, "usage: process-bench [--runs N] [--warmup N] [--allow-status N] "
                         "[--inner] [--record FILE] LABEL=COMMAND...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 30;
    int warmup = 3;
    int allowed = 0;
    bool inner = false;
    std::string record;
    std::vector<Command> commands;
    std::size_t group = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            group = commands.size();
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--warmup" && i + 1 < argc) {
            warmup = std::atoi(argv[++i]);
        } else if (arg == "--allow-status" && i + 1 < argc) {
            allowed = std::atoi(argv[++i]);
        } else if (arg == "--inner") {
            inner = true;
        } else if (arg == "--record" && i + 1 < argc) {
            record = argv[++i];
        } else if (const auto eq = arg.find('='); eq != std::string::npos) {
            Command c;
            c.label = arg.substr(0, eq);
            c.group = group;
            std::istringstream words(arg.substr(eq + 1));
            for (std::string w; words >> w;) {
                if (w == ">|") {
                    c.pipe = true;
                } else if (w.size() > 1 && w[0] == '>') {
                    c.out = w.substr(1);
                } else if (w.size() > 1 && w[0] == '<') {
                    c.in = w.substr(1);
                } else {
                    c.argv.push_back(w);
                }
            }
            commands.push_back(std::move(c));
        } else {
            return usage();
        }
    }
    if (commands.empty() || runs < 1) {
        return usage();
    }
    for (int r = 0; r < warmup + runs; ++r) {
        for (Command& c : commands) {
            const double s = runonce(c, allowed, inner);
            if (r >= warmup) {
                c.seconds.push_back(s);
            }
        }
    }
    std::vector<bench::Figure> figures;
    for (const Command& c : commands) {
        const Command& floor = commands[c.group];
        const double m = bench::quantile(c.seconds, 0.5);
        const double fastest = *std::min_element(c.seconds.begin(), c.seconds.end());
        const std::vector<double> ratios = bench::paired(c.seconds, floor.seconds);
        const double peak = static_cast<double>(c.maxrsskb) / 1024;
        std::printf("%-30s median %7.2f ms  fastest %7.2f ms  %5.2f x %-22s (%.2f-%.2f)  "
                    "peak %6.1f MB\n",
                    c.label.c_str(), m * 1e3, fastest * 1e3, bench::quantile(ratios, 0.5),
                    floor.label.c_str(), bench::quantile(ratios, 0.25),
                    bench::quantile(ratios, 0.75), peak);
        figures.push_back({floor.label, c.label, c.seconds, floor.seconds, peak, commandline(c)});
    }
    if (!record.empty() && !bench::record(record, figures)) {
        std::perror(record.c_str());
        return 1;
    }
    return 0;
}
