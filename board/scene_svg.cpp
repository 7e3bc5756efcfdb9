// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_geometry.h"
#include "board/picture.h"
#include "board/scene.h"
#include "board/surface.h"

#include <QString>

namespace board {

namespace {

QString hex(std::uint32_t colour) {
    return QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0'));
}

// Eight significant digits keep the half-pixel offsets exact at board size, so 96.5 stays "96.5",
// and drop trailing zeros.
QString number(double value) {
    return QString::number(value, 'g', 8);
}

// An outline as path data, in logical pixels.
QString pathdata(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::LineToElement:
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
            break;
        // A cubic curve takes three elements: this one holds the first control point, the next two
        // the second control point and the end point.
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                          number(end.y));
            // Together with the loop's own increment this passes the whole curve, so its data
            // elements are not read as starts of something new.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement: break;
        }
    }
    return d;
}

// The middle of a cell's centre pixel (where a stone, odd in diameter, is centred) and the corner
// at its top-left (where a mark, even in diameter, is).
double middle(int cell) {
    // The half pixel is the same shift Surface::dot applies to odd diameters; dividing by a double
    // keeps fractions of a pixel.
    return centreof(cell) / double{twipsperpixel} + 0.5;
}
double corner(int cell) {
    return centreof(cell) / double{twipsperpixel};
}

}  // namespace

