// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/surface.h"

#include "board/board_geometry.h"
#include "board/picture.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace board {

namespace {

bool atratioone(qreal ratio) {
    return qFuzzyCompare(ratio, 1.0);
}

// The pixels a text inks, as offsets from its top-left corner in device pixels: the text is
// drawn once, white on black, and every lit pixel kept. At ratio 1 the painter draws the face's
// bitmap-hinted bold glyphs.
std::vector<QPoint> inkpixels(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    QImage scratch(metrics.horizontalAdvance(text) + metrics.height(), metrics.height() * 2,
                   QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
        QPainter p(&scratch);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
    }
    std::vector<QPoint> pixels;
    for (int y = 0; y < scratch.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            if (qGray(line[x]) >= 128) {
                pixels.emplace_back(x, y);
            }
        }
    }
    return pixels;
}

QRect boxof(const std::vector<QPoint>& pixels) {
    QRect box;
    for (const QPoint& p : pixels) {
        box = box.united(QRect(p, QSize(1, 1)));
    }
    return box;
}

// The face of the numbers at ratios other than 1. The Song face has bitmaps up to 16 pixels and no
// hinting, so its outlines at 15 pixels and more, drawn in two colours, either lose thin strokes
// or, made as bold as its bitmaps, close the openings of 3, 5, 6 and 9 (a 3 then reads 8). A face
// with hinting instructions keeps every stroke whole and every opening open at any pixel size:
// DejaVu's sans face (its serif face, whose labels frame the board, is lighter than the Song
// bitmaps made bold), condensed to the Song digits' width.
QFont hintedfont(int pixelsize, int stretch) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("sans-serif")});
    font.setPixelSize(pixelsize);
    font.setBold(true);
    font.setStretch(stretch);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The hinted face sized for a ratio: digits as tall as the Song digits at ratio 1 times the
// ratio (the largest pixel size that is not taller), and a number of three digits no wider (the
// largest stretch, down to 50, that is not wider).
QFont numberfontat(const QFont& song, qreal ratio) {
    const QString digits = QStringLiteral("0123456789");
    const QString widest = QStringLiteral("888");
    const QRect one = boxof(inkpixels(digits, song));
    const int height = static_cast<int>(std::lround(one.height() * ratio));
    const int width = static_cast<int>(std::lround(boxof(inkpixels(widest, song)).width() * ratio));
    int size = std::max(1, static_cast<int>(std::floor(one.height() * ratio)));
    while (boxof(inkpixels(digits, hintedfont(size + 1, 100))).height() <= height) {
        ++size;
    }
    // Narrower with every step down, so halved: the widest stretch that fits lies in low..high.
    const auto fits = [&](int stretch) {
        return boxof(inkpixels(widest, hintedfont(size, stretch))).width() <= width;
    };
    int low = 50;
    int high = 100;
    if (fits(high)) {
        low = high;
    }
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return hintedfont(size, low);
}

}  // namespace

Surface::Surface(qreal devicepixelratio) : font_(numberfont()) {
    setdevicepixelratio(devicepixelratio);
}

