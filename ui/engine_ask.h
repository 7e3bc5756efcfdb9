// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One question to a Gomocup engine from the window: the engine started as a child process
// (QProcess), spoken to through the protocol layer (library::engine::Conversation), told one
// position, its answer read, and ended, all from the event loop, so the window never waits.
//
// Nothing is waited on without a deadline: the start (to the answer to ABOUT) and the position
// (its time and a grace) each have one, and past it the engine is stopped. The engine runs in
// an empty folder of its own (removed once it has ended), in a process group of its own, with a
// parent-death signal. Stopping it kills the group with SIGKILL (what the engine started goes
// too) and reaps it at once (QProcess::kill, waitForFinished), on every path: a fault, stop(),
// the destructor; then what it left elsewhere (a new session, a daemon), which came to the
// editor, its reaper while an EngineAsk lives, is killed and reaped too. After its answer it is
// sent END and given half a second to end by itself.

#include "library/engine/engine_pool.h"
#include "library/engine/engine_process.h"
#include "library/engine/gomocup.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class EngineAsk : public QObject {
public:
    struct Outcome {
        bool ok = false;
        library::engine::Answer answer;  // when ok
        QString fault;                   // when not: what the engine did, in the window's words
        bool starting = false;           // the fault came before the position was sent
    };
    using Done = std::function<void(const Outcome&)>;

    EngineAsk();
    EngineAsk(const EngineAsk&) = delete;
    EngineAsk& operator=(const EngineAsk&) = delete;
    ~EngineAsk() override;

    // Starts setup.argv (a program named with a slash from the working folder, any other on
    // PATH) and asks it about the position, its cells in move order. done is called once, from
    // the event loop, with the answer or the fault; never after stop(). Returns why the engine
    // could not even be started (no such program, not executable, ...); done is not called then.
    std::optional<QString> ask(const library::engine::EngineSetup& setup,
                               std::vector<std::uint8_t> cells, Done done);
    // Kills the engine and what it started and reaps it, at once; done is not called.
    void stop();

    // Asked and not answered yet.
    [[nodiscard]] bool thinking() const { return static_cast<bool>(done_); }
    // A process is there (also while it ends after its answer).
    [[nodiscard]] bool running() const { return process_ != nullptr; }
    // The engine's process id, 0 when none.
    [[nodiscard]] qint64 pid() const { return pid_; }

private:
    void started();
    void readoutput();
    void readerrors();
    void ended(int code, QProcess::ExitStatus status);
    void erred(QProcess::ProcessError error);
    void deadline();
    // Hands the outcome to done, last of all (done may ask again); a fault stops the engine
    // first.
    void deliver(Outcome outcome);
    void fail(const QString& fault);
    void send(const std::string& text);

    library::engine::Reaping reaping_;  // what an engine leaves comes to the editor
    QProcess* process_ = nullptr;
    library::engine::EngineFolder folder_;  // the engine's working folder, while there is one
    std::optional<library::engine::Conversation> talk_;
    library::engine::EngineSetup setup_;
    std::vector<std::uint8_t> cells_;
    Done done_;
    QTimer timer_;
    qint64 pid_ = 0;
    library::engine::ErrorTail errors_;
    bool inputgone_ = false;  // a write found its input closed
    bool sent_ = false;       // the position was sent
    int run_ = 0;             // one more at every ask and stop, to tell a handler its run ended
};

}  // namespace ui
