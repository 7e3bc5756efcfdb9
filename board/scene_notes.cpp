// SPDX-License-Identifier: GPL-3.0-or-later
// The book's notes on the board: the labels of a position and the bar under a continuation that
// carries a comment (scene.h says where each goes).
#include "board/scene.h"
#include "board/surface.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace board {

void placelabels(Scene& scene) {
    std::array<std::array<bool, core::boardsize>, core::boardsize> labelled{};
    for (const Scene::Label& label : scene.labels) {
        labelled[label.x][label.y] = true;
    }
    for (int i = 0; i < scene.markcount; ++i) {
        Scene::Mark& m = scene.marks[static_cast<std::size_t>(i)];
        m.labelled = labelled[m.x][m.y];
    }
}

namespace {

// The labels' face: the numbers' Song face, 12 pixels, bold as they are on a free cell, where thin
// strokes of one colour would be lost among the grid's lines. At ratio 1 in two colours, as the
// numbers are, so a label's pixels are the same on every run; at any other ratio smoothed, where
// the face has no bitmaps.
QFont labelfont(qreal ratio, bool onmark) {
    QFont font = Surface::numberfont();
    font.setBold(!onmark);
    font.setStyleStrategy(qFuzzyCompare(ratio, 1.0) ? QFont::NoAntialias : QFont::PreferDefault);
    return font;
}

// The longest beginning of text, in whole characters, no wider than width.
QString fitting(const QString& text, const QFontMetricsF& metrics, qreal width) {
    QString fit = text;
    while (!fit.isEmpty() && metrics.horizontalAdvance(fit) > width) {
        fit.chop(fit.size() >= 2 && fit.at(fit.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return fit;
}

// One label in a box centred on its cell: a patch of ground colour and the text in ink, cut to
// the box.
void drawlabel(Surface& surface, const Scene::Label& label, bool onmark) {
    const QFont font = labelfont(surface.devicepixelratio(), onmark);
    const QFontMetricsF metrics(font);
    const int most = onmark ? markplatewidth : labelwidth;
    const int padding = onmark ? 4 : 2;
    const QString text = fitting(label.text, metrics, most - padding);
    const int width =
        std::clamp(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + padding,
                   onmark ? markdiameter + 1 : 1, most);
    const int height = onmark ? markplateheight : labelheight;
    const int left = 27 * label.x + 15 - width / 2;
    const int top = 27 * label.y + 15 - height / 2;
    surface.fillrect(left, top, left + width, top + height, onmark ? markcolour : background);
    // The ink centred in the box, whatever the face's ascent and descent.
    const QRectF ink = metrics.tightBoundingRect(text);
    QPainter p(&surface.image());
    p.setClipRect(QRect(left, top, width, height));
    p.setFont(font);
    p.setPen(QColor::fromRgb(0xFF000000u | (onmark ? background : labelcolour)));
    p.drawText(QPointF(std::round(left + (width - ink.width()) / 2 - ink.left()),
                       std::round(top + (height - ink.height()) / 2 - ink.top())),
               text);
}

}  // namespace

void drawnotes(const Scene& scene, Surface& surface) {
    std::array<std::array<bool, core::boardsize>, core::boardsize> stone{};
    for (int i = 0; i < scene.stonecount; ++i) {
        const Scene::Stone& s = scene.stones[static_cast<std::size_t>(i)];
        stone[s.x][s.y] = true;
    }
    std::array<std::array<bool, core::boardsize>, core::boardsize> marked{};
    for (int i = 0; i < scene.markcount; ++i) {
        const Scene::Mark& m = scene.marks[static_cast<std::size_t>(i)];
        marked[m.x][m.y] = true;
        if (m.commented) {
            const int left = 27 * m.x + 15 - commentbarwidth / 2;
            const int top = 27 * m.y + 15 + commentbartop;
            surface.fillrect(left, top, left + commentbarwidth, top + commentbarheight, markcolour);
        }
    }
    for (const Scene::Label& label : scene.labels) {
        // On a stone there is no room, and with the scores view the score's plate is the mark.
        if (stone[label.x][label.y] || (marked[label.x][label.y] && scene.scores)) {
            continue;
        }
        drawlabel(surface, label, marked[label.x][label.y]);
    }
}

}  // namespace board
