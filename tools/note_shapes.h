// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Deterministic notes on a book, for benchmarks and round trips: comments of every kind a player
// writes (short, several lines, Chinese, blanks at either end, the notes file's own marks, a
// "score N" of their own) and labels on random cells, on random moves of the book and, when asked,
// on move orders the book does not hold.

#include "library/notes/book_notes.h"
#include "library/tree/book_outline.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace shapes {

inline constexpr std::array<std::string_view, 12> comments = {
    "good",
    "黑先必胜：VCF 在 j10",
    "line one\nline two\nline three",
    "  indented, and trailing blanks  ",
    "ends with an empty line\n",
    "\nbegins with one",
    "tabs\tinside\tit",
    "[h8] > @ # ] \\ : the file's own marks",
    "score 5",
    "a line\nscore 7",
    "白棋防守困难，见 Opening 第 3 变。\n\n另：此处可走 k11。",
    "😀 U+1F600 and ʤ",
};
inline constexpr std::array<std::string_view, 8> labels = {"A", "B", "黑胜", "VCF",
                                                           "4", ":", "]",    " x "};

// Notes on `count` move orders of the book (at most the book's moves), each a comment, labels or
// both; with outside, every fifth one on a move order one move beyond a leaf of the book.
inline library::Notes randomnotes(const library::Outline& book, int count, unsigned seed,
                                  bool outside = false) {
    std::mt19937 rng(seed);
    library::Notes notes;
    const auto moves = static_cast<std::uint32_t>(book.size());
    const auto next = [&](std::size_t n) { return static_cast<std::uint32_t>(rng() % n); };
    for (int made = 0, tries = 0; made < count && tries < 4 * count; ++tries) {
        const auto node = static_cast<std::int32_t>(next(moves));
        std::string order;
        for (std::int32_t n = node; n != 0; n = book[n].parent) {
            order.insert(order.begin(), static_cast<char>(book[n].cell));
        }
        if (outside && made % 5 == 4 && book.leaf(node) && order.size() < 225) {
            for (std::uint8_t cell = 0;; ++cell) {
                if (order.find(static_cast<char>(cell)) == std::string::npos) {
                    order += static_cast<char>(cell);
                    break;
                }
            }
        }
        if (notes.find(order) != nullptr) {
            continue;
        }
        ++made;
        const std::uint32_t kind = next(4);
        if (kind != 0) {
            notes.addcomment(order, std::string(comments[next(comments.size())]));
        }
        if (kind != 1) {
            for (std::uint32_t l = 0, n = 1 + next(3); l < n; ++l) {
                notes.addlabel(order, static_cast<std::uint8_t>(next(225)),
                               std::string(labels[next(labels.size())]));
            }
        }
    }
    return notes;
}

}  // namespace shapes
