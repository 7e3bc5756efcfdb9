// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a Gomocup engine, for the tests and benchmarks of the engine client: it answers
// at once, or misbehaves in one chosen way on the positions of N stones (so that a fresh engine
// misbehaves on the same positions). Its answer depends on the position alone (the set of
// stones, not their order): its move is the first empty cell from the centre on in row order,
// its win rate for the side to move 0.05 + 0.1 * (stones mod 10).
//
//   fake-engine [MODE...]
//     exit=N        exits with status N at once, reading nothing
//     silent        never answers START
//     refusestart   answers START with ERROR
//     noabout       never answers ABOUT
//     nohash        answers YXHASHCLEAR with UNKNOWN
//     nowinrate     prints no INFO lines
//     slow=MS       thinks MS milliseconds about each position
//     deaf          never reads its input (nor sees its end)
//     crash=N       on a position of N stones writes a line to standard error and dies of SIGSEGV
//     hang=N        never answers a position of N stones
//     stubborn      ignores SIGTERM
//     garbage=N     answers a position of N stones with "banana"
//     refuse=N      answers a position of N stones with ERROR
//     taken=N       answers a position of N stones with the cell of its last stone
//     endless=N     answers a position of N stones with an endless line
//     chatter=N     answers a position of N stones with MESSAGE lines without end
//     closeinput    closes its standard input, answers ABOUT and waits
//     spawn         starts a child of its own that ignores SIGTERM and waits
//     log=FILE      appends each position it is given to FILE, one row per position
//     hold=FILE     answers no position before FILE exists (looked for every 10 ms)
//     where=FILE    writes its working folder and the names in it to FILE at its start
//     marker=TEXT   nothing; a word for tests to find the process by

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Modes {
    bool silent = false, refusestart = false, noabout = false, nohash = false, nowinrate = false;
    bool stubborn = false, closeinput = false, spawn = false, deaf = false;
    int slow = 0, crash = 0, hang = 0, garbage = 0, refuse = 0, taken = 0, endless = 0;
    int chatter = 0;
    std::string log;
    std::string where;
    std::string hold;
};

[[noreturn]] void waitforever() {
    while (true) {
        ::pause();
    }
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return text;
}

