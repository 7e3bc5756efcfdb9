// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Geometry of the board and the window in twips (1440 per inch) and logical pixels. The layout
// is made for 15 twips per logical pixel; Qt scales logical pixels to the screen as a whole.

#include <cmath>
#include <cstdint>

namespace board {

inline constexpr int twipsperpixel = 15;

inline constexpr int celltwips = 405;      // width and height of one cell
inline constexpr double nearedge = 22.5;   // first twip of the board area
inline constexpr double faredge = 6097.5;  // last twip of the board area (22.5 + 15 * 405)
inline constexpr int centretwips = 225;    // centre of cell 0; cell c at 225 + 405 * c

inline constexpr int cellpixels = 27;  // cell pitch in pixels
inline constexpr int firstline = 15;   // first and last grid line in pixels
inline constexpr int lastline = 393;
inline constexpr int picturesize = 435;  // the board picture, square

inline constexpr int clientwidth = 634;  // the window's client area in pixels
inline constexpr int clientheight = 435;

inline constexpr int stonediameter = 25;   // pixels
inline constexpr int markdiameter = 8;     // continuation mark, pixels
inline constexpr int outlineradius = 185;  // white stone's outline, twips
inline constexpr int outlinedrop = 5;      // the outline's centre lies 5 twips below the stone's
inline constexpr int digitheight = 9;      // the scores view's small digits, pixels

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t background = 0xFFDF02;  // (255, 223, 2)
inline constexpr std::uint32_t black = 0x000000;
inline constexpr std::uint32_t white = 0xFFFFFF;
inline constexpr std::uint32_t markcolour = 0x0020FD;  // (0, 32, 253)
inline constexpr std::uint32_t highlight = 0xFF0000;   // XORed into the last stone's number colour
// The line through five in a row: the marks' blue, which neither colour of stone nor either
// colour of the last number (cyan, red) is.
inline constexpr std::uint32_t fivecolour = markcolour;
// The engine's move: crimson, which no stone, number, mark or line of the board is.
inline constexpr std::uint32_t enginecolour = 0xDC143C;
// Renju's forbidden points: red, as forbidden is marked, which no mark, line or the engine's
// bracket is (only the last white stone's number is red, and a forbidden point holds no stone).
inline constexpr std::uint32_t forbiddencolour = 0xFF0000;

inline constexpr int centreof(int cell) {
    return centretwips + celltwips * cell;
}

// The board cell (0..14) under a pointer coordinate in twips, or -1 off the board. The offset
// from the near edge is rounded to a whole twip, a half going to the even neighbour, and divided
// by the cell width. The edges themselves are on the board; the last half twip, which the
// division would put in a sixteenth cell, is off it.
inline int cellat(double twips) {
    if (!(twips >= nearedge && twips <= faredge)) {
        return -1;
    }
    const double offset = twips - nearedge;
    double whole = std::floor(offset);
    const double fraction = offset - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    const int cell = static_cast<int>(whole) / celltwips;
    return cell < 15 ? cell : -1;
}

}  // namespace board
