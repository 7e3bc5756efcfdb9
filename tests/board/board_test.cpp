// SPDX-License-Identifier: GPL-3.0-or-later
// The board: pointer mapping, the board picture, drawing of the position and the press rules.

#include "board/board.h"
#include "board/board_geometry.h"
#include "board/picture.h"
#include "board/scene.h"
#include "board/surface.h"
#include "core/editor_state.h"
#include "core/forbidden.h"
#include "core/rules.h"

#include <QFile>
#include <QFontInfo>
#include <QLineF>
#include <QPainter>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

namespace {

constexpr QRgb rgb(std::uint32_t colour) {
    return 0xFF000000u | colour;
}

// Ink of one colour inside a pixel box.
int count(const QImage& image, const QRect& box, QRgb colour) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            n += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return n;
}

QRect inkbox(const QImage& image, const QRect& area, QRgb colour) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == colour) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

// The engine's brackets on a cell in device pixels at a ratio: each arm from the rounded start
// of its logical edges, as the surface fills it.
std::vector<QRect> bracketarms(int x, int y, double ratio) {
    const auto device = [ratio](int l) { return static_cast<int>(std::lround(l * ratio)); };
    const int left = board::engineleft(x);
    const int top = board::engineleft(y);
    std::vector<QRect> arms;
    const auto arm = [&](int l, int t, int r, int bottom) {
        arms.push_back(
            QRect(QPoint(device(l), device(t)), QPoint(device(r) - 1, device(bottom) - 1)));
    };
    for (const int a : {left, left + board::stonediameter - board::enginearm})
        for (const int t : {top, top + board::stonediameter - board::enginethick})
            arm(a, t, a + board::enginearm, t + board::enginethick);
    for (const int a : {left, left + board::stonediameter - board::enginethick})
        for (const int t : {top, top + board::stonediameter - board::enginearm})
            arm(a, t, a + board::enginethick, t + board::enginearm);
    return arms;
}

// A test's rows: the pixel ratios the window is drawn at, 1, 1.25, 1.5, 2 and 3.
void everyratio() {
    QTest::addColumn<double>("ratio");
    for (const double ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
        QTest::newRow(qPrintable(QString::number(ratio))) << ratio;
}

int centre(int cell) {
    return board::cellpixels * cell + board::firstline;
}
QRect cellbox(int x, int y) {
    return QRect(centre(x) - 13, centre(y) - 13, 27, 27);
}

// The widths of the runs of a colour along one row (or column) of an image, between first and
// last.
std::vector<int> runs(const QImage& image, bool row, int at, int first, int last, QRgb colour) {
    std::vector<int> widths;
    int run = 0;
    for (int i = first; i <= last + 1; ++i) {
        const bool inked = i <= last && (row ? image.pixel(i, at) : image.pixel(at, i)) == colour;
        if (inked) {
            ++run;
        } else if (run > 0) {
            widths.push_back(run);
            run = 0;
        }
    }
    return widths;
}

// Pixels of a colour whose middles lie from inner to outer logical pixels off the middle of a
// cell's centre pixel, at the image's pixel ratio.
int inkaround(const QImage& image, int x, int y, double inner, double outer, QRgb colour,
              const QImage* unlike = nullptr) {
    const double r = image.devicePixelRatio();
    const double cx = (centre(x) + 0.5) * r;
    const double cy = (centre(y) + 0.5) * r;
    int n = 0;
    for (int py = static_cast<int>(cy - outer * r) - 1; py <= cy + outer * r + 1; ++py) {
        for (int px = static_cast<int>(cx - outer * r) - 1; px <= cx + outer * r + 1; ++px) {
            const double d = std::hypot(px + 0.5 - cx, py + 0.5 - cy) / r;
            if (d >= inner && d <= outer && image.pixel(px, py) == colour &&
                (unlike == nullptr || unlike->pixel(px, py) != colour)) {
                ++n;
            }
        }
    }
    return n;
}

// Reading numbers back: the ink of one colour in a box, cut into digits at the columns without
// ink, each digit scaled to a fixed grid and compared with the digits drawn at a high ratio.
constexpr int gridwidth = 8;
constexpr int gridheight = 12;
using Grid = std::array<double, gridwidth * gridheight>;

struct Glyph {
    Grid grid{};
    int holes = 0;  // closed counters: an 8 has two, a 3 none
};

// The digits' ink masks (true: inked) in a box, left to right.
std::vector<std::vector<std::vector<bool>>> digitsin(const QImage& image, const QRect& box,
                                                     QRgb colour) {
    std::vector<bool> inked(static_cast<std::size_t>(box.width()), false);
    for (int x = 0; x < box.width(); ++x)
        for (int y = 0; y < box.height(); ++y)
            if (image.pixel(box.left() + x, box.top() + y) == colour)
                inked[static_cast<std::size_t>(x)] = true;
    std::vector<std::vector<std::vector<bool>>> digits;
    for (int x = 0; x < box.width();) {
        if (!inked[static_cast<std::size_t>(x)]) {
            ++x;
            continue;
        }
        int end = x;
        while (end < box.width() && inked[static_cast<std::size_t>(end)])
            ++end;
        int top = box.height();
        int bottom = -1;
        for (int y = 0; y < box.height(); ++y)
            for (int c = x; c < end; ++c)
                if (image.pixel(box.left() + c, box.top() + y) == colour) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        std::vector<std::vector<bool>> mask(static_cast<std::size_t>(bottom - top + 1),
                                            std::vector<bool>(static_cast<std::size_t>(end - x)));
        for (int y = top; y <= bottom; ++y)
            for (int c = x; c < end; ++c)
                mask[static_cast<std::size_t>(y - top)][static_cast<std::size_t>(c - x)] =
                    image.pixel(box.left() + c, box.top() + y) == colour;
        digits.push_back(std::move(mask));
        x = end;
    }
    return digits;
}

// Holes: runs of uninked pixels (4-connected) that do not reach the mask's border.
int holesof(const std::vector<std::vector<bool>>& mask) {
    const int h = static_cast<int>(mask.size());
    const int w = static_cast<int>(mask[0].size());
    std::vector<std::vector<int>> seen(static_cast<std::size_t>(h),
                                       std::vector<int>(static_cast<std::size_t>(w), 0));
    int holes = 0;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (mask[static_cast<std::size_t>(y0)][static_cast<std::size_t>(x0)] ||
                seen[static_cast<std::size_t>(y0)][static_cast<std::size_t>(x0)] != 0)
                continue;
            bool border = false;
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            seen[static_cast<std::size_t>(y0)][static_cast<std::size_t>(x0)] = 1;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                border = border || x == 0 || y == 0 || x == w - 1 || y == h - 1;
                for (const auto& [dx, dy] : {std::pair{1, 0},
                                             {-1, 0},
                                             {0, 1},
                                             {0, -1},
                                             {1, 1},
                                             {1, -1},
                                             {-1, 1},
                                             {-1, -1}}) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h &&
                        !mask[static_cast<std::size_t>(ny)][static_cast<std::size_t>(nx)] &&
                        seen[static_cast<std::size_t>(ny)][static_cast<std::size_t>(nx)] == 0) {
                        seen[static_cast<std::size_t>(ny)][static_cast<std::size_t>(nx)] = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
            holes += border ? 0 : 1;
        }
    }
    return holes;
}

// A digit scaled to the grid: each grid cell the share of its area that is inked.
Glyph glyphof(const std::vector<std::vector<bool>>& mask) {
    Glyph g;
    g.holes = holesof(mask);
    const double h = static_cast<double>(mask.size());
    const double w = static_cast<double>(mask[0].size());
    constexpr int samples = 4;
    for (int gy = 0; gy < gridheight; ++gy)
        for (int gx = 0; gx < gridwidth; ++gx) {
            int on = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const auto y =
                        static_cast<std::size_t>((gy + (sy + 0.5) / samples) / gridheight * h);
                    const auto x =
                        static_cast<std::size_t>((gx + (sx + 0.5) / samples) / gridwidth * w);
                    on += mask[y][x] ? 1 : 0;
                }
            g.grid[static_cast<std::size_t>(gy * gridwidth + gx)] = on / double{samples * samples};
        }
    return g;
}

// 1 minus the correlation of two grids: 0 for the same shape, whatever the stroke's weight.
double distance(const Grid& a, const Grid& b) {
    const auto mean = [](const Grid& g) {
        double sum = 0;
        for (const double v : g)
            sum += v;
        return sum / static_cast<double>(g.size());
    };
    const double ma = mean(a);
    const double mb = mean(b);
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return 1.0 - ab / std::sqrt(aa * bb);
}
}  // namespace

class BoardTest : public QObject {
    Q_OBJECT

private:
    core::EditorState state;
    board::Surface surface;
    board::Board b{state, surface};

    // Moves the pointer to the centre of a cell and presses the left button.
    board::Press play(int x, int y, int bar = 50) {
        b.pointermoved(board::centreof(x), board::centreof(y));
        return b.pointerpressed(board::leftbutton, bar);
    }
    const QImage& image() const { return surface.image(); }

