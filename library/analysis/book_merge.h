// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Combining books: the lines of each book entered into one tree, book after book, the way loading
// enters a book's lines (a move already in the tree is followed and keeps its first score; a new
// one is appended after its siblings).

#include "core/editor_state.h"
#include "library/tree/book_outline.h"
#include "library/tree/book_staging.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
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
// before it, and notes each conflict in conflicts. With placed, (*placed)[i] is the node of merged
// that the book's node i was entered as. On a fault merged holds part of the book.
std::optional<MergeFault> mergeinto(TreeBuilder& merged, const Outline& book, std::size_t index,
                                    std::vector<MergeConflict>& conflicts,
                                    std::vector<std::int32_t>* placed = nullptr);

// What graft added to the editor's tree, to take it out again: the records it took (from first
// on, the tree's nodecount before) and the slots of earlier records it filled; and the records
// the tree held that the book holds too (its moves found in the tree), which undoing a change of
// the tree must not take out (core::History::shared).
struct Grafted {
    std::int32_t first = 0;
    std::vector<std::pair<std::int32_t, int>> slots;  // (record, slot)
    std::vector<std::int32_t> followed;
};

// Enters every line of book into the editor's tree, after the tree's own: a move already there
// is followed and keeps its score (conflicts counts those book gives another score); a new one
// takes the next record and the first empty slot after its siblings (the lowest empty one when
// the last slot is taken, so the holes deletes left stay for their undo while there is room).
// Nothing the tree held moves: its records, the current line and what the undo history refers
// to stay as they were. On a fault (a position with no empty slot, or no record left) the tree
// is as it was.
std::optional<MergeFault> graft(core::EditorState& state, const Outline& book, Grafted& grafted,
                                std::size_t& conflicts);
// What book holds that the editor's tree lacks, by move orders: its lines that the tree does not
// hold to their last move, and its moves the tree holds with another score. Both 0: dropping book
// loses nothing the tree lacks.
struct Lacking {
    int lines = 0;
    std::size_t scores = 0;
};
Lacking lacking(const core::EditorState& state, const Outline& book);

// Takes out of the tree what graft added, leaving it as it was before.
void ungraft(core::EditorState& state, const Grafted& grafted);

}  // namespace library