// The scale enters only the width and height attributes. The viewBox stays in logical pixels, so
// at scale 2 the document is 870 wide while every coordinate below still counts to 435. The
// outlines of labels and numbers are taken from fonts, so Qt's GUI application object must exist
// before the call.
QByteArray svgpicture(const Scene& scene, double scale) {
    const double side = picturesize * scale;
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                 "height=\"%1\" viewBox=\"0 0 %2 %2\">\n")
                      .arg(number(side))
                      .arg(picturesize);
    // The board picture: its colour, the grid of 1-pixel lines, the star points, the labels.
    svg += QStringLiteral("  <rect width=\"%1\" height=\"%1\" fill=\"%2\"/>\n")
               .arg(picturesize)
               .arg(hex(background));
    svg += QStringLiteral("  <g fill=\"%1\" shape-rendering=\"crispEdges\">\n").arg(hex(black));
    // Both end lines are counted in, so the outermost lines meet in a full corner pixel.
    const int length = lastline - firstline + 1;
    for (int k = 0; k < 15; ++k) {
        const int at = firstline + cellpixels * k;
        svg += QStringLiteral("    <rect x=\"%1\" y=\"%2\" width=\"1\" height=\"%3\"/>\n")
                   .arg(at)
                   .arg(firstline)
                   .arg(length);
        svg += QStringLiteral("    <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\"/>\n")
                   .arg(firstline)
                   .arg(at)
                   .arg(length);
    }
    svg += QStringLiteral("  </g>\n  <g fill=\"%1\">\n").arg(hex(black));
    for (const auto& [kx, ky] : starpoints) {
        svg += QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\"/>\n")
                   .arg(number(gridmiddle(kx)), number(gridmiddle(ky)), number(starradius));
    }
    svg += QStringLiteral("    <path d=\"%1\"/>\n  </g>\n").arg(pathdata(boardlabels()));

    // The position, in the window's order: stones, the line through five, numbers, marks.
    const double stoneradius = stonediameter / 2.0;
    const double outline = outlineradius / double{twipsperpixel};
    const double drop = outlinedrop / double{twipsperpixel};
    for (int i = 0; i < scene.stonecount; ++i) {
        const Scene::Stone& s = scene.stones[static_cast<std::size_t>(i)];
        const bool isblack = s.number % 2 == 1;
        svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                   .arg(number(middle(s.x)), number(middle(s.y)), number(stoneradius),
                        hex(isblack ? black : white));
        if (!isblack) {
            // The stroke is centred on the radius, half a pixel to each side, as in
            // Surface::circle.
            svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" "
                                  "stroke=\"%4\" stroke-width=\"1\"/>\n")
                       .arg(number(middle(s.x)), number(middle(s.y) + drop), number(outline),
                            hex(black));
        }
    }
    // Drawn after all the stones and before any number, so the line crosses the stones but leaves
    // the numbers readable on top.
    for (int i = 0; i < scene.fives.count; ++i) {
        const core::Run& run = scene.fives.runs[static_cast<std::size_t>(i)];
        svg += QStringLiteral("  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" "
                              "stroke-width=\"%6\" stroke-linecap=\"round\"/>\n")
                   .arg(number(middle(run.x1)), number(middle(run.y1)), number(middle(run.x2)),
                        number(middle(run.y2)), hex(fivecolour), number(fivewidth));
    }
    for (int i = 0; i < scene.stonecount; ++i) {
        const Scene::Stone& s = scene.stones[static_cast<std::size_t>(i)];
        std::uint32_t colour = s.number % 2 == 1 ? white : black;
        if (s.number == scene.last) {
            // The exclusive or changes the last stone's number from whichever colour it has, so
            // one constant serves both black and white stones.
            colour ^= highlight;
        }
        QPainterPath path = Surface::numberoutline(QString::number(s.number));
        // The outline is relative to the text's top-left corner. Number 12 in column 7 moves right
        // by 27 * 7 + 13 - 4 = 198, the 4 making room for its second digit.
        path.translate(numberleft(s.x, s.number), numbertop(s.y));
        svg += QStringLiteral("  <path d=\"%1\" fill=\"%2\"/>\n").arg(pathdata(path), hex(colour));
    }
    for (int i = 0; i < scene.markcount; ++i) {
        const Scene::Mark& m = scene.marks[static_cast<std::size_t>(i)];
        if (!scene.scores) {
            // The mark's diameter is even, so it is centred on a pixel corner; middle() would put
            // its edge half a pixel off.
            svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                       .arg(number(corner(m.x)), number(corner(m.y)), number(markdiameter / 2.0),
                            hex(markcolour));
            continue;
        }
        // The plate, its frame when it is the best, and the digits as the window's grid cells.
        const int left = plateleft(m.x, m.score);
        const int top = platetop(m.y);
        const int width = platewidth(m.score);
        svg +=
            QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                .arg(left)
                .arg(top)
                .arg(width)
                .arg(plateheight)
                .arg(hex(markcolour));
        if (i == scene.best) {
            // A stroke straddles its rectangle's edge, hence the halves. With the plate from 199
            // to 210 (score 85, column 7) the frame's rectangle runs from 197.5 to 211.5 and its
            // line covers 197 to 198 and 211 to 212, leaving one pixel free on each side.
            svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                  "fill=\"none\" stroke=\"%5\" stroke-width=\"1\"/>\n")
                       .arg(number(left - 1.5), number(top - 1.5), number(width + 3),
                            number(plateheight + 3), hex(markcolour));
        }
        QString cells;
        const QString digits = QString::number(m.score);
        // Centres the digits in the plate. Two digits are 9 wide in a plate of 11 and start 1
        // pixel in; a single digit is 4 wide in the minimum plate of 9 and starts 2 in, the odd
        // pixel falling to the right.
        const int first = left + (width - Surface::smallnumberwidth(m.score)) / 2;
        for (int d = 0; d < digits.size(); ++d) {
            const auto& rows = Surface::smalldigit(digits[d].digitValue());
            for (int row = 0; row < digitheight; ++row) {
                for (int column = 0; column < 4; ++column) {
                    // The highest of the four bits is the leftmost column: a row of 10, binary
                    // 1010, lights columns 0 and 2.
                    if ((rows[static_cast<std::size_t>(row)] >> (3 - column) & 1) != 0) {
                        // Each lit cell becomes a closed unit square in one shared path. Digits
                        // advance by 5, four columns and a gap, and the added 1 skips the plate's
                        // top border.
                        cells += QStringLiteral("M%1 %2h1v1h-1z")
                                     .arg(first + 5 * d + column)
                                     .arg(top + 1 + row);
                    }
                }
            }
        }
        svg += QStringLiteral("  <path d=\"%1\" fill=\"%2\"/>\n").arg(cells, hex(background));
    }
    svg += QStringLiteral("</svg>\n");
    // The encoding must match the one declared in the XML header.
    return svg.toUtf8();
}

}  // namespace board