    // A game under renju with black to move (h8 a1 j8 a2 i10 a3 i11 a5 o15 c1 o13 c3 o12 c5 o11
    // c7 o10 e1), and its forbidden points: the double three i8 and, on the board's edge, the
    // overline o14.
    const std::vector<std::pair<int, int>> forbiddengame = {
        {7, 7},  {0, 14}, {9, 7},  {0, 13}, {8, 5},  {0, 12}, {8, 4}, {0, 10}, {14, 0},
        {2, 14}, {14, 2}, {2, 12}, {14, 3}, {2, 10}, {14, 4}, {2, 8}, {14, 5}, {4, 14}};
    static core::CellSet forbiddenpoints() {
        core::CellSet points;
        points.set(7 * core::boardsize + 8);
        points.set(1 * core::boardsize + 14);
        return points;
    }

private Q_SLOTS:
    void init() {
        // A fresh tree and board for each test.
        state.movelist[0] = core::movenode{};
        for (int i = 1; i < state.nodecount + 1 && i < core::maxnodes; ++i) {
            state.movelist[static_cast<std::size_t>(i)] = core::movenode{};
        }
        state.nodecount = 1;
        state.curnode = 0;
        state.moveno = 1;
        for (auto& column : state.board)
            column.fill(0);
        state.movehist.fill({});
        state.curx = state.cury = 0;
        b.refreshscr();
    }

    // Twips to cells: the edges are on the board, halves go to the even neighbour, and the last
    // half twip (which would be a sixteenth cell) is off the board.
    void pointerMapping_data() {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("cell");
        QTest::newRow("before the near edge") << 22.4 << -1;
        QTest::newRow("negative") << -15.0 << -1;
        QTest::newRow("near edge") << 22.5 << 0;
        QTest::newRow("427: offset 404.5 goes to 404") << 427.0 << 0;
        QTest::newRow("427.5: offset 405") << 427.5 << 1;
        QTest::newRow("pixel 2") << 30.0 << 0;
        QTest::newRow("centre of cell 7") << 3060.0 << 7;
        QTest::newRow("6097: offset 6074.5 goes to 6074") << 6097.0 << 14;
        QTest::newRow("6097.25: would be cell 15") << 6097.25 << -1;
        QTest::newRow("far edge 6097.5: would be cell 15") << 6097.5 << -1;
        QTest::newRow("past the far edge") << 6098.0 << -1;
        QTest::newRow("pixel 406") << 6090.0 << 14;
        QTest::newRow("pixel 407") << 6105.0 << -1;
        QTest::newRow("the control column") << 6540.0 << -1;
    }
    void pointerMapping() {
        QFETCH(double, twips);
        QFETCH(int, cell);
        QCOMPARE(board::cellat(twips), cell);
    }

    // The pointer cell is -1 in both coordinates when either is off the board.
    void pointerOffBoardSetsBoth() {
        b.pointermoved(3000, 10);
        QCOMPARE(state.curx, -1);
        QCOMPARE(state.cury, -1);
        b.pointermoved(3000, 3000);
        QCOMPARE(state.curx, 7);
        QCOMPARE(state.cury, 7);
    }

    // The board picture: two colours, the grid, five star points, and the labels in their bands.
    void boardPicture() {
        const QImage& pic = board::Surface::picture();
        QCOMPARE(pic.size(), QSize(435, 435));
        std::set<QRgb> colours;
        for (int y = 0; y < 435; ++y)
            for (int x = 0; x < 435; ++x)
                colours.insert(pic.pixel(x, y) | 0xFF000000u);
        QCOMPARE(colours, (std::set<QRgb>{rgb(board::background), rgb(board::black)}));

        const QRgb ink = rgb(board::black);
        for (int k = 0; k < 15; ++k) {
            const int line = 15 + 27 * k;
            for (int t = 15; t <= 393; ++t) {
                QCOMPARE(pic.pixel(line, t), ink);
                QCOMPARE(pic.pixel(t, line), ink);
            }
            QVERIFY(pic.pixel(line, 14) != ink);
            QVERIFY(pic.pixel(line, 394) != ink);
            QVERIFY(pic.pixel(14, line) != ink);
            QVERIFY(pic.pixel(394, line) != ink);
        }
        for (const int sx : {96, 204, 312}) {
            for (const int sy : {96, 204, 312}) {
                const bool star = (sx == 204) == (sy == 204);  // the four corners and the centre
                QCOMPARE(count(pic, QRect(sx - 2, sy - 2, 5, 5), ink), star ? 21 : 9);
                QVERIFY(pic.pixel(sx - 2, sy - 2) != ink);
            }
        }
        for (int k = 0; k < 15; ++k) {
            const int line = 15 + 27 * k;
            const QRect column = inkbox(pic, QRect(line - 13, 395, 27, 40), ink);
            QVERIFY2(column.isValid(), qPrintable(QStringLiteral("letter %1").arg(k)));
            QVERIFY(column.top() >= 406 && column.bottom() <= 420);
            QVERIFY(qAbs(column.left() + column.right() - 2 * line) <= 2);  // centred within 1 px
            const QRect row = inkbox(pic, QRect(395, line - 13, 40, 27), ink);
            QVERIFY(row.isValid());
            QVERIFY(qAbs(row.left() + row.right() - 2 * 416) <= 2);
            QVERIFY(qAbs(row.top() + row.bottom() - 2 * line) <= 2);
            QCOMPARE(row.height(), 13);
            if (15 - k < 10) {
                QVERIFY(row.left() >= 412 && row.right() <= 420);
            } else {
                QVERIFY(row.left() >= 407 && row.right() <= 425);
            }
        }
        const QRect h = inkbox(pic, QRect(204 - 13, 395, 27, 40), ink);
        QCOMPARE(h.top(), 407);
        QCOMPARE(h.bottom(), 419);
    }

