// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Positions of a book: the stones a move order leaves on the board, whatever order placed them.
// The tree is keyed by move order, so one position reached by two orders (a transposition), or
// by a rotation or reflection of the board, lives in two places; this finds them.
//
// A position is the set of black stones and the set of white stones (moves 1, 3, 5, ... are
// black). Positions are told apart by 64-bit Zobrist keys from a fixed seed, updated with one XOR
// per move along the walk (one table of keys per cell and colour, and one per symmetry), and two
// nodes are grouped only once their stone sets are compared and found equal: equal keys alone
// never make a transposition.

#include "library/tree/book_outline.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace library {

// The 8 symmetries of the board: symmetry s maps the cell (x, y) to (x, y) with x and y swapped
// when s & 4, then x mirrored (14 - x) when s & 1 and y mirrored when s & 2. 0 is the identity.
inline constexpr int symmetries = 8;
std::uint8_t transform(int symmetry, std::uint8_t packed);

// The stones of a position, one bit per packed point for each colour.
struct Stones {
    std::array<std::uint64_t, 4> black{};
    std::array<std::uint64_t, 4> white{};

    // Puts a stone there, or takes it off (the same step).
    void toggle(bool isblack, std::uint8_t packed) {
        (isblack ? black : white)[packed / 64] ^= std::uint64_t{1} << (packed % 64);
    }
    [[nodiscard]] bool has(bool isblack, std::uint8_t packed) const {
        return ((isblack ? black : white)[packed / 64] >> (packed % 64) & 1) != 0;
    }
    friend bool operator==(const Stones& a, const Stones& b) {
        std::uint64_t differ = 0;
        for (std::size_t w = 0; w < a.black.size(); ++w) {
            differ |= (a.black[w] ^ b.black[w]) | (a.white[w] ^ b.white[w]);
        }
        return differ == 0;
    }
};

// The colour of the move at depth (from 1): odd moves are black.
inline bool blackat(int depth) {
    return depth % 2 == 1;
}

// The position the cells leave when played in their order from the empty board.
Stones stonesof(std::span<const std::uint8_t> cells);
// The image of a position under a symmetry.
Stones transform(int symmetry, const Stones& stones);
// A hash of a position's stones, for tables of positions (equal stones, equal hashes).
std::uint64_t hashof(const Stones& stones);

// Nodes of an outline that reach one position, group by group: group g is
// nodes[starts[g]] .. nodes[starts[g + 1] - 1], its nodes in save order, the groups in the save
// order of their first nodes. Only positions reached by two nodes or more have a group; the empty
// board, which only the root reaches, never does.
struct Transpositions {
    std::vector<std::int32_t> nodes;
    std::vector<std::size_t> starts{0};

    [[nodiscard]] std::size_t groups() const { return starts.size() - 1; }
    [[nodiscard]] std::span<const std::int32_t> group(std::size_t g) const {
        return std::span<const std::int32_t>(nodes).subspan(starts[g], starts[g + 1] - starts[g]);
    }
};

// Every position the book reaches by more than one move order; with symmetric, two nodes share a
// position also when one's stones are an image of the other's under a symmetry of the board.
Transpositions transpositions(const Outline& outline, bool symmetric);

// The nodes whose position is stones (with symmetric: stones or one of its images), in save order.
std::vector<std::int32_t> findposition(const Outline& outline, const Stones& stones,
                                       bool symmetric);

}  // namespace library
