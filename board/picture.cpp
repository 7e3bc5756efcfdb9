// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/picture.h"

#include "board/board_geometry.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace board {

namespace {

constexpr QRgb boardcolour = 0xFF000000u | background;
constexpr QRgb ink = 0xFF000000u;

// A logical length in device pixels, rounded half away from zero.
int device(double logical, double ratio) {
    return static_cast<int>(std::lround(logical * ratio));
}

// The whole-pixel shift that brings a span's middle nearest to a point, a half going up.
int shiftto(double point, double first, double length) {
    return static_cast<int>(std::floor(point - (first + length / 2.0) + 0.5));
}

QFont labelfont(int pixelsize, bool condensed = false) {
    QFont font;
    if (condensed) {
        font.setFamilies({QStringLiteral("DejaVu Serif Condensed"), QStringLiteral("DejaVu Serif"),
                          QStringLiteral("serif")});
    } else {
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif"),
                          QStringLiteral("serif")});
    }
    font.setPixelSize(pixelsize);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Text rendered black on white in device pixels, its baseline 50 logical pixels down and its
// start 20 across: room enough for any label at the ratio.
class Label {
public:
    Label(const QString& text, const QFont& font, double ratio)
        : image_(device(100, ratio), device(80, ratio), QImage::Format_RGB32) {
        image_.fill(Qt::white);
        QPainter p(&image_);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(device(20, ratio), device(50, ratio)), text);
        p.end();
        for (int y = 0; y < image_.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            for (int x = 0; x < image_.width(); ++x) {
                if (qGray(line[x]) < 128) {
                    box_ = box_.united(QRect(x, y, 1, 1));
                }
            }
        }
    }
    // The ink's bounding box in the rendering.
    [[nodiscard]] const QRect& box() const { return box_; }

    // Copies the ink into target, moved by (dx, dy).
    void stamp(QImage& target, int dx, int dy) const {
        for (int y = box_.top(); y <= box_.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            const int ty = y + dy;
            if (ty < 0 || ty >= target.height()) {
                continue;
            }
            auto* out = reinterpret_cast<QRgb*>(target.scanLine(ty));
            for (int x = box_.left(); x <= box_.right(); ++x) {
                const int tx = x + dx;
                if (qGray(line[x]) < 128 && tx >= 0 && tx < target.width()) {
                    out[tx] = ink;
                }
            }
        }
    }

private:
    QImage image_;
    QRect box_;
};

// One grid line: its first device pixel and its width. The line of logical pixel l is centred on
// that pixel's middle, (l + 0.5) * ratio.
struct Line {
    int first;
    int width;
    [[nodiscard]] double middle() const { return first + width / 2.0; }
};

Line gridline(int k, double ratio) {
    const int width = std::max(1, static_cast<int>(std::lround(ratio)));
    const double middle = (firstline + cellpixels * k + 0.5) * ratio;
    return {static_cast<int>(std::lround(middle - width / 2.0)), width};
}

void fill(QImage& image, int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line + left, line + right + 1, ink);
    }
}

// A disc of the device pixels whose middles lie within radius of (cx, cy).
void disc(QImage& image, double cx, double cy, double radius) {
    for (int y = static_cast<int>(std::floor(cy - radius)); y <= std::ceil(cy + radius); ++y) {
        for (int x = static_cast<int>(std::floor(cx - radius)); x <= std::ceil(cx + radius); ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius) {
                image.setPixel(x, y, ink);
            }
        }
    }
}

}  // namespace

