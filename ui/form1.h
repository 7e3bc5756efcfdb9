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
#include "library/exchange/source_kind.h"
#include "library/exchange/source_read.h"
#include "library/notes/book_notes.h"
#include "library/notes/noted_book.h"
#include "library/tree/book_outline.h"
#include "ui/engine_ask.h"
#include "ui/messages.h"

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
#include <unordered_map>
#include <utility>
#include <vector>

class QHelpEvent;
class QLabel;
class QPainter;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace ui {

// What to do with unsaved work before it would be dropped: write the book first, drop the work,
// or do nothing.
enum class Answer { write, discard, cancel };

// What to do when a save finds the book changed on disk since it was read or written: add the
// lines on disk that the tree lacks and write that (合并), write the tree with the disk's
// version kept aside first (覆盖), or write nothing (取消).
enum class Reconcile { merge, overwrite, cancel };

// What to do with work an editor that ended without asking left beside the book: add its lines
// to the book in the window (合并到定式库), leave it for a later start (以后再说), or remove its
// file (删除它).
enum class Offer { merge, later, remove };

// What to do with a file of one of the forms opening-book import reads: add its lines to the
// window's book (添加到定式库), make a book of it and open that (作为新定式库打开), or nothing
// (取消).
enum class Take { add, open, cancel };

// Where the window's message boxes and questions go: the real modal boxes, or a recorder in tests.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::Icon icon) = 0;
    // A question with the buttons 写入, 不写入 and 取消; Escape or closing the box is 取消.
    virtual Answer ask(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with the buttons 合并, 覆盖 and 取消; Escape or closing the box is 取消.
    virtual Reconcile askchanged(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with the buttons 合并到定式库, 以后再说 and 删除它; Enter is 合并到定式库,
    // Escape or closing the box 以后再说.
    virtual Offer offeraside(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with the buttons 添加到定式库, 作为新定式库打开 and 取消; Enter is
    // 添加到定式库, Escape or closing the box 取消.
    virtual Take asksource(QWidget* parent, const QString& title, const QString& text) = 0;
    // The file dialog that names a new book, at suggested; none when the user cancels it. A
    // file that is there already is asked about first.
    virtual std::optional<std::filesystem::path>
    choosenewbook(QWidget* parent, const std::filesystem::path& suggested) = 0;
    // A question with two buttons, the action's and 取消; true for the action. Enter is the
    // action when actiondefault, else 取消; Escape or closing the box is 取消.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text,
                         const QString& action, bool actiondefault) = 0;
    // The file dialog that picks a book to open, in folder; none when the user cancels it.
    virtual std::optional<std::filesystem::path>
    choosebook(QWidget* parent, const std::filesystem::path& folder) = 0;
    // The dialog that edits a comment (several lines), showing text first; the text given back,
    // or none when the user cancels it.
    virtual std::optional<QString> editcomment(QWidget* parent, const QString& title,
                                               const QString& label, const QString& text) = 0;
    // The file dialog that picks an engine's program, in folder; none when the user cancels it.
    virtual std::optional<std::filesystem::path>
    chooseprogram(QWidget* parent, const std::filesystem::path& folder) = 0;
};

// Modal message boxes: one OK button, or the three answers.
class ModalBoxes : public MessageSink {
public:
    void show(QWidget* parent, const QString& title, const QString& text,
              QMessageBox::Icon icon) override;
    Answer ask(QWidget* parent, const QString& title, const QString& text) override;
    Reconcile askchanged(QWidget* parent, const QString& title, const QString& text) override;
    Offer offeraside(QWidget* parent, const QString& title, const QString& text) override;
    Take asksource(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<std::filesystem::path>
    choosenewbook(QWidget* parent, const std::filesystem::path& suggested) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& action,
                 bool actiondefault) override;
    std::optional<std::filesystem::path> choosebook(QWidget* parent,
                                                    const std::filesystem::path& folder) override;
    std::optional<QString> editcomment(QWidget* parent, const QString& title, const QString& label,
                                       const QString& text) override;
    std::optional<std::filesystem::path>
    chooseprogram(QWidget* parent, const std::filesystem::path& folder) override;
};

class Form1 : public QWidget, public core::ScoreDisplay, public board::NoteSource {
public:
    // The window and its controls are created hidden, the score controls at 50 and "50". It
    // edits the book file `book` (Opening.lib in the working directory unless given).
    explicit Form1(MessageSink* boxes = nullptr, std::filesystem::path book = library::libname);
    ~Form1() override;

    // Reads the book and draws the board while the window is still hidden, then shows the number
    // of tree nodes in a modal box (after a box for a failed load, if any), then offers back
    // the unsaved work an editor that ended without asking left beside it. The window is shown
    // afterwards by showstarted(). With named (a FILE given on the command line), a book that is
    // not there is made only when the user says so; false when the user says 取消: nothing was
    // made or read, and the editor does not start.
    bool startup(bool named = false);
    // Shows the window with the keyboard focus on "读取澜枰定式库".
    void showstarted();

    core::EditorState& state() { return *state_; }
    // The line under the board (after a delete of more than one move); empty when none is shown.
    [[nodiscard]] const QString& status() const { return status_; }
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
    // The line on the board as dump writes its moves ("h8 i9 j10"); empty on the empty board.
    [[nodiscard]] QString linetext() const;
    // Ctrl+O: after the question about unsaved work, a book chosen in the file dialog replaces
    // the window's book (openfile). Ctrl+R: the books read before, the latest first, in a menu
    // under the pointer; one chosen is opened as Ctrl+O opens it.
    void openbook();
    void showrecent();
    // Reads file in place of the window's book, which it then is: the caption, the buttons, the
    // history, the unsaved marker and the recent books follow. The question about unsaved work
    // comes first unless asked. A file that is not a book is said, and the window's book stays;
    // false then, or when the question was answered 取消.
    bool openfile(const std::filesystem::path& file, bool asked = false);

    // F2: shows or hides each continuation's score and the ring round the best one, redraws,
    // and remembers the choice in the per-user settings.
    void togglescores();
    // F4: shows or hides renju's forbidden points (shown at first), redraws, and remembers the
    // choice in the per-user settings.
    void toggleforbidden();
    // The rule the window plays by: the book's own (bookrule), else the per-user setting
    // engine/rule (freestyle, standard or renju, as opening-book names them), else the engine's
    // setting file's rule, else freestyle. The board takes it when the window is made and when a
    // book's notes are read; whatever changes it gives it to the board again (board().setrule)
    // and redraws. F5 tells the engine the same rule.
    [[nodiscard]] core::Rule rule() const;
    // The rule the book's notes name; none when they name none or could not be read.
    [[nodiscard]] std::optional<core::Rule> bookrule() const;

    // The book's notes as the window has them (form1_notes.cpp): read with the book, shown (the
    // current move's comment under the board, the position's labels on it, a bar under a
    // continuation with a comment), written with it when they changed.
    [[nodiscard]] const library::Notes& notes() const { return notes_.notes; }
    // F3: the current move's comment (the empty board's before the first stone) edited in a
    // dialog; a change is one step of the history.
    void editcomment();
    // The comment of the current move, as the line under the board shows it (its first line).
    [[nodiscard]] QString commentline() const;

    // F5: asks the engine (found as opening-book finds it: OPENING_ENGINE, else the setting
    // file) about the position on the board, without waiting for it: the caption says it thinks,
    // then shows its score for the player who made the last move, its move is marked on the
    // board and its line, when it gives one, is drawn over the board as numbered translucent
    // stones. Then,
    // once the answer is there: Shift+F5 (store) also stores that score into the current move as
    // "修改当前着法评分" does; Ctrl+F5 (add) plays its move as a click would, entering it with the
    // engine's score for the side that plays it, or following it, its score kept, when the book
    // holds it. Without an engine a box says how to set one.
    void askengine(EngineThen then);
    // F6: the engine's settings (EngineDialog), written to the setting file.
    void enginesettings();
    // The rule the engine dialog chose for a book with a rule of its own, written to its notes
    // file now (library::setbookrule) and said under the board; a failure is said in a box.
    void writebookrule(core::Rule chosen);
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
    // The notes on the position the board draws.
    void annotate(const core::EditorState& state, board::Scene& scene) const override;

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
    // One local file dragged onto the window is taken; dropped, it is opened when it is a book
    // (openfile) and said otherwise.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    // Ctrl+C: the board as drawn onto the clipboard, as an image, and beside it the line as
    // text (linetext). Ctrl+V: the line on the clipboard played from the empty board
    // (Board::playline), or a box saying why it is no line the book can take.
    void copypicture();
    void pasteline();

    // At start-up, each file of unsaved work written aside for this book after it was last
    // saved (beside it, or in the per-user book folder when its own folder takes no file),
    // offered: its lines added to the tree (not written until a save), left, or its file
    // removed (asked once more when the book lacks some of what it holds).
    void offerunsaved();
    // The lines of another book added to the tree after its own, as one change of the history
    // (the tree's moves keep their scores); false after a box when the tables cannot hold them.
    // added and conflicts: the new moves, and the moves there already with another score.
    bool addlines(const library::Outline& lines, int& added, std::size_t& conflicts);

    // A file of one of the forms opening-book import reads (kind), dropped, opened or named:
    // asks what to do with it. 添加到定式库 adds its lines to the tree as the tool's import --add
    // adds them (addlines: one change of the history, nothing written until a save);
    // 作为新定式库打开 writes it as a new book where the save dialog says (as import writes a
    // book) and opens that, the question about unsaved work first unless asked; a box then says
    // what was added or made and what the source held that was not kept. False when nothing
    // was done.
    bool takesource(const std::filesystem::path& file, library::SourceKind kind, bool asked);
    // At start-up, a FILE of the command line that is such a source: the same question, its
    // lines added to the working folder's Opening.lib once that is read, or a new book made of
    // it; 取消 reads it as a book as before (a box names it). True when a book was read.
    bool takenamedsource();
    // Reads such a source into tree; false after a box saying why it could not be read.
    bool readsource(const std::filesystem::path& file, library::SourceKind kind,
                    library::TreeBuilder& tree, library::SourceRead& read);
    // The answer to takesource's question, taken: add into the tree, or a new book made.
    bool addsource(const std::filesystem::path& file, library::SourceKind kind);
    bool makebook(const std::filesystem::path& file, library::SourceKind kind, bool asked);

    // Reads the book into the tree; says why when it cannot, and keeps the tree then.
    bool loadlib(bool atstartup);
    // After a load: the notes read with the book become the window's (none, and a box, when
    // they cannot be read).
    void takenotes(library::NotesParse& read);
    // Whether the notes differ from those last read or written; what a save writes of them (the
    // text kept in text), and what the window knows once it wrote them.
    [[nodiscard]] bool notesunsaved() const;
    library::NotesWrite noteswrite(std::string& text);
    void notessaved();
    // The move order of the board's line, and its note (nullptr when none).
    [[nodiscard]] library::MoveOrder currentorder() const;
    [[nodiscard]] const library::MoveNote* currentnote() const;
    // Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y of a note: the history's step of the comment, taken back or
    // again once the history took it (the tag of the step, from the history before).
    std::optional<std::uint32_t> nextnote(bool undo);
    void applynote(std::uint32_t tag, bool undo);
    // After a book was read: a fresh history, no unsaved marker, the book first of the recent.
    void bookread();
    // For a load refused as a damaged book: what file holds when it is one of the forms import
    // reads (with the command that adds it to into); empty otherwise.
    QString notabook(const std::filesystem::path& file, const std::filesystem::path& into) const;
    // The recent books, latest first, as the settings keep them; the book just read put first.
    [[nodiscard]] std::vector<std::filesystem::path> recentbooks() const;
    void rememberbook();
    void forgetbook(const std::filesystem::path& file);
    // Saves the tree; true when the book was written. A book changed on disk since it was read
    // or written is the user's to reconcile (Reconcile) before anything is written.
    bool savelib();
    // 合并: the lines of the book on disk that the tree lacks added to it, and the tree written,
    // in one read-modify-write under the folder's lock; true when the book was written.
    bool mergesave();
    // Says how a save went: its failure, what it kept first, the folder that cannot be locked.
    void saysaved(const library::Outcome& failure);
    // Before unsaved work would be dropped: asks whether to write it first. True to go on (the
    // book was written, or the user drops the work, or nothing is unsaved).
    bool maydrop(const QString& question);
    void pressed(board::Press press);
    // The keys that walk the book (Backspace, ←, →, Home, End, ↑, ↓) and Delete, which does what
    // "删除当前点" does; false for any other key.
    bool walk(int key);
    void message(const QString& text, QMessageBox::Icon icon);
    // Writes a choice of the view into the per-user settings; a file that cannot be written is
    // said once.
    void remember(const char* key, bool on);
    // The unsaved marker: the tree's shape as the book was last read or written (taken just
    // before the first action that may change the tree after it), compared with the tree's shape
    // after every such action.
    void remembersaved();
    // Called before every action that may change the tree.
    void takesavedshape();
    void showchanges();
    // The tooltip for the board cell under a help event: a stone's number and score, or a
    // continuation's score and the lines through it, with the cell's label and the
    // continuation's comment; over the line under the board the current move's whole comment;
    // none elsewhere.
    void boardtip(QHelpEvent* event);
    // A cell's tip with the notes on it added: the position's label there, the comment of the
    // continuation on it.
    [[nodiscard]] QString withnotes(const QString& tip, int x, int y) const;
    // The caption, the book's name, the engine's part and the unsaved marker.
    void retitle();
    // After the book's file is set: the caption's and the buttons' names of it.
    void namebook();
    // The engine's answer or fault, from the event loop.
    void engineanswered(const EngineAsk::Outcome& outcome);
    // The engine's score into the current move, through the score controls and
    // "修改当前着法评分".
    void storeenginescore();
    // The engine's move played from the position it was asked about (Ctrl+F5), and the line
    // under the board saying what became of it.
    void addenginemove();
    // The engine's line over the board: a translucent stone of the side to play on each of its
    // cells, numbered on from the stones on the board (its move the next number), while its
    // answer is there.
    void drawengineline(QPainter& painter) const;
    // After anything that may move to another position: the engine's work on the one before is
    // stopped or taken away.
    void followposition();
    // The limits and the rule (windowengine: the per-user settings, else the setting file's);
    // false after a box.
    bool readenginelimits(const library::engine::EngineSettings& file,
                          library::engine::Limits& limits);

    // What the engine is doing for the window, about which position.
    struct EngineView {
        enum class Phase { none, thinking, answered };
        Phase phase = Phase::none;
        std::vector<core::histentry> line;       // the position asked about, in move order
        EngineThen then = EngineThen::look;      // what to do with the answer once it comes
        std::optional<int> score;                // answered: for the player who made the last move
        std::optional<int> reply;                // answered: of its move, for the side playing it
        std::vector<std::uint8_t> bestline;      // answered: its line from its move on, if any
        std::string badwinrate;                  // answered without a score: what it gave instead
        std::optional<std::uint8_t> best;        // answered: its move; none for a won position
        QString name;                            // the program, as the command names it
        library::engine::EngineCommand command;  // where the command came from
    };

    std::unique_ptr<core::EditorState> state_;
    board::Surface surface_;
    board::Board board_;
    library::Book book_;  // the book file, as last read or written
    QString bookname_;    // what follows the caption to name the book
    QString status_;      // the line under the board, until the next action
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
    // The notes as the window has them.
    struct NoteEdit {
        library::MoveOrder order;
        std::string before;
        std::string after;
    };
    struct NotesView {
        library::Notes notes;
        bool readable = true;     // the notes file could be read at the load (else none shown)
        std::size_t remarks = 0;  // remark rows of the file as read, which a write does not keep
        // The comment of each move order edited since the notes were last read or written, as
        // it was then.
        std::unordered_map<library::MoveOrder, std::string> saved;
        std::vector<NoteEdit> edits;  // each comment edited, named by its history step's tag
        std::size_t revision = 0;     // one more at every change of a comment
        std::size_t aside = 0;        // the revision last written aside by keepunsaved
    };
    NotesView notes_;
    // A FILE of the command line that is a source to add to the book once it is read.
    std::optional<std::pair<std::filesystem::path, library::SourceKind>> pendingsource_;
    EngineAsk engine_;
    EngineView view_;
    std::chrono::milliseconds enginestartlimit_ = library::engine::EngineSetup{}.startlimit;
};

}  // namespace ui
