// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the board shows of a position, described once: the stones with their numbers, the last
// one, the runs of five it completes under the rule, the continuations with their scores and the
// best of them, renju's forbidden points on black's turn, and in the window the move an engine
// prefers. The window's surface (Board::refreshscr) and the
// picture of a position as SVG (svgpicture) are both drawn from it, so they show the same things
// in the same places.

#include "board/board_geometry.h"
#include "core/editor_state.h"
#include "core/five.h"
#include "core/forbidden.h"
#include "core/rules.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace board {

struct Scene {
    struct Stone {
        std::uint8_t x = 0;
        std::uint8_t y = 0;
        int number = 0;  // odd: black, even: white
    };
    struct Mark {
        std::uint8_t x = 0;
        std::uint8_t y = 0;
        std::uint8_t score = 0;
        bool commented = false;  // the move carries a comment (the book's notes)
        bool labelled = false;   // a label of the position stands on its cell
    };
    std::array<Stone, core::maxmoves> stones{};  // column by column, as the board is scanned
    int stonecount = 0;
    int last = 0;                                 // the last stone's number, 0 on an empty board
    std::array<Mark, core::maxchildren> marks{};  // the continuations, in slot order
    int markcount = 0;
    int best = -1;        // the index in marks of the best continuation, -1 when there is none
    bool scores = false;  // the scores view: each mark's score, a ring round the best
    core::FiveRuns fives;     // under the rule described
    core::CellSet forbidden;  // renju's forbidden points, while black is to move
    struct Point {
        std::uint8_t x = 0;
        std::uint8_t y = 0;
    };
    std::optional<Point> engine;  // the engine's move, in the window once it was asked
    // The labels of the position (the book's notes), one a cell; none unless a NoteSource gives
    // them.
    struct Label {
        std::uint8_t x = 0;
        std::uint8_t y = 0;
        QString text;
    };
    std::vector<Label> labels;
};

// Where the board finds the notes on the position it draws (the window answers from the book's
// notes): the labels of the position and the continuations that carry a comment.
class NoteSource {
public:
    // Adds the labels of the position on the board to scene (its stones and marks described)
    // and sets commented on the marks of continuations that carry a comment.
    virtual void annotate(const core::EditorState& state, Scene& scene) const = 0;

protected:
    ~NoteSource() = default;
};

// Marks the scene's continuations whose cell has one of its labels (Mark::labelled).
void placelabels(Scene& scene);

// The scene of the editor's board: with the scores view or not, the runs of five that win under
// rule, and with forbidden under renju the points black may not play when it is black's turn
// (none once the game is won).
[[nodiscard]] Scene describe(const core::EditorState& state, bool scores,
                             core::Rule rule = core::Rule::freestyle, bool forbidden = false);

class Surface;
// Draws the scene over the board picture (Board::refreshscr does, with the editor state's
// textrect as the numbers' scratch rectangle).
void draw(const Scene& scene, Surface& surface, core::textbox& textrect);
// The scene's notes: its labels and the comment bars of its marks (draw calls it after the
// marks, before the forbidden crosses and the engine's move; neither reaches a label's box).
void drawnotes(const Scene& scene, Surface& surface);