void Surface::setdevicepixelratio(qreal ratio) {
    const int w = static_cast<int>(std::lround(clientwidth * ratio));
    const int h = static_cast<int>(std::lround(clientheight * ratio));
    image_ = QImage(w, h, QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
    scaledfont_ = atratioone(ratio) ? font_ : numberfontat(font_, ratio);
    ink_.clear();
    clear();
}

const QImage& Surface::picture(qreal ratio) {
    static const QImage embedded =
        QImage(QStringLiteral(":/board/board.png")).convertToFormat(QImage::Format_RGB32);
    if (atratioone(ratio)) {
        return embedded;
    }
    static std::map<qreal, QImage> drawn;
    auto it = drawn.find(ratio);
    if (it == drawn.end()) {
        QImage image = drawboardpicture(ratio);
        image.setDevicePixelRatio(ratio);
        it = drawn.emplace(ratio, std::move(image)).first;
    }
    return it->second;
}

QFont Surface::numberfont() {
    QFont font;
    font.setFamilies({QStringLiteral("NSimSun"), QStringLiteral("新宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(12);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The background colour with the board picture's device pixels copied in at the top-left corner.
void Surface::clear() {
    image_.fill(0xFF000000u | background);
    const QImage& pic = picture(image_.devicePixelRatio());
    const int rows = std::min(pic.height(), image_.height());
    const auto bytes = static_cast<std::size_t>(std::min(pic.width(), image_.width())) * 4;
    for (int y = 0; y < rows; ++y) {
        std::memcpy(image_.scanLine(y), pic.constScanLine(y), bytes);
    }
}

// Fills the device pixels whose centres lie within `outer` of (cx, cy) and not within `inner`
// (device pixels throughout): on each row one span, or two either side of the inner hole. Written
// straight into the image: exact, repeatable and cheap.
void Surface::fillring(double cx, double cy, double inner, double outer, std::uint32_t colour) {
    const QRgb value = 0xFF000000u | colour;
    const int top = std::max(0, static_cast<int>(std::floor(cy - outer)));
    const int bottom = std::min(image_.height() - 1, static_cast<int>(std::ceil(cy + outer)));
    const int width = image_.width();
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    // The pixels x of a row whose centres lie within r of cx: |x + 0.5 - cx| <= span.
    auto range = [&](double span2, int& first, int& last) {
        const double span = std::sqrt(span2);
        first = static_cast<int>(std::ceil(cx - span - 0.5));
        last = static_cast<int>(std::floor(cx + span - 0.5));
    };
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - cy;
        const double outer2 = outer * outer - dy * dy;
        if (outer2 < 0) {
            continue;
        }
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        int first = 0;
        int last = 0;
        range(outer2, first, last);
        auto fill = [&](int from, int to) {
            from = std::max(from, 0);
            to = std::min(to, width - 1);
            if (from <= to) {
                std::fill(line + from, line + to + 1, value);
            }
        };
        const double inner2 = inner * inner - dy * dy;
        if (inner <= 0 || inner2 < 0) {
            fill(first, last);
            continue;
        }
        // Pixels whose centres lie strictly inside the inner circle stay as they are.
        int holefirst = 0;
        int holelast = 0;
        range(inner2, holefirst, holelast);
        // range() includes centres exactly at the inner radius; those belong to the ring.
        const double span = std::sqrt(inner2);
        if (std::abs(holefirst + 0.5 - cx) >= span)
            ++holefirst;
        if (std::abs(holelast + 0.5 - cx) >= span)
            --holelast;
        fill(first, std::min(last, holefirst - 1));
        fill(std::max(first, holelast + 1), last);
    }
}

// A disc d pixels across centred on pixel p covers exactly d pixels along each axis: its centre
// is p's centre for odd d and p's top-left corner for even d.
void Surface::dot(int diameter, std::uint32_t colour, double xtwips, double ytwips) {
    const double s = image_.devicePixelRatio();
    const double shift = diameter % 2 == 1 ? 0.5 : 0.0;
    const double cx = (xtwips / twipsperpixel + shift) * s;
    const double cy = (ytwips / twipsperpixel + shift) * s;
    fillring(cx, cy, 0.0, diameter / 2.0 * s, colour);
}

// A ring one pixel wide whose middle runs at the radius.
void Surface::circle(std::uint32_t colour, double xtwips, double ytwips, double radiustwips) {
    const double s = image_.devicePixelRatio();
    const double cx = (xtwips / twipsperpixel + 0.5) * s;
    const double cy = (ytwips / twipsperpixel + 0.5) * s;
    const double r = radiustwips / twipsperpixel * s;
    fillring(cx, cy, r - 0.5 * s, r + 0.5 * s, colour);
}

// Each text's pixels are found once; drawing it afterwards writes those pixels in the text
// colour, with nothing behind them touched.
const std::vector<QPoint>& Surface::inkof(const QString& text) {
    auto it = ink_.find(text);
    if (it != ink_.end()) {
        return it->second;
    }
    const qreal ratio = image_.devicePixelRatio();
    std::vector<QPoint> pixels = inkpixels(text, font_);
    if (!atratioone(ratio)) {
        // The number's ink centred where its ink at ratio 1 is centred, scaled.
        const QPointF centre = QRectF(boxof(pixels)).center() * ratio;
        pixels = inkpixels(text, scaledfont_);
        const QPointF scaled = QRectF(boxof(pixels)).center();
        const QPoint shift(static_cast<int>(std::lround(centre.x() - scaled.x())),
                           static_cast<int>(std::lround(centre.y() - scaled.y())));
        for (QPoint& p : pixels) {
            p += shift;
        }
    }
    return ink_.emplace(text, std::move(pixels)).first->second;
}

void Surface::drawtext(const QString& text, const core::textbox& rect) {
    const qreal ratio = image_.devicePixelRatio();
    const int left = static_cast<int>(std::lround(rect.left * ratio));
    const int top = static_cast<int>(std::lround(rect.top * ratio));
    const QRgb value = 0xFF000000u | textcolour_;
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const int width = image_.width();
    const int height = image_.height();
    for (const QPoint& p : inkof(text)) {
        const int x = left + p.x();
        const int y = top + p.y();
        if (x >= 0 && y >= 0 && x < width && y < height) {
            reinterpret_cast<QRgb*>(bits + y * stride)[x] = value;
        }
    }
}

namespace {

// The small digits, rows from the top, the leftmost of four columns the highest bit.
constexpr std::array<std::array<std::uint8_t, 9>, 10> smalldigits{{
    {6, 9, 9, 9, 9, 9, 9, 9, 6},    // 0
    {2, 6, 10, 2, 2, 2, 2, 2, 15},  // 1
    {6, 9, 1, 1, 2, 4, 8, 8, 15},   // 2
    {6, 9, 1, 1, 6, 1, 1, 9, 6},    // 3
    {1, 3, 5, 9, 9, 15, 1, 1, 1},   // 4
    {15, 8, 8, 14, 1, 1, 1, 9, 6},  // 5
    {6, 8, 8, 14, 9, 9, 9, 9, 6},   // 6
    {15, 1, 1, 2, 2, 4, 4, 4, 4},   // 7
    {6, 9, 9, 9, 6, 9, 9, 9, 6},    // 8
    {6, 9, 9, 9, 9, 7, 1, 1, 6},    // 9
}};

int digitsof(int value) {
    return value >= 100 ? 3 : value >= 10 ? 2 : 1;
}

}  // namespace

// The device pixels whose centres lie within width / 2 of the segment between the two points
// (the middles of their pixels).
void Surface::segment(double width, std::uint32_t colour, double x1twips, double y1twips,
                      double x2twips, double y2twips) {
    const double s = image_.devicePixelRatio();
    const double ax = (x1twips / twipsperpixel + 0.5) * s;
    const double ay = (y1twips / twipsperpixel + 0.5) * s;
    const double bx = (x2twips / twipsperpixel + 0.5) * s;
    const double by = (y2twips / twipsperpixel + 0.5) * s;
    const double half = width / 2.0 * s;
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const QRgb value = 0xFF000000u | colour;
    const int left = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - half)));
    const int right =
        std::min(image_.width() - 1, static_cast<int>(std::ceil(std::max(ax, bx) + half)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - half)));
    const int bottom =
        std::min(image_.height() - 1, static_cast<int>(std::ceil(std::max(ay, by) + half)));
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5 - ax;
            const double py = y + 0.5 - ay;
            const double t =
                length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx;
            const double ey = py - t * dy;
            if (ex * ex + ey * ey <= half * half) {
                line[x] = value;
            }
        }
    }
}

