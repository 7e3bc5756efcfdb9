// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_fouls.h"

#include <array>

namespace library {

std::vector<core::Forbidden> fouls(const Outline& outline, core::Rule rule) {
    std::vector<core::Forbidden> found(static_cast<std::size_t>(outline.size()),
                                       core::Forbidden::no);
    if (rule != core::Rule::renju) {
        return found;
    }
    // The nodes come depth first, so the stones on the board are always those of the line down
    // to the node before: its stones below the new node's depth come off first.
    core::Stones stones;
    std::array<std::uint8_t, core::maxmoves + 1> line{};  // the cell at each depth on the board
    int depth = 0;
    for (std::int32_t n = 1; n < outline.size(); ++n) {
        const OutlineNode& node = outline[n];
        for (; depth >= node.depth; --depth) {
            const Cell off = unpackpoint(line[static_cast<std::size_t>(depth)]);
            stones.put(off.x, off.y, core::Stone::empty);
        }
        const Cell at = unpackpoint(node.cell);
        const bool black = node.depth % 2 == 1;
        if (black) {
            found[static_cast<std::size_t>(n)] = core::forbiddenat(stones, at.x, at.y);
        }
        stones.put(at.x, at.y, black ? core::Stone::black : core::Stone::white);
        depth = node.depth;
        line[static_cast<std::size_t>(depth)] = node.cell;
    }
    return found;
}

}  // namespace library
