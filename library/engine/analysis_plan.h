// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which positions an analysis of a book asks the engine about. A position reached by several
// move orders (and, with symmetric, one that is a rotation or reflection of another) is asked
// about once: the book's transpositions (book_positions.h) group its moves, and each group is one
// position, evaluated on the move order of its first move in save order. The engine's move for
// any other move of the group is that answer carried over by the symmetry between the two.
//
// Shards split the positions among several runs (machines): shard K of N takes the K-th of every
// N positions in the order they first appear in save order. Every run of a split must read the
// same book with the same symmetric.

#include "library/tree/book_outline.h"
#include "library/analysis/book_positions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace library::engine {

struct Shard {
    int index = 1;  // K, from 1
    int count = 1;  // N
};

class AnalysisPlan {
public:
    AnalysisPlan(const Outline& outline, bool symmetric, Shard shard = {});

    [[nodiscard]] std::size_t positions() const { return first_.size(); }
    // The position of a move (node 1 and on); its symmetry s: the move's stones are
    // transform(s, the position's stones).
    [[nodiscard]] std::size_t positionof(std::int32_t node) const {
        return static_cast<std::size_t>(position_[static_cast<std::size_t>(node)]);
    }
    [[nodiscard]] int symmetryof(std::int32_t node) const {
        return symmetry_[static_cast<std::size_t>(node)];
    }
    // The first move (in save order) that reaches a position, and the cells of its line.
    [[nodiscard]] std::int32_t firstnode(std::size_t position) const { return first_[position]; }
    [[nodiscard]] std::span<const std::uint8_t> cells(std::size_t position) const {
        return cells_[position];
    }
    [[nodiscard]] bool inshare(std::size_t position) const { return inshare_[position]; }

    // The position that stones reach (with symmetric also as an image): the position and the
    // symmetry s with transform(s, stones) equal to the position's stones; nullopt when the book
    // does not reach it.
    struct Found {
        std::size_t position;
        int symmetry;
    };
    [[nodiscard]] std::optional<Found> find(const Stones& stones) const;

private:
    bool symmetric_;
    std::vector<std::int32_t> position_;  // per node; the root's is 0 and means nothing
    std::vector<std::uint8_t> symmetry_;  // per node
    std::vector<std::int32_t> first_;     // per position
    std::vector<std::vector<std::uint8_t>> cells_;
    std::vector<bool> inshare_;
    std::vector<Stones> stones_;  // per position
    std::unordered_multimap<std::uint64_t, std::size_t> byhash_;
};

}  // namespace library::engine
