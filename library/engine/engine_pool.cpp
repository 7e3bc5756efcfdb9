// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/engine_pool.h"

#include "library/disk/failure.h"
#include "library/disk/words.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace library::engine {

namespace {

using std::chrono::milliseconds;

// Time for a stopped engine between SIGTERM and SIGKILL, and for an engine that closed its
// output to end by itself.
constexpr milliseconds termgrace{500};

std::string withlasterror(std::string fault, const EngineProcess& process) {
    const std::string last = process.lasterror();
    if (!last.empty()) {
        fault =
            fill(tr("%s (its last words on standard error: \"%s\")"), fault.c_str(), last.c_str());
    }
    return fault;
}

}  // namespace

struct Slot {
    std::unique_ptr<EngineProcess> process;
    std::unique_ptr<Conversation> talk;
    std::optional<std::size_t> position;  // the position it thinks about
    bool ready = false;                   // it answered ABOUT at its start
    Clock::time_point deadline{};
};

class Pool {
public:
    Pool(const EngineSetup& setup, int jobs, int interruptfd)
        : setup_(setup), jobs_(std::max(jobs, 1)), interruptfd_(interruptfd) {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { stopeverything(true); }

    PoolEnd run(std::span<const std::vector<std::uint8_t>> positions, std::span<const int> widths,
                const std::function<bool(const Evaluation&)>& done);

private:
    bool startin(Slot& slot);
    // Hands the slot its next position, if any is left; false when the engine no longer reads.
    bool next(Slot& slot);
    // The engine failed: its position is reported (while thinking) or the run ends (while
    // starting). False when the run is to end.
    bool failed(Slot& slot, std::string fault);
    // Handles the lines and the state of one slot after poll; false when the run is to end.
    bool service(Slot& slot, short outevents, short errevents, short inevents);
    // Stops one engine that misbehaved (SIGTERM, then SIGKILL, reaped) and what it left.
    void stopnow(EngineProcess& process);
    void stopeverything(bool polite);
    // What became of an engine whose pipe closed: how it ended, or otherwise when it goes on.
    std::string gone(Slot& slot, const char* otherwise);

    EngineSetup setup_;
    int jobs_;
    int interruptfd_;
    std::span<const std::vector<std::uint8_t>> positions_;
    std::span<const int> widths_;
    const std::function<bool(const Evaluation&)>* done_ = nullptr;
    std::vector<Slot> slots_;
    std::size_t nextposition_ = 0;
    PoolEnd end_;
    // What the first engine said at its start, for every run after it.
    std::string about_;
    bool clearshash_ = true;
    bool nbest_ = false;
};

bool Pool::startin(Slot& slot) {
    slot.process = std::make_unique<EngineProcess>();
    slot.talk = std::make_unique<Conversation>(setup_.limits, setup_.trynbest);
    slot.ready = false;
    ++end_.started;
    if (auto why = slot.process->start(setup_.argv)) {
        end_.how = PoolEnd::How::nostart;
        end_.fault = withlasterror(*why, *slot.process);
        return false;
    }
    slot.deadline = Clock::now() + setup_.startlimit;
    if (!slot.process->send(slot.talk->begin())) {
        return failed(slot, gone(slot, trlater("stopped reading its input at once")));
    }
    return true;
}

bool Pool::next(Slot& slot) {
    if (nextposition_ >= positions_.size()) {
        return true;
    }
    slot.position = nextposition_++;

    const int ms = setup_.limits.timems + graceof(setup_.limits);
    slot.deadline = Clock::now() + milliseconds(ms);
    const int width = widths_.empty() ? 1 : widths_[*slot.position];
    return slot.process->send(slot.talk->ask(positions_[*slot.position], width));
}

bool Pool::failed(Slot& slot, std::string fault) {
    const std::optional<std::size_t> position = slot.position;
    slot.position.reset();
    slot.process->readerrors();
    stopnow(*slot.process);
    fault = withlasterror(std::move(fault), *slot.process);
    if (!position && !slot.ready) {
        end_.how = PoolEnd::How::nostart;
        end_.fault = std::move(fault);
        return false;
    }
    if (!position) {
        // Between two positions: every answer it gave was closed by its answer to ABOUT, and
        // stands; a fresh engine takes the positions left.
        if (end_.idle.empty()) {
            end_.idle = std::move(fault);
        }
        return nextposition_ < positions_.size() ? startin(slot) : true;
    }
    Evaluation evaluation;
    evaluation.position = *position;
    evaluation.fault = std::move(fault);
    if (!(*done_)(evaluation)) {
        end_.how = PoolEnd::How::stopped;
        return false;
    }
    if (nextposition_ < positions_.size()) {
        return startin(slot);
    }
    return true;
}

bool Pool::service(Slot& slot, short outevents, short errevents, short inevents) {
    EngineProcess& process = *slot.process;
    if (!process.running()) {
        return true;
    }
    if (errevents != 0) {
        process.readerrors();
    }
    if (inevents != 0 && !process.flush()) {
        return failed(slot, gone(slot, trlater("stopped reading its input")));
    }
    if (outevents == 0) {
        return true;
    }
    std::vector<std::string> lines;
    const EngineProcess::Read read = process.read(lines);
    // The event that closed a question (ready at the start, answered after a position). The
    // lines read with it were in the pipe before the next question goes out, so they can be no
    // answer to it: anything but a remark among them is a fault of the engine (the
    // conversation's ready phase says so), and the position has no answer.
    Conversation::Event closed = Conversation::Event::none;
    for (const std::string& line : lines) {
        const Conversation::Event event = slot.talk->feed(line);
        if (std::string more = slot.talk->output(); !more.empty() && !process.send(more)) {
            return failed(slot, gone(slot, trlater("stopped reading its input")));
        }
        switch (event) {
        case Conversation::Event::none: break;
        case Conversation::Event::moved:
            // The question is closed by ABOUT's answer, which needs no more than the grace.
            slot.deadline = Clock::now() + milliseconds(graceof(setup_.limits));
            break;
        case Conversation::Event::failed: return failed(slot, slot.talk->fault());
        case Conversation::Event::ready:
        case Conversation::Event::answered: closed = event; break;
        }
    }
    if (read == EngineProcess::Read::toolong) {
        return failed(slot, tr("printed a line of more than 64 KiB"));
    }
    if (closed == Conversation::Event::ready) {
        if (about_.empty()) {
            about_ = slot.talk->about();
            clearshash_ = slot.talk->clearshash();
            nbest_ = slot.talk->nbest();
        }
        slot.ready = true;
    } else if (closed == Conversation::Event::answered) {
        Evaluation evaluation;
        evaluation.position = *slot.position;
        slot.position.reset();
        evaluation.ok = true;
        evaluation.answer = slot.talk->answer();
        if (!(*done_)(evaluation)) {
            end_.how = PoolEnd::How::stopped;
            return false;
        }
    }
    if (read == EngineProcess::Read::end) {
        if (slot.talk->phase() == Conversation::Phase::ready &&
            nextposition_ >= positions_.size()) {
            return true;  // an idle engine that ended by itself at the end
        }
        // It closed its output: it has ended, or is about to.
        return failed(slot, gone(slot, trlater("closed its output")));
    }
    if (closed != Conversation::Event::none && !next(slot)) {
        return failed(slot, gone(slot, trlater("stopped reading its input")));
    }
    return true;
}

std::string Pool::gone(Slot& slot, const char* otherwise) {
    // An engine that has died is described by how it died, whichever of its pipes showed it
    // first; its end is waited for briefly.
    EngineProcess& process = *slot.process;
    const auto until = Clock::now() + termgrace;
    while (!process.reap() && Clock::now() < until) {
        ::poll(nullptr, 0, 1);
    }
    process.readerrors();
    if (process.running()) {
        return tr(otherwise);
    }
    return slot.position ? fill(tr("%s while thinking about it"), process.howended().c_str())
           : slot.ready
               ? fill(tr("%s when it had no position to think about"), process.howended().c_str())
               : fill(tr("%s while starting"), process.howended().c_str());
}

void Pool::stopnow(EngineProcess& process) {
    EngineProcess* one[] = {&process};
    stopall(one, "", milliseconds(0), termgrace);
    std::vector<pid_t> working;
    for (const Slot& slot : slots_) {
        if (slot.process && slot.process->running()) {
            working.push_back(slot.process->pid());
        }
    }
    endleftovers(working);
}

void Pool::stopeverything(bool polite) {
    std::vector<EngineProcess*> processes;
    for (Slot& slot : slots_) {
        if (slot.process) {
            processes.push_back(slot.process.get());
        }
    }
    if (polite) {
        stopall(processes, Conversation::end(), milliseconds(1000), milliseconds(1000));
    } else {
        stopall(processes, "", milliseconds(0), termgrace);
    }
    endleftovers({});
}

PoolEnd Pool::run(std::span<const std::vector<std::uint8_t>> positions, std::span<const int> widths,
                  const std::function<bool(const Evaluation&)>& done) {
    positions_ = positions;
    widths_ = widths;
    done_ = &done;
    nextposition_ = 0;
    end_ = PoolEnd{};
    // The engines of an earlier run that wait for a position take one; more start while there
    // are positions for them.
    bool going = true;
    for (Slot& slot : slots_) {
        if (going && slot.process->running() && slot.ready &&
            slot.talk->phase() == Conversation::Phase::ready && !next(slot)) {
            going = failed(slot, gone(slot, trlater("stopped reading its input")));
        }
    }
    std::size_t starting = 0;  // engines that take a position once started
    for (Slot& slot : slots_) {
        if (going && !slot.process->running() && starting < positions_.size() - nextposition_) {
            going = startin(slot);  // one that ended while it had no position
            ++starting;
        }
    }
    while (going && slots_.size() < static_cast<std::size_t>(jobs_) &&
           starting < positions_.size() - nextposition_) {
        slots_.emplace_back();
        going = startin(slots_.back());
        ++starting;
    }
    const int interruptfd = interruptfd_;
    std::vector<pollfd> fds;
    while (going) {
        fds.clear();
        fds.push_back({interruptfd, POLLIN, 0});
        Clock::time_point soonest = Clock::time_point::max();
        bool busy = false;
        for (Slot& slot : slots_) {
            EngineProcess& process = *slot.process;
            const bool waiting =
                process.running() && slot.talk->phase() != Conversation::Phase::ready;
            busy = busy || waiting;
            if (waiting) {
                soonest = std::min(soonest, slot.deadline);
            }
            fds.push_back({process.outputfd(), POLLIN, 0});
            fds.push_back({process.errorfd(), POLLIN, 0});
            fds.push_back(
                {process.inputfd(), static_cast<short>(process.pending() ? POLLOUT : 0), 0});
        }
        if (!busy) {
            break;
        }
        const auto now = Clock::now();
        const auto wait = std::chrono::ceil<milliseconds>(soonest - now).count();
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(wait, 0)));
        if (ready < 0 && errno != EINTR) {
            end_.how = PoolEnd::How::nostart;
            end_.fault = fill(tr("cannot wait for the engines: %s"), systemerror(errno).c_str());
            break;
        }
        if (fds[0].revents != 0 && interruptfd >= 0) {
            end_.how = PoolEnd::How::interrupted;
            break;
        }
        for (std::size_t i = 0; going && i < slots_.size(); ++i) {
            Slot& slot = slots_[i];
            const pollfd* f = &fds[1 + 3 * i];
            going = service(slot, f[0].revents, f[1].revents, f[2].revents);
        }
        const auto later = Clock::now();
        for (std::size_t i = 0; going && i < slots_.size(); ++i) {
            Slot& slot = slots_[i];
            if (slot.process->running() && slot.talk->phase() != Conversation::Phase::ready &&
                later >= slot.deadline) {
                const Conversation::Phase phase = slot.talk->phase();
                const bool thinking = phase == Conversation::Phase::thinking;
                const long ms = thinking ? setup_.limits.timems + graceof(setup_.limits)
                                : phase == Conversation::Phase::fencing
                                    ? graceof(setup_.limits)
                                    : static_cast<long>(setup_.startlimit.count());
                going =
                    failed(slot, fill(thinking ? tr("gave no move within %ld ms (waiting for %s)")
                                               : tr("gave no answer within %ld ms (waiting for "
                                                    "%s)"),
                                      ms, tr(slot.talk->waitingfor())));
            }
        }
    }
    if (end_.how != PoolEnd::How::done) {
        stopeverything(false);
    }
    end_.about = about_;
    end_.clearshash = clearshash_;
    end_.nbest = nbest_;
    return end_;
}

Engines::Engines(const EngineSetup& setup, int jobs, int interruptfd)
    : reaping_(std::make_unique<Reaping>()),
      pool_(std::make_unique<Pool>(setup, jobs, interruptfd)) {}

Engines::~Engines() = default;

PoolEnd Engines::evaluate(std::span<const std::vector<std::uint8_t>> positions,
                          const std::function<bool(const Evaluation&)>& done,
                          std::span<const int> widths) {
    return pool_->run(positions, widths, done);
}

PoolEnd evaluate(const EngineSetup& setup, std::span<const std::vector<std::uint8_t>> positions,
                 int jobs, int interruptfd, const std::function<bool(const Evaluation&)>& done,
                 std::span<const int> widths) {
    Engines engines(setup, jobs, interruptfd);
    return engines.evaluate(positions, done, widths);
}

}  // namespace library::engine