// The layout in logical pixels: a 15 x 15 grid of 1-pixel lines at 15 + 27 k from 15 to 393,
// star points of radius 2.5 on the four 4-4 points and the centre, the column letters A..O in the
// band of rows 407..419 under the grid and the row numbers 15..1 to its right, in a bold serif
// face whose capital H is 13 pixels tall.
QImage drawboardpicture(double ratio) {
    const int size = device(picturesize, ratio);
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(boardcolour);
    const Line first = gridline(0, ratio);
    const Line last = gridline(14, ratio);
    for (int k = 0; k < 15; ++k) {
        const Line line = gridline(k, ratio);
        fill(image, line.first, first.first, line.first + line.width - 1,
             last.first + last.width - 1);
        fill(image, first.first, line.first, last.first + last.width - 1,
             line.first + line.width - 1);
    }
    for (const auto& [kx, ky] : starpoints) {
        disc(image, gridline(kx, ratio).middle(), gridline(ky, ratio).middle(), starradius * ratio);
    }

    // The largest size whose capital H is at most 13 logical pixels tall.
    const int hheight = device(13, ratio);
    int fontsize = std::max(1, static_cast<int>(10 * ratio));
    while (Label(QStringLiteral("H"), labelfont(fontsize + 1), ratio).box().height() <= hheight) {
        ++fontsize;
    }
    const QFont font = labelfont(fontsize);
    const QRect h = Label(QStringLiteral("H"), font, ratio).box();
    // Column letters: the capital H's ink ends on the last row of the band (row 419), and every
    // letter shares its baseline, centred on its line. A letter that reaches below the baseline
    // (J) is made small enough to stay within one row above and below that band, and centred in
    // it.
    const int hbottom = device(420, ratio) - 1;
    const double bandmiddle = hbottom + 1 - h.height() / 2.0;
    for (int k = 0; k < 15; ++k) {
        const QString letter(QChar(u'A' + k));
        const double middle = gridline(k, ratio).middle();
        Label text(letter, font, ratio);
        if (text.box().bottom() <= h.bottom()) {
            text.stamp(image, shiftto(middle, text.box().left(), text.box().width()),
                       hbottom - h.bottom());
            continue;
        }
        for (int smaller = fontsize - 1;
             text.box().height() > device(15, ratio) && smaller > device(6, ratio); --smaller) {
            text = Label(letter, labelfont(smaller), ratio);
        }
        text.stamp(image, shiftto(middle, text.box().left(), text.box().width()),
                   shiftto(bandmiddle, text.box().top(), text.box().height()));
    }
    // Row numbers: centred about the middle of column 416, from 7 rows above their line to 5
    // below. Digits of the condensed face, set one pixel apart, so that two of them fit the 19
    // pixels beside the grid; a digit wider than 9 pixels is narrowed until it fits.
    const QFont digits = labelfont(fontsize, true);
    const int gap = std::max(1, device(1, ratio));
    for (int k = 0; k < 15; ++k) {
        const QString number = QString::number(15 - k);
        std::vector<Label> glyphs;
        int width = -gap;
        for (const QChar c : number) {
            QFont narrowed = digits;
            Label glyph(QString(c), narrowed, ratio);
            for (int stretch = 95; glyph.box().width() > device(9, ratio) && stretch >= 60;
                 stretch -= 5) {
                narrowed.setStretch(stretch);
                glyph = Label(QString(c), narrowed, ratio);
            }
            width += glyph.box().width() + gap;
            glyphs.push_back(std::move(glyph));
        }
        const int bottom =
            static_cast<int>(std::floor(gridline(k, ratio).middle() + 5.5 * ratio + 0.5)) - 1;
        int left = shiftto((416 + 0.5) * ratio, 0, width);
        for (const Label& glyph : glyphs) {
            glyph.stamp(image, left - glyph.box().left(), bottom - glyph.box().bottom());
            left += glyph.box().width() + gap;
        }
    }
    return image;
}

// The same rules as drawboardpicture's, on outlines: the face sized at a large scale (where its
// sizes come close to continuous), every label placed by its outline's bounds, then scaled down.
QPainterPath boardlabels() {
    constexpr double scale = 8.0;
    const auto outline = [](const QString& text, const QFont& font) {
        QPainterPath path;
        path.addText(0, 0, font, text);
        return path;
    };
    const double hheight = 13 * scale;
    int fontsize = static_cast<int>(10 * scale);
    while (outline(QStringLiteral("H"), labelfont(fontsize + 1)).boundingRect().height() <=
           hheight) {
        ++fontsize;
    }
    const QFont font = labelfont(fontsize);
    const QRectF h = outline(QStringLiteral("H"), font).boundingRect();
    QPainterPath labels;
    // Column letters: on the H's baseline with its ink ending at 420; a letter reaching below
    // it is made at most 15 tall and centred in the band.
    const double bandbottom = 420 * scale;
    const double bandmiddle = bandbottom - h.height() / 2.0;
    for (int k = 0; k < 15; ++k) {
        const QString letter(QChar(u'A' + k));
        QPainterPath path = outline(letter, font);
        const double middle = gridmiddle(k) * scale;
        if (path.boundingRect().bottom() <= h.bottom() + 0.5 * scale) {
            path.translate(middle - path.boundingRect().center().x(), bandbottom - h.bottom());
        } else {
            for (int smaller = fontsize - 1;
                 path.boundingRect().height() > 15 * scale && smaller > 6 * scale; --smaller) {
                path = outline(letter, labelfont(smaller));
            }
            path.translate(middle - path.boundingRect().center().x(),
                           bandmiddle - path.boundingRect().center().y());
        }
        labels.addPath(path);
    }
    // Row numbers: condensed digits one pixel apart, centred on 416.5, ending 5.5 below the line.
    const QFont digits = labelfont(fontsize, true);
    for (int k = 0; k < 15; ++k) {
        std::vector<QPainterPath> glyphs;
        double width = -scale;
        for (const QChar c : QString::number(15 - k)) {
            QFont narrowed = digits;
            QPainterPath glyph = outline(QString(c), narrowed);
            for (int stretch = 95; glyph.boundingRect().width() > 9 * scale && stretch >= 60;
                 stretch -= 5) {
                narrowed.setStretch(stretch);
                glyph = outline(QString(c), narrowed);
            }
            width += glyph.boundingRect().width() + scale;
            glyphs.push_back(glyph);
        }
        const double bottom = (gridmiddle(k) + 5.5) * scale;
        double left = 416.5 * scale - width / 2.0;
        for (QPainterPath& glyph : glyphs) {
            const QRectF box = glyph.boundingRect();
            glyph.translate(left - box.left(), bottom - box.bottom());
            labels.addPath(glyph);
            left += box.width() + scale;
        }
    }
    QTransform down;
    down.scale(1 / scale, 1 / scale);
    return down.map(labels);
}

