// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_stats.h"

#include "library/analysis/book_positions.h"

namespace library {

BookStats bookstats(const Outline& outline) {
    BookStats stats;
    stats.nodes = outline.size();
    // The root seeds the widest count and the loop starts at node 1, so the root wins a tie and
    // its score is not tallied.
    stats.widest = outline[0].children;
    for (std::int32_t i = 1; i < outline.size(); ++i) {
        const OutlineNode& node = outline[i];
        ++stats.scores[node.score];
        if (node.children > stats.widest) {
            stats.widest = node.children;
            stats.widestnode = i;
        }
        if (node.children == 0) {
            ++stats.lines;
            ++stats.lengths[node.depth];
            // A leaf's depth is its whole line, so shared moves count again: lines of 3 and 4
            // moves sharing two add 7, though they hold 5 nodes.
            stats.moves += node.depth;
            if (node.depth > stats.deepest) {
                stats.deepest = node.depth;
                stats.deepestnode = i;
                // The count was raised above, so this number starts at 1.
                stats.deepestline = stats.lines;
            }
        }
    }
    const Transpositions plain = transpositions(outline, false);
    stats.positions = plain.groups();
    stats.orders = plain.nodes.size();
    const Transpositions symmetric = transpositions(outline, true);
    stats.symmetricpositions = symmetric.groups();
    stats.symmetricorders = symmetric.nodes.size();
    return stats;
}

}  // namespace library
