// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The book as text, one line of the tree per row: moves written <column><row>:<score>, the
// column a..o from the left, the row 1..15 from the bottom (the board's own labels), e.g.
// "h8:50 i9:60". Used by the command-line tool to dump, diff and import books. A text may carry
// the book's notes after its lines, as the notes file holds them (notes_file.h): from the first
// row that begins with "[" or is a settings row to its end.

#include "library/exchange/source_tree.h"
#include "library/notes/book_notes.h"
#include "library/tree/book_labels.h"
#include "library/tree/book_staging.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace library {

// The blanks that separate moves in a text (a line end aside), and digits, whatever the locale.
inline bool isblank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
inline bool isdigit(char c) {
    return c >= '0' && c <= '9';
}

std::string formatmove(const Move& move);
std::string formatline(std::span<const Move> line);

struct TextFault {
    std::size_t line = 0;  // 1-based row of the text
    std::string reason;
};

// How a text is read: the score of a move written without one ("h8"), and how many moves of
// each line are entered (the rest are left out).
struct TextOptions {
    std::uint8_t defaultscore = 50;
    int depth = core::maxmoves;
};

// What a text held besides its tree.
struct TextRead {
    std::size_t scored = 0;                    // new moves with a score of their own
    std::vector<std::int32_t> defaultednodes;  // new moves at the default score (builder nodes)
    SourceFit fit;                             // how the text fitted the tables
    std::size_t notes = 0;                     // move orders with a note after the lines
};

// Reads the text's lines into the builder (cleared first), each from the empty board as loading
// enters them. Letters in any case, any run of blanks between moves; empty rows and rows whose
// first non-blank character is '#' are skipped, and so is a UTF-8 byte-order mark at the start.
// A row that is not a line of moves is refused with its row number. A text the tables cannot hold
// at the depth asked is read to its end and refused with the row where it first ran out; then
// read->fit says at which depth it fits (see SourceTree). Rows that begin with the bytes of the
// row before take those moves from its line without reading them again, so a dump reads at the
// speed of a compare. The notes after the lines go to notes (cleared first) when it is given;
// they are read, and a text whose notes cannot be read is refused, either way.
std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder,
                                   const TextOptions& options, TextRead* read = nullptr,
                                   Notes* notes = nullptr);
// The same with the default options.
std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder);

// Reads a list of cells separated by blanks ("h8 i9 j10", letters in any case) into packed
// points, in their order. A score after a colon is allowed and ignored, so a row of a dump reads
// too. Returns why the text is not such a list: a bad cell or score, or a cell named twice.
std::optional<std::string> parsecells(std::string_view text, std::vector<std::uint8_t>& cells);

}  // namespace library
