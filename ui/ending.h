// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the editor ends when nobody can be asked: SIGTERM, SIGHUP and SIGINT, the end of the
// desktop session, and the display going away. Each stops an engine at work (Form1::stopengine:
// killed and reaped, as the process then ends by the signal or exit() without the window's
// destructor) and keeps unsaved work as a book beside the book (Form1::keepunsaved), never
// touching the book itself.
//
// - Signals: the handler only writes the signal's number into a pipe (nothing else is safe in a
//   handler); the event loop reads it, keeps the work and ends with the signal. A second signal
//   while the work is written only adds a byte to the pipe.
// - The session: at logout the session manager asks the program to commit its data
//   (commitDataRequest; also when it merely saves the session, so the editor goes on then), and
//   then ends it with a Quit event, which closes the windows; the window then closes without
//   asking, after keeping any work changed since.
// - The display: when the connection to the X server breaks, Qt ends the program with exit(1)
//   from inside the event loop; a handler registered with atexit keeps the work then. SIGPIPE is
//   ignored, so a write to a display that is gone fails instead of killing the program.

#include <QObject>

#include <functional>

namespace ui {

class Form1;

class Ending : public QObject {
public:
    // quit ends the event loops with a status (QCoreApplication::exit unless given). One Ending at
    // a time; it installs the handlers and restores the previous ones when it goes.
    explicit Ending(Form1& form, std::function<void(int)> quit = {});
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    ~Ending() override;

    // The signal that ended the editor, 0 while none has.
    [[nodiscard]] int signalled() const { return signalled_; }

    // The session manager's commitDataRequest: unsaved work is written aside, the editor goes on.
    void commitdata();

    // For main, after the event loop: a process ended by a signal ends by that signal, as its
    // default action would have ended it (a parent sees the signal); otherwise returns status.
    int finish(int status) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readsignals();

    Form1& form_;
    std::function<void(int)> quit_;
    int signalled_ = 0;
};

}  // namespace ui
