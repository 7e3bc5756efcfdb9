// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/analysis_plan.h"

#include <algorithm>

namespace library::engine {

// Works out which positions the engine is asked about, and finds the position that given stones
// belong to. The constructor numbers one position for each group of transposed moves, in node
// order, then points the group's other moves at it with the symmetry between them. The find method
// goes through the hash table filled in that first pass and settles each hit by comparing the
// stones.
AnalysisPlan::AnalysisPlan(const Outline& outline, bool symmetric, Shard shard)
    : symmetric_(symmetric) {
    const auto size = static_cast<std::size_t>(outline.size());
    position_.assign(size, -1);
    symmetry_.assign(size, 0);
    std::vector<std::int32_t> leader(size);
    for (std::size_t i = 0; i < size; ++i) {
        // A move that is in no group stays its own leader and so gets a position of its own.
        leader[i] = static_cast<std::int32_t>(i);
    }
    const Transpositions found = transpositions(outline, symmetric);
    for (std::size_t g = 0; g < found.groups(); ++g) {
        const auto group = found.group(g);
        for (const std::int32_t node : group) {
            leader[static_cast<std::size_t>(node)] = group[0];
        }
    }
    std::vector<std::uint8_t> line;
    for (std::int32_t node = 1; node < outline.size(); ++node) {
        const std::int32_t first = leader[static_cast<std::size_t>(node)];
        if (first != node) {
            continue;
        }
        line.clear();
        // The parents lead from the move back to the root, node 0, so the cells come out last move
        // first and need the reversal.
        for (std::int32_t at = node; at != 0; at = outline[at].parent) {
            line.push_back(outline[at].cell);
        }
        std::reverse(line.begin(), line.end());
        const std::size_t position = first_.size();
        position_[static_cast<std::size_t>(node)] = static_cast<std::int32_t>(position);
        first_.push_back(node);
        // For shard 2 of 3 the share is positions 1, 4, 7 and so on: 4 % 3 is 1, the shard's index
        // less one.
        inshare_.push_back(static_cast<int>(position % static_cast<std::size_t>(shard.count)) ==
                           shard.index - 1);
        stones_.push_back(stonesof(line));
        byhash_.emplace(hashof(stones_.back()), position);
        cells_.push_back(line);
    }
    // The other moves of each group take the position of its first; with symmetric, the
    // symmetry that carries its stones to theirs.
    for (std::size_t g = 0; g < found.groups(); ++g) {
        const auto group = found.group(g);
        const std::size_t position = positionof(group[0]);
        for (std::size_t k = 1; k < group.size(); ++k) {
            const std::int32_t node = group[k];
            position_[static_cast<std::size_t>(node)] = static_cast<std::int32_t>(position);
            if (!symmetric) {
                continue;
            }
            line.clear();
            for (std::int32_t at = node; at != 0; at = outline[at].parent) {
                line.push_back(outline[at].cell);
            }
            std::reverse(line.begin(), line.end());
            const Stones stones = stonesof(line);
            for (int s = 0; s < symmetries; ++s) {
                // Stones that are symmetric in themselves can match under several symmetries; the
                // lowest is kept.
                if (transform(s, stones_[position]) == stones) {
                    symmetry_[static_cast<std::size_t>(node)] = static_cast<std::uint8_t>(s);
                    break;
                }
            }
        }
    }
}

std::optional<AnalysisPlan::Found> AnalysisPlan::find(const Stones& stones) const {
    for (int s = 0; s < (symmetric_ ? symmetries : 1); ++s) {
        const Stones image = transform(s, stones);
        const auto [from, to] = byhash_.equal_range(hashof(image));
        for (auto it = from; it != to; ++it) {
            // Different stones can share a hash, so each entry under it is compared in full.
            if (stones_[it->second] == image) {
                return Found{it->second, s};
            }
        }
    }
    return std::nullopt;
}

}  // namespace library::engine
