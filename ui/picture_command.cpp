// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/picture_command.h"

#include "board/board.h"
#include "board/board_geometry.h"
#include "board/scene.h"
#include "board/surface.h"
#include "library/disk/book_file.h"
#include "library/exchange/book_export.h"
#include "library/exchange/book_text.h"
#include "ui/messages.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>

namespace ui {

namespace {

// Turns a list of moves into a PNG or SVG picture of the board without a window. writepicture
// checks its inputs before it draws: the output's extension picks the Kind, a file already there
// must pass apicture, and the moves must parse. It then reads the book into an EditorState, plays
// the moves on a board::Board over that same state, and takes the picture from the surface's
// pixels or from a description of the state. A step that fails puts its message into error and
// returns 1.
enum class Kind { png, svg };

// Only the last extension counts, in upper or lower case: "a.b.PNG" gives Kind::png, while a file
// named just ".png" has no extension for std::filesystem and gives nullopt.
std::optional<Kind> kindof(const std::filesystem::path& out) {
    std::string extension = out.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") {
        return Kind::png;
    }
    if (extension == ".svg") {
        return Kind::svg;
    }
    return std::nullopt;
}

// An empty Outcome is a success and gives false here, so callers test for failure as well.
bool missing(const library::Outcome& failure) {
    return failure && failure->kind == library::Failure::Kind::file &&
           failure->action == library::Failure::Action::open &&
           failure->error == std::errc::no_such_file_or_directory;
}

// Why MOVES is no list of moves: the first token that is no cell, or the first cell named again.
QString movesfault(const std::string& moves) {
    std::istringstream in(moves);
    std::set<std::uint8_t> seen;
    for (std::string token; in >> token;) {
        std::vector<std::uint8_t> cell;
        // parsecells yields a true value on failure; the size test also refuses a token that does
        // not stand for exactly one cell.
        if (library::parsecells(token, cell) || cell.size() != 1) {
            return notamove(QString::fromStdString(token));
        }
        if (!seen.insert(cell[0]).second) {
            return movetwice(QString::fromStdString(token));
        }
    }
    // Reached when no single token is at fault, for example when the text is empty or only blanks;
    // the whole text is then quoted.
    return notamove(QString::fromStdString(moves));
}

}  // namespace

int writepicture(const Arguments& arguments, QString& error) {
    const std::optional<Kind> kind = kindof(arguments.out);
    if (!kind) {
        error = picturename(arguments.out);
        return 1;
    }
    std::vector<std::uint8_t> cells;
    if (library::parsecells(arguments.moves, cells)) {
        error = movesfault(arguments.moves);
        return 1;
    }

    // The book gives the marks; a missing Opening.lib is the empty book, as the window shows it.
    const std::filesystem::path bookfile = arguments.file.value_or(library::libname);
    auto state = std::make_unique<core::EditorState>();
    library::Book book(bookfile);
    if (const library::Outcome failure = book.read(*state);
        failure && (arguments.file || !missing(failure))) {
        error = picturebook(failuretext(*failure));
        return 1;
    }

    board::Surface surface(arguments.scale);
    board::Board drawing(*state, surface);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const library::Cell c = library::unpackpoint(cells[i]);
        drawing.pointermoved(board::centreof(c.x), board::centreof(c.y));
        const board::Press press = drawing.pointerpressed(board::leftbutton, 50);
        if (press != board::Press::placed) {
            error = noroom(press);
            return 1;
        }
    }
    drawing.refreshscr();

    QByteArray bytes;
    if (*kind == Kind::png) {
        const int side = static_cast<int>(std::lround(board::picturesize * arguments.scale));
        QImage image = surface.image().copy(0, 0, side, side);
        image.setDevicePixelRatio(1.0);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    } else {
        bytes = board::svgpicture(board::describe(*state, false), arguments.scale);
    }
    // Written as an export is: an existing OUT is replaced only when it is an earlier picture
    // that nobody changed since (or empty, or these very bytes), so a photo or a book given as
    // OUT by mistake is never written over; --force keeps it first.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    library::ExportResult result;
    if (const library::Outcome failure =
            library::writeexport(arguments.out, {data, static_cast<std::size_t>(bytes.size())},
                                 arguments.force, &result)) {
        error = picturewrite(arguments.out, failuretext(*failure));
        return 1;
    }
    if (result.refused) {
        error = picturenotreplaced(arguments.out);
        return 1;
    }
    if (!result.kept.empty()) {
        error += picturekept(arguments.out, result.kept);
    }
    if (!result.marked) {
        error += pictureunmarked(arguments.out);
    }
    return 0;
}

}  // namespace ui