const std::array<std::uint8_t, 9>& Surface::smalldigit(int digit) {
    return smalldigits[static_cast<std::size_t>(digit % 10)];
}

QPainterPath Surface::numberoutline(const QString& text) {
    constexpr qreal scale = 8.0;
    const QFont song = numberfont();
    const QPointF centre = QRectF(boxof(inkpixels(text, song))).center();
    static const QFont face = numberfontat(song, scale);  // found once: a picture has many
    QPainterPath path;
    path.addText(0, 0, face, text);
    QTransform down;
    down.scale(1 / scale, 1 / scale);
    path = down.map(path);
    path.translate(centre - path.boundingRect().center());
    return path;
}

void Surface::fillrect(int left, int top, int right, int bottom, std::uint32_t colour) {
    const qreal s = image_.devicePixelRatio();
    // The device pixels of logical column or row l: from the rounded start of l to that of l + 1.
    const auto from = [s](int l) { return static_cast<int>(std::lround(l * s)); };
    const int x1 = std::max(0, from(left));
    const int x2 = std::min(image_.width(), from(right));
    const int y1 = std::max(0, from(top));
    const int y2 = std::min(image_.height(), from(bottom));
    const QRgb ink = 0xFF000000u | colour;
    for (int y = y1; y < y2; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(line + x1, line + std::max(x1, x2), ink);
    }
}

int Surface::smallnumberwidth(int value) {
    return digitsof(value) * 5 - 1;
}

void Surface::smallnumber(int value, std::uint32_t colour, int left, int top) {
    const int count = digitsof(value);
    int x = left;
    for (int d = count - 1; d >= 0; --d, x += 5) {
        int digit = value;
        for (int k = 0; k < d; ++k) {
            digit /= 10;
        }
        const auto& rows = smalldigits[static_cast<std::size_t>(digit % 10)];
        for (int row = 0; row < digitheight; ++row) {
            for (int column = 0; column < 4; ++column) {
                if ((rows[static_cast<std::size_t>(row)] >> (3 - column) & 1) != 0) {
                    fillrect(x + column, top + row, x + column + 1, top + row + 1, colour);
                }
            }
        }
    }
}

}  // namespace board
