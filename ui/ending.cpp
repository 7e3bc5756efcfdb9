// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ending.h"

#include "ui/form1.h"
#include "ui/messages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

constexpr std::array<int, 3> endingsignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the signal handler to the event loop, both ends non-blocking: a full pipe drops
// a byte rather than block the handler, and reading stops when it is empty.
int pipeends[2] = {-1, -1};
std::array<struct sigaction, endingsignals.size()> previous{};
struct sigaction previouspipe {};
QSocketNotifier* notifier = nullptr;

// The window whose work the exit handler keeps; none outside an Ending's life.
Form1* exiting = nullptr;

extern "C" void onsignal(int signo) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t sent = ::write(pipeends[1], &byte, 1);
    errno = saved;
}

// exit() while the window exists is the program ending from inside the event loop: Qt does so
// when the connection to the display breaks.
extern "C" void onexit() {
    if (exiting != nullptr) {
        exiting->stopengine();
        exiting->keepunsaved(displayreason());
    }
}

}  // namespace

Ending::Ending(Form1& form, std::function<void(int)> quit)
    : form_(form),
      quit_(quit ? std::move(quit) : [](int status) { QCoreApplication::exit(status); }) {
    if (::pipe2(pipeends, O_NONBLOCK | O_CLOEXEC) == 0) {
        notifier = new QSocketNotifier(pipeends[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &Ending::readsignals);
        struct sigaction action {};
        action.sa_handler = onsignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < endingsignals.size(); ++i) {
            sigaddset(&action.sa_mask, endingsignals[i]);
        }
        for (std::size_t i = 0; i < endingsignals.size(); ++i) {
            ::sigaction(endingsignals[i], &action, &previous[i]);
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previouspipe);

    static const bool registered = std::atexit(onexit) == 0;
    static_cast<void>(registered);
    exiting = &form_;

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { commitdata(); });
        app->installEventFilter(this);
    }
}

Ending::~Ending() {
    exiting = nullptr;
    ::sigaction(SIGPIPE, &previouspipe, nullptr);
    if (notifier != nullptr) {
        for (std::size_t i = 0; i < endingsignals.size(); ++i) {
            ::sigaction(endingsignals[i], &previous[i], nullptr);
        }
        delete notifier;
        notifier = nullptr;
        ::close(pipeends[0]);
        ::close(pipeends[1]);
        pipeends[0] = pipeends[1] = -1;
    }
}

void Ending::readsignals() {
    unsigned char byte = 0;
    int first = 0;
    while (::read(pipeends[0], &byte, 1) == 1) {
        if (first == 0) {
            first = byte;
        }
    }
    if (first == 0 || signalled_ != 0) {
        return;
    }
    signalled_ = first;
    form_.stopengine();
    form_.keepunsaved(signalreason(first));
    form_.leave();
    quit_(128 + first);
}

void Ending::commitdata() {
    form_.keepunsaved(sessionreason());
}

bool Ending::eventFilter(QObject* watched, QEvent* event) {
    // The session manager ends the program with a Quit event, which closes the windows. Quit
    // also follows the window's own close, when the window is gone already.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit &&
        form_.isVisible() && !form_.leaving()) {
        form_.keepunsaved(sessionreason());
        form_.leave();
    }
    return QObject::eventFilter(watched, event);
}

int Ending::finish(int status) const {
    if (signalled_ != 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signalled_, &fallback, nullptr);
        ::raise(signalled_);
    }
    return status;
}

}  // namespace ui
