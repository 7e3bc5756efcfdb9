#pragma once

// The window's persistent drawing surface: an image of the whole client area that the window
// shows on every repaint, so drawing works while the window is hidden and nothing needs redrawing
// when it is uncovered. Positions of dots and circles are in twips, sizes of dots in pixels, text
// positions in pixels, as the board drawing gives them.

#include "core/editor_state.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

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

    // The width in logical pixels of the outline that gives the numbers, drawn from the face's
    // outlines at this ratio, the weight of the bitmap-hinted face at ratio 1 (0 at ratio 1).
    [[nodiscard]] double numberweight() const { return weight_; }

private:
    void fillring(double cx, double cy, double inner, double outer, std::uint32_t colour);
    const std::vector<QPoint>& inkof(const QString& text);

    QImage image_;
    QFont font_;
    double weight_ = 0.0;
    std::uint32_t textcolour_ = 0;
    std::map<QString, std::vector<QPoint>> ink_;  // the pixels each text drawn so far inks
};

}  // namespace board
