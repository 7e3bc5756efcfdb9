#include "board/surface.h"

#include "board/board_geometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace board {

namespace {

QColor rgb(std::uint32_t colour) {
    return QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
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
    clear();
}

const QImage& Surface::picture() {
    static const QImage image(QStringLiteral(":/board/board.png"));
    return image;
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

void Surface::clear() {
    QPainter p(&image_);
    p.fillRect(QRectF(0, 0, clientwidth, clientheight), rgb(background));
    p.drawImage(QRectF(0, 0, picturesize, picturesize), picture());
}

// Fills the device pixels whose centres lie within `outer` of (cx, cy) and not within `inner`
// (device pixels throughout). Written straight into the image: exact, repeatable and cheap.
void Surface::fillring(double cx, double cy, double inner, double outer, std::uint32_t colour) {
    const QRgb value = 0xFF000000u | colour;
    const int top = std::max(0, static_cast<int>(std::floor(cy - outer)));
    const int bottom = std::min(image_.height() - 1, static_cast<int>(std::ceil(cy + outer)));
    const double outer2 = outer * outer;
    const double inner2 = inner > 0 ? inner * inner : -1.0;
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - cy;
        const double span2 = outer2 - dy * dy;
        if (span2 < 0) {
            continue;
        }
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        const double span = std::sqrt(span2);
        // pixel x is inside when |x + 0.5 - cx| <= span
        const int first = std::max(0, static_cast<int>(std::ceil(cx - span - 0.5)));
        const int last = std::min(image_.width() - 1, static_cast<int>(std::floor(cx + span - 0.5)));
        for (int x = first; x <= last; ++x) {
            const double dx = x + 0.5 - cx;
            if (dx * dx + dy * dy > inner2) {
                line[x] = value;
            }
        }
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

void Surface::drawtext(const QString& text, const core::textbox& rect) {
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(rgb(textcolour_));
    p.setBackgroundMode(Qt::TransparentMode);
    p.drawText(QRectF(rect.left, rect.top, 0, 0),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
}

}  // namespace board
