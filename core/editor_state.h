// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one state record of the editor: the opening tree (node table, current node, node count)
// and the position on the board. Exactly one instance lives from start-up to exit; every
// table has a fixed size and is allocated once, and nodes refer to each other by index.

#include "core/fresh_memory.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace core {

inline constexpr int boardsize = 15;     // columns and rows
inline constexpr int maxnodes = 30000;   // records in movelist, the root included
inline constexpr int maxchildren = 100;  // child slots per record
inline constexpr int maxmoves = 225;     // stones on a full board

// One move of the tree: the stone it places, its score and its links.
struct movenode {
    std::uint8_t x = 0;  // column 0..14 from the left
    std::uint8_t y = 0;  // row 0..14 from the top
    std::uint8_t score = 0;
    std::array<std::int32_t, maxchildren> next{};  // children; 0 marks an empty slot
    std::int32_t parent = 0;
};

struct histentry {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
};

struct textbox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Where "showing a score" lands: the window's scroll bar and text box. The tree procedures set
// the bar first and then the text; a window implements this, a test records the calls.
class ScoreDisplay {
public:
    virtual ~ScoreDisplay() = default;
    virtual void setBarValue(int value) = 0;
    virtual void setText(const std::string& text) = 0;
};

// What entering a move under the current node would do.
enum class Room {
    follow,       // the current node already has this move
    create,       // a new child would be created
    nochildslot,  // all child slots of the current node are in use
    norecord,     // every record of movelist is in use
};

class EditorState {
public:
    explicit EditorState(ScoreDisplay* display = nullptr);
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    void setdisplay(ScoreDisplay* display) { display_ = display; }

    // Tree procedures. The entering pair reads the move from movehist[moveno]; the stepping pair
    // expects the caller to have taken the stone off the board and lowered moveno already.
    void addmovelist(int value);    // follow or create, and show the score arrived at
    void addmovelistex(int value);  // the same without touching the score display
    void backmovelist();            // to the parent, showing its score
    void delmovelist();             // to the parent, detaching the node left

    // What entering (x, y) under curnode would do; callers ask before they place a stone, so a
    // move the tables have no room for never reaches the board.
    [[nodiscard]] Room roomfor(int x, int y) const;

    FreshTable<movenode> movelist;  // maxnodes records, all zero at creation
    std::int32_t curnode = 0;
    std::int32_t nodecount = 1;  // records in use, the root included; also the next free one

    std::array<std::array<std::uint8_t, boardsize>, boardsize>
        board{};                                     // board[x][y]: 0 or stone number
    std::array<histentry, maxmoves + 1> movehist{};  // entry k: stone k, 1..225 (entry 0 unused)
    std::int16_t moveno = 1;                         // number of the next stone, 1..226
    std::int16_t curx = 0;  // board cell under the pointer, -1 when off the board
    std::int16_t cury = 0;
    textbox textrect{};  // scratch rectangle of the board drawing

private:
    void enter(int value, bool show);
    void showscore(int score);

    ScoreDisplay* display_ = nullptr;
};

}  // namespace core
