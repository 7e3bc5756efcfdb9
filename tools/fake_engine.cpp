// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a Gomocup engine, for the tests and benchmarks of the engine client: it answers
// at once, or misbehaves in one chosen way on the positions of N stones (so that a fresh engine
// misbehaves on the same positions). Its answer depends on the position alone (the set of
// stones, not their order): its move is the first empty cell from the centre on in row order,
// its win rate for the side to move 0.05 + 0.1 * (stones mod 10). Asked with YXBOARD and
// YXNBEST N, its N moves are the first N empty cells from the centre on, the k-th (from 0)
// with 0.02 * k less win rate, each in a block INFO PV k ... INFO PV DONE, printed twice: first
// in another order with other win rates (a shallower depth), then as they are; then its move.
//
//   fake-engine [MODE...]
//     exit=N        exits with status N at once, reading nothing
//     silent        never answers START
//     refusestart   answers START with ERROR
//     noabout       never answers ABOUT
//     nohash        answers YXHASHCLEAR with UNKNOWN
//     nowinrate     prints no INFO lines
//     nonbest       knows neither YXBOARD nor YXNBEST (answers them, and the rows, with UNKNOWN)
//     winrate=TEXT  prints INFO WINRATE TEXT as its win rate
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
//     twice=N       answers a position of N stones twice at once: INFO WINRATE 0.1 and its move,
//                   then INFO WINRATE 0.9 and the next free cell
//     twicelate=N   the same, the second answer 50 ms after the first
//     strayafter=N  after the ABOUT that follows its answer to a position of N stones, prints a
//                   move 0,0 with its answer to ABOUT, in one write
//     straylate=N   the same, the move 50 ms after its answer to ABOUT
//     mute=N        after its answer to a position of N stones answers nothing more
//     slowabout=MS  answers the ABOUT after a position MS milliseconds late
//     long=N        answers a position of N stones with a line of 100 KiB
//     lingers       ignores END and the end of its input, and waits
//     closeinput    closes its standard input, answers ABOUT and waits
//     spawn         starts a child of its own that ignores SIGTERM and waits
//     setsid        starts a child in a session of its own that ignores SIGTERM and waits
//     daemon        starts a grandchild in a session of its own that ignores SIGTERM and waits,
//                   its parent gone (as a daemon detaches)
//     helper=FILE   starts a child of its own that, on SIGTERM, writes TERM to FILE and ends
//     stderr=BYTES  before the line crash writes, about BYTES of numbered lines, in one write
//     told=FILE     appends each line it reads to FILE
//     refuserule=N  answers INFO rule N with ERROR, as an engine that does not play that rule
//     signals=FILE  writes the signals it blocks and ignores (SigBlk, SigIgn) to FILE at its start
//     log=FILE      appends each position it is given to FILE, one row per position (" nbest N"
//                   after the stones of one asked with YXNBEST N)
//     hold=FILE     answers no position before FILE exists (looked for every 10 ms)
//     where=FILE    writes its working folder and the names in it to FILE at its start
//     marker=TEXT   nothing; a word for tests to find the process by

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
    bool stubborn = false, closeinput = false, spawn = false, deaf = false, lingers = false;
    bool setsid = false, daemon = false, nonbest = false;
    int slow = 0, crash = 0, hang = 0, garbage = 0, refuse = 0, taken = 0, endless = 0;
    int chatter = 0, twice = 0, twicelate = 0, strayafter = 0, straylate = 0, mute = 0,
        slowabout = 0, longline = 0, stderrbytes = 0, refuserule = -1;
    std::string log;
    std::string where;
    std::string hold;
    std::string helper;
    std::string told;
    std::string signals;
    std::string winrate;
};

[[noreturn]] void waitforever() {
    while (true) {
        ::pause();
    }
}

