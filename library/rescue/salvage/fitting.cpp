// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/salvage/fitting.h"

namespace library::salvage {

// Turns kept records into a tree that fits the tables, and compares and merges finished trees line
// by line. Fitting is by trial: when a move finds no room, suspect records are cut back and entry
// restarts from an empty builder; a last pass cuts wherever room still runs out. The records stay
// untouched: only a list of lengths beside them shrinks, and it decides what is counted as whole.
// The tree functions walk child and sibling links, where 0 is the root and also means no further
// node.
void build(const std::vector<Record>& kept, TreeBuilder& builder, SalvageReport& report,
           std::vector<Unsure>& unsure) {
    const std::size_t count = kept.size();
    auto cells = [&](std::size_t k) { return kept[k].h->cells(kept[k].p, kept[k].count); };
    auto shared = [&](std::size_t a, std::size_t b) { return sharedmoves(cells(a), cells(b)); };
    // How many first moves of each record are still entered. A length only goes down, so no round
    // undoes an earlier cut, and one below the record's count marks the record as cut.
    std::vector<int> moves(count);
    for (std::size_t k = 0; k < count; ++k) {
        moves[k] = kept[k].count;
    }
    struct Full {
        std::size_t record = 0;
        int move = 0;  // 0-based: the move that did not fit
        TreeBuilder::Status status = TreeBuilder::Status::ok;
    };
    // Without `cutatlimit`, entry stops at the first move refused and says where, leaving a
    // partial tree for the next call to clear. With it, the refused record ends before that move
    // and the later records are still tried.
    auto enter = [&](bool cutatlimit, std::vector<SalvageDrop>* cuts) {
        builder.clear();
        Full full;
        for (std::size_t k = 0; k < count; ++k) {
            const std::span<const std::uint8_t> c =
                cells(k).first(static_cast<std::size_t>(moves[k]));
            const std::span<const std::uint8_t> sc =
                kept[k].h->scores(kept[k].p, kept[k].count).first(c.size());
            const auto same = static_cast<int>(sharedmoves(c, builder.lastline()));
            builder.beginline(same);
            for (int i = same; i < moves[k]; ++i) {
                const auto status = builder.entermove(c[static_cast<std::size_t>(i)],
                                                      sc[static_cast<std::size_t>(i)]);
                if (status == TreeBuilder::Status::ok) {
                    continue;
                }
                if (!cutatlimit) {
                    builder.endline();
                    return Full{k, i, status};
                }
                if (full.status == TreeBuilder::Status::ok) {
                    full = {k, i, status};
                }
                moves[k] = i;
                if (cuts != nullptr) {
                    SalvageDrop drop;
                    drop.record = kept[k].record;
                    drop.position = kept[k].h->movepos(kept[k].p);
                    drop.count = kept[k].count;
                    // The count byte lies at `position` and move i (0-based) at `position` + 1 +
                    // i: with position 100 and i = 4 the fault is at byte 105, move 5, and 4 moves
                    // are kept.
                    drop.fault = {status == TreeBuilder::Status::toomanycontinuations
                                      ? BookFault::Kind::toomanycontinuations
                                      : BookFault::Kind::toomanyrecords,
                                  drop.position + static_cast<std::size_t>(i) + 1, kept[k].record,
                                  i + 1, c[static_cast<std::size_t>(i)]};
                    drop.kept = i;
                    cuts->push_back(drop);
                }
                break;
            }
            builder.endline();
        }
        return full;
    };
    std::vector<SalvageDrop> cuts;
    bool fits = false;  // the builder holds the records as they are cut back so far
    // Room made in one place may let the next entry fail in another, hence the rounds. Cuts made
    // in the eighth are first entered by the pass after the loop.
    for (int round = 0; round < 8; ++round) {
        const Full full = enter(false, nullptr);
        if (full.status == TreeBuilder::Status::ok) {
            fits = true;
            break;
        }
        const auto depth = static_cast<std::size_t>(full.move);
        bool changed = false;
        // Shortens record k to `to` moves, never lengthens it. The drop is noted at the first cut
        // only; later rounds just lower the length.
        auto cut = [&](std::size_t k, std::size_t to, BookFault::Kind kind,
                       SalvageDrop::Kind why = SalvageDrop::Kind::unconfirmed) {
            if (to >= static_cast<std::size_t>(moves[k])) {
                return;
            }
            if (moves[k] == kept[k].count) {
                SalvageDrop drop;
                drop.kind = why;
                drop.record = kept[k].record;
                drop.position = kept[k].h->movepos(kept[k].p);
                drop.count = kept[k].count;
                drop.fault = {kind, drop.position, kept[k].record, static_cast<int>(to), 0};
                cuts.push_back(drop);
            }
            moves[k] = static_cast<int>(to);
            changed = true;
        };
        std::vector<std::size_t> alone;
        for (std::size_t k = 0; k < count; ++k) {
            // Comparing neighbours is enough: in depth-first order the lines that share the most
            // moves with a line lie next to it.
            const std::size_t before = k > 0 ? shared(k - 1, k) : 0;
            const std::size_t after = k + 1 < count ? shared(k, k + 1) : 0;
            if (full.status == TreeBuilder::Status::toomanycontinuations) {
                // Through the crowded position, and alone in its continuation of it.
                if (shared(k, full.record) >= depth && before <= depth && after <= depth &&
                    static_cast<std::size_t>(moves[k]) > depth) {
                    // With depth 5, a record that agrees with the refused one on 5 moves and
                    // shares at most 5 with either neighbour has its sixth move to itself, so it
                    // keeps 5.
                    cut(k, depth, BookFault::Kind::toomanycontinuations);
                    alone.push_back(k);
                }
            } else {
                // A record of 30 moves that shares 12 with the one before and 18 with the one
                // after keeps 18. Repeating this changes nothing, so a second refusal of this kind
                // ends the loop.
                cut(k, std::max(before, after), BookFault::Kind::toomanyrecords);
            }
        }
        // The damage that framed may have begun in the records just before such a record, or
        // run on into those after it: they go too.
        for (const std::size_t k : alone) {
            for (std::size_t j = k > margin ? k - margin : 0; j <= k + margin && j < count; ++j) {
                // Neighbours in the list may lie far apart in the half, since records between them
                // can have been dropped, so the distance in bytes is checked too. Positions are
                // unsigned: the larger comes first.
                const std::size_t apart =
                    kept[j].p > kept[k].p ? kept[j].p - kept[k].p : kept[k].p - kept[j].p;
                if (j != k && kept[j].h == kept[k].h && apart <= 2 * reach) {
                    cut(j, 0, BookFault::Kind::toomanycontinuations, SalvageDrop::Kind::nearby);
                }
            }
        }
        if (!changed) {
            break;
        }
    }
    if (!fits) {
        enter(true, &cuts);
    }
    std::sort(cuts.begin(), cuts.end(),
              [](const SalvageDrop& a, const SalvageDrop& b) { return a.record < b.record; });
    for (SalvageDrop& drop : cuts) {
        if (drop.kind != SalvageDrop::Kind::fault) {
            // The search needs `kept` in ascending order of record number. The length is read only
            // now because later rounds may have lowered it since the drop was noted; fault drops
            // already carry theirs.
            const auto k =
                static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), drop.record,
                                                          [](const Record& r, std::size_t v) {
                                                              return r.record < v;
                                                          }) -
                                         kept.begin());
            drop.kept = moves[k];
        }
        drop.unsure = drop.count;
        adddrop(report, drop);
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (moves[k] == kept[k].count) {
            ++report.records;
        } else {
            unsure.push_back({kept[k], kept[k].count});
        }
    }
}

