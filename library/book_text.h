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

namespace library {

std::string formatmove(const Move& move);
std::string formatline(std::span<const Move> line);

struct TextFault {
    std::size_t line = 0;  // 1-based row of the text
    std::string reason;
};

// Reads the text's lines into the builder (cleared first), each from the empty board as loading
// enters them. Letters in any case, any run of blanks between moves; empty rows and rows whose
// first non-blank character is '#' are skipped, and so is a UTF-8 byte-order mark at the start. A
// row that is not a line of moves, or that the tables cannot hold, is refused with its row number.
std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder);

}  // namespace library
