// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Combining books: the lines of each book entered into one tree, book after book, the way loading
// enters a book's lines (a move already in the tree is followed and keeps its first score; a new
// one is appended after its siblings).

#include "library/tree/book_outline.h"
#include "library/tree/book_staging.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace library {

// A move of a later book that the merged tree already held with another score.
struct MergeConflict {
    std::size_t book = 0;    // which book brought the other score (0 is the first)
    std::int32_t node = 0;   // the move in the merged tree (the builder's node number)
    std::uint8_t other = 0;  // the score that book has for it; the tree keeps its own
};

// Why a book could not be merged: the move of the book (its outline node) that the tables have
// no room for.
struct MergeFault {
    std::size_t book = 0;
    std::int32_t node = 0;
    TreeBuilder::Status status = TreeBuilder::Status::ok;
};

// Enters every line of book (the book-th one, counted from 0) into merged, which holds the books
// before it, and notes each conflict in conflicts. On a fault merged holds part of the book.
std::optional<MergeFault> mergeinto(TreeBuilder& merged, const Outline& book, std::size_t index,
                                    std::vector<MergeConflict>& conflicts);

}  // namespace library
