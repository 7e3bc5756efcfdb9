// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_merge.h"

namespace library {

std::optional<MergeFault> mergeinto(TreeBuilder& merged, const Outline& book, std::size_t index,
                                    std::vector<MergeConflict>& conflicts) {
    // The book's nodes in save order: a node one deeper than the last continues its line, any
    // other starts a new line that shares the moves above it. Each node is entered once, so a
    // move that is followed rather than created was there before this book.
    int depth = 0;
    for (std::int32_t i = 1; i < book.size(); ++i) {
        const OutlineNode& node = book[i];
        if (i == 1) {
            merged.beginline(0);
        } else if (node.depth <= depth) {
            merged.endline();
            merged.beginline(node.depth - 1);
        }
        depth = node.depth;
        const int before = merged.nodecount();
        const TreeBuilder::Status status = merged.entermove(node.cell, node.score);
        if (status != TreeBuilder::Status::ok) {
            merged.endline();
            return MergeFault{index, i, status};
        }
        const std::int32_t at = merged.pathnode(depth);
        if (merged.nodecount() == before && merged.scoreof(at) != node.score) {
            conflicts.push_back({index, at, node.score});
        }
    }
    merged.endline();
    return std::nullopt;
}

}  // namespace library
