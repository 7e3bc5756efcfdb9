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
    int started = 0;         // engines started, fresh ones after a failure included
    // The first fault of an engine that had no position to think about (it printed a line
    // unasked, or ended): it was stopped, and the answers it gave before stand.
    std::string idle;
};

// Evaluates each position (its cells in move order) on up to jobs engines, handing each
// evaluation to done as it arrives (in the order they finish, not the order given; positions are
// handed out in that order). done returns false to stop. interruptfd (-1: none) is polled too:
// once it is readable every engine is stopped at once and evaluate returns.
PoolEnd evaluate(const EngineSetup& setup, std::span<const std::vector<std::uint8_t>> positions,
                 int jobs, int interruptfd, const std::function<bool(const Evaluation&)>& done);

}  // namespace library::engine
