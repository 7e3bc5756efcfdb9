// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a file is, by its bytes: a book, or one of the forms import reads (a text as dump prints
// it, a RenLib library, an SGF collection, a Piskvork game record). For the tool's import
// without --format, for the commands given a book that is another form, and for a file dropped
// on the window.
//
// How the kinds are told apart. A book has no mark of its own: its bytes are scrambled, and its
// first byte is one no reader reads (every save writes 0 there, which scrambles to 1). So the
// other forms are recognised first, each by the bytes it must begin with:
// - RenLib: the header 0xFF "RenLib" 0xFF (any version: the reader names one it does not read);
//   a library of the old form without header by its first byte, the centre's cell 0x78, only
//   when the whole library reads soundly, as one byte alone says too little;
// - psq: "Piskvorky" at the start, after a UTF-8 byte-order mark and blanks;
// - SGF: "(" and ";" after a byte-order mark and white space, then what may follow a node's ";"
//   (a property's letter, ";", "(", ")" or the file's end);
// - text: after a byte-order mark, rows that are empty or comments ('#' first), then a row that
//   begins with a cell (a..o, 1..15, either case) ended by ':', a blank or the row's end, or the
//   first row of the notes a text carries after its lines ("[" or "settings", notesbegin: a text
//   of notes alone); a text of comments and empty rows alone is a text too (the empty book's).
// These marks exclude one another (each begins with another byte once the byte-order mark and
// blanks are passed), and none begins with the 1 of a saved book. Then a file is a book when its
// first byte is 1 or it has the book's framing (records within the halves, counts up to 225,
// cells of the board, none twice in a line). An empty file is the empty book.
// The marks come first because the framing says little of a small file: every file of two or
// three bytes has it, and so do about one small RenLib library in a hundred. What stays
// ambiguous: a book written by another program may begin with any byte, and one that begins
// with another form's mark is taken for that form (a saved book never is).

#include <cstdint>
#include <span>
#include <string>

namespace library {

enum class SourceKind { book, text, renlib, sgf, psq, unknown };

// The kind of a file's bytes, as above. Reads only what decides: the first bytes for a mark, the
// rows up to the first move of a text, the whole file only for a library without header, a
// text of comments alone, and a book that is not one a save wrote.
SourceKind sourcekind(std::span<const std::uint8_t> bytes);

// The kind in the user's language, as a message names it: "a book", "an SGF tree", ...
std::string describe(SourceKind kind);

}  // namespace library
