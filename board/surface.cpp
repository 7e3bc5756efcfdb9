#include "board/surface.h"

#include "board/board_geometry.h"

#include <QPainter>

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

// A disc d pixels across centred on pixel c covers the pixels whose centres lie within d/2 of
// c's centre (odd d), or of c's top-left corner (even d), so its size is exactly d pixels.
void Surface::dot(int diameter, std::uint32_t colour, double xtwips, double ytwips) {
    const double cx = xtwips / twipsperpixel + 0.5;
    const double cy = ytwips / twipsperpixel + 0.5;
    const double left = std::floor(cx - diameter / 2.0);
    const double top = std::floor(cy - diameter / 2.0);
    QPainter p(&image_);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(colour));
    p.drawEllipse(QRectF(left, top, diameter, diameter));
}

void Surface::circle(std::uint32_t colour, double xtwips, double ytwips, double radiustwips) {
    QPainter p(&image_);
    QPen pen(rgb(colour));
    pen.setCosmetic(true);
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double r = radiustwips / twipsperpixel;
    p.drawEllipse(QPointF(xtwips / twipsperpixel + 0.5, ytwips / twipsperpixel + 0.5), r, r);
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
