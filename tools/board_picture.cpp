// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the board picture and the icons the program ships, all drawn by board/picture.h:
//   board-picture board/assets desktop/icons
// into the first folder board.png (435 x 435, the board at pixel ratio 1) and icon.png (32 x 32,
// the window's icon); into the second the icon's larger renderings for the desktop's icon theme,
// icon-48.png, icon-64.png, icon-128.png, icon-256.png, and the scalable icon.svg.

#include "board/picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: board-picture ASSET-FOLDER ICON-FOLDER\n");
        return 2;
    }
    const QDir assets(args[1]);
    const QDir icons(args[2]);
    bool written =
        board::drawboardpicture(1.0).save(assets.filePath(QStringLiteral("board.png")), "PNG") &&
        board::drawicon(32).save(assets.filePath(QStringLiteral("icon.png")), "PNG");
    for (const int size : {48, 64, 128, 256}) {
        written = written && board::drawicon(size).save(
                                 icons.filePath(QStringLiteral("icon-%1.png").arg(size)), "PNG");
    }
    QFile svg(icons.filePath(QStringLiteral("icon.svg")));
    const QByteArray text = board::iconsvg();
    written = written && svg.open(QIODevice::WriteOnly) && svg.write(text) == text.size();
    if (!written) {
        std::fprintf(stderr, "board-picture: cannot write into %s or %s\n", qPrintable(args[1]),
                     qPrintable(args[2]));
        return 1;
    }
    return 0;
}
