// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Engines at work on a list of positions: up to J engines at once, each started, given one
// position after another and stopped, all in one thread around one poll(), so that no read or
// write ever waits without a deadline.
//
// An engine that breaks down on a position (crashes, hangs past its time and a grace, prints
// garbage, refuses the position) is stopped, that position is reported as failed, and a fresh
// engine takes the next one. An engine that cannot be started (no program, an exec failure, no
// OK to START, no answer to ABOUT in time) ends the run: every engine would fail the same way.
// Every engine started, and everything it started, wherever it went, is ended and reaped before
// evaluate returns, on every path (meanwhile this process is the reaper of its descendants).

#include "library/engine/engine_process.h"
#include "library/engine/gomocup.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace library::engine {

struct EngineSetup {
    std::vector<std::string> argv;  // the program and its arguments (splitcommand)
    Limits limits;
    // How long an engine may take from its start to its answer to ABOUT: some load large
    // weight files when they start.
    std::chrono::milliseconds startlimit{30000};
    // Whether each engine's start finds out if it has YXNBEST, for positions asked for more
    // than one move.
    bool trynbest = false;
};

struct Evaluation {
    std::size_t position = 0;  // its index among the positions given
    bool ok = false;
    Answer answer;      // when ok
    std::string fault;  // when not: what the engine did, e.g. "was killed by signal 11 ..."
};

struct PoolEnd {
    enum class How {
        done,         // every position was evaluated or failed
        interrupted,  // the interrupt descriptor became readable
        stopped,      // done() asked to stop
        nostart,      // an engine could not be started; see fault
    };
    How how = How::done;
    std::string fault;
    std::string about;       // the first engine's answer to ABOUT
    bool clearshash = true;  // whether it knows YXHASHCLEAR
    bool nbest = false;      // whether it has YXNBEST (looked for with trynbest)
    int started = 0;         // engines started, fresh ones after a failure included
    // The first fault of an engine that had no position to think about (it printed a line
    // unasked, or ended): it was stopped, and the answers it gave before stand.
    std::string idle;
};

class Pool;

// Engines that stay from one list of positions to the next (grow's plies): up to jobs of them,
// started as a list needs them, each ready for the next list once the last one is done, and all
// stopped and reaped when the Engines go, or at once when a list is interrupted, stopped or
// cannot start an engine. Meanwhile this process is the reaper of its descendants.
class Engines {
public:
    Engines(const EngineSetup& setup, int jobs, int interruptfd);
    Engines(const Engines&) = delete;
    Engines& operator=(const Engines&) = delete;
    ~Engines();
    // As evaluate below, on these engines.
    PoolEnd evaluate(std::span<const std::vector<std::uint8_t>> positions,
                     const std::function<bool(const Evaluation&)>& done,
                     std::span<const int> widths = {});

private:
    std::unique_ptr<Reaping> reaping_;  // outlives the pool, whose end reaps the engines
    std::unique_ptr<Pool> pool_;
};

// Evaluates each position (its cells in move order) on up to jobs engines, handing each
// evaluation to done as it arrives (in the order they finish, not the order given; positions are
// handed out in that order). done returns false to stop. interruptfd (-1: none) is polled too:
// once it is readable every engine is stopped at once and evaluate returns. widths, when given,
// holds for each position the moves it is asked for (Conversation::ask); else one each.
PoolEnd evaluate(const EngineSetup& setup, std::span<const std::vector<std::uint8_t>> positions,
                 int jobs, int interruptfd, const std::function<bool(const Evaluation&)>& done,
                 std::span<const int> widths = {});

}  // namespace library::engine
