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

}  // namespace library
