#pragma once

// The book as text, one line of the tree per row: moves written <column><row>:<score>, the
// column a..o from the left, the row 1..15 from the bottom (the board's own labels), e.g.
// "h8:50 i9:60". Used by the command-line tool to dump, diff and import books.

#include "library/book_staging.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace library {

std::string formatmove(const Move& move);
std::string formatline(std::span<const Move> line);

// The same pieces from tables, for output of many moves: a packed point's cell ("h8") and a
// score ("50"). A move is celltext, ':' and scoretext.
std::string_view celltext(std::uint8_t packed);
std::string_view scoretext(std::uint8_t score);

struct TextFault {
    std::size_t line = 0;  // 1-based row of the text
    std::string reason;
};

// Reads the text's lines into the builder (cleared first), each from the empty board as loading
// enters them. Letters in any case, any run of blanks between moves; empty rows and rows whose
// first non-blank character is '#' are skipped, and so is a UTF-8 byte-order mark at the start. A
// row that is not a line of moves, or that the tables cannot hold, is refused with its row number.
std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder);

// Reads a list of cells separated by blanks ("h8 i9 j10", letters in any case) into packed
// points, in their order. A score after a colon is allowed and ignored, so a row of a dump reads
// too. Returns why the text is not such a list: a bad cell or score, or a cell named twice.
std::optional<std::string> parsecells(std::string_view text, std::vector<std::uint8_t>& cells);

}  // namespace library
