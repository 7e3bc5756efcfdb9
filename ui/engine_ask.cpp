// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/engine_ask.h"

#include "library/engine/engine_process.h"
#include "ui/messages.h"

#include <signal.h>
#include <unistd.h>

#include <string_view>

namespace ui {

namespace {

namespace engine = library::engine;

// After its answer an engine is sent END and has this long to end by itself.
constexpr int endingms = 500;

}  // namespace

EngineAsk::EngineAsk() {
    // Never before its time: a coarse timer may fire a few per cent early.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &EngineAsk::deadline);
}

EngineAsk::~EngineAsk() {
    stop();
}

std::optional<QString> EngineAsk::ask(const engine::EngineSetup& setup,
                                      std::vector<std::uint8_t> cells, Done done) {
    stop();
    const auto checked = engine::checkprogram(setup.argv.empty() ? std::string() : setup.argv[0]);
    if (const auto* fault = std::get_if<engine::ProgramFault>(&checked)) {
        return engineprogramfault(*fault);
    }
    const std::filesystem::path& program = std::get<std::filesystem::path>(checked);
    // A folder of its own, so that nothing in the editor's folder (the book among it) is the
    // engine's working folder, readable by the user alone.
    engine::removedeadfolders();
    auto folder = engine::makeenginefolder();
    if (const auto* failure = std::get_if<library::Failure>(&folder)) {
        return enginenofolder(*failure);
    }

    ++run_;
    setup_ = setup;
    cells_ = std::move(cells);
    done_ = std::move(done);
    talk_.emplace(setup.limits);
    errors_.clear();
    inputgone_ = false;
    sent_ = false;
    folder_ = std::move(std::get<engine::EngineFolder>(folder));

    process_ = new QProcess(this);
    process_->setProgram(QString::fromStdString(program.string()));
    QStringList arguments;
    for (std::size_t i = 1; i < setup.argv.size(); ++i) {
        arguments << QString::fromStdString(setup.argv[i]);
    }
    process_->setArguments(arguments);
    process_->setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    // In the child, before the program runs: a process group of its own (the terminal's Ctrl+C
    // reaches the editor alone, and stopping the group stops what the engine starts), killed by
    // the kernel should the editor die, and every signal at its default, as the tool starts its
    // engines.
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([parent] { engine::becomeengine(parent); });
    connect(process_, &QProcess::started, this, &EngineAsk::started);
    connect(process_, &QProcess::readyReadStandardOutput, this, &EngineAsk::readoutput);
    connect(process_, &QProcess::readyReadStandardError, this, &EngineAsk::readerrors);
    connect(process_, &QProcess::finished, this, &EngineAsk::ended);
    connect(process_, &QProcess::errorOccurred, this, &EngineAsk::erred);
    timer_.start(static_cast<int>(setup.startlimit.count()));
    process_->start(QIODevice::ReadWrite);
    pid_ = process_->processId();
    return std::nullopt;
}

void EngineAsk::stop() {
    ++run_;
    done_ = nullptr;
    timer_.stop();
    if (process_ == nullptr) {
        return;
    }
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
        // Not reaped yet, so the group's number is still the engine's own.
        if (pid_ > 0) {
            ::kill(static_cast<pid_t>(-pid_), SIGKILL);
        }
        process_->kill();
        process_->waitForFinished(-1);
    }
    // Later, not now: stop may be called from within one of the process's own signals.
    process_->deleteLater();
    process_ = nullptr;
    pid_ = 0;
    engine::endleftovers({});
    folder_.remove();
    talk_.reset();
}

void EngineAsk::send(const std::string& text) {
    if (!text.empty() && process_ != nullptr) {
        process_->write(text.data(), static_cast<qint64>(text.size()));
    }
}

void EngineAsk::started() {
    send(talk_->begin());
}

