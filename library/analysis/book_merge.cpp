// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_merge.h"

#include <array>

namespace library {

// Brings a book's outline into an existing tree, and compares the two. All the walks rely on the
// outline being depth first, so a node's parent is the latest one seen at the depth above. One
// route feeds the moves through a TreeBuilder and can stop with part of the book entered. The
// other writes straight into the editor's records and notes what it added, so that the removal at
// the end can undo it, also when it fails midway. The comparison changes nothing.
std::optional<MergeFault> mergeinto(TreeBuilder& merged, const Outline& book, std::size_t index,
                                    std::vector<MergeConflict>& conflicts,
                                    std::vector<std::int32_t>* placed) {
    if (placed != nullptr) {
        // Entry 0 stays 0, root to root; after a fault, so do the entries of the moves not
        // reached.
        placed->assign(static_cast<std::size_t>(book.size()), 0);
    }
    // The book's nodes in save order: a node one deeper than the last continues its line, any
    // other starts a new line that shares the moves above it. Each node is entered once, so a
    // move that is followed rather than created was there before this book.
    int depth = 0;
    for (std::int32_t i = 1; i < book.size(); ++i) {
        const OutlineNode& node = book[i];
        if (i == 1) {
            merged.beginline(0);
        } else if (node.depth <= depth) {
            // After a node at depth 5, one at depth 3 closes the line and opens another that keeps
            // the first 2 moves.
            merged.endline();
            merged.beginline(node.depth - 1);
        }
        depth = node.depth;
        // An unchanged count after entermove is the sign that the move was followed, not created.
        const int before = merged.nodecount();
        const TreeBuilder::Status status = merged.entermove(node.cell, node.score);
        if (status != TreeBuilder::Status::ok) {
            merged.endline();
            return MergeFault{index, i, status};
        }
        const std::int32_t at = merged.pathnode(depth);
        if (placed != nullptr) {
            (*placed)[static_cast<std::size_t>(i)] = at;
        }
        if (merged.nodecount() == before && merged.scoreof(at) != node.score) {
            conflicts.push_back({index, at, node.score});
        }
    }
    merged.endline();
    return std::nullopt;
}

// Finds or creates each move under the parent that path holds for the depth above. After a fault
// the tree is restored, but grafted and conflicts keep what was gathered so far.
std::optional<MergeFault> graft(core::EditorState& state, const Outline& book, Grafted& grafted,
                                std::size_t& conflicts) {
    grafted = Grafted{};
    grafted.first = state.nodecount;
    conflicts = 0;
    std::array<std::int32_t, core::maxmoves + 1> path{};  // the tree's node at each depth
    for (std::int32_t i = 1; i < book.size(); ++i) {
        const OutlineNode& node = book[i];
        const Cell cell = unpackpoint(node.cell);
        core::movenode& parent = state.movelist[static_cast<std::size_t>(path[node.depth - 1])];
        int last = -1;
        std::int32_t found = 0;
        for (int j = 0; j < core::maxchildren && found == 0; ++j) {
            const std::int32_t k = parent.next[static_cast<std::size_t>(j)];
            // A 0 is a hole, not the end of the children, so the scan goes on past it.
            if (k == 0) {
                continue;
            }
            last = j;
            const core::movenode& child = state.movelist[static_cast<std::size_t>(k)];
            if (child.x == cell.x && child.y == cell.y) {
                found = k;
            }
        }
        if (found != 0) {
            conflicts += state.movelist[static_cast<std::size_t>(found)].score != node.score ? 1 : 0;
            grafted.followed.push_back(found);
            path[node.depth] = found;
            continue;
        }
        // With children in slots 0 and 2 the new move goes to 3, leaving hole 1 alone. Only when
        // that runs past the end does the loop below take the lowest hole; if there is none, slot
        // stays at maxchildren.
        int slot = last + 1;
        for (int j = 0; slot == core::maxchildren && j < core::maxchildren; ++j) {
            slot = parent.next[static_cast<std::size_t>(j)] == 0 ? j : slot;
        }
        if (slot == core::maxchildren || state.nodecount >= core::maxnodes) {
            ungraft(state, grafted);
            return MergeFault{0, i,
                              slot == core::maxchildren ? TreeBuilder::Status::toomanycontinuations
                                                        : TreeBuilder::Status::toomanyrecords};
        }
        const std::int32_t created = state.nodecount++;
        // Only slots of records older than the graft need noting: those of new records vanish when
        // the records are cleared.
        if (path[node.depth - 1] < grafted.first) {
            grafted.slots.emplace_back(path[node.depth - 1], slot);
        }
        parent.next[static_cast<std::size_t>(slot)] = created;
        // The record's next slots are not set here, so they must already be 0: the book's
        // following moves search them for children.
        core::movenode& record = state.movelist[static_cast<std::size_t>(created)];
        record.parent = path[node.depth - 1];
        record.x = static_cast<std::uint8_t>(cell.x);
        record.y = static_cast<std::uint8_t>(cell.y);
        record.score = node.score;
        path[node.depth] = created;
    }
    return std::nullopt;
}

// Looks up each move below its parent's match. Once a move is missing, all below it are missing
// too, and each leaf among them counts as one line: a missing move that branches into two leaves
// gives 2.
Lacking lacking(const core::EditorState& state, const Outline& book) {
    Lacking lacks;
    std::array<std::int32_t, core::maxmoves + 1> path{};  // the tree's node at each depth, or -1
    for (std::int32_t i = 1; i < book.size(); ++i) {
        const OutlineNode& node = book[i];
        const std::int32_t parent = path[node.depth - 1];
        std::int32_t found = -1;
        if (parent >= 0) {
            const Cell cell = unpackpoint(node.cell);
            for (const std::int32_t k : state.movelist[static_cast<std::size_t>(parent)].next) {
                const core::movenode& child = state.movelist[static_cast<std::size_t>(k)];
                if (k != 0 && child.x == cell.x && child.y == cell.y) {
                    found = k;
                    break;
                }
            }
        }
        path[node.depth] = found;
        if (found < 0) {
            lacks.lines += book.leaf(i) ? 1 : 0;
        } else if (state.movelist[static_cast<std::size_t>(found)].score != node.score) {
            ++lacks.scores;
        }
    }
    return lacks;
}

// Clears every record from first to the end, so it must run before anything else adds records, or
// those go too.
void ungraft(core::EditorState& state, const Grafted& grafted) {
    for (const auto& [record, slot] : grafted.slots) {
        state.movelist[static_cast<std::size_t>(record)].next[static_cast<std::size_t>(slot)] = 0;
    }
    for (std::int32_t n = grafted.first; n < state.nodecount; ++n) {
        state.movelist[static_cast<std::size_t>(n)] = core::movenode{};
    }
    // Lowered last, since the loop above needs the old count as its bound.
    state.nodecount = grafted.first;
}

}  // namespace library
