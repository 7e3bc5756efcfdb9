// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's persistent drawing surface: an image of the whole client area that the window
// shows on every repaint, so drawing works while the window is hidden and nothing needs redrawing
// when it is uncovered. Positions of dots and circles are in twips, sizes of dots in pixels, text
// positions in pixels, as the board drawing gives them.

#include "core/editor_state.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace board {

class Surface {
public:
    // devicepixelratio: physical pixels per logical pixel, so the board stays sharp on HiDPI
    // screens; the layout itself is in logical pixels.
    explicit Surface(qreal devicepixelratio = 1.0);

    void setdevicepixelratio(qreal ratio);
    [[nodiscard]] qreal devicepixelratio() const { return image_.devicePixelRatio(); }

    // Back to the background colour with the board picture at the top-left corner.
    void clear();
    // A filled disc of the given diameter in pixels, centred on a point in twips.
    void dot(int diameter, std::uint32_t colour, double xtwips, double ytwips);
    // An unfilled circle with a 1-pixel line, centre and radius in twips.
    void circle(std::uint32_t colour, double xtwips, double ytwips, double radiustwips);

    void settextcolor(std::uint32_t colour) { textcolour_ = colour; }
    [[nodiscard]] std::uint32_t textcolor() const { return textcolour_; }
    // One line of text with its top-left corner at the rectangle's left and top, not clipped, on
    // a transparent background, in the surface's font and the current text colour.
    void drawtext(const QString& text, const core::textbox& rect);

    [[nodiscard]] const QFont& font() const { return font_; }

    [[nodiscard]] const QImage& image() const { return image_; }
    QImage& image() { return image_; }

    // The board picture for a pixel ratio, 435 x 435 logical pixels: at ratio 1 the embedded
    // board.png, at any other drawn for that ratio once (board/picture.h) and kept.
    static const QImage& picture(qreal ratio = 1.0);
    // The font of the move numbers: a Song-style face, 9 point (12 px), bold, two-coloured.
    static QFont numberfont();

    // The face the numbers are drawn in at this ratio: numberfont() at ratio 1; at any other a
    // face with hinting, sized for the ratio (surface.cpp says why).
    [[nodiscard]] const QFont& scaledfont() const { return scaledfont_; }

    // A straight stroke `width` pixels wide with round ends, between two points in twips.
    void segment(double width, std::uint32_t colour, double x1twips, double y1twips, double x2twips,
                 double y2twips);
    // The rectangle from (left, top) to (right, bottom), exclusive, in logical pixels, filled on
    // whole device pixels: each edge at its rounded device pixel.
    void fillrect(int left, int top, int right, int bottom, std::uint32_t colour);
    // A number in small digits, 9 pixels tall, its top-left corner at (left, top) in pixels. The
    // digits are a 4 x 9 grid each, one pixel apart, every grid cell set on whole device pixels,
    // so they read alike at any ratio.
    void smallnumber(int value, std::uint32_t colour, int left, int top);
    // The width in pixels of a number in small digits.
    static int smallnumberwidth(int value);
    // The rows of a small digit from the top, four columns each, the leftmost the highest bit.
    static const std::array<std::uint8_t, 9>& smalldigit(int digit);

    // A stone's number as an outline in logical pixels from its text rectangle's top-left corner,
    // in the face and at the place the numbers have at large ratios: for drawings without pixels.
    static QPainterPath numberoutline(const QString& text);

private:
    void fillring(double cx, double cy, double inner, double outer, std::uint32_t colour);
    const std::vector<QPoint>& inkof(const QString& text);

    QImage image_;
    QFont font_;
    QFont scaledfont_;
    std::uint32_t textcolour_ = 0;
    std::map<QString, std::vector<QPoint>> ink_;  // the pixels each text drawn so far inks
};

}  // namespace board