void think(const Modes& modes, int number, const std::vector<std::array<int, 3>>& stones) {
    // number: the stones of the position, which the modes name
    if (!modes.log.empty()) {
        std::string row;
        for (const auto& s : stones) {
            row += (row.empty() ? "" : " ") + std::to_string(s[0]) + "," + std::to_string(s[1]) +
                   "," + std::to_string(s[2]);
        }
        row += "\n";
        const int fd = ::open(modes.log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, row.data(), row.size());
            ::close(fd);
        }
    }
    if (modes.slow > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(modes.slow));
    }
    while (!modes.hold.empty() && ::access(modes.hold.c_str(), F_OK) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (number == modes.crash) {
        std::cerr << "fake-engine: crashing on a position of " << number << " stones" << std::endl;
        ::signal(SIGSEGV, SIG_DFL);
        ::raise(SIGSEGV);
    }
    if (number == modes.hang) {
        waitforever();
    }
    if (number == modes.garbage) {
        std::cout << "banana" << std::endl;
        return;
    }
    if (number == modes.refuse) {
        std::cout << "ERROR this is not a position I like" << std::endl;
        return;
    }
    if (number == modes.taken && !stones.empty()) {
        std::cout << stones.back()[0] << "," << stones.back()[1] << std::endl;
        return;
    }
    if (number == modes.endless) {
        const std::string chunk(4096, 'x');
        while (true) {
            std::cout << chunk << std::flush;
        }
    }
    if (number == modes.chatter) {
        while (true) {
            std::cout << "MESSAGE still thinking\n";
        }
    }
    std::array<bool, 225> used{};
    for (const auto& s : stones) {
        used[static_cast<std::size_t>(s[1] * 15 + s[0])] = true;
    }
    std::vector<int> free;
    for (int k = 0; k < 225 && free.size() < 2; ++k) {
        const int cell = (112 + k) % 225;
        if (!used[static_cast<std::size_t>(cell)]) {
            free.push_back(cell);
        }
    }
    if (!modes.nowinrate) {
        const double winrate = 0.05 + 0.1 * static_cast<double>(stones.size() % 10);
        std::cout << "INFO EVAL 0\nINFO WINRATE " << winrate << "\nINFO BESTLINE";
        for (const int cell : free) {
            std::cout << " " << cell % 15 << "," << cell / 15;
        }
        std::cout << "\n";
    }
    std::cout << "MESSAGE thought about " << stones.size() << " stones\n";
    std::cout << free[0] % 15 << "," << free[0] / 15 << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    rlimit nocore{0, 0};
    ::setrlimit(RLIMIT_CORE, &nocore);
    Modes modes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        const std::string key = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        const int number = std::atoi(value.c_str());
        if (key == "exit") {
            return number;
        }
        modes.silent |= key == "silent";
        modes.refusestart |= key == "refusestart";
        modes.noabout |= key == "noabout";
        modes.nohash |= key == "nohash";
        modes.nowinrate |= key == "nowinrate";
        modes.stubborn |= key == "stubborn";
        modes.closeinput |= key == "closeinput";
        modes.spawn |= key == "spawn";
        modes.deaf |= key == "deaf";
        for (auto [name, field] : {std::pair{"slow", &modes.slow},
                                   {"crash", &modes.crash},
                                   {"hang", &modes.hang},
                                   {"garbage", &modes.garbage},
                                   {"refuse", &modes.refuse},
                                   {"taken", &modes.taken},
                                   {"endless", &modes.endless},
                                   {"chatter", &modes.chatter}}) {
            if (key == name) {
                *field = number;
            }
        }
        if (key == "log") {
            modes.log = value;
        }
        if (key == "where") {
            modes.where = value;
        }
        if (key == "hold") {
            modes.hold = value;
        }
    }
    if (!modes.where.empty()) {
        std::ofstream out(modes.where);
        out << std::filesystem::current_path().string() << "\n";
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            out << entry.path().filename().string() << "\n";
        }
    }
    if (modes.stubborn) {
        ::signal(SIGTERM, SIG_IGN);
    }
    if (modes.spawn && ::fork() == 0) {
        ::signal(SIGTERM, SIG_IGN);
        ::close(0);
        ::close(1);
        waitforever();
    }
    if (modes.deaf) {
        waitforever();
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string command = upper(line.substr(0, line.find(' ')));
        if (modes.silent) {
            continue;
        }
        if (command == "START") {
            std::cout << (modes.refusestart ? "ERROR no board of that size" : "OK") << std::endl;
        } else if (command == "ABOUT") {
            if (modes.noabout) {
                continue;
            }
            if (modes.closeinput) {
                ::close(0);
            }
            std::cout << "name=\"fake\", version=\"1\"" << std::endl;
            if (modes.closeinput) {
                waitforever();
            }
        } else if (command == "YXHASHCLEAR") {
            std::cout << (modes.nohash ? "UNKNOWN YXHASHCLEAR" : "MESSAGE cleared") << std::endl;
        } else if (command == "BOARD") {
            std::vector<std::array<int, 3>> stones;
            std::string row;
            while (std::getline(std::cin, row)) {
                if (!row.empty() && row.back() == '\r') {
                    row.pop_back();
                }
                if (upper(row) == "DONE") {
                    break;
                }
                std::array<int, 3> s{};
                if (std::sscanf(row.c_str(), "%d,%d,%d", &s[0], &s[1], &s[2]) == 3) {
                    stones.push_back(s);
                }
            }
            think(modes, static_cast<int>(stones.size()), stones);
        } else if (command == "END") {
            return 0;
        } else if (command != "INFO" && !command.empty()) {
            std::cout << "UNKNOWN " << line << std::endl;
        }
    }
    return 0;
}
