// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Form1, the editor's only window: the board on the left, the score controls and the four large
// buttons in a column on the right. It holds the editor state from start-up to exit and routes
// every event to the code that handles it.

#include "board/board.h"
#include "board/surface.h"
#include "core/editor_state.h"
#include "core/tree_walk.h"
#include "library/disk/book_file.h"
#include "library/engine/engine_command.h"
#include "ui/engine_ask.h"

#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QHelpEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace ui {

// What to do with unsaved work before it would be dropped: write the book first, drop the work,
// or do nothing.
enum class Answer { write, discard, cancel };

// Where the window's message boxes and questions go: the real modal boxes, or a recorder in tests.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::Icon icon) = 0;
    // A question with the buttons 写入, 不写入 and 取消; Escape or closing the box is 取消.
    virtual Answer ask(QWidget* parent, const QString& title, const QString& text) = 0;
};

// Modal message boxes: one OK button, or the three answers.
class ModalBoxes : public MessageSink {
public:
    void show(QWidget* parent, const QString& title, const QString& text,
              QMessageBox::Icon icon) override;
    Answer ask(QWidget* parent, const QString& title, const QString& text) override;
};

class Form1 : public QWidget, public core::ScoreDisplay {
public:
    // The window and its controls are created hidden, the score controls at 50 and "50". It
    // edits the book file `book` (Opening.lib in the working directory unless given).
    explicit Form1(MessageSink* boxes = nullptr, std::filesystem::path book = library::libname);
    ~Form1() override;

    // Reads the book and draws the board while the window is still hidden, then shows the number
    // of tree nodes in a modal box (after a box for a failed load, if any). The window is shown
    // afterwards by showstarted().
    void startup();
    // Shows the window with the keyboard focus on "读取澜枰定式库".
    void showstarted();

    core::EditorState& state() { return *state_; }
    // Whether the tree holds changes that no save has written (the " *" in the caption).
    [[nodiscard]] bool unsaved() const { return unsaved_; }

    // For when the editor ends, or may end, without asking (a signal, the end of the desktop
    // session, the display gone): unsaved work is written as a book beside the book, never over
    // it, and standard error gets where it went, or why it could not be written; reason says what
    // is ending the editor. Nothing is written when nothing is unsaved, or when the work was
    // already written aside as it is now.
    void keepunsaved(const QString& reason);
    // From now on the window closes without asking, and no question still open has any effect.
    void leave() { leaving_ = true; }
    [[nodiscard]] bool leaving() const { return leaving_; }
    board::Surface& surface() { return surface_; }
    board::Board& board() { return board_; }
    [[nodiscard]] const library::Book& book() const { return book_; }

    // The board as drawn, at the surface's pixel ratio: the board picture's square with the
    // position on it (what Ctrl+C puts on the clipboard).
    [[nodiscard]] QImage boardpicture() const;
    // F2: shows or hides each continuation's score and the ring round the best one, redraws,
    // and remembers the choice in the per-user settings.
    void togglescores();

    // F5: asks the engine (found as opening-book finds it: OPENING_ENGINE, else the setting
    // file) about the position on the board, without waiting for it: the caption says it thinks,
    // then shows its score for the player who made the last move, and its move is marked on the
    // board. Shift+F5 (store) also stores that score into the current move as "修改当前着法评分"
    // does, once it is there. Without an engine a box says how to set one.
    void askengine(bool store);
    // Esc: stops the engine at work, or takes its answer off the board and the caption.
    void escape();
    // Stops the engine at work, if any, and forgets its answer: for the window's close and the
    // editor's end.
    void stopengine();
    [[nodiscard]] const EngineAsk& engine() const { return engine_; }
    // How long an engine may take to start (to its answer to ABOUT); tests shorten it.
    void setenginestartlimit(std::chrono::milliseconds limit) { enginestartlimit_ = limit; }

    // Score display for the tree procedures: the bar first, then the text.
    void setBarValue(int value) override;
    void setText(const std::string& text) override;

    // The controls, named as the window's design names them.
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command5 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

    // The window's caption; while the tree holds changes a save has not written (see
    // showchanges), the title is this followed by " *".
    static QString caption();
    static QFont controlfont();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // "退出", the close button, Alt+F4: with unsaved work, asks first.
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Text1_Change();
    void HScroll1_Change();
    void Command5_Click();
    void Command7_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y: undo and redo changes of the book.
    void undo();
    void redo();
    // Ctrl+C: the board as drawn onto the clipboard, as an image.
    void copypicture();

    // Reads the book into the tree; says why when it cannot, and keeps the tree then.
    bool loadlib(bool atstartup);
    // Saves the tree; true when the book was written.
    bool savelib();
    // Before unsaved work would be dropped: asks whether to write it first. True to go on (the
    // book was written, or the user drops the work, or nothing is unsaved).
    bool maydrop(const QString& question);
    void pressed(board::Press press);
    void message(const QString& text, QMessageBox::Icon icon);
    // The unsaved marker: the tree's shape as the book was last read or written (taken just
    // before the first action that may change the tree after it), compared with the tree's shape
    // after every such action.
    void remembersaved();
    // Called before every action that may change the tree.
    void takesavedshape();
    void showchanges();
    // The tooltip for the board cell under a help event: a stone's number and score, or a
    // continuation's score and the lines through it; none elsewhere.
    void boardtip(QHelpEvent* event);
    // The caption, the engine's part and the unsaved marker.
    void retitle();
    // The engine's answer or fault, from the event loop.
    void engineanswered(const EngineAsk::Outcome& outcome);
    // The engine's score into the current move, through the score controls and
    // "修改当前着法评分".
    void storeenginescore();
    // After anything that may move to another position: the engine's work on the one before is
    // stopped or taken away.
    void followposition();
    // The limits of the per-user settings (engine/time, engine/nodes); false after a box.
    bool readenginelimits(library::engine::Limits& limits);

    // What the engine is doing for the window, about which position.
    struct EngineView {
        enum class Phase { none, thinking, answered };
        Phase phase = Phase::none;
        std::vector<core::histentry> line;       // the position asked about, in move order
        bool store = false;                      // Shift+F5: store the score once it comes
        std::optional<int> score;                // answered: for the player who made the last move
        std::string badwinrate;                  // answered without a score: what it gave instead
        std::optional<std::uint8_t> best;        // answered: its move; none for a won position
        QString name;                            // the program, as the command names it
        library::engine::EngineCommand command;  // where the command came from
    };

    std::unique_ptr<core::EditorState> state_;
    board::Surface surface_;
    board::Board board_;
    library::Book book_;  // the book file, as last read or written
    ModalBoxes modal_;
    MessageSink* boxes_;
    core::TreeShape saved_;  // the tree as last read or written; empty: the empty book
    core::TreeShape shape_;  // the tree now, reused for every comparison
    bool unsaved_ = false;
    bool shapepending_ = false;   // saved_ is still to be taken from the unchanged tree
    bool locknoted_ = false;      // the box about a folder that cannot be locked was shown
    bool leaving_ = false;        // the window closes now without asking
    core::TreeShape aside_;       // the tree last written aside by keepunsaved
    bool asidetaken_ = false;     // aside_ holds such a tree
    bool settingsnoted_ = false;  // the box about settings that cannot be written was shown
    EngineAsk engine_;
    EngineView view_;
    std::chrono::milliseconds enginestartlimit_ = library::engine::EngineSetup{}.startlimit;
};

}  // namespace ui
