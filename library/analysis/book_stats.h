// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Figures of a whole book, for a person looking after it and for scripts.

#include "core/editor_state.h"
#include "library/tree/book_outline.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace library {

struct BookStats {
    std::int32_t nodes = 1;        // tree nodes, the root included (what count prints)
    std::int32_t lines = 0;        // lines of at least one move: the records a save writes
    std::int64_t moves = 0;        // moves the lines store together (shared moves counted per line)
    int deepest = 0;               // moves of the longest line
    std::int32_t deepestnode = 0;  // its last node, the first such line in save order; 0 if none
    std::int32_t deepestline = 0;  // its number among the lines in save order, from 1; 0 if none
    int widest = 0;                // the most continuations one position has
    std::int32_t widestnode = 0;   // the first node in save order that has them (0: the root)
    std::array<std::int32_t, core::maxmoves + 1> lengths{};  // lines of each length
    std::array<std::int32_t, 256> scores{};                  // moves of the tree with each score
    // Positions reached by more than one move order, and the move orders reaching them; then the
    // same counting rotations and reflections of the board as the same position.
    std::size_t positions = 0;
    std::size_t orders = 0;
    std::size_t symmetricpositions = 0;
    std::size_t symmetricorders = 0;
};

BookStats bookstats(const Outline& outline);

}  // namespace library
