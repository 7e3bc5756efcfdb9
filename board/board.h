#pragma once

// The board: pointer actions turned into placed or removed stones, and the position drawn over
// the board picture. Works on the one editor state and the window's persistent surface.

#include "board/surface.h"
#include "core/delete_history.h"
#include "core/editor_state.h"

namespace board {

// What a press did, so the window can say why a stone was not placed.
enum class Press {
    ignored,      // nothing changed, nothing drawn
    redrawn,      // nothing changed, the board was redrawn
    placed,       // a stone was placed and its move entered into the tree
    takenback,    // the last stone was taken back
    deleted,      // the last stone was taken back and its move removed from the tree
    nochildslot,  // not placed: this position already has as many continuations as a node holds
    norecord,     // not placed: every record of the tree is in use
    restored,     // a delete was taken back: its move is the current one and the board redrawn
    // A delete that could not be taken back (and is forgotten); nothing changed, nothing drawn.
    restoresamecell,  // its parent has another move on the same cell now
    restorenoslot,    // its parent has no free child slot
    restorelinegone,  // a move before it is deleted too
};

// Mouse buttons as the press handler numbers them.
inline constexpr int leftbutton = 1;
inline constexpr int rightbutton = 2;
inline constexpr int middlebutton = 4;

class Board {
public:
    Board(core::EditorState& state, Surface& surface) : state_(state), surface_(surface) {}

    // Redraws the whole position from the editor state: stones with their numbers, the last
    // stone's number highlighted, a mark on every continuation of the current position.
    void refreshscr();

    // The pointer moved to (x, y) twips over the window: sets the pointer cell, draws nothing.
    void pointermoved(double xtwips, double ytwips);
    // A mouse button went down; it acts on the cell of the last pointer move. barvalue is the
    // scroll bar's value, the score a move new to the tree gets.
    Press pointerpressed(int button, int barvalue);
    // "删除当前点": takes the last stone back and removes its move and all below it, noting the
    // delete so it can be taken back.
    Press deletepressed();
    // Takes back the last delete noted (Press::ignored when there is none); a restored move's
    // score goes to display.
    Press undeletepressed(core::ScoreDisplay* display);
    // Takes back every stone numbered above last (0: all of them), as that many right presses
    // would, and redraws once. The pointer cell stays where the pointer is, as neither a key nor
    // a press on a stone moves it. Press::ignored when no stone is above last.
    Press takebackto(int last);
    // A left press with Ctrl: the stone under the pointer becomes the last one on the board.
    // Press::ignored on an empty cell, off the board and on the last stone.
    Press jumppressed();

    // The deletes that can be taken back; a book load makes them meaningless.
    core::DeleteHistory& deletes() { return deletes_; }

private:
    void takeback();

    core::EditorState& state_;
    Surface& surface_;
    core::DeleteHistory deletes_;
};

}  // namespace board
