// SPDX-License-Identifier: GPL-3.0-or-later
// Form1 and lines as text: Ctrl+C's line beside its picture, and Ctrl+V of a line.
#include "ui/form1.h"

#include "library/exchange/book_text.h"
#include "library/tree/book_bytes.h"
#include "library/tree/book_labels.h"
#include "ui/messages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScrollBar>

#include <array>
#include <variant>

namespace ui {

namespace {

// A line as text: cells as dump writes them ("h8", any case, a score after a colon) or SGF
// points ("hh", column then row from the top-left corner), separated by blanks or commas, on one
// row. The moves, or the words of a box saying why it is no line.
std::variant<std::vector<board::Board::LineMove>, QString> readline(const QString& text) {
    const QStringList rows =
        text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    QStringList tokens;
    int filled = 0;
    for (const QString& row : rows) {
        const QStringList words =
            row.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        filled += words.isEmpty() ? 0 : 1;
        tokens << words;
    }
    if (filled > 1) {
        return pasterows(filled);
    }
    if (tokens.isEmpty()) {
        return pastenothing();
    }
    static const QRegularExpression sgf(QStringLiteral("^[a-o]{2}$"));
    static const QRegularExpression score(QStringLiteral("^[0-9]{1,3}$"));
    std::vector<board::Board::LineMove> line;
    std::array<bool, library::cellcount> used{};
    for (const QString& token : tokens) {
        board::Board::LineMove move;
        if (sgf.match(token).hasMatch()) {
            move.x = static_cast<std::uint8_t>(token[0].unicode() - u'a');
            move.y = static_cast<std::uint8_t>(token[1].unicode() - u'a');
        } else {
            const qsizetype colon = token.indexOf(u':');
            std::vector<std::uint8_t> cell;
            if (library::parsecells(token.left(colon).toStdString(), cell) || cell.size() != 1) {
                return pastenotacell(token);
            }
            if (colon >= 0) {
                const QString value = token.mid(colon + 1);
                if (!score.match(value).hasMatch() || value.toInt() > 255) {
                    return pastebadscore(token);
                }
                move.score = static_cast<std::uint8_t>(value.toInt());
            }
            const library::Cell c = library::unpackpoint(cell[0]);
            move.x = static_cast<std::uint8_t>(c.x);
            move.y = static_cast<std::uint8_t>(c.y);
        }
        bool& seen = used[library::packpoint(move.x, move.y)];
        if (seen) {
            return pastetwice(token);
        }
        seen = true;
        line.push_back(move);
    }
    return line;
}

}  // namespace

QString Form1::linetext() const {
    QStringList cells;
    for (const core::histentry& stone : board_.line()) {
        cells << QString::fromLatin1(library::celltext(library::packpoint(stone.x, stone.y)));
    }
    return cells.join(u' ');
}

void Form1::pasteline() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const auto read = readline(clipboard != nullptr ? clipboard->text() : QString());
    if (const auto* why = std::get_if<QString>(&read)) {
        message(*why, QMessageBox::Information);
        return;
    }
    takesavedshape();  // the line may enter moves
    const board::Press press =
        board_.playline(std::get<std::vector<board::Board::LineMove>>(read), HScroll1->value());
    if (press == board::Press::nochildslot || press == board::Press::norecord) {
        message(pastenoroom(press), QMessageBox::Information);
        return;
    }
    pressed(press);
}

}  // namespace ui
