#pragma once

// What the window says, in its own language, when a load or save fails, a stone has no room or a
// delete cannot be taken back.

#include "board/board.h"
#include "library/book_file.h"

#include <QString>

namespace ui {

// The application's title, on the window's message boxes.
QString apptitle();

// A refused load: at start-up the editor goes on with the empty book; from the button the tree
// in memory stays as it was.
QString loadfailure(const library::Failure& failure, bool atstartup);
QString savefailure(const library::Failure& failure);
// A save that first kept the file it replaced, because that was not the book last read or written.
QString keptcopy(const library::Book::Kept& kept, const std::filesystem::path& book);
// For Press::nochildslot and Press::norecord.
QString noroom(board::Press press);
// For Press::restoresamecell, Press::restorenoslot and Press::restorelinegone.
QString cannotrestore(board::Press press);
// The per-user book folder cannot be made or entered; the editor does not start.
QString bookfolderfailure(const std::filesystem::path& folder, const std::error_code& error);

}  // namespace ui
