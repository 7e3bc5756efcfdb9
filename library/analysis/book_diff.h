// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What changed between two books, move order by move order. Two nodes match when their move
// orders (the paths from the empty board) are the same; the order of a node's children is no
// difference.

#include "library/tree/book_outline.h"

#include <cstdint>
#include <vector>

namespace library {

struct Difference {
    enum class Kind : std::uint8_t {
        onlya,     // a move only in A (the topmost one: nothing below it is listed)
        onlyb,     // a move only in B (likewise)
        rescored,  // a move in both, with other scores
    };
    Kind kind;
    std::int32_t a = 0;  // its node in A (onlya, rescored), else 0
    std::int32_t b = 0;  // its node in B (onlyb, rescored), else 0
};

// The differences in save order: a depth-first walk of both trees at once, where the children of
// a move in both are A's children in A's slot order and then B's own in B's slot order.
std::vector<Difference> difference(const Outline& a, const Outline& b);

}  // namespace library