// Where the pieces of a scene go, in logical pixels, for every way of drawing it.
// The top-left corner of a stone's number at ratio 1 (the textrect the window's design uses).
inline int numberleft(int x, int number) {
    return 27 * x + 13 - (number > 9 ? 4 : 0) - (number > 99 ? 4 : 0);
}
inline int numbertop(int y) {
    return 27 * y + 10;
}
// The scores view: each continuation's mark is a plate of the marks' blue bearing its score in
// the board's colour, in digits of a 4 x 9 grid one pixel apart, the plate one pixel beyond them
// all round (11 pixels tall) and never narrower than the mark, centred on the cell; the best one
// is framed by a line one pixel wide, one pixel off the plate. Digits 9 pixels tall do not fit
// under a mark and a ring within a cell's 27 pixels without reaching the stones of the next row
// or, on row 1, the column letters; on the mark's place the plate and its frame stay within 10
// pixels of the centre, clear of the stones beside it, of the engine's corner brackets and of
// the board's labels.
inline constexpr int plateheight = digitheight + 2;
inline int platewidth(int score) {
    const int digits = score >= 100 ? 3 : score >= 10 ? 2 : 1;
    return std::max(5 * digits + 1, 9);
}
inline int plateleft(int x, int score) {
    return 27 * x + 15 - platewidth(score) / 2;
}
inline int platetop(int y) {
    return 27 * y + 15 - plateheight / 2;
}
inline constexpr double fivewidth = 3.0;  // the line through five in a row, pixels
// The book's notes on the board. A label on an empty cell is its text in labelcolour on a patch
// of the board's colour (so no grid line crosses it), at most labelwidth wide and labelheight
// tall, centred on the cell; a label on a continuation's cell is the continuation's mark: a plate
// of the marks' blue bearing the label in the board's colour, at most markplatewidth wide and
// markplateheight tall, in the place of the dot (with the scores view on, the score's plate is
// the mark and the label is in the cell's tooltip alone, as is a label on a stone). A text wider
// than its place is cut after its last character that fits. A continuation whose move carries a
// comment gets a bar of the marks' blue under its mark, commentbarwidth wide and
// commentbarheight tall, its top commentbartop below the cell's centre. All of it stays within
// the cell, clear of the stones around, of the engine's brackets, of the scores view's plate and
// frame, and of one another.
inline constexpr int labelwidth = 25;
inline constexpr int labelheight = 14;
inline constexpr int markplatewidth = 21;
inline constexpr int markplateheight = 13;
inline constexpr int commentbarwidth = 9;
inline constexpr int commentbarheight = 2;
inline constexpr int commentbartop = 9;
inline constexpr std::uint32_t labelcolour = 0x006400;  // dark green: no stone, mark or number
// The engine's move: a bracket at each corner of the square a stone on the cell would fill (25
// pixels from 27 * x + 3), each arm this long and this thick. It stays clear of the grid lines,
// the continuation's mark, ring and score plate on its cell, and of the stones beside it.
inline constexpr int enginearm = 6;
inline constexpr int enginethick = 2;
inline int engineleft(int x) {
    return 27 * x + 3;
}
// Renju's forbidden point: a cross through it, its middle left open. Each of its four strokes
// runs diagonally from forbiddenreach pixels off the point's centre pixel towards it,
// forbiddenstroke rows long and two pixels wide (the second towards the point's column), so it
// stays clear of what the point may carry (a continuation's mark, its score plate and the best
// one's frame, which reach 7 rows above and below the centre) and of the engine's brackets in
// the corners, the grid lines and the stones beside.
inline constexpr int forbiddenreach = 10;
inline constexpr int forbiddenstroke = 3;
inline std::array<std::array<int, 2>, 8 * forbiddenstroke> forbiddenpixels(int x, int y) {
    std::array<std::array<int, 2>, 8 * forbiddenstroke> pixels{};
    const int cx = 27 * x + 15;
    const int cy = 27 * y + 15;
    std::size_t n = 0;
    for (const int sx : {-1, 1}) {
        for (const int sy : {-1, 1}) {
            for (int k = 0; k < forbiddenstroke; ++k) {
                const int d = forbiddenreach - k;
                pixels[n++] = {cx + sx * d, cy + sy * d};
                pixels[n++] = {cx + sx * (d - 1), cy + sy * d};
            }
        }
    }
    return pixels;
}

// The scene as an SVG document of the board's 435 x 435 logical pixels, scaled by scale: the
// board picture, stones, outlines, numbers (from the numbers' face's outlines), marks, scores and
// the line through five, each at its place in the window.
QByteArray svgpicture(const Scene& scene, double scale);

}  // namespace board
