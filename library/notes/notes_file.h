// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The notes file: a book's notes as plain UTF-8 text beside the book, made to read well in a diff
// and to be edited by hand. The notes of "Opening.lib" are "Opening.lib.notes": the book's whole
// name and ".notes", so every book has its own (a kept copy "Opening.lib.kept-…" or a second
// book "Opening.bak" never shares the book's) and the file sorts next to the book.
//
//   # opening-book notes: comments and board labels by move order (see opening-book(1))
//   settings rule=renju
//
//   []
//   @ h8 A
//
//   [h8 i9]
//   > The first line of the comment on i9,
//   >
//   > and its third.
//   @ j10 A
//   @ g7 黑胜
//
// - "[MOVES]" begins the note of a move order, written as dump writes one without scores; "[]"
//   is the empty board. Each move order at most once.
// - "> TEXT" is a line of the comment on the order's last move: what follows ">" and one blank,
//   exactly; ">" alone is an empty line. The lines of a note are its comment in their order.
// - "@ CELL TEXT" is a label on CELL in the position the order reaches: TEXT is what follows the
//   blank after the cell, exactly, and not empty. Each cell at most once in a position.
// - "settings NAME=VALUE ..." holds the book's settings: rule=freestyle, standard or renju. A
//   setting this version does not know is kept as it is; each name at most once.
// - Blank rows and rows that begin with "#" are passed over; a write does not keep them.
// The file is UTF-8 (a byte-order mark at its start is passed over), rows end in LF or CR LF,
// and it holds no control character but the tab. A write lists the notes as dump lists lines
// (placenotes), each note's comment first, then its labels by cell.

#include "library/disk/failure.h"
#include "library/notes/book_notes.h"
#include "library/tree/book_outline.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace library {

// Why a notes file was refused: its row and column (1-based, the column in characters).
struct NotesFault {
    enum class Kind {
        notutf8,       // bytes that are not UTF-8
        control,       // a control character other than the tab; value: its code
        unknownrow,    // a row of none of the forms
        beforeorder,   // a comment or label row before any [MOVES]
        unclosed,      // "[" without its "]", or more after the "]"
        badcell,       // value: the cell as written
        twice,         // a cell twice in one move order; value: the cell
        ordertwice,    // a move order given before; first: where
        nolabeltext,   // "@ CELL" without a text
        labeltwice,    // a second label on a cell of one position; value: the cell
        badsetting,    // not NAME=VALUE
        badrule,       // value: the rule as written
        settingtwice,  // value: the name
    };
    Kind kind = Kind::unknownrow;
    std::size_t line = 0;
    std::size_t column = 0;
    std::string value;
    std::size_t first = 0;  // the row that gave the move order or the label first
};

// In the user's language (library/disk/words.h): e.g. "line 4, column 5: bad cell \"p3\"", and
// what is wrong alone ("bad cell \"p3\"").
std::string describe(const NotesFault& fault);
std::string reason(const NotesFault& fault);

// Whether a row (its blanks before it passed over) begins notes: a move order or the settings.
bool notesbegin(std::string_view row);

// Reads a notes file's text into notes (cleared first); row numbers start at firstline (a text
// that holds notes after its lines). A refused text leaves notes empty. remarks, when given, gets
// the number of remark rows other than the header a write gives the file: what a write of the
// same notes would not keep.
std::optional<NotesFault> parsenotes(std::string_view text, Notes& notes,
                                     std::size_t firstline = 1, std::size_t* remarks = nullptr);

// The text of a notes file for notes on book: its header row, the settings and every note in the
// order of placenotes. parsenotes reads it back to the same notes.
std::string writenotes(const Notes& notes, const Outline& book);

// The notes file of a book: beside the book's own file (a symbolic link followed), named by
// the book's name and ".notes". A link that leads nowhere is refused.
Outcome notesfileof(const std::filesystem::path& book, std::filesystem::path& file);

// What reading a notes file found.
struct NotesLook {
    bool found = false;               // there is a file of that name
    Outcome failure;                  // it could not be read
    std::optional<NotesFault> fault;  // it was read but is not a notes file
    std::size_t remarks = 0;          // its remarks that a write does not keep (parsenotes)
};

// Reads a notes file (at most maxtextbytes, as readfile reads: never blocking on what is not a
// regular file) into notes (cleared first). A missing file is no notes and no failure.
NotesLook readnotesfile(const std::filesystem::path& file, Notes& notes);

// Writes notes on book as the file, durably (writefile's replacement: a temporary file beside it,
// flushed and renamed, through a link to its target).
Outcome writenotesfile(const std::filesystem::path& file, const Notes& notes, const Outline& book);

}  // namespace library
