// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// opening-book eval and analyse: what a Gomocup engine thinks of one position, or of every move
// of a book (in parallel, resumable, split among machines), and its scores written into the book;
// and what grow (cli/grow.cpp) shares with them: the engine, its limits and rule, --jobs and
// --shard read from the command line, the interrupts, the progress line.

#include "cli/tool.h"
#include "library/engine/analysis_plan.h"
#include "library/engine/gomocup.h"

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engines {

int runeval(const tool::Args& args);
int runanalyse(const tool::Args& args);

extern const char* const evaldetails;
extern const char* const analysedetails;

// The limits --time and --nodes give; false after a message.
bool readlimits(const char* command, const tool::Args& args, library::engine::Limits& limits);
// The rule the limits play under: the one told, else freestyle, every engine's default.
core::Rule rulein(const library::engine::Limits& limits);

// The engine command a user gave, split into words.
struct Command {
    std::vector<std::string> argv;  // empty: none given
    std::string name;               // for messages: the engine "…" (from --engine)
};

// Reads the engine command and the setting file (readengine): the file's limits go to limits
// where neither --time nor --nodes is given, its rule where neither --rule nor the book chose
// one. Returns the exit status of a fault, or 0.
int readengine(const char* command, const tool::Args& args, Command& found,
               library::engine::Limits& limits);
// The usage error of a command that needs an engine and was given none.
int noengine(const char* command);

// --jobs (default: the cores this process may run on) and --shard; the exit status of a usage
// error, or 0.
int cores();
int readjobs(const char* command, const tool::Args& args, int& jobs);
int readshard(const char* command, const tool::Args& args, library::engine::Shard& shard);

// Ctrl+C (and SIGTERM, SIGHUP) while engines run: the signal is turned into a byte on a pipe
// that the engines' poll watches, so they are stopped and reaped before the program ends.
// SIGPIPE is ignored meanwhile: a closed standard output is an error to report, after which the
// engines are stopped too.
class Interrupts {
public:
    Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;
    ~Interrupts();
    [[nodiscard]] int fd() const { return fds_[0]; }
    // The exit status for the signal that came: 128 + its number.
    [[nodiscard]] static int status() { return 128 + caught; }

private:
    static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};
    static inline volatile sig_atomic_t caught = 0;
    static inline volatile int writefd = -1;
    int fds_[2] = {-1, -1};
    struct sigaction old_[std::size(signals)]{};
    struct sigaction oldpipe_ {};
};

// Cells as the board labels them, separated by blanks; a score or "-".
std::string cellslabel(std::span<const std::uint8_t> cells);
std::string scoretext(const std::optional<int>& score);

void saynowinrate(const Command& command);

// An engine that gave a value that is no win rate (1.5, nan) for some positions.
struct BadWinrates {
    std::size_t positions = 0;
    std::string first;  // the first such value
    void add(const library::engine::Answer& answer) {
        if (!answer.winrate && !answer.badwinrate.empty()) {
            first = positions++ == 0 ? answer.badwinrate : first;
        }
    }
};

// A line on standard error while it is a terminal: "LABEL: positions done, the rate, the time
// left".
class Progress {
public:
    Progress(std::size_t total, std::string label);
    void update(std::size_t done, bool force = false);
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    std::size_t total_;
    std::string label_;
    bool shown_;
    bool drawn_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};

}  // namespace engines