void appendto(const std::string& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

// A child that ignores SIGTERM and waits, with nothing of the engine's pipes open.
void ignoringchild() {
    ::signal(SIGTERM, SIG_IGN);
    ::close(0);
    ::close(1);
    waitforever();
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return text;
}

void think(const Modes& modes, int number, const std::vector<std::array<int, 3>>& stones,
           int nbest = 0) {
    // number: the stones of the position, which the modes name; nbest: the moves YXNBEST asked
    if (!modes.log.empty()) {
        std::string row;
        for (const auto& s : stones) {
            row += (row.empty() ? "" : " ") + std::to_string(s[0]) + "," + std::to_string(s[1]) +
                   "," + std::to_string(s[2]);
        }
        if (nbest > 0) {
            row += " nbest " + std::to_string(nbest);
        }
        appendto(modes.log, row + "\n");
    }
    if (modes.slow > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(modes.slow));
    }
    while (!modes.hold.empty() && ::access(modes.hold.c_str(), F_OK) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (number == modes.crash) {
        std::string text;
        for (int n = 1; static_cast<int>(text.size()) < modes.stderrbytes; ++n) {
            text += "fake-engine: noise line " + std::to_string(n) + "\n";
        }
        text += "fake-engine: crashing on a position of " + std::to_string(number) + " stones\n";
        [[maybe_unused]] const ssize_t n = ::write(2, text.data(), text.size());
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
    if (number == modes.longline) {
        std::cout << std::string(100 * 1024, 'x') << std::endl;
        return;
    }
    std::array<bool, 225> used{};
    for (const auto& s : stones) {
        used[static_cast<std::size_t>(s[1] * 15 + s[0])] = true;
    }
    std::vector<int> free;
    for (int k = 0; k < 225 && free.size() < static_cast<std::size_t>(std::max(2, nbest)); ++k) {
        const int cell = (112 + k) % 225;
        if (!used[static_cast<std::size_t>(cell)]) {
            free.push_back(cell);
        }
    }
    if (free.empty()) {
        std::cout << "ERROR the board is full" << std::endl;
        return;
    }
    const double winrate = 0.05 + 0.1 * static_cast<double>(stones.size() % 10);
    if (nbest > 0) {
        const int lines = std::min(nbest, static_cast<int>(free.size()));
        for (const bool deeper : {false, true}) {
            for (int k = 0; k < lines; ++k) {
                // The shallower depth has the lines the other way round, all at 0.99.
                const int cell = free[static_cast<std::size_t>(deeper ? k : lines - 1 - k)];
                std::cout << "INFO PV " << k << "\nINFO NUMPV " << lines << "\n";
                if (!modes.nowinrate) {
                    std::cout << "INFO WINRATE "
                              << (deeper ? std::max(0.0, winrate - 0.02 * k) : 0.99) << "\n";
                }
                std::cout << "INFO BESTLINE " << cell % 15 << "," << cell / 15
                          << "\nINFO PV DONE\n";
            }
        }
        std::cout << free[0] % 15 << "," << free[0] / 15 << std::endl;
        return;
    }
    if (!modes.nowinrate) {
        std::cout << "INFO EVAL 0\nINFO WINRATE ";
        if (modes.winrate.empty()) {
            std::cout << winrate;
        } else {
            std::cout << modes.winrate;
        }
        std::cout << "\nINFO BESTLINE";
        for (const int cell : free) {
            std::cout << " " << cell % 15 << "," << cell / 15;
        }
        std::cout << "\n";
    }
    std::cout << "MESSAGE thought about " << stones.size() << " stones\n";
    if (number == modes.twice || number == modes.twicelate) {
        std::cout << "INFO WINRATE 0.1\n" << free[0] % 15 << "," << free[0] / 15 << std::endl;
        if (number == modes.twicelate) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::cout << "INFO WINRATE 0.9\n" << free[1] % 15 << "," << free[1] / 15 << std::endl;
        return;
    }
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
        modes.lingers |= key == "lingers";
        modes.setsid |= key == "setsid";
        modes.daemon |= key == "daemon";
        modes.nonbest |= key == "nonbest";
        for (auto [name, field] : {std::pair{"slow", &modes.slow},
                                   {"crash", &modes.crash},
                                   {"hang", &modes.hang},
                                   {"garbage", &modes.garbage},
                                   {"refuse", &modes.refuse},
                                   {"taken", &modes.taken},
                                   {"endless", &modes.endless},
                                   {"chatter", &modes.chatter},
                                   {"twice", &modes.twice},
                                   {"twicelate", &modes.twicelate},
                                   {"strayafter", &modes.strayafter},
                                   {"straylate", &modes.straylate},
                                   {"mute", &modes.mute},
                                   {"slowabout", &modes.slowabout},
                                   {"long", &modes.longline},
                                   {"stderr", &modes.stderrbytes},
                                   {"refuserule", &modes.refuserule}}) {
            if (key == name) {
                *field = number;
            }
        }
        if (key == "log") {
            modes.log = value;
        }
        for (auto [name, field] : {std::pair{"where", &modes.where},
                                   {"helper", &modes.helper},
                                   {"told", &modes.told},
                                   {"signals", &modes.signals},
                                   {"winrate", &modes.winrate}}) {
            if (key == name) {
                *field = value;
            }
        }
        if (key == "hold") {
            modes.hold = value;
        }
    }
    if (!modes.signals.empty()) {
        std::ifstream status("/proc/self/status");
        std::string text;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) {
                text += line + "\n";
            }
        }
        appendto(modes.signals, text);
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
        ignoringchild();
    }
    if (modes.setsid && ::fork() == 0) {
        ::setsid();
        ignoringchild();
    }
    if (modes.daemon && ::fork() == 0) {
        ::setsid();
        if (::fork() == 0) {
            ignoringchild();
        }
        ::_exit(0);
    }
    if (!modes.helper.empty() && ::fork() == 0) {
        static std::string file = modes.helper;
        ::signal(SIGTERM, [](int) {
            appendto(file, "TERM\n");
            ::_exit(0);
        });
        ::close(0);
        ::close(1);
        waitforever();
    }
    if (modes.deaf) {
        waitforever();
    }
    int lastnumber = -1;                    // the stones of the position it answered last
    std::vector<std::array<int, 3>> board;  // the last position set up
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!modes.told.empty()) {
            appendto(modes.told, line + "\n");
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string command = upper(line.substr(0, line.find(' ')));
        if (modes.silent || lastnumber == modes.mute) {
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
            if (lastnumber >= 0 && modes.slowabout > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(modes.slowabout));
            }
            std::cout << "name=\"fake\", version=\"1\""
                      << (lastnumber == modes.strayafter ? "\n0,0" : "") << std::endl;
            if (lastnumber == modes.straylate) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::cout << "0,0" << std::endl;
            }
            if (modes.closeinput) {
                waitforever();
            }
        } else if (command == "YXHASHCLEAR") {
            std::cout << (modes.nohash ? "UNKNOWN YXHASHCLEAR" : "MESSAGE cleared") << std::endl;
        } else if (command == "BOARD" || (command == "YXBOARD" && !modes.nonbest)) {
            std::vector<std::array<int, 3>> stones;
            std::string row;
            while (std::getline(std::cin, row)) {
                if (!modes.told.empty()) {
                    appendto(modes.told, row + "\n");
                }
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
            board = stones;
            if (command == "BOARD") {
                lastnumber = static_cast<int>(stones.size());
                think(modes, lastnumber, stones);
            }
        } else if (command == "YXNBEST" && !modes.nonbest) {
            lastnumber = static_cast<int>(board.size());
            think(modes, lastnumber, board, std::max(1, std::atoi(line.substr(7).c_str())));
        } else if (command == "END") {
            if (modes.lingers) {
                continue;
            }
            return 0;
        } else if (command == "INFO") {
            int rule = -1;
            if (std::sscanf(line.c_str(), "INFO rule %d", &rule) == 1 && rule == modes.refuserule) {
                std::cout << "ERROR Unknown rule id: " << rule << ". Rule is reset to freestyle..."
                          << std::endl;
            }
        } else if (!command.empty()) {
            std::cout << "UNKNOWN " << line << std::endl;
        }
    }
    if (modes.lingers) {
        waitforever();
    }
    return 0;
}