// Walks the first tree depth first with the matching nodes of the others alongside, and enters a
// line only where no child is held alike. If the first holds A B C and A B D and another only A B
// E, the result is A B. `trees` must not be empty.
void intersect(const std::vector<const TreeBuilder*>& trees, TreeBuilder& out) {
    out.clear();
    const TreeBuilder& first = *trees.front();
    struct Frame {
        std::vector<std::int32_t> nodes;  // the same place in every tree
        std::int32_t child;               // the first tree's next child to look at
        bool any;                         // a child is held alike
    };
    std::vector<Frame> stack;
    stack.push_back({std::vector<std::int32_t>(trees.size(), 0), first.firstchild(0), false});
    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> scores;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.child == 0) {
            if (!f.any && !cells.empty()) {  // a leaf of what they hold alike
                const std::size_t same = sharedmoves(cells, out.lastline());
                out.beginline(static_cast<int>(same));
                for (std::size_t i = same; i < cells.size(); ++i) {
                    // The status can be ignored: what goes in is part of the first tree, so it
                    // asks for no more nodes or continuations than that tree holds.
                    static_cast<void>(out.entermove(cells[i], scores[i]));
                }
                out.endline();
            }
            stack.pop_back();
            if (!cells.empty()) {
                cells.pop_back();
                scores.pop_back();
            }
            continue;
        }
        const std::int32_t child = f.child;
        // The frame is moved on, and `any` set, before the push at the end of the loop, which may
        // move the stack's storage and leave `f` dangling.
        f.child = first.nextsibling(child);
        std::vector<std::int32_t> nodes{child};
        for (std::size_t t = 1; t < trees.size(); ++t) {
            std::int32_t match = trees[t]->firstchild(f.nodes[t]);
            while (match != 0 && (trees[t]->cellof(match) != first.cellof(child) ||
                                  trees[t]->scoreof(match) != first.scoreof(child))) {
                match = trees[t]->nextsibling(match);
            }
            if (match == 0) {
                break;
            }
            nodes.push_back(match);
        }
        if (nodes.size() == trees.size()) {
            f.any = true;
            cells.push_back(first.cellof(child));
            scores.push_back(first.scoreof(child));
            stack.push_back({std::move(nodes), first.firstchild(child), false});
        }
    }
}

