// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Game records of Piskvork, the Gomocup tournament manager (.psq): one game, read as one line of
// the book from the empty board. The layout, as Piskvork writes and reads it (see DESIGN.md):
// - the first line "Piskvorky <width>x<height>, <level>:<level>, <starter>", e.g. "Piskvorky
//   15x15, 11:11, 0"; only 15 x 15 is read, another size is refused naming it;
// - one move per line, "x,y,time": x the column from the left and y the row from the top, both
//   from 1, time the milliseconds the move took (it may be missing);
// - after the last move, lines that are not moves: the two players' names, the result code, and
//   in Gomocup's archives the rule. The moves end at the first line that is neither x,y nor
//   shaped like it (two or three fields between commas, two of them numbers).
// The moves keep their order (black first); a move off the 15 x 15 board (a number with a sign
// too, as Piskvork reads them), on a cell the game already holds, or a line shaped like a move
// whose numbers do not read ("x,9,0", "8.0,8,0") ends the line there, and the moves after it
// are counted, not entered.

#include "library/exchange/source_tree.h"
#include "library/tree/book_staging.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace library {

struct PsqFault {
    enum class Kind {
        notpsq,     // the first line is not "Piskvorky <width>x<height>, ..."
        boardsize,  // a board other than 15 x 15
    };
    Kind kind = Kind::notpsq;
    std::size_t line = 1;  // 1-based
    std::string value;     // the size named, as the file has it
};

// In the user's language (library/disk/words.h): e.g. "line 1: a board of 20x20, not 15x15".
std::string describe(const PsqFault& fault);

struct PsqRead {
    std::size_t moves = 0;      // move lines of the game
    std::size_t entered = 0;    // of them, moves of the book's line (new or already there)
    std::size_t offboard = 0;   // a move off the board, which ends the line
    std::size_t takencell = 0;  // a move on a cell the game already holds, which ends the line
    // A line shaped like a move whose numbers do not read ("x,9,0", "8.0,8,0"), which ends the
    // line; its line number (from 1) and its first 256 bytes, blanks about it taken off, as the
    // file has them (printable makes them fit a message).
    std::size_t unreadable = 0;
    std::size_t unreadableline = 0;
    std::string unreadabletext;
    std::size_t below = 0;      // moves after the one that ended the line
    std::vector<std::int32_t> defaultednodes;  // the new moves (all at the given score)
    SourceFit fit;
};

// Reads one game record into the builder (cleared first) as a line of the book, its first
// `depth` moves, every new move at `score` (the record holds none).
std::optional<PsqFault> parsepsq(std::span<const std::uint8_t> psq, TreeBuilder& builder,
                                 std::uint8_t score, PsqRead* read = nullptr,
                                 int depth = core::maxmoves);

}  // namespace library
