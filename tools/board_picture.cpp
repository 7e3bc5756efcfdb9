// Makes the board picture (435 x 435 pixels, two colours: the board colour and black) and the
// window icon (32 x 32), and writes them as PNG files into the given folder:
//   board-picture board/assets
// The picture: a 15 x 15 grid of 1-pixel lines at 15 + 27 k, five star points, the column letters
// A..O under the grid and the row numbers 15..1 to its right, in a bold serif face.

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdio>
#include <vector>

namespace {

constexpr QRgb boardcolour = 0xFFFFDF02;
constexpr QRgb ink = 0xFF000000;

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

// The text drawn black on white with its baseline at y = 50; returns the image.
QImage rendered(const QString& text, const QFont& font) {
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(20, 50), text);
    return image;
}

QRect inkbox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

// Copies the ink of a rendered text so that the point (ax, ay) of the rendering lands at (bx, by).
void stamp(QImage& target, const QImage& text, int ax, int ay, int bx, int by) {
    for (int y = 0; y < text.height(); ++y) {
        for (int x = 0; x < text.width(); ++x) {
            if (qGray(text.pixel(x, y)) < 128) {
                const int tx = x - ax + bx;
                const int ty = y - ay + by;
                if (target.rect().contains(tx, ty)) {
                    target.setPixel(tx, ty, ink);
                }
            }
        }
    }
}

QImage boardpicture() {
    QImage image(435, 435, QImage::Format_RGB32);
    image.fill(boardcolour);
    for (int k = 0; k < 15; ++k) {
        const int line = 15 + 27 * k;
        for (int t = 15; t <= 393; ++t) {
            image.setPixel(line, t, ink);
            image.setPixel(t, line, ink);
        }
    }
    for (const auto& [kx, ky] : {std::pair{3, 3}, {11, 3}, {7, 7}, {3, 11}, {11, 11}}) {
        const int cx = 15 + 27 * kx;
        const int cy = 15 + 27 * ky;
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -2; dy <= 2; ++dy) {
                if (std::abs(dx) == 2 && std::abs(dy) == 2) {
                    continue;
                }
                image.setPixel(cx + dx, cy + dy, ink);
            }
        }
    }

    // The largest size whose capital H is at most 13 pixels tall.
    int size = 10;
    while (inkbox(rendered(QStringLiteral("H"), labelfont(size + 1))).height() <= 13) {
        ++size;
    }
    const QFont font = labelfont(size);
    const QRect h = inkbox(rendered(QStringLiteral("H"), font));
    // Column letters: the capital H's ink spans rows 407..419; every letter shares its baseline.
    // A letter that reaches below the baseline (J) is made small enough to stay within one row
    // above and below that band, and centred in it.
    for (int k = 0; k < 15; ++k) {
        const QString letter(QChar(u'A' + k));
        const int line = 15 + 27 * k;
        QImage text = rendered(letter, font);
        QRect box = inkbox(text);
        if (box.bottom() <= h.bottom()) {
            stamp(image, text, box.left() + (box.width() - 1) / 2, h.bottom(), line, 419);
            continue;
        }
        for (int smaller = size - 1; box.height() > 15 && smaller > 6; --smaller) {
            text = rendered(letter, labelfont(smaller));
            box = inkbox(text);
        }
        stamp(image, text, box.left() + (box.width() - 1) / 2, box.top() + (box.height() - 1) / 2,
              line, 413);
    }
    // Row numbers: centred about x = 416, from 7 rows above their line to 5 below. Digits of the
    // condensed face, set one pixel apart, so that two of them fit the 19 pixels beside the grid.
    const QFont digits = labelfont(size, true);
    for (int k = 0; k < 15; ++k) {
        const QString number = QString::number(15 - k);
        std::vector<QImage> glyphs;
        std::vector<QRect> boxes;
        int width = -1;
        for (const QChar c : number) {
            // A digit wider than 9 pixels (a lone one has 412..420) is narrowed until it fits.
            QFont narrowed = digits;
            QImage glyph = rendered(QString(c), narrowed);
            for (int stretch = 95; inkbox(glyph).width() > 9 && stretch >= 60; stretch -= 5) {
                narrowed.setStretch(stretch);
                glyph = rendered(QString(c), narrowed);
            }
            glyphs.push_back(glyph);
            boxes.push_back(inkbox(glyphs.back()));
            width += boxes.back().width() + 1;
        }
        const int line = 15 + 27 * k;
        int left = 416 - (width - 1) / 2;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            stamp(image, glyphs[i], boxes[i].left(), boxes[i].bottom(), left, line + 5);
            left += boxes[i].width() + 1;
        }
    }
    return image;
}

QImage icon() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xDF, 0x02));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
    p.setPen(QPen(Qt::black, 1));
    for (int k = 0; k < 4; ++k) {
        const double t = 5.5 + 7 * k;
        p.drawLine(QPointF(t, 5.5), QPointF(t, 26.5));
        p.drawLine(QPointF(5.5, t), QPointF(26.5, t));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(12.5, 12.5), 5, 5);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(19.5, 19.5), 4.5, 4.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x20, 0xFD));
    p.drawEllipse(QPointF(19.5, 12.5), 2, 2);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: board-picture FOLDER\n");
        return 2;
    }
    const QDir folder(args[1]);
    if (!boardpicture().save(folder.filePath(QStringLiteral("board.png")), "PNG") ||
        !icon().save(folder.filePath(QStringLiteral("icon.png")), "PNG")) {
        std::fprintf(stderr, "board-picture: cannot write into %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
