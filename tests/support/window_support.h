// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window's tests share: a recorder of the window's message boxes and questions, books
// written as the editor's save writes them, board cells as points of the window, and mouse and
// key events delivered as the windowing system delivers them.

#include "board/board_geometry.h"
#include "core/editor_state.h"
#include "library/disk/book_file.h"
#include "support/book_support.h"
#include "library/tree/book_staging.h"
#include "ui/form1.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool windowvisible;
};

// Records the window's message boxes and questions instead of showing them; a question gets
// the answer set beforehand.
class Recorder : public ui::MessageSink {
public:
    explicit Recorder(QWidget** window) : window_(window) {}
    void show(QWidget*, const QString& title, const QString& text,
              QMessageBox::Icon icon) override {
        boxes.push_back({title, text, icon, *window_ != nullptr && (*window_)->isVisible()});
        if (duringbox)
            duringbox();
    }
    bool confirm(QWidget*, const QString& title, const QString& text, const QString& action,
                 bool actiondefault) override {
        confirmations.push_back(
            {title, text, QMessageBox::Question, *window_ != nullptr && (*window_)->isVisible()});
        actions.push_back(action);
        enteracts.push_back(actiondefault);
        return confirmed;
    }
    std::optional<std::filesystem::path> choosebook(QWidget*,
                                                    const std::filesystem::path& folder) override {
        dialogs.push_back(folder);
        return chosen;
    }
    std::optional<std::filesystem::path>
    chooseprogram(QWidget*, const std::filesystem::path& folder) override {
        programdialogs.push_back(folder);
        return program;
    }
    ui::Answer ask(QWidget*, const QString& title, const QString& text) override {
        questions.push_back(
            {title, text, QMessageBox::Question, *window_ != nullptr && (*window_)->isVisible()});
        if (duringquestion)
            duringquestion();
        return answer;
    }
    std::optional<QString> editcomment(QWidget*, const QString& title, const QString& label,
                                       const QString& text) override {
        commentdialogs.push_back({title, label + QLatin1Char('\n') + text, QMessageBox::Question,
                                  *window_ != nullptr && (*window_)->isVisible()});
        return typed;
    }
    ui::Reconcile askchanged(QWidget*, const QString& title, const QString& text) override {
        questions.push_back(
            {title, text, QMessageBox::Question, *window_ != nullptr && (*window_)->isVisible()});
        if (duringquestion)
            duringquestion();
        return reconcile;
    }
    ui::Offer offeraside(QWidget*, const QString& title, const QString& text) override {
        offers.push_back(
            {title, text, QMessageBox::Question, *window_ != nullptr && (*window_)->isVisible()});
        return offer;
    }
    ui::Take asksource(QWidget*, const QString& title, const QString& text) override {
        sources.push_back(
            {title, text, QMessageBox::Question, *window_ != nullptr && (*window_)->isVisible()});
        return take;
    }
    std::optional<std::filesystem::path>
    choosenewbook(QWidget*, const std::filesystem::path& suggested) override {
        suggestions.push_back(suggested);
        return newbook;
    }
    void clear() {
        boxes.clear();
        questions.clear();
        confirmations.clear();
        actions.clear();
        enteracts.clear();
        answer = ui::Answer::cancel;
        reconcile = ui::Reconcile::cancel;
        confirmed = false;
        offers.clear();
        offer = ui::Offer::later;
        sources.clear();
        take = ui::Take::cancel;
        suggestions.clear();
        newbook.reset();
        dialogs.clear();
        chosen.reset();
        commentdialogs.clear();
        typed.reset();
        programdialogs.clear();
        program.reset();
        duringquestion = nullptr;
        duringbox = nullptr;
    }
    std::vector<Box> boxes;
    std::vector<Box> questions;
    std::vector<Box> confirmations;  // the questions of an action and 取消
    std::vector<QString> actions;    // their action's button
    std::vector<bool> enteracts;     // whether Enter is the action there, rather than 取消
    ui::Answer answer = ui::Answer::cancel;
    ui::Reconcile reconcile = ui::Reconcile::cancel;  // the answer when the book changed on disk
    bool confirmed = false;                       // the action, rather than 取消
    std::vector<Box> offers;                      // the offers of work left aside
    ui::Offer offer = ui::Offer::later;           // the answer to each
    std::vector<Box> sources;                     // the questions about a file to import
    ui::Take take = ui::Take::cancel;             // the answer to each
    std::vector<std::filesystem::path> suggestions;  // where the new book's dialog opened
    std::optional<std::filesystem::path> newbook;    // the file it gives; none: 取消
    std::vector<std::filesystem::path> dialogs;   // the folders the file dialog opened in
    std::optional<std::filesystem::path> chosen;  // the file it gives; none: 取消
    std::vector<Box> commentdialogs;  // the comment dialogs: what they asked, then the text shown
    std::optional<QString> typed;     // the text the comment dialog gives back; none: 取消
    std::vector<std::filesystem::path>
        programdialogs;                            // the folders the program's dialog opened in
    std::optional<std::filesystem::path> program;  // the program it gives; none: 取消
    std::function<void()> duringquestion;         // what happens while the question is open
    std::function<void()> duringbox;              // what happens while a box is open

private:
    QWidget** window_;
};

// A book of lines written the way the editor's save writes it.
inline void writebook(const std::filesystem::path& file,
                      const std::vector<std::vector<library::Move>>& lines) {
    core::EditorState state;
    for (const auto& line : lines) {
        state.curnode = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            state.moveno = static_cast<std::int16_t>(i + 1);
            state.movehist[i + 1] = {line[i].x, line[i].y};
            state.addmovelistex(line[i].score);
        }
    }
    QVERIFY(!library::savelib(state, file));
}

// The tree's lines as dump writes them ("h8:50 i9:60"), in the order a save writes them.
inline QStringList dumprows(const core::EditorState& state) {
    QStringList rows;
    for (const auto& line : linesof(state)) {
        QStringList moves;
        for (const library::Move& m : line) {
            moves << QStringLiteral("%1%2:%3")
                         .arg(QChar(u'a' + m.x))
                         .arg(core::boardsize - m.y)
                         .arg(m.score);
        }
        rows << moves.join(QLatin1Char(' '));
    }
    return rows;
}

// The window's point at the centre of a board cell.
inline QPoint cellpoint(int x, int y) {
    return QPoint(board::cellpixels * x + board::firstline,
                  board::cellpixels * y + board::firstline);
}

// A mouse event straight to the window, as the windowing system delivers it.
inline void sendmouse(QWidget& window, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), window.mapToGlobal(QPointF(at)), button, held, modifiers);
    // Marked as coming from the windowing system (sendEvent would clear the mark), so the
    // application moves the focus as it does for a real press.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(&window, &event);
}

// The pointer moved to a point, then a press and a release there.
inline void clickat(QWidget& window, const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
    sendmouse(window, QEvent::MouseMove, at, Qt::NoButton);
    sendmouse(window, QEvent::MouseButtonPress, at, button);
    sendmouse(window, QEvent::MouseButtonRelease, at, button);
}

// A key as the keyboard sends it: to the widget with the focus, or the window when none has.
inline void keyto(QWidget& window, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &window, k, modifiers);
}

}  // namespace testsupport