namespace {

// The icon's shapes in a 32-unit square, handed to a painter or an SVG writer in drawing order:
// a rounded yellow square, a 4 x 4 grid, a black stone, a white stone with a black outline and a
// blue mark. Lines and outlines are one unit wide with square ends.
template <class Canvas> void iconshapes(Canvas& canvas) {
    canvas.roundedsquare(1, 1, 30, 4, background);
    for (int k = 0; k < 4; ++k) {
        const double t = 5.5 + 7 * k;
        canvas.line(t, 5.5, t, 26.5);
        canvas.line(5.5, t, 26.5, t);
    }
    canvas.disc(12.5, 12.5, 5, black, false);
    canvas.disc(19.5, 19.5, 4.5, white, true);
    canvas.disc(19.5, 12.5, 2, markcolour, false);
}

QColor colourof(std::uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

class PainterCanvas {
public:
    explicit PainterCanvas(QPainter& p) : p_(p) {}
    void roundedsquare(double x, double y, double side, double radius, std::uint32_t colour) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(colourof(colour));
        p_.drawRoundedRect(QRectF(x, y, side, side), radius, radius);
    }
    void line(double x1, double y1, double x2, double y2) {
        p_.setPen(QPen(Qt::black, 1));
        p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void disc(double cx, double cy, double radius, std::uint32_t colour, bool outlined) {
        p_.setPen(outlined ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
        p_.setBrush(colourof(colour));
        p_.drawEllipse(QPointF(cx, cy), radius, radius);
    }

private:
    QPainter& p_;
};

class SvgCanvas {
public:
    void roundedsquare(double x, double y, double side, double radius, std::uint32_t colour) {
        svg_ += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"%4\" "
                               "ry=\"%4\" fill=\"%5\"/>\n")
                    .arg(x)
                    .arg(y)
                    .arg(side)
                    .arg(radius)
                    .arg(hex(colour));
    }
    void line(double x1, double y1, double x2, double y2) {
        svg_ += QStringLiteral("  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"#000000\" "
                               "stroke-width=\"1\" stroke-linecap=\"square\"/>\n")
                    .arg(x1)
                    .arg(y1)
                    .arg(x2)
                    .arg(y2);
    }
    void disc(double cx, double cy, double radius, std::uint32_t colour, bool outlined) {
        svg_ += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"%5/>\n")
                    .arg(cx)
                    .arg(cy)
                    .arg(radius)
                    .arg(hex(colour), outlined
                                          ? QStringLiteral(" stroke=\"#000000\" stroke-width=\"1\"")
                                          : QString());
    }
    [[nodiscard]] QByteArray text() const {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" "
                               "height=\"32\" viewBox=\"0 0 32 32\">\n") +
                svg_ + QStringLiteral("</svg>\n"))
            .toUtf8();
    }

private:
    static QString hex(std::uint32_t colour) {
        return QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0'));
    }
    QString svg_;
};

}  // namespace

QImage drawicon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    PainterCanvas canvas(p);
    iconshapes(canvas);
    return image;
}

QByteArray iconsvg() {
    SvgCanvas canvas;
    iconshapes(canvas);
    return canvas.text();
}

}  // namespace board
