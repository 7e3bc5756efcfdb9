// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The board picture and the program's icon, each drawn from one description at any scale. The
// window shows the board picture at its screen's pixel ratio; tools/board-picture writes the
// renderings the program ships (board/assets/, desktop/icons/) from the same code.

#include <QByteArray>
#include <QImage>
#include <QPainterPath>

#include <array>
#include <utility>

namespace board {

// The board picture for a device pixel ratio: a square of lround(435 * ratio) device pixels in
// two colours, the board colour and black. Every length of the layout (in logical pixels) is
// scaled, then set on whole device pixels: all grid lines have one width, lround(ratio) pixels
// (at least 1), the star points are discs about the lines' middle, and the labels are set in a
// face sized for the ratio. At ratio 1 this is board/assets/board.png.
QImage drawboardpicture(double ratio);

// The board picture's labels (the column letters and the row numbers) as outlines in logical
// pixels, placed by the rules drawboardpicture sets them by, for drawings without pixels (the
// SVG picture of a position). The grid and the star points are plain geometry: gridline() and
// starpoints.
QPainterPath boardlabels();
// The middle of grid line k (0..14) in logical pixels.
inline double gridmiddle(int k) {
    return 15 + 27 * k + 0.5;
}
inline constexpr std::array<std::pair<int, int>, 5> starpoints{
    {{3, 3}, {11, 3}, {7, 7}, {3, 11}, {11, 11}}};
inline constexpr double starradius = 2.5;

// The icon as a size x size image with an alpha channel: a yellow board with a black and a white
// stone and a mark. At 32 this is board/assets/icon.png, the window's icon.
QImage drawicon(int size);
// The same icon as SVG, a 32-unit square.
QByteArray iconsvg();

}  // namespace board
