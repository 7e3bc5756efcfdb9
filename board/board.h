// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The board: pointer actions and keys turned into placed or removed stones and changes of the
// book, and the position drawn over the board picture. Works on the one editor state and the
// window's persistent surface; every change of the book goes into its history.

#include "board/scene.h"
#include "board/surface.h"
#include "core/editor_state.h"
#include "core/history.h"

#include <optional>
#include <vector>

namespace board {

// What a press or key did, so the window can repaint, look for unsaved changes, or say why
// nothing happened.
enum class Press {
    ignored,      // nothing changed, nothing drawn
    redrawn,      // nothing changed, the board was redrawn
    placed,       // a stone was placed and its move followed or entered into the tree
    takenback,    // stones were taken back
    followed,     // stones of the book's moves were placed; the tree is unchanged
    deleted,      // the last stone was taken back and its move removed from the tree
    scored,       // a score other than the move's own was stored into the current move
    undone,       // a change was undone: the board shows the move concerned
    redone,       // a change was redone: the board shows the move concerned
    nochildslot,  // not placed: this position already has as many continuations as a node holds
    norecord,     // not placed: every record of the tree is in use
    stale,        // the history did not match the tree and is gone; nothing changed
};

// Mouse buttons as the press handler numbers them.
inline constexpr int leftbutton = 1;
inline constexpr int rightbutton = 2;
inline constexpr int middlebutton = 4;

class Board {
public:
    Board(core::EditorState& state, Surface& surface) : state_(state), surface_(surface) {}

    // Redraws the whole position from the editor state: stones with their numbers, the last
    // stone's number highlighted, a line through the winning run of five (or more) that the last
    // stone completes under the rule, a mark on every continuation of the current position and,
    // with the scores view on, each continuation's score beside its mark and a ring round the
    // best one, under renju on black's turn a cross by each forbidden point and, with a
    // NoteSource, the position's labels and a bar under continuations that carry a comment.
    void refreshscr();

    // Where the notes on each position drawn come from (none at first: no notes drawn); the
    // caller redraws.
    void setnotes(const NoteSource* notes) { notes_ = notes; }

    // The scores view (off at first); the caller redraws.
    void setscores(bool on) { scores_ = on; }
    [[nodiscard]] bool scores() const { return scores_; }
    // The rule the board judges by (freestyle at first): which runs of five it marks, and under
    // renju, while the forbidden points are shown (at first), a mark on each on black's turn. The
    // caller redraws.
    void setrule(core::Rule rule) { rule_ = rule; }
    [[nodiscard]] core::Rule rule() const { return rule_; }
    void setforbidden(bool on) { forbidden_ = on; }
    [[nodiscard]] bool forbidden() const { return forbidden_; }

    // An engine's move for a position: marked while the board shows that position (the same
    // stones in the same order) and on no other. The caller redraws.
    struct EngineMark {
        std::vector<core::histentry> line;  // the position's stones, in move order
        core::histentry move;
    };
    void setenginemark(std::optional<EngineMark> mark) { engine_ = std::move(mark); }
    // The stones on the board now, in move order; whether the board shows a position now (the
    // same stones in the same order).
    [[nodiscard]] std::vector<core::histentry> line() const;
    [[nodiscard]] bool shows(const std::vector<core::histentry>& line) const;

    // The pointer moved to (x, y) twips over the window: sets the pointer cell, draws nothing.
    void pointermoved(double xtwips, double ytwips);
    // A mouse button went down; it acts on the cell of the last pointer move. barvalue is the
    // scroll bar's value, the score a move new to the tree gets.
    Press pointerpressed(int button, int barvalue);
    // "删除当前点": takes the last stone back and removes its move and all below it.
    Press deletepressed();
    // "修改当前着法评分": stores value into the current move. Press::ignored when it has that
    // score.
    Press storescore(int value);
    // Undoes the last change of the book, or redoes the last one undone (Press::ignored when
    // there is none); the move concerned becomes the current one and its score goes to display.
    Press undopressed(core::ScoreDisplay* display);
    Press redopressed(core::ScoreDisplay* display);
    // Takes back every stone numbered above last (0: all of them), as that many right presses
    // would, and redraws once. The pointer cell stays where the pointer is, as neither a key nor
    // a press on a stone moves it. Press::ignored when no stone is above last.
    Press takebackto(int last);
    // A left press with Ctrl: the stone under the pointer becomes the last one on the board.
    // Press::ignored on an empty cell, off the board and on the last stone.
    Press jumppressed();
    // Follows the book, adding nothing: the best-scored continuation (the first in slot order of
    // equal ones), once or until the line ends; or, in place of the current move, the
    // continuation of the same position `step` slots after it (-1 the one before), in slot
    // order. Each shows the score arrived at and redraws once; Press::ignored when there is no
    // such move.
    Press followbest();
    Press followtoend();
    Press sibling(int step);

    // A line played from the empty board (Ctrl+V): the cells, each on the board and none twice,
    // and the score a move new to the book gets when the line gives one. Stones are taken back to
    // the empty board and the line is played as clicks on its cells would play it: the book's
    // moves followed, the others entered with the line's score, else the bar's (the score of the
    // move before, as the controls show it after each step; on the empty board barvalue, or the
    // root's score once stones were taken back). The moves it enters are one change in the
    // history: the first of them, with the rest below it. Nothing changes when the tables have no
    // room for them (Press::nochildslot, Press::norecord). Press::placed when moves were entered,
    // else Press::followed. The pointer cell stays.
    struct LineMove {
        std::uint8_t x = 0;
        std::uint8_t y = 0;
        std::optional<std::uint8_t> score;
    };
    Press playline(const std::vector<LineMove>& line, int barvalue);

    // Every change of the book since it was read; a book load makes its steps meaningless.
    core::History& history() { return history_; }

private:
    void takeback();
    // Places the stone of curnode's continuation `child`, following it.
    void follow(std::int32_t child);
    Press stepped(core::Step step, Press done);

    core::EditorState& state_;
    Surface& surface_;
    core::History history_;
    bool scores_ = false;
    const NoteSource* notes_ = nullptr;
    core::Rule rule_ = core::Rule::freestyle;
    bool forbidden_ = true;
    std::optional<EngineMark> engine_;
};

}  // namespace board