    // The numbers are drawn in a Song-style face when one is installed.
    void numberFont() {
        const QString family = QFontInfo(board::Surface::numberfont()).family();
        if (!QStringList{QStringLiteral("NSimSun"), QStringLiteral("SimSun"),
                         QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")}
                 .contains(family)) {
            QSKIP(qPrintable(QStringLiteral("no Song-style face installed (got %1)").arg(family)));
        }
        QCOMPARE(QFontInfo(board::Surface::numberfont()).pixelSize(), 12);
        QVERIFY(QFontInfo(board::Surface::numberfont()).bold());
    }

    // The empty board shows the picture and a mark on every stored first move, in any slot,
    // holes skipped.
    void marksOnEveryContinuation() {
        play(7, 7);
        b.pointerpressed(board::rightbutton, 50);
        play(3, 3);
        b.pointerpressed(board::rightbutton, 50);
        play(11, 3);
        b.pointerpressed(board::rightbutton, 50);
        // detach the middle one, leaving a hole in slot 1
        play(3, 3);
        b.deletepressed();
        QCOMPARE(state.movelist[0].next[1], 0);
        // a continuation in slot 60
        state.movelist[0].next[60] = state.nodecount;
        state.movelist[static_cast<std::size_t>(state.nodecount)] = core::movenode{};
        state.movelist[static_cast<std::size_t>(state.nodecount)].x = 0;
        state.movelist[static_cast<std::size_t>(state.nodecount)].y = 14;
        ++state.nodecount;
        b.refreshscr();
        const QRgb mark = rgb(board::markcolour);
        for (const auto& [x, y] : {std::pair{7, 7}, {11, 3}, {0, 14}}) {
            QCOMPARE(image().pixel(centre(x), centre(y)), mark);
            QCOMPARE(count(image(), cellbox(x, y), mark), 52);  // an 8-pixel disc
        }
        QCOMPARE(count(image(), cellbox(3, 3), mark), 0);
    }

    // Stone colours, the white stone's outline, and the numbers with the last one highlighted.
    void stonesNumbersAndHighlight() {
        QCOMPARE(play(7, 7), board::Press::placed);
        const QRgb black = rgb(board::black), white = rgb(board::white);
        const QRgb cyan = 0xFF00FFFF, red = 0xFFFF0000;
        QCOMPARE(image().pixel(centre(7) - 9, centre(7) - 8), black);  // inside the disc
        QCOMPARE(image().pixel(centre(7) - 10, centre(7) - 9), rgb(board::background));
        QVERIFY(count(image(), cellbox(7, 7), cyan) > 5);  // the last stone's number 1
        QCOMPARE(count(image(), cellbox(7, 7), white), 0);

        QCOMPARE(play(8, 6), board::Press::placed);
        QVERIFY(count(image(), cellbox(7, 7), white) > 5);  // 1 is no longer the last
        QCOMPARE(count(image(), cellbox(7, 7), cyan), 0);
        QVERIFY(count(image(), cellbox(8, 6), red) > 5);  // 2 is
        QCOMPARE(image().pixel(centre(8) - 7, centre(6) - 7), white);
        // The outline: black pixels all round, near radius 12 from the disc's centre, in every
        // sector of 15 degrees.
        const int cx = centre(8), cy = centre(6);
        std::set<int> sectors;
        for (int y = cy - 14; y <= cy + 14; ++y) {
            for (int x = cx - 14; x <= cx + 14; ++x) {
                const double dx = x - cx, dy = y - cy;
                const double r = std::hypot(dx, dy);
                if (image().pixel(x, y) == black && r >= 11.0 && r <= 13.5) {
                    sectors.insert(
                        static_cast<int>(std::floor((std::atan2(dy, dx) + M_PI) / (M_PI / 12))) %
                        24);
                }
            }
        }
        QCOMPARE(static_cast<int>(sectors.size()), 24);
        QCOMPARE(image().pixel(cx - 7, cy - 7), white);
    }

    // The white stone's outline is a ring of outlineradius twips whose centre lies outlinedrop
    // twips below the stone's, so its ink reaches one row further down than a centred ring's.
    void whiteOutlineDrop() {
        const QImage empty = image().copy();
        play(1, 1);
        play(5, 9);  // white and the last stone: its number is red, the black ink is the ring
        const QRgb black = rgb(board::black);
        int top = -1;
        int bottom = -1;
        const QRect area = cellbox(5, 9).adjusted(-3, -3, 3, 3);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image().pixel(x, y) == black && empty.pixel(x, y) != black) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            }
        }
        // The ring's centre column runs through pixel centres, so its first and last rows are the
        // rows whose centres lie within the outer edge straight above and below its centre.
        auto rows = [](int drop) {
            const double cy =
                (board::centreof(9) + drop) / static_cast<double>(board::twipsperpixel) + 0.5;
            const double outer =
                board::outlineradius / static_cast<double>(board::twipsperpixel) + 0.5;
            return std::pair(static_cast<int>(std::ceil(cy - outer - 0.5)),
                             static_cast<int>(std::floor(cy + outer - 0.5)));
        };
        const auto dropped = rows(board::outlinedrop);
        const auto centred = rows(0);
        QVERIFY(dropped != centred);
        QCOMPARE(std::pair(top, bottom), dropped);
    }

    // Numbers start at 27 x + 13, 4 pixels further left for two digits and 8 for three, and
    // stay on their stone.
    void numberPlacement_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("left");
        QTest::newRow("9") << 9 << 27 * 4 + 13;
        QTest::newRow("10") << 10 << 27 * 4 + 9;
        QTest::newRow("99") << 99 << 27 * 4 + 9;
        QTest::newRow("100") << 100 << 27 * 4 + 5;
        QTest::newRow("225") << 225 << 27 * 4 + 5;
    }
    void numberPlacement() {
        QFETCH(int, number);
        QFETCH(int, left);
        state.board[4][9] = static_cast<std::uint8_t>(number);
        state.moveno = static_cast<std::int16_t>(number + 1);
        b.refreshscr();
        QCOMPARE(state.textrect.left, left);
        QCOMPARE(state.textrect.top, 27 * 9 + 10);
        const QRgb colour = number % 2 == 1 ? 0xFF00FFFF : 0xFFFF0000;
        const QRect ink = inkbox(image(), cellbox(4, 9), colour);
        QVERIFY(ink.isValid());
        QVERIFY(ink.left() >= left);
        QVERIFY(cellbox(4, 9).adjusted(1, 1, -1, -1).contains(ink));
        state.board[4][9] = 0;
    }

    // Marks are drawn after the stones, so a mark lies on top of a stone on its cell.
    void markOnTopOfStone() {
        play(7, 7);
        state.movelist[static_cast<std::size_t>(state.curnode)].next[0] = 1;  // a child on (7, 7)
        b.refreshscr();
        QCOMPARE(image().pixel(centre(7), centre(7)), rgb(board::markcolour));
        QCOMPARE(image().pixel(centre(7) - 9, centre(7) - 8), rgb(board::black));
        state.movelist[1].next[0] = 0;
    }

    // A full board: stone 225 fills the last cell, every later left press is ignored.
    void fullBoard() {
        for (int n = 0; n < 225; ++n) {
            QCOMPARE(play(n % 15, n / 15), board::Press::placed);
        }
        QCOMPARE(state.moveno, 226);
        QCOMPARE(state.nodecount, 226);
        QCOMPARE(play(3, 3), board::Press::ignored);
        QVERIFY(count(image(), cellbox(14, 14), 0xFF00FFFF) > 5);  // 225 is black and last
    }

    // Presses that cannot act change nothing and draw nothing; a middle press only redraws.
    void ignoredPressesDrawNothing() {
        play(7, 7);
        const QRgb marker = 0xFF123456;
        auto mark = [&] { surface.image().setPixel(2, 2, marker); };
        auto drawn = [&] { return image().pixel(2, 2) != marker; };

        mark();
        QCOMPARE(play(7, 7), board::Press::ignored);  // occupied
        QVERIFY(!drawn());
        b.pointermoved(10, 3000);
        QCOMPARE(b.pointerpressed(board::leftbutton, 50), board::Press::ignored);  // off the board
        QCOMPARE(b.pointerpressed(board::rightbutton, 50), board::Press::ignored);
        QVERIFY(!drawn());
        QCOMPARE(state.moveno, 2);

        QCOMPARE(b.pointerpressed(board::middlebutton, 50), board::Press::redrawn);
        QVERIFY(drawn());
        QCOMPARE(state.moveno, 2);
        QCOMPARE(state.nodecount, 2);

        b.pointermoved(3000, 3000);
        b.pointerpressed(board::rightbutton, 50);
        mark();
        QCOMPARE(b.pointerpressed(board::rightbutton, 50), board::Press::ignored);  // empty board
        QCOMPARE(b.deletepressed(), board::Press::ignored);
        QVERIFY(!drawn());
    }

    // A right press anywhere on the board takes the last stone back and leaves the pointer cell
    // on it: a left press without moving puts it back and follows the old node.
    void takeBackAndReplace() {
        play(7, 7, 50);
        play(8, 6, 60);
        b.pointermoved(board::centreof(0), board::centreof(0));
        QCOMPARE(b.pointerpressed(board::rightbutton, 50), board::Press::takenback);
        QCOMPARE(state.curx, 8);
        QCOMPARE(state.cury, 6);
        QCOMPARE(state.board[8][6], 0);
        QCOMPARE(state.movehist[2].x, 0);
        QCOMPARE(state.moveno, 2);
        QCOMPARE(state.curnode, 1);
        QCOMPARE(b.pointerpressed(board::leftbutton, 77), board::Press::placed);
        QCOMPARE(state.board[8][6], 2);
        QCOMPARE(state.curnode, 2);
        QCOMPARE(state.nodecount, 3);
        QCOMPARE(state.movelist[2].score, 60);
    }

    // Several stones taken back at once end where as many right presses would: the same tree,
    // history and current move, the removed stones' cells marked. Only the pointer cell differs:
    // it stays where the pointer is, so the next press lands under the pointer.
    void takeBackSeveral() {
        play(7, 7, 50);
        play(8, 6, 60);
        play(9, 5, 70);
        play(10, 4, 80);
        b.pointermoved(board::centreof(8), board::centreof(6));  // on stone 2
        QCOMPARE(b.jumppressed(), board::Press::takenback);
        QCOMPARE(state.moveno, 3);
        QCOMPARE(state.curnode, 2);
        QCOMPARE(state.nodecount, 5);
        QCOMPARE(state.board[7][7], 1);
        QCOMPARE(state.board[8][6], 2);
        QCOMPARE(state.board[9][5], 0);
        QCOMPARE(state.board[10][4], 0);
        QCOMPARE(state.movehist[3].x, 0);
        QCOMPARE(state.movehist[4].x, 0);
        QCOMPARE(state.curx, 8);
        QCOMPARE(state.cury, 6);
        QVERIFY(count(image(), cellbox(9, 5), rgb(board::markcolour)) > 0);
        QCOMPARE(count(image(), cellbox(10, 4), rgb(board::markcolour)), 0);

        b.pointermoved(board::centreof(0), board::centreof(0));
        QCOMPARE(b.takebackto(0), board::Press::takenback);
        QCOMPARE(state.moveno, 1);
        QCOMPARE(state.curnode, 0);
        QCOMPARE(state.board[7][7], 0);
        QCOMPARE(state.curx, 0);
        QCOMPARE(state.cury, 0);
        QVERIFY(count(image(), cellbox(7, 7), rgb(board::markcolour)) > 0);
    }

    // Nothing to take back: the last stone itself, an empty cell, off the board, an empty board.
    void takeBackSeveralIgnored() {
        play(7, 7, 50);
        play(8, 6, 60);
        const QRgb marker = 0xFF123456;
        surface.image().setPixel(2, 2, marker);
        b.pointermoved(board::centreof(8), board::centreof(6));
        QCOMPARE(b.jumppressed(), board::Press::ignored);  // the last stone
        b.pointermoved(board::centreof(3), board::centreof(3));
        QCOMPARE(b.jumppressed(), board::Press::ignored);  // an empty cell
        b.pointermoved(10, 3000);
        QCOMPARE(b.jumppressed(), board::Press::ignored);  // off the board
        QCOMPARE(b.takebackto(2), board::Press::ignored);
        QCOMPARE(b.takebackto(-1), board::Press::ignored);
        QCOMPARE(state.moveno, 3);
        QCOMPARE(image().pixel(2, 2), marker);
        QCOMPARE(b.takebackto(0), board::Press::takenback);
        QCOMPARE(b.takebackto(0), board::Press::ignored);
    }

    // → and End follow a line of the book to its last move, also the 225th of a full board: End
    // from the empty board, → from the 224th stone; past the last there is nothing to follow.
    void walksToTheEndOfAFullLine() {
        for (int cell = 0; cell < core::maxmoves; ++cell)
            QCOMPARE(play(cell % 15, cell / 15), board::Press::placed);
        QCOMPARE(b.takebackto(0), board::Press::takenback);
        QCOMPARE(b.followtoend(), board::Press::followed);
        QCOMPARE(state.moveno, core::maxmoves + 1);
        QCOMPARE(state.board[14][14], core::maxmoves);
        QCOMPARE(b.followbest(), board::Press::ignored);
        QCOMPARE(b.followtoend(), board::Press::ignored);
        QCOMPARE(b.takebackto(core::maxmoves - 1), board::Press::takenback);
        QCOMPARE(state.board[14][14], 0);
        QCOMPARE(b.followbest(), board::Press::followed);
        QCOMPARE(state.moveno, core::maxmoves + 1);
        QCOMPARE(state.board[14][14], core::maxmoves);
        QCOMPARE(state.curnode, core::maxmoves);
    }

    // "删除当前点" removes the move; placing it again makes a new node with the bar's value, and
    // the vacated cell carries no mark.
    void deleteThenPlaceAgain() {
        play(7, 7, 50);
        play(8, 6, 60);
        QCOMPARE(b.deletepressed(), board::Press::deleted);
        QCOMPARE(state.curnode, 1);
        QCOMPARE(count(image(), cellbox(8, 6), rgb(board::markcolour)), 0);
        QCOMPARE(b.pointerpressed(board::leftbutton, 33), board::Press::placed);
        QCOMPARE(state.curnode, 3);
        QCOMPARE(state.movelist[3].score, 33);
        QCOMPARE(state.movelist[1].next[0], 3);
    }

    // A stone the tree has no room for is not placed: board, history and tree stay.
    void noRoomLeavesEverythingAsItWas() {
        for (int i = 0; i < core::maxchildren; ++i) {
            play(i % 15, i / 15);
            b.pointerpressed(board::rightbutton, 50);
        }
        QCOMPARE(play(14, 14), board::Press::nochildslot);
        QCOMPARE(state.board[14][14], 0);
        QCOMPARE(state.moveno, 1);
        QCOMPARE(state.movehist[1].x, 0);
        QCOMPARE(state.nodecount, 101);
        QCOMPARE(play(0, 0), board::Press::placed);  // an existing move is still followed
        b.pointerpressed(board::rightbutton, 50);

        state.nodecount = core::maxnodes;
        play(0, 0);
        QCOMPARE(play(1, 14), board::Press::norecord);
        QCOMPARE(state.moveno, 2);
    }

    // The pictures the program ships are what the description draws now: the board at ratio 1
    // and the window icon (embedded), the icon theme's renderings and the scalable icon
    // (desktop/icons). After a change of board/picture.cpp, build/tools/board-picture remakes
    // them.
    void shippedPicturesAreUpToDate() {
        const QImage icon = QImage(QStringLiteral(":/board/icon.png"));
        QCOMPARE(icon.size(), QSize(32, 32));
        QVERIFY(board::drawicon(32) == icon.convertToFormat(QImage::Format_ARGB32));
        for (const int size : {48, 64, 128, 256}) {
            const QImage shipped(QStringLiteral(OPENING_ICON_FOLDER "/icon-%1.png").arg(size));
            QCOMPARE(shipped.size(), QSize(size, size));
            QVERIFY2(board::drawicon(size) == shipped.convertToFormat(QImage::Format_ARGB32),
                     qPrintable(QString::number(size)));
        }
        QFile svg(QStringLiteral(OPENING_ICON_FOLDER "/icon.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QCOMPARE(svg.readAll(), board::iconsvg());

        QFont serif;
        serif.setFamilies({QStringLiteral("DejaVu Serif Condensed")});
        serif.setBold(true);
        if (QFontInfo(serif).styleName() != QStringLiteral("Condensed Bold")) {
            QSKIP("the board's labels were drawn in DejaVu Serif Condensed Bold, not installed");
        }
        QVERIFY(board::drawboardpicture(1.0) ==
                board::Surface::picture().convertToFormat(QImage::Format_RGB32));
    }

    // At every ratio the board picture is set on whole device pixels: two colours only (no
    // blending), all 30 grid lines one width (the ratio rounded), the capital H of the labels
    // 13 logical pixels tall, every label and star point there.
    void pictureAtRatio_data() {
        QTest::addColumn<double>("ratio");
        for (const double r : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
            QTest::newRow(qPrintable(QString::number(r))) << r;
        }
    }
    void pictureAtRatio() {
        QFETCH(double, ratio);
        board::Surface scaled(ratio);
        const QImage& pic = board::Surface::picture(ratio);
        const int size = static_cast<int>(std::lround(435 * ratio));
        QCOMPARE(pic.size(), QSize(size, size));
        QCOMPARE(pic.devicePixelRatio(), ratio);
        const QRgb ink = rgb(board::black);
        const QRgb yellow = rgb(board::background);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                QVERIFY(pic.pixel(x, y) == ink || pic.pixel(x, y) == yellow);

        // Across the middle of the first row of cells and of the first column: 15 lines each.
        const int width = std::max(1, static_cast<int>(std::lround(ratio)));
        const int middle = static_cast<int>((15 + 13 + 0.5) * ratio);
        const int end = static_cast<int>(400 * ratio);
        const std::vector<int> lines(15, width);
        QCOMPARE(runs(pic, true, middle, 0, end, ink), lines);
        QCOMPARE(runs(pic, false, middle, 0, end, ink), lines);
        // The surface shows the picture's pixels as they are.
        QCOMPARE(runs(scaled.image(), true, middle, 0, end, ink), lines);

        // The star points: discs of 2.5 logical pixels about the line crossings, here measured
        // along a row off the horizontal line.
        for (const int k : {3, 7, 11}) {
            const double m = (15 + 27 * k + 0.5) * ratio;
            const int y = static_cast<int>(m + 1.5 * ratio);
            const double d = (y + 0.5 - m) / ratio;
            const int across = runs(pic, true, y, static_cast<int>(m - 4 * ratio),
                                    static_cast<int>(m + 4 * ratio), ink)
                                   .at(0);
            const double chord = 2 * std::sqrt(2.5 * 2.5 - d * d) * ratio;
            QVERIFY2(std::abs(across - chord) <= 1.5,
                     qPrintable(QStringLiteral("%1 pixels, %2 expected").arg(across).arg(chord)));
        }

        const auto inkin = [&](const QRectF& logical) {
            return inkbox(pic, QRectF(logical.topLeft() * ratio, logical.size() * ratio).toRect(),
                          ink);
        };
        const QRect h = inkin(QRectF(204 - 13, 395, 27, 40));
        QCOMPARE(h.height(), static_cast<int>(std::lround(13 * ratio)));
        for (int k = 0; k < 15; ++k) {
            const int line = 15 + 27 * k;
            const QRect letter = inkin(QRectF(line - 13, 395, 27, 40));
            QVERIFY2(letter.isValid(), qPrintable(QStringLiteral("letter %1").arg(k)));
            QVERIFY(std::abs((letter.left() + letter.right() + 1) / 2.0 - (line + 0.5) * ratio) <=
                    1.0);
            const QRect number = inkin(QRectF(395, line - 13, 40, 27));
            QVERIFY2(number.isValid(), qPrintable(QStringLiteral("number %1").arg(15 - k)));
            QVERIFY(number.right() < size);
        }
    }

    // Stones, outlines, marks and numbers keep their proportions and weight at every ratio: each
    // one's ink is the ratio squared times its ink at ratio 1, give or take a fifth.
    void inkAtRatio_data() {
        QTest::addColumn<double>("ratio");
        for (const double r : {1.25, 1.5, 2.0, 3.0}) {
            QTest::newRow(qPrintable(QString::number(r))) << r;
        }
    }
    void inkAtRatio() {
        QFETCH(double, ratio);
        state.board[3][3] = 17;   // black, white number
        state.board[8][8] = 118;  // white, black number and black outline
        state.moveno = 150;       // neither is the last stone
        state.movelist[0].next[0] = 1;
        state.movelist[1].x = 11;  // a mark
        state.movelist[1].y = 11;
        state.nodecount = 2;
        struct Inks {
            int stone, whitenumber, blacknumber, outline, mark;
        };
        const auto inks = [&](double r) {
            board::Surface empty(r);
            board::Surface drawn(r);
            board::Board(state, drawn).refreshscr();
            const QImage& i = drawn.image();
            return Inks{inkaround(i, 3, 3, 0, 14, rgb(board::black)) +
                            inkaround(i, 3, 3, 0, 14, rgb(board::white)),
                        inkaround(i, 3, 3, 0, 11, rgb(board::white)),
                        inkaround(i, 8, 8, 0, 10, rgb(board::black)),
                        inkaround(i, 8, 8, 10.5, 14, rgb(board::black), &empty.image()),
                        inkaround(i, 11, 11, 0, 13, rgb(board::markcolour))};
        };
        const Inks one = inks(1.0);
        const Inks scaled = inks(ratio);
        QCOMPARE(one.mark, 52);
        const auto about = [&](int at1, int atratio, const char* what) {
            const double expected = at1 * ratio * ratio;
            QVERIFY2(std::abs(atratio - expected) <= 0.2 * expected,
                     qPrintable(QStringLiteral("%1: %2 at ratio 1, %3 at %4")
                                    .arg(QLatin1String(what))
                                    .arg(at1)
                                    .arg(atratio)
                                    .arg(ratio)));
        };
        about(one.stone, scaled.stone, "black stone");
        about(one.whitenumber, scaled.whitenumber, "white number");
        about(one.blacknumber, scaled.blacknumber, "black number");
        about(one.outline, scaled.outline, "outline");
        about(one.mark, scaled.mark, "mark");
        state.board[3][3] = 0;
        state.board[8][8] = 0;
    }

    // At every ratio a number's ink is centred where its ink at ratio 1 is, scaled, to the
    // nearest device pixel across and down, for every number 1..225. Where two pixels are as near
    // (a shift of the face's own ink by a half), the ink is moved by the whole pixel, as a half
    // rounds away from zero: the same way for every number, up, down and across.
    void numberCentredAsAtRatioOne_data() {
        QTest::addColumn<double>("ratio");
        for (const double r : {1.25, 1.5, 2.0, 3.0})
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    void numberCentredAsAtRatioOne() {
        QFETCH(double, ratio);
        // The centre of a number's ink on cell (3, 3), from the device pixel of its text's corner.
        const auto centreof = [](board::Surface& onto, int n) {
            onto.clear();
            onto.settextcolor(board::markcolour);
            core::textbox rect;
            rect.left = board::numberleft(3, n);
            rect.top = board::numbertop(3);
            onto.drawtext(QString::number(n), rect);
            const double r = onto.devicepixelratio();
            const QRectF box(inkbox(
                onto.image(),
                QRectF(QPointF(cellbox(3, 3).topLeft()) * r, QSizeF(cellbox(3, 3).size()) * r)
                    .toRect(),
                rgb(board::markcolour)));
            return box.center() - QPointF(static_cast<double>(std::lround(rect.left * r)),
                                          static_cast<double>(std::lround(rect.top * r)));
        };
        // Where the face itself puts a text's ink, drawn from its corner as the surface draws it.
        const auto faceink = [](const QFont& face, int n) {
            QImage scratch(200, 100, QImage::Format_RGB32);
            scratch.fill(Qt::black);
            QPainter p(&scratch);
            p.setFont(face);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, 0, 0),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine,
                       QString::number(n));
            p.end();
            return QRectF(inkbox(scratch, scratch.rect(), 0xFFFFFFFFu)).center();
        };
        board::Surface one(1.0);
        board::Surface scaled(ratio);
        QStringList off;
        for (int n = 1; n <= core::maxmoves; ++n) {
            const QPointF expected = centreof(one, n) * ratio;
            const QPointF got = centreof(scaled, n);
            const QPointF face = faceink(scaled.scaledfont(), n);
            const auto placed = [](double g, double e, double f) {
                const double miss = std::abs(g - e);
                if (miss > 0.5 + 1e-9)
                    return false;
                // A tie: moved a whole pixel from the face's place, away from it.
                return miss < 0.5 - 1e-9 || std::abs(g - f) >= std::abs(e - f);
            };
            if (!placed(got.x(), expected.x(), face.x()) ||
                !placed(got.y(), expected.y(), face.y()))
                off << QStringLiteral("%1 at (%2, %3), not (%4, %5)")
                           .arg(n)
                           .arg(got.x())
                           .arg(got.y())
                           .arg(expected.x())
                           .arg(expected.y());
        }
        QVERIFY2(off.isEmpty(), qPrintable(off.mid(0, 6).join(QStringLiteral("; "))));
    }

    // The two digits of a row label (10 to 15) are one logical pixel apart at every ratio: the
    // columns without ink between them are the ratio rounded, one at the least.
    void rowLabelDigitsApart_data() { everyratio(); }
    void rowLabelDigitsApart() {
        QFETCH(double, ratio);
        const QImage& pic = board::Surface::picture(ratio);
        const int gap = std::max(1, static_cast<int>(std::lround(ratio)));
        for (int k = 0; k <= 5; ++k) {  // the rows labelled 15 down to 10
            const int line = 15 + 27 * k;
            const QRect area =
                QRectF(QPointF(395, line - 13) * ratio, QSizeF(40, 27) * ratio).toRect();
            const QRect label = inkbox(pic, area, rgb(board::black));
            QVERIFY(label.isValid());
            std::vector<int> blank;
            int run = 0;
            for (int x = label.left(); x <= label.right(); ++x) {
                bool inked = false;
                for (int y = label.top(); y <= label.bottom() && !inked; ++y)
                    inked = pic.pixel(x, y) == rgb(board::black);
                if (!inked) {
                    ++run;
                } else if (run > 0) {
                    blank.push_back(run);
                    run = 0;
                }
            }
            QCOMPARE(blank, std::vector<int>{gap});
        }
    }

    // The SVG draws the scene where the window does: the line through five runs from the centre
    // of the stone at one end to that of the stone at the other (across, down and on a diagonal,
    // so no end is dropped or taken from the other axis), and a white stone's outline is centred
    // a third of a pixel below the stone.
    void svgLinesAndOutlines_data() {
        QTest::addColumn<QString>("moves");  // "x,y" in move order; the last one makes five
        QTest::newRow("down") << "3,3 9,0 3,4 9,2 3,5 9,4 3,6 9,6 3,7";
        QTest::newRow("a diagonal") << "2,2 9,0 3,3 11,0 4,4 13,0 5,5 13,2 6,6";
        QTest::newRow("the other diagonal") << "10,4 0,0 9,5 0,2 8,6 0,4 7,7 0,6 6,8";
        QTest::newRow("across") << "3,12 3,0 4,12 5,0 5,12 7,0 6,12 9,0 7,12";
    }
    void svgLinesAndOutlines() {
        QFETCH(QString, moves);
        core::EditorState s;
        for (const QString& m : moves.split(u' ')) {
            const auto x = static_cast<std::uint8_t>(m.section(u',', 0, 0).toInt());
            const auto y = static_cast<std::uint8_t>(m.section(u',', 1).toInt());
            s.movehist[static_cast<std::size_t>(s.moveno)] = {x, y};
            s.board[x][y] = static_cast<std::uint8_t>(s.moveno++);
        }
        const board::Scene scene = board::describe(s, false);
        QCOMPARE(scene.fives.count, 1);
        const core::Run run = scene.fives.runs[0];
        QXmlStreamReader svg(board::svgpicture(scene, 1.0));
        std::vector<QPointF> stones;  // black or white discs, in the order drawn
        std::vector<QPointF> outlines;
        std::vector<QLineF> lines;
        const auto at = [&](const char* across, const char* down) {
            return QPointF(svg.attributes().value(QLatin1String(across)).toDouble(),
                           svg.attributes().value(QLatin1String(down)).toDouble());
        };
        while (!svg.atEnd()) {
            if (svg.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto fill = svg.attributes().value(QLatin1String("fill"));
            const double r = svg.attributes().value(QLatin1String("r")).toDouble();
            if (svg.name() == QLatin1String("circle") && r > 10) {
                (fill == QLatin1String("none") ? outlines : stones).push_back(at("cx", "cy"));
            } else if (svg.name() == QLatin1String("line")) {
                lines.emplace_back(at("x1", "y1"), at("x2", "y2"));
            }
        }
        QVERIFY(!svg.hasError());
        QCOMPARE(lines.size(), std::size_t{1});
        // The stones in the scene's order, which is the SVG's.
        const auto stoneat = [&](int x, int y) {
            for (int i = 0; i < scene.stonecount; ++i)
                if (scene.stones[static_cast<std::size_t>(i)].x == x &&
                    scene.stones[static_cast<std::size_t>(i)].y == y)
                    return stones.at(static_cast<std::size_t>(i));
            return QPointF(-1, -1);
        };
        QCOMPARE(lines[0].p1(), stoneat(run.x1, run.y1));
        QCOMPARE(lines[0].p2(), stoneat(run.x2, run.y2));
        QVERIFY(lines[0].length() >= 4 * board::cellpixels);
        // Each outline a third of a pixel below a white stone, the white stones in order.
        std::vector<QPointF> whites;
        for (int i = 0; i < scene.stonecount; ++i)
            if (scene.stones[static_cast<std::size_t>(i)].number % 2 == 0)
                whites.push_back(stones[static_cast<std::size_t>(i)]);
        QCOMPARE(outlines.size(), whites.size());
        for (std::size_t i = 0; i < whites.size(); ++i) {
            QCOMPARE(outlines[i].x(), whites[i].x());
            QVERIFY2(std::abs(outlines[i].y() - whites[i].y() - 1.0 / 3) < 1e-4,
                     qPrintable(QString::number(outlines[i].y() - whites[i].y())));
        }
    }

    // At a fractional ratio a number starts on the device pixel nearest its place: the same
    // number on cells whose places fall on every quarter of a pixel inks the same pixels from
    // that nearest pixel on, none a pixel off.
    void numberOnTheNearestPixel_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("1.75") << 1.75;
    }
    void numberOnTheNearestPixel() {
        QFETCH(double, ratio);
        board::Surface scaled(ratio);
        board::Board drawing(state, scaled);
        std::set<std::pair<int, int>> first;
        // Cells 0..3 on the diagonal: their numbers' places, 27 k + 13 and 27 k + 10, fall on
        // every quarter of a device pixel at these ratios.
        for (int k = 0; k < 4; ++k) {
            state.board[k][k] = 9;
            state.moveno = 10;  // the last stone: cyan on black
            drawing.refreshscr();
            state.board[k][k] = 0;
            const int left = static_cast<int>(std::lround(state.textrect.left * ratio));
            const int top = static_cast<int>(std::lround(state.textrect.top * ratio));
            const QRect box = QRectF(QPointF(cellbox(k, k).topLeft()) * ratio,
                                     QSizeF(cellbox(k, k).size()) * ratio)
                                  .toRect();
            std::set<std::pair<int, int>> ink;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (scaled.image().pixel(x, y) == rgb(0x00FFFF))
                        ink.emplace(x - left, y - top);
            QVERIFY(!ink.empty());
            if (k == 0)
                first = ink;
            else
                QVERIFY2(ink == first, qPrintable(QStringLiteral("cell %1").arg(k)));
        }
        state.moveno = 1;
    }

    // Every move number 1..225 reads as itself at the ratios of HiDPI screens, on both colours
    // and in both colours of the last stone: cut into digits where no column inks, each digit is
    // nearest to its own among the digits 0..9 drawn at ratio 8 (where nothing closes up), its
    // shape correlating better with it than with any other by a margin (5 %: a narrow 0 at 1.25
    // comes closest to an 8), and with as many closed counters as it has (a 3 drawn as a blob has
    // the two of an 8).
    void numbersReadAsThemselves_data() {
        QTest::addColumn<double>("ratio");
        for (const double r : {1.25, 1.5, 2.0, 3.0})
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    void numbersReadAsThemselves() {
        QFETCH(double, ratio);
        const auto drawn = [](board::Surface& onto, int n, int cell, bool onblack, bool last) {
            const int x = cell % 15;
            const int y = cell / 15;
            onto.dot(board::stonediameter, onblack ? board::black : board::white,
                     board::centreof(x), board::centreof(y));
            std::uint32_t colour = onblack ? board::white : board::black;
            if (last)
                colour ^= board::highlight;
            onto.settextcolor(colour);
            core::textbox rect;
            rect.left = board::numberleft(x, n);
            rect.top = board::numbertop(y);
            onto.drawtext(QString::number(n), rect);
            return rgb(colour);
        };
        // Inside the stone, off its outline: the number's own box.
        const auto inside = [](int cell, double r) {
            const QRect logical = cellbox(cell % 15, cell / 15).adjusted(3, 3, -3, -3);
            return QRectF(QPointF(logical.topLeft()) * r, QSizeF(logical.size()) * r).toRect();
        };
        std::array<Glyph, 10> reference;
        {
            board::Surface high(8.0);
            for (int d = 0; d < 10; ++d) {
                const QRgb colour = drawn(high, d, d, true, false);
                const auto digits = digitsin(high.image(), inside(d, 8.0), colour);
                QCOMPARE(digits.size(), std::size_t{1});
                reference[static_cast<std::size_t>(d)] = glyphof(digits[0]);
            }
        }
        QCOMPARE(reference[8].holes, 2);
        QCOMPARE(reference[3].holes, 0);
        QStringList misread;
        for (const bool onblack : {true, false}) {
            for (const bool last : {false, true}) {
                board::Surface scaled(ratio);
                for (int n = 1; n <= 225; ++n) {
                    const QRgb colour = drawn(scaled, n, n - 1, onblack, last);
                    const auto digits = digitsin(scaled.image(), inside(n - 1, ratio), colour);
                    const QString text = QString::number(n);
                    QString read;
                    for (const auto& mask : digits) {
                        const Glyph g = glyphof(mask);
                        std::array<double, 10> d{};
                        for (int k = 0; k < 10; ++k)
                            d[static_cast<std::size_t>(k)] =
                                distance(g.grid, reference[static_cast<std::size_t>(k)].grid);
                        const auto best = std::min_element(d.begin(), d.end()) - d.begin();
                        std::array<double, 10> others = d;
                        others[static_cast<std::size_t>(best)] = 1e9;
                        const double second = *std::min_element(others.begin(), others.end());
                        const bool clear =
                            second >= 1.05 * d[static_cast<std::size_t>(best)] &&
                            g.holes == reference[static_cast<std::size_t>(best)].holes;
                        read += clear ? QChar(u'0' + static_cast<int>(best)) : QChar(u'?');
                    }
                    if (read != text)
                        misread << QStringLiteral("%1 as %2 (%3%4)")
                                       .arg(text, read,
                                            onblack ? QStringLiteral("white on black")
                                                    : QStringLiteral("black on white"),
                                            last ? QStringLiteral(", last") : QString());
                }
            }
        }
        QVERIFY2(misread.isEmpty(),
                 qPrintable(QStringLiteral("%1 misread: %2")
                                .arg(misread.size())
                                .arg(misread.mid(0, 12).join(QStringLiteral("; ")))));
    }

    // A run the last stone completes that wins under the board's rule gets a line through its
    // centres, in its colour, under the numbers: every pixel that differs from the same scene
    // drawn without it lies within half the line's width of the segment, and the line shows in
    // the gaps between the stones. Five wins in every rule; six in freestyle for both, in renju
    // for white alone, in standard for neither; black's exact five wins under renju even where
    // it makes a double three. Four in a row, or a five the last stone is not part of, get none.
    void fiveInARow_data() {
        QTest::addColumn<QString>("moves");  // "x,y" in move order
        QTest::addColumn<core::Rule>("rule");
        QTest::addColumn<bool>("marked");
        const QString five = QStringLiteral("3,7 3,0 4,7 5,0 5,7 7,0 6,7 9,0 7,7");
        const QString whitesix =
            QStringLiteral("0,14 2,2 1,13 3,3 14,14 5,5 0,12 6,6 1,11 7,7 2,14 4,4");
        const QString blacksix =
            QStringLiteral("0,14 7,7 1,14 7,6 2,14 7,5 4,14 7,4 5,14 7,2 3,14");
        const QString fivethree = QStringLiteral(
            "7,7 0,14 9,7 0,12 9,6 0,10 10,5 0,8 8,6 0,6 8,5 0,4 8,4 0,2 8,3 0,0 8,7");
        QTest::newRow("five across") << five << core::Rule::freestyle << true;
        QTest::newRow("five across, standard") << five << core::Rule::standard << true;
        QTest::newRow("five across, renju") << five << core::Rule::renju << true;
        QTest::newRow("six on a diagonal, white") << whitesix << core::Rule::freestyle << true;
        QTest::newRow("white's six, standard") << whitesix << core::Rule::standard << false;
        QTest::newRow("white's six, renju") << whitesix << core::Rule::renju << true;
        QTest::newRow("black's six") << blacksix << core::Rule::freestyle << true;
        QTest::newRow("black's six, standard") << blacksix << core::Rule::standard << false;
        QTest::newRow("black's six, renju") << blacksix << core::Rule::renju << false;
        QTest::newRow("black's five on a double three, renju")
            << fivethree << core::Rule::renju << true;
        QTest::newRow("four") << "3,7 3,0 4,7 5,0 5,7 7,0 6,7" << core::Rule::freestyle << false;
        QTest::newRow("not the last stone's")
            << "3,7 3,0 4,7 5,0 5,7 7,0 6,7 9,0 7,7 0,14" << core::Rule::freestyle << false;
    }
    void fiveInARow() {
        QFETCH(QString, moves);
        QFETCH(core::Rule, rule);
        QFETCH(bool, marked);
        for (const double ratio : {1.0, 1.5, 2.0}) {
            core::EditorState s;
            for (const QString& m : moves.split(u' ')) {
                const int x = m.section(u',', 0, 0).toInt();
                const int y = m.section(u',', 1).toInt();
                s.movehist[static_cast<std::size_t>(s.moveno)] = {static_cast<std::uint8_t>(x),
                                                                  static_cast<std::uint8_t>(y)};
                s.board[x][y] = static_cast<std::uint8_t>(s.moveno++);
            }
            board::Scene scene = board::describe(s, false, rule);
            QCOMPARE(scene.fives.count, marked ? 1 : 0);
            board::Surface with(ratio);
            board::draw(scene, with, s.textrect);
            if (!marked)
                continue;
            const core::Run run = scene.fives.runs[0];
            scene.fives.count = 0;
            board::Surface without(ratio);
            board::draw(scene, without, s.textrect);
            const QPointF from =
                (QPointF(centre(run.x1), centre(run.y1)) + QPointF(0.5, 0.5)) * ratio;
            const QPointF to =
                (QPointF(centre(run.x2), centre(run.y2)) + QPointF(0.5, 0.5)) * ratio;
            int differ = 0;
            for (int y = 0; y < with.image().height(); ++y)
                for (int x = 0; x < with.image().width(); ++x) {
                    if (with.image().pixel(x, y) == without.image().pixel(x, y))
                        continue;
                    ++differ;
                    QCOMPARE(with.image().pixel(x, y), rgb(board::fivecolour));
                    const QPointF p(x + 0.5, y + 0.5);
                    const QPointF d = to - from;
                    const double t = std::clamp(
                        QPointF::dotProduct(p - from, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
                    const QPointF off = p - (from + t * d);
                    QVERIFY(std::hypot(off.x(), off.y()) <= board::fivewidth / 2 * ratio);
                }
            QVERIFY(differ > 0);
            // Between the first two stones, where the board shows, the line is seen.
            const QPointF gap =
                (from + (to - from) /
                            (std::max(std::abs(run.x2 - run.x1), std::abs(run.y2 - run.y1)) * 2.0));
            QCOMPARE(with.image().pixel(gap.toPoint()), rgb(board::fivecolour));
        }
    }

    // F2's scores: each continuation's mark a plate of the marks' blue bearing its score in the
    // board's colour, the digits at least 9 pixels tall at ratio 1 and 9 times the ratio (give or
    // take a device pixel) at the others; a score above 100 as the book holds it. All of it stays
    // near its cell's centre, clear of the stones beside it, and clear of the board's labels with
    // a device pixel between, on row 1 and column O too.
    void scoresAtRatio_data() { everyratio(); }
    void scoresAtRatio() {
        QFETCH(double, ratio);
        struct Continuation {
            std::uint8_t x, y, score;
            const char* shown;
        };
        const std::vector<Continuation> continuations = {
            {7, 7, 7, "7"},    {14, 14, 100, "100"}, {0, 14, 200, "200"},
            {14, 0, 65, "65"}, {9, 14, 88, "88"},    {14, 9, 4, "4"},
        };
        core::EditorState s;
        for (const Continuation& c : continuations) {
            s.moveno = 1;
            s.curnode = 0;
            s.movehist[1] = {c.x, c.y};
            s.addmovelistex(c.score);
        }
        s.curnode = 0;
        board::Scene scene = board::describe(s, true);
        board::Surface with(ratio);
        board::draw(scene, with, s.textrect);
        scene.scores = false;
        board::Surface without(ratio);
        board::draw(scene, without, s.textrect);
        const QImage& on = with.image();
        const QImage& off = without.image();
        const QImage& picture = board::Surface::picture(ratio);

        // The labels' ink: the picture's black outside the grid's square.
        const auto device = [ratio](double logical) {
            return static_cast<int>(std::lround(logical * ratio));
        };
        const QRect grid(QPoint(device(board::firstline) - 1, device(board::firstline) - 1),
                         QPoint(device(board::lastline + 1), device(board::lastline + 1)));
        const auto nearlabel = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    if (!grid.contains(p) && p.x() < picture.width() && p.y() < picture.height() &&
                        picture.pixel(p) == rgb(board::black))
                        return true;
                }
            return false;
        };
        for (const Continuation& c : continuations) {
            // Within the logical pixels 13 about the centre's, where no stone beside it reaches.
            const QRect near(QPoint(device(centre(c.x) - 13), device(centre(c.y) - 13)),
                             QPoint(device(centre(c.x) + 14) - 1, device(centre(c.y) + 14) - 1));
            for (int y = near.top() - 3 * device(1); y <= near.bottom() + 3 * device(1); ++y)
                for (int x = near.left() - 3 * device(1); x <= near.right() + 3 * device(1); ++x) {
                    if (x < 0 || y < 0 || x >= on.width() || y >= on.height() ||
                        on.pixel(x, y) == off.pixel(x, y))
                        continue;
                    QVERIFY2(near.contains(x, y) && !nearlabel(x, y),
                             qPrintable(QStringLiteral("%1 at %2, %3")
                                            .arg(QLatin1String(c.shown))
                                            .arg(x)
                                            .arg(y)));
                }
            // The plate: the blue within 8 logical pixels across and 5 down of the centre's (the
            // best one's frame lies beyond); the digits: the board's colour within it.
            const QRect about(QPoint(device(centre(c.x) - 8), device(centre(c.y) - 5)),
                              QPoint(device(centre(c.x) + 9) - 1, device(centre(c.y) + 6) - 1));
            const QRect plate = inkbox(on, about, rgb(board::markcolour));
            const QRect digits = inkbox(on, plate.adjusted(1, 1, -1, -1), rgb(board::background));
            QVERIFY2(digits.isValid(), c.shown);
            QVERIFY2(digits.height() >= 9, qPrintable(QString::number(digits.height())));
            QVERIFY2(std::abs(digits.height() - 9 * ratio) <= 1.0,
                     qPrintable(QStringLiteral("%1: %2 tall")
                                    .arg(QLatin1String(c.shown))
                                    .arg(digits.height())));
            QCOMPARE(static_cast<int>(digitsin(on, digits, rgb(board::background)).size()),
                     static_cast<int>(std::strlen(c.shown)));
        }
    }

    // The engine's move: a bracket at each corner of its cell in its own colour, on whole device
    // pixels at every ratio. It covers nothing but the board: not the cell's grid lines, its
    // continuation's plate, its frame and its score, nor the stones and outlines all round it; and
    // every other pixel is the drawing without it.
    void engineMark_data() { everyratio(); }
    void engineMark() {
        QFETCH(double, ratio);
        board::Surface drawn(ratio);
        board::Board on(state, drawn);
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {6, 6}, {7, 6}, {8, 6}, {6, 7}, {8, 7}, {6, 8}, {7, 8}, {8, 8}}) {
            on.pointermoved(board::centreof(x), board::centreof(y));
            QCOMPARE(on.pointerpressed(board::leftbutton, 50), board::Press::placed);
        }
        // h8 a continuation of this position (placed and taken back), scored 100: its mark, the
        // best one's frame and a plate of three digits.
        on.pointermoved(board::centreof(7), board::centreof(7));
        QCOMPARE(on.pointerpressed(board::leftbutton, 100), board::Press::placed);
        QCOMPARE(on.pointerpressed(board::rightbutton, 50), board::Press::takenback);
        board::Scene scene = board::describe(state, true);
        QCOMPARE(scene.markcount, 1);
        QVERIFY(!scene.engine);
        board::Surface without(ratio);
        board::draw(scene, without, state.textrect);
        scene.engine = board::Scene::Point{7, 7};
        board::Surface with(ratio);
        board::draw(scene, with, state.textrect);

        const std::vector<QRect> arms = bracketarms(7, 7, ratio);
        const auto inarm = [&](int x, int y) {
            return std::any_of(arms.begin(), arms.end(),
                               [&](const QRect& r) { return r.contains(x, y); });
        };
        int marked = 0;
        for (int y = 0; y < with.image().height(); ++y)
            for (int x = 0; x < with.image().width(); ++x) {
                if (!inarm(x, y)) {
                    QCOMPARE(with.image().pixel(x, y), without.image().pixel(x, y));
                    continue;
                }
                ++marked;
                QCOMPARE(with.image().pixel(x, y), rgb(board::enginecolour));
                QVERIFY2(without.image().pixel(x, y) == rgb(board::background),
                         qPrintable(QStringLiteral("the mark covers pixel %1, %2").arg(x).arg(y)));
            }
        // Each arm at least a device pixel thick: the corners show at any ratio.
        QVERIFY(marked > 0);
        for (const QRect& r : arms)
            QVERIFY(r.width() >= 1 && r.height() >= 1);
    }

    // The book's notes on the board, at every ratio and with the scores view on and off: a label
    // on an empty cell, one on a continuation (its plate the mark) and one on a stone, and the
    // bar under a continuation with a comment. Every pixel they change lies within their cell,
    // 13 logical pixels about its centre (where no stone beside it reaches), never on the
    // engine's brackets nor on what the scores view draws, and is one of the board, a grid line
    // or the mark's dot the plate stands in for; the label on a stone changes nothing.
    void notesClearOfEverything_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("scores");
        for (const double r : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            QTest::newRow(qPrintable(QStringLiteral("%1").arg(r))) << r << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 with scores").arg(r))) << r << true;
        }
    }
    void notesClearOfEverything() {
        QFETCH(double, ratio);
        QFETCH(bool, scores);
        board::Surface drawn(ratio);
        board::Board on(state, drawn);
        // Stones all round h8 and d12, and one on o1; h8 and o15 continuations of this position.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {6, 6}, {7, 6}, {8, 6}, {6, 7}, {8, 7}, {6, 8}, {7, 8}, {8, 8},
                 {2, 2}, {3, 2}, {4, 2}, {2, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}, {14, 14}}) {
            on.pointermoved(board::centreof(x), board::centreof(y));
            QCOMPARE(on.pointerpressed(board::leftbutton, 50), board::Press::placed);
        }
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{7, 7}, {14, 0}}) {
            on.pointermoved(board::centreof(x), board::centreof(y));
            QCOMPARE(on.pointerpressed(board::leftbutton, 100), board::Press::placed);
            QCOMPARE(on.pointerpressed(board::rightbutton, 50), board::Press::takenback);
        }
        board::Scene scene = board::describe(state, scores);
        QCOMPARE(scene.markcount, 2);
        scene.engine = board::Scene::Point{7, 7};
        board::Surface without(ratio);
        board::draw(scene, without, state.textrect);
        scene.labels = {{7, 7, QStringLiteral("VCF")},
                        {3, 3, QStringLiteral("黑胜")},
                        {0, 14, QStringLiteral("A wide label")},
                        {14, 14, QStringLiteral("on a stone")}};
        for (int i = 0; i < scene.markcount; ++i)
            scene.marks[static_cast<std::size_t>(i)].commented = true;
        board::placelabels(scene);
        board::Surface with(ratio);
        board::draw(scene, with, state.textrect);

        const auto device = [ratio](double l) { return static_cast<int>(std::lround(l * ratio)); };
        const auto cellof = [&](int x, int y) {
            return QRect(QPoint(device(centre(x) - 13), device(centre(y) - 13)),
                         QPoint(device(centre(x) + 14) - 1, device(centre(y) + 14) - 1));
        };
        const std::vector<QRect> cells = {cellof(7, 7), cellof(3, 3), cellof(0, 14),
                                          cellof(14, 0)};
        const std::vector<QRect> arms = bracketarms(7, 7, ratio);
        int changed = 0;
        for (int y = 0; y < with.image().height(); ++y)
            for (int x = 0; x < with.image().width(); ++x) {
                const QRgb was = without.image().pixel(x, y);
                if (with.image().pixel(x, y) == was)
                    continue;
                ++changed;
                const QString at = QStringLiteral("pixel %1, %2").arg(x).arg(y);
                QVERIFY2(std::any_of(cells.begin(), cells.end(),
                                     [&](const QRect& r) { return r.contains(x, y); }),
                         qPrintable(at + QStringLiteral(" outside the cells")));
                QVERIFY2(std::none_of(arms.begin(), arms.end(),
                                      [&](const QRect& r) { return r.contains(x, y); }),
                         qPrintable(at + QStringLiteral(" on the engine's brackets")));
                QVERIFY2(was == rgb(board::background) || was == rgb(board::black) ||
                             (!scores && was == rgb(board::markcolour)),
                         qPrintable(at + QStringLiteral(" over a stone or a plate")));
                QVERIFY2(!cellof(14, 14).contains(x, y), qPrintable(at + QStringLiteral(" on a stone")));
            }
        QVERIFY(changed > 0);
        // The bars are there with the scores view too, on the board's own colour (so they never
        // merge with a plate); with the view the continuation's label is not, and the score's
        // plate and the best one's frame (7 logical pixels about the centre) are as they were.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{7, 7}, {14, 0}}) {
            const QPoint bar(device(centre(x) + 2.5), device(centre(y) + board::commentbartop + 0.5));
            QCOMPARE(with.image().pixel(bar), rgb(board::markcolour));
            QCOMPARE(without.image().pixel(bar), rgb(board::background));
        }
        if (scores) {
            const QRect plate(QPoint(device(centre(7) - 10), device(centre(7) - 7)),
                              QPoint(device(centre(7) + 11) - 1, device(centre(7) + 8) - 1));
            for (int y = plate.top(); y <= plate.bottom(); ++y)
                for (int x = plate.left(); x <= plate.right(); ++x)
                    QCOMPARE(with.image().pixel(x, y), without.image().pixel(x, y));
        }
    }

    // Renju's forbidden points on black's turn: a cross through each, its middle open, in its
    // own colour, on whole device pixels at every ratio, that covers nothing: not a
    // continuation's plate or frame on the same point, not the engine's brackets there, not the
    // grid, the stones or the labels beside a point on the board's edge (o14); every other pixel
    // is the drawing without it.
    void forbiddenMarks_data() { everyratio(); }
    void forbiddenMarks() {
        QFETCH(double, ratio);
        board::Surface drawn(ratio);
        board::Board on(state, drawn);
        for (const auto& [x, y] : forbiddengame) {
            on.pointermoved(board::centreof(x), board::centreof(y));
            QCOMPARE(on.pointerpressed(board::leftbutton, 50), board::Press::placed);
        }
        // Both points continuations of this position (placed and taken back): i8 the best (100)
        // with its frame, o14 a plate of one digit.
        for (const auto& [x, y, score] : {std::tuple{8, 7, 100}, std::tuple{14, 1, 5}}) {
            on.pointermoved(board::centreof(x), board::centreof(y));
            QCOMPARE(on.pointerpressed(board::leftbutton, score), board::Press::placed);
            QCOMPARE(on.pointerpressed(board::rightbutton, 50), board::Press::takenback);
        }
        board::Scene scene = board::describe(state, true, core::Rule::renju, true);
        QCOMPARE(scene.forbidden, forbiddenpoints());
        scene.engine = board::Scene::Point{8, 7};
        board::Surface with(ratio);
        board::draw(scene, with, state.textrect);
        scene.forbidden.reset();
        board::Surface without(ratio);
        board::draw(scene, without, state.textrect);

        const auto device = [ratio](int l) { return static_cast<int>(std::lround(l * ratio)); };
        // The device pixels of logical pixel (x, y), and of the cross of a point.
        const auto pixels = [&](int x, int y) {
            return QRect(QPoint(device(x), device(y)),
                         QPoint(device(x + 1) - 1, device(y + 1) - 1));
        };
        // Each cross's pixels, and the box round each of its strokes.
        std::vector<QRect> crosses;
        std::vector<QRect> strokes;
        for (const auto& [x, y] : {std::pair{8, 7}, std::pair{14, 1}}) {
            const auto cross = board::forbiddenpixels(x, y);
            for (std::size_t i = 0; i < cross.size(); ++i) {
                strokes.push_back(pixels(cross[i][0], cross[i][1]));
                if (i % (2 * board::forbiddenstroke) == 0)
                    crosses.emplace_back();
                crosses.back() = crosses.back().united(strokes.back());
            }
        }
        const auto within = [](const std::vector<QRect>& rects, int x, int y) {
            return std::any_of(rects.begin(), rects.end(),
                               [&](const QRect& r) { return r.contains(x, y); });
        };
        for (int y = 0; y < with.image().height(); ++y)
            for (int x = 0; x < with.image().width(); ++x) {
                const QRgb shown = with.image().pixel(x, y);
                if (!within(crosses, x, y)) {
                    QCOMPARE(shown, without.image().pixel(x, y));
                    continue;
                }
                QCOMPARE(shown, within(strokes, x, y) ? rgb(board::forbiddencolour)
                                                      : without.image().pixel(x, y));
                if (within(strokes, x, y))
                    QVERIFY2(without.image().pixel(x, y) == rgb(board::background),
                             qPrintable(QStringLiteral("the cross covers %1, %2").arg(x).arg(y)));
            }
        for (const QRect& r : strokes)
            QVERIFY(r.width() >= 1 && r.height() >= 1);
    }

    // The forbidden points are marked only under renju, while black is to move, with the marks
    // on, and not once the game is won; each of those alone takes them away.
    void forbiddenMarksWhenTheyMatter() {
        const auto playto = [&](const std::vector<std::pair<int, int>>& moves) {
            for (auto& column : state.board)
                column.fill(0);
            state.moveno = 1;
            for (const auto& [x, y] : moves) {
                state.movehist[static_cast<std::size_t>(state.moveno)] = {
                    static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
                state.board[x][y] = static_cast<std::uint8_t>(state.moveno++);
            }
        };
        using core::Rule;
        playto(forbiddengame);
        QCOMPARE(board::describe(state, false, Rule::renju, true).forbidden, forbiddenpoints());
        QVERIFY(board::describe(state, false, Rule::renju, false).forbidden.none());
        QVERIFY(board::describe(state, false, Rule::standard, true).forbidden.none());
        QVERIFY(board::describe(state, false, Rule::freestyle, true).forbidden.none());
        std::vector<std::pair<int, int>> moves = forbiddengame;
        moves.emplace_back(12, 14);  // m1: white to move
        playto(moves);
        QVERIFY(board::describe(state, false, Rule::renju, true).forbidden.none());
        moves.emplace_back(0, 11);  // a4: white's five, a1 to a5
        playto(moves);
        QVERIFY(core::forbiddencells(core::Stones(state)).any());
        QCOMPARE(board::describe(state, false, Rule::renju, true).fives.count, 1);
        QVERIFY(board::describe(state, false, Rule::renju, true).forbidden.none());
    }

    // The board marks the engine's move while it shows the position the move was given for: the
    // same stones in the same order. Another position, even the same stones in another order,
    // shows no mark; back on that position the mark is there again.
    void engineMarkBelongsToItsPosition() {
        play(7, 7);
        play(8, 6);
        const QImage plain = image().copy();
        b.setenginemark(board::Board::EngineMark{b.line(), {8, 7}});
        b.refreshscr();
        const QRect corner(centre(8) - 12, centre(7) - 12, 1, 1);
        QCOMPARE(image().pixel(corner.topLeft()), rgb(board::enginecolour));
        QCOMPARE(b.pointerpressed(board::rightbutton, 50), board::Press::takenback);
        QCOMPARE(image().pixel(corner.topLeft()), rgb(board::background));
        play(8, 6);
        QCOMPARE(image().pixel(corner.topLeft()), rgb(board::enginecolour));
        // h8 i9 and i9 h8 are one position to an engine, but other stones to number.
        b.takebackto(0);
        play(8, 6);
        play(7, 7);
        QCOMPARE(image().pixel(corner.topLeft()), rgb(board::background));
        b.takebackto(0);
        play(7, 7);
        play(8, 6);
        b.setenginemark(std::nullopt);
        b.refreshscr();
        QCOMPARE(image(), plain);
    }

    // On a HiDPI surface the same drawing lands on the same logical cells at twice the pixels.
    void drawsAtDevicePixelRatio() {
        board::Surface hidpi(2.0);
        board::Board b2(state, hidpi);
        b2.pointermoved(board::centreof(7), board::centreof(7));
        QCOMPARE(b2.pointerpressed(board::leftbutton, 50), board::Press::placed);
        QCOMPARE(hidpi.image().size(), QSize(1268, 870));
        QCOMPARE(hidpi.image().pixel(2 * (centre(7) - 9), 2 * (centre(7) - 8)), rgb(board::black));
        QCOMPARE(hidpi.image().pixel(2 * (centre(7) - 11), 2 * (centre(7) - 10)),
                 rgb(board::background));
        QCOMPARE(hidpi.image().pixel(2 * centre(3) + 1, 2 * centre(3) + 1),
                 rgb(board::black));  // star point
    }
};

QTEST_MAIN(BoardTest)
#include "board_test.moc"
