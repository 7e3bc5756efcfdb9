// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The board's own labels for what a book holds, as every text form writes them: a packed point's
// cell, column a..o from the left and row 1..15 from the bottom ("h8"), and a score in decimal
// ("50"), from tables built at compile time so that output of many moves costs a copy each.

#include "core/editor_state.h"
#include "library/tree/book_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace library {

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

// The labels as text: a packed point's cell ("h8") and a
// score ("50"). A move is celltext, ':' and scoretext.
inline std::string_view celltext(std::uint8_t packed) {
    const detail::Label& label = detail::labels.cells[packed];
    return {label.data(), static_cast<std::size_t>(label[3])};
}
inline std::string_view scoretext(std::uint8_t score) {
    const detail::Label& label = detail::labels.scores[score];
    return {label.data(), static_cast<std::size_t>(label[3])};
}

// The packed point of a cell as the board labels it: a column letter a..o in either case and a
// row 1..15 without a leading zero ("h8", "H8"); nullopt for anything else.
inline std::optional<std::uint8_t> cellof(std::string_view cell) {
    if (cell.size() < 2 || cell.size() > 3 || cell[1] < '1' || cell[1] > '9') {
        return std::nullopt;
    }
    const char letter = static_cast<char>(cell[0] | 0x20);  // lower case
    int row = cell[1] - '0';
    if (cell.size() == 3) {
        if (cell[2] < '0' || cell[2] > '9') {
            return std::nullopt;
        }
        row = row * 10 + (cell[2] - '0');
    }
    if (letter < 'a' || letter > 'o' || row > core::boardsize) {
        return std::nullopt;
    }
    return packpoint(letter - 'a', core::boardsize - row);
}

}  // namespace library
