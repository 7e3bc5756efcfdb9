// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Renju's forbidden points: the empty cells where black may not play. A black stone put on a
// cell makes, in each of the four lines through it:
// - a five: exactly five black stones in a row. Never forbidden, whatever else the stone makes:
//   the move wins.
// - an overline: six or more in a row. Forbidden.
// - fours: four black stones, the new one among them, that one more black stone on an empty
//   cell turns into a five. Two such cells with the same four stones between them (the
//   straight four, _XXXX_) are one four; a line can hold two (X_XXX_X, XX_XX_XX). Two fours or
//   more, in one line or in several, are forbidden.
// - a three, in a line without a four: an empty cell where a black stone makes a straight four
//   with the new one (four in a row whose ends are empty and each make a five), when black may
//   play there, the new stone on the board: that move is judged by these same rules, so a three
//   whose straight four would itself be forbidden, or cannot be made, is no three. Two threes
//   or more are forbidden.
// Whose turn it is plays no part: the cells are those black may not play when it is its turn.

#include "core/rules.h"

#include <bitset>
#include <cstdint>
#include <string_view>

namespace core {

// Why black may not play on a cell, most telling first.
enum class Forbidden : std::uint8_t { no, overline, doublefour, doublethree };

// The reason as rows for scripts write it: "overline", "double-four", "double-three"; "" for no.
[[nodiscard]] std::string_view forbiddenname(Forbidden why);

// Whether black may play at (x, y), and if not, why. An occupied cell is no forbidden point.
[[nodiscard]] Forbidden forbiddenat(const Stones& stones, int x, int y);

// A set of cells of the board, bit y * boardsize + x.
using CellSet = std::bitset<boardsize * boardsize>;

// Every cell where black may not play.
[[nodiscard]] CellSet forbiddencells(const Stones& stones);

}  // namespace core
