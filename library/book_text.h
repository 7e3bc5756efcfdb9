#pragma once

// The book as text, one line of the tree per row: moves written <column><row>:<score>, the
// column a..o from the left, the row 1..15 from the bottom (the board's own labels), e.g.
// "h8:50 i9:60". Used by the command-line tool to dump, diff and import books.

#include "library/book_staging.h"
#include "library/exchange/source_tree.h"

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

namespace detail {
// A label of at most 3 characters, its length in the last byte: 4 bytes copied at once.
using Label = std::array<char, 4>;
struct Labels {
    std::array<Label, cellcount> cells{};
    std::array<Label, 256> scores{};
};
inline constexpr Labels labels = [] {
    Labels t;
    auto number = [](Label& label, int value, std::size_t at) {
        if (value >= 100) {
            label[at++] = static_cast<char>('0' + value / 100);
        }
        if (value >= 10) {
            label[at++] = static_cast<char>('0' + value / 10 % 10);
        }
        label[at++] = static_cast<char>('0' + value % 10);
        label[3] = static_cast<char>(at);
    };
    for (int p = 0; p < cellcount; ++p) {
        Label& label = t.cells[static_cast<std::size_t>(p)];
        label[0] = static_cast<char>('a' + p % core::boardsize);
        number(label, core::boardsize - (core::boardsize - 1 - p / core::boardsize), 1);
    }
    for (int v = 0; v < 256; ++v) {
        number(t.scores[static_cast<std::size_t>(v)], v, 0);
    }
    return t;
}();
}  // namespace detail

// The same pieces from tables, for output of many moves: a packed point's cell ("h8") and a
// score ("50"). A move is celltext, ':' and scoretext.
inline std::string_view celltext(std::uint8_t packed) {
    const detail::Label& label = detail::labels.cells[packed];
    return {label.data(), static_cast<std::size_t>(label[3])};
}
inline std::string_view scoretext(std::uint8_t score) {
    const detail::Label& label = detail::labels.scores[score];
    return {label.data(), static_cast<std::size_t>(label[3])};
}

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
};

// Reads the text's lines into the builder (cleared first), each from the empty board as loading
// enters them. Letters in any case, any run of blanks between moves; empty rows and rows whose
// first non-blank character is '#' are skipped, and so is a UTF-8 byte-order mark at the start.
// A row that is not a line of moves is refused with its row number. A text the tables cannot hold
// at the depth asked is read to its end and refused with the row where it first ran out; then
// read->fit says at which depth it fits (see SourceTree). Rows that begin with the bytes of the
// row before take those moves from its line without reading them again, so a dump reads at the
// speed of a compare.
std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder,
                                   const TextOptions& options, TextRead* read = nullptr);
// The same with the default options.
std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder);

// Reads a list of cells separated by blanks ("h8 i9 j10", letters in any case) into packed
// points, in their order. A score after a colon is allowed and ignored, so a row of a dump reads
// too. Returns why the text is not such a list: a bad cell or score, or a cell named twice.
std::optional<std::string> parsecells(std::string_view text, std::vector<std::uint8_t>& cells);

}  // namespace library
