#pragma once

// What the window says, in its own language, when a load or save fails, a stone has no room or a
// delete cannot be taken back.

#include "board/board.h"
#include "library/book_file.h"

#include <QString>

namespace ui {

// The application's title, on the window's message boxes.
QString apptitle();

QString loadfailure(const library::Failure& failure);
QString savefailure(const library::Failure& failure);
// For Press::nochildslot and Press::norecord.
QString noroom(board::Press press);
// For Press::restoresamecell, Press::restorenoslot and Press::restorelinegone.
QString cannotrestore(board::Press press);

}  // namespace ui