namespace {

// Calls `line` with every line of the tree (a leaf's moves and scores), in the order a save of it
// writes them.
template <typename Line>
void eachline(const TreeBuilder& tree, const Line& line) {
    std::vector<std::int32_t> path;  // the nodes down to the one looked at
    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> scores;
    std::int32_t node = tree.firstchild(0);
    while (node != 0) {
        cells.push_back(tree.cellof(node));
        scores.push_back(tree.scoreof(node));
        path.push_back(node);
        if (tree.firstchild(node) != 0) {
            node = tree.firstchild(node);
            continue;
        }
        // The spans look into vectors the walk goes on changing, so they hold only during the
        // call.
        line(std::span<const std::uint8_t>(cells), std::span<const std::uint8_t>(scores));
        // Up to the nearest node with a sibling still to come.
        while (!path.empty() && tree.nextsibling(path.back()) == 0) {
            path.pop_back();
            cells.pop_back();
            scores.pop_back();
        }
        if (path.empty()) {
            break;
        }
        node = tree.nextsibling(path.back());
        path.pop_back();
        cells.pop_back();
        scores.pop_back();
    }
}

// Whether the line, moves and scores, is a beginning of a line of the tree.
bool holds(const TreeBuilder& tree, std::span<const std::uint8_t> cells,
           std::span<const std::uint8_t> scores) {
    std::int32_t at = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::int32_t child = tree.firstchild(at);
        // Looks for the cell alone and judges the score afterwards, which relies on a position
        // having at most one child per cell.
        while (child != 0 && tree.cellof(child) != cells[i]) {
            child = tree.nextsibling(child);
        }
        if (child == 0 || tree.scoreof(child) != scores[i]) {
            return false;
        }
        at = child;
    }
    return true;
}

}  // namespace

// A line with one move scored differently counts as not held and goes in whole. `out` is cleared
// before the walk, so it has to be a different tree from the other two.
void besides(const TreeBuilder& read, const TreeBuilder& kept, TreeBuilder& out) {
    out.clear();
    eachline(read, [&](std::span<const std::uint8_t> cells, std::span<const std::uint8_t> scores) {
        if (!holds(kept, cells, scores)) {
            enterline(out, cells, scores);
        }
    });
}

// `to` is not cleared, so lines gather over several calls. It must not be `from`, whose links are
// being walked while lines go in.
void addlines(const TreeBuilder& from, TreeBuilder& to) {
    eachline(from, [&](std::span<const std::uint8_t> cells, std::span<const std::uint8_t> scores) {
        enterline(to, cells, scores);
    });
}

}  // namespace library::salvage