void EngineAsk::readoutput() {
    if (process_ == nullptr) {
        return;
    }
    if (!thinking() || !talk_) {
        process_->readAllStandardOutput();  // after the answer: nothing more is needed
        return;
    }
    const int run = run_;
    while (process_->canReadLine()) {
        QByteArray line = process_->readLine();
        if (static_cast<std::size_t>(line.size()) > engine::maxlinebytes + 2) {
            fail(enginetoolong());
            return;
        }
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        const engine::Conversation::Event event =
            talk_->feed(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        send(talk_->output());
        switch (event) {
        case engine::Conversation::Event::none: break;
        case engine::Conversation::Event::moved:
            // Its answer stands once ABOUT's answer closes the question, within the grace.
            timer_.start(engine::graceof(setup_.limits));
            break;
        case engine::Conversation::Event::ready:
            // The position, with its own deadline: its time and the grace.
            send(talk_->ask(cells_));
            sent_ = true;
            timer_.start(setup_.limits.timems + engine::graceof(setup_.limits));
            break;
        case engine::Conversation::Event::answered: {
            Outcome outcome;
            outcome.ok = true;
            outcome.answer = talk_->answer();
            send(engine::Conversation::end());
            process_->closeWriteChannel();
            timer_.start(endingms);
            deliver(std::move(outcome));
            return;
        }
        case engine::Conversation::Event::failed: fail(engineprotocol(*talk_)); return;
        }
        if (run != run_ || process_ == nullptr) {
            return;
        }
    }
    if (static_cast<std::size_t>(process_->bytesAvailable()) > engine::maxlinebytes) {
        fail(enginetoolong());
    }
}

void EngineAsk::readerrors() {
    if (process_ == nullptr) {
        return;
    }
    const QByteArray bytes = process_->readAllStandardError();
    errors_.add(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void EngineAsk::ended(int code, QProcess::ExitStatus status) {
    const int run = run_;
    readoutput();  // what it printed before it ended, its answer perhaps
    if (run != run_ || process_ == nullptr) {
        return;
    }
    readerrors();
    // Reaped now: whatever it started that is still there goes with its group.
    if (pid_ > 0) {
        ::kill(static_cast<pid_t>(-pid_), SIGKILL);
    }
    if (!thinking()) {
        stop();  // it ended after its answer, as asked
        return;
    }
    fail(engineended(code, status == QProcess::CrashExit,
                     QString::fromStdString(errors_.lastline())));
}

void EngineAsk::erred(QProcess::ProcessError error) {
    if (process_ == nullptr || !thinking()) {
        return;
    }
    switch (error) {
    case QProcess::FailedToStart: {
        // Said once QProcess has reaped the child that could not run the program, which it does
        // right after this signal.
        Outcome outcome;
        outcome.fault = enginecannotrun(process_->program().toStdString(), process_->errorString());
        outcome.starting = true;
        QMetaObject::invokeMethod(
            this,
            [this, run = run_, outcome = std::move(outcome)]() mutable {
                if (run == run_) {
                    deliver(std::move(outcome));
                }
            },
            Qt::QueuedConnection);
        return;
    }
    case QProcess::WriteError:
        // Its input is closed: it has ended (its end comes next and says how) or it no longer
        // reads. A moment for the first, then the second is the fault.
        inputgone_ = true;
        if (timer_.remainingTime() > 100 || timer_.remainingTime() < 0) {
            timer_.start(100);
        }
        return;
    case QProcess::ReadError: fail(enginereadfailure(process_->errorString())); return;
    case QProcess::Crashed:  // its end says how
    case QProcess::Timedout:
    case QProcess::UnknownError: return;
    }
}

void EngineAsk::deadline() {
    if (!thinking()) {
        stop();  // it did not end by itself after its answer
        return;
    }
    if (inputgone_) {
        fail(engineinputgone());
        return;
    }
    const engine::Conversation::Phase phase = talk_->phase();
    const int ms = phase == engine::Conversation::Phase::thinking
                       ? setup_.limits.timems + engine::graceof(setup_.limits)
                   : phase == engine::Conversation::Phase::fencing
                       ? engine::graceof(setup_.limits)
                       : static_cast<int>(setup_.startlimit.count());
    fail(enginesilent(phase, ms, setup_.limits));
}

void EngineAsk::fail(const QString& fault) {
    Outcome outcome;
    outcome.fault = fault;
    outcome.starting = !sent_;
    deliver(std::move(outcome));
}

void EngineAsk::deliver(Outcome outcome) {
    Done done = std::move(done_);
    done_ = nullptr;
    if (!outcome.ok) {
        stop();
    }
    if (done) {
        done(outcome);
    }
}

}  // namespace ui
