#include "library/book_walk.h"

#include <algorithm>

namespace library {

// One walk, writing the score half straight into the book and the move half beside it. Both are
// reserved for the largest book the tree could make (every node a leaf of a full board), which
// costs address space only: pages are taken as they are written.
Bytes writebook(const core::EditorState& state) {
    const std::size_t bound =
        static_cast<std::size_t>(std::clamp(state.nodecount, 1, core::maxnodes)) *
        (core::maxmoves + 1);
    Bytes plain;
    plain.reserve(2 * bound + 2);
    Bytes moves;
    moves.reserve(bound);
    const bool walked = walklines(state, [&](const LineView& line) {
        plain.push_back(0);
        plain.insert(plain.end(), line.scores.begin(), line.scores.end());
        moves.push_back(static_cast<std::uint8_t>(line.points.size()));
        moves.insert(moves.end(), line.points.begin(), line.points.end());
    });
    if (!walked) {
        return {};
    }
    plain.push_back(fillerbyte);
    plain.insert(plain.end(), moves.begin(), moves.end());
    plain.push_back(fillerbyte);
    return plain;
}

}  // namespace library
