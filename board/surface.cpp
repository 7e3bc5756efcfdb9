#include "board/surface.h"

#include "board/board_geometry.h"
#include "board/picture.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace board {

namespace {

bool atratioone(qreal ratio) {
    return qFuzzyCompare(ratio, 1.0);
}

// The pixels a text inks, as offsets from its top-left corner in device pixels: the text is
// drawn once, white on black, and every lit pixel kept. At ratio 1 the painter draws the face's
// bitmap-hinted bold glyphs. At any other ratio scaling those would thin the strokes (the bitmap
// face has no larger sizes), so the face's outlines are filled and stroked with a round pen of
// `weight` logical pixels instead, each character at the advance it has at ratio 1: the number
// keeps its place and its proportions.
std::vector<QPoint> inkpixels(const QString& text, const QFont& font, qreal ratio, double weight) {
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text) + metrics.height(), metrics.height() * 2);
    QImage scratch((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    scratch.setDevicePixelRatio(ratio);
    scratch.fill(Qt::black);
    {
        QPainter p(&scratch);
        if (atratioone(ratio)) {
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, 0, 0),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
        } else {
            QPainterPath path;
            int x = 0;
            for (const QChar c : text) {
                path.addText(QPointF(x, metrics.ascent()), font, QString(c));
                x += metrics.horizontalAdvance(c);
            }
            p.setPen(weight > 0
                         ? QPen(Qt::white, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                         : QPen(Qt::NoPen));
            p.setBrush(Qt::white);
            p.drawPath(path);
        }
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

// The outline width at which the digits drawn from outlines at this ratio ink ratio² times the
// pixels the bitmap face inks at ratio 1, so that they look as bold; found by halving 0..3
// logical pixels.
double numberweightat(const QFont& font, qreal ratio) {
    if (atratioone(ratio)) {
        return 0.0;
    }
    const QString digits = QStringLiteral("0123456789");
    const double target =
        static_cast<double>(inkpixels(digits, font, 1.0, 0.0).size()) * ratio * ratio;
    double low = 0.0;
    double high = 3.0;
    for (int i = 0; i < 16; ++i) {
        const double middle = (low + high) / 2.0;
        if (static_cast<double>(inkpixels(digits, font, ratio, middle).size()) < target) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return high;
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
    weight_ = numberweightat(font_, ratio);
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
    return ink_.emplace(text, inkpixels(text, font_, image_.devicePixelRatio(), weight_))
        .first->second;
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

}  // namespace board
