// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/source_tree.h"

#include "library/disk/words.h"

#include <algorithm>

namespace library {

std::string describe(TreeBuilder::Status status) {
    switch (status) {
    case TreeBuilder::Status::toomanycontinuations:
        return fill(tr("would give a position more than %d continuations"), core::maxchildren);
    case TreeBuilder::Status::toomanyrecords:
        return fill(tr("would need more than %d tree nodes"), core::maxnodes);
    case TreeBuilder::Status::samecell: return tr("puts two stones on one cell");
    case TreeBuilder::Status::ok: break;
    }
    return tr("cannot be entered");
}

// A depth of 0 is accepted and enters no move at all, leaving just the root.
SourceTree::SourceTree(TreeBuilder& builder, int depth)
    : builder_(builder), cap_(std::clamp(depth, 0, core::maxmoves)) {
    builder_.clear();
    fit_.asked = cap_;
    // One entry more than maxmoves, because the index is the depth itself and the root takes depth
    // 0.
    perdepth_.assign(core::maxmoves + 1, 0);
    perdepth_[0] = 1;
}

// The two counts can differ. With a cap of 3 and 5 shared moves, depth_ is 5 but entered_ is 3, so
// the line's next move is the sixth and is left out rather than attached at depth 4.
void SourceTree::beginline(int shared) {
    depth_ = std::max(shared, 0);
    entered_ = std::min(depth_, builder_.depth());
    builder_.beginline(entered_);
}

void SourceTree::endline() {
    builder_.endline();
}

SourceTree::Entered SourceTree::entermove(std::uint8_t packed, std::uint8_t score, bool chosen) {
    const int d = ++depth_;
    // Runs again after a cut: the move is then either below the new cap or tried again in the room
    // that was freed. Each cut lowers cap_, so this ends.
    while (true) {
        if (d > cap_ || d != entered_ + 1) {
            // Below a move left out, nothing is entered either.
            if (d > fit_.asked && !fit_.cut) {
                ++fit_.beyond;
            }
            return Entered::beyond;
        }
        // An ok status covers both a new node and one already there; only a changed node count
        // tells them apart.
        const int before = builder_.nodecount();
        const TreeBuilder::Status status = builder_.entermove(packed, score);
        switch (status) {
        case TreeBuilder::Status::ok:
            entered_ = d;
            if (builder_.nodecount() == before) {
                return Entered::followed;
            }
            ++perdepth_[static_cast<std::size_t>(d)];
            if (!fit_.cut) {
                if (chosen) {
                    ++scored_;
                } else {
                    unchosen_.push_back(builder_.pathnode(d));
                }
            }
            return Entered::fresh;
        // The refused move is taken back out of the line's count.
        case TreeBuilder::Status::samecell: --depth_; return Entered::samecell;
        case TreeBuilder::Status::toomanycontinuations:
            // The position at depth d - 1 holds a board's worth of continuations already: no
            // depth from d on fits.
            cut(d, status);
            break;
        case TreeBuilder::Status::toomanyrecords: {
            // The tree as it is, with this move, does not fit: neither does any depth from the
            // deepest move on.
            int deepest = d;
            // Looks for the deepest level that still has nodes. For a move at depth 3 with nodes
            // down to depth 9, level 9 is cut and the move retried; if nothing lies deeper than
            // the move, the move itself is left out.
            for (int k = cap_; k > d; --k) {
                if (perdepth_[static_cast<std::size_t>(k)] > 0) {
                    deepest = k;
                    break;
                }
            }
            cut(deepest, status);
            break;
        }
        }
    }
}

void SourceTree::cut(int deepest, TreeBuilder::Status why) {
    if (!fit_.cut) {
        fit_.cut = true;
        unchosen_.clear();
        unchosen_.shrink_to_fit();
    }
    // The last cut sets the depth that fits, so its reason is the one to give.
    fit_.why = why;
    fit_.whydepth = depth_;
    fit_.whyline.clear();
    // Holds the moves before the one that found no room: for a failure at depth 3, the cells of
    // moves 1 and 2.
    for (int k = 1; k < depth_ && k <= entered_; ++k) {
        fit_.whyline.push_back(builder_.cellof(builder_.pathnode(k)));
    }
    cap_ = deepest - 1;
    builder_.cutbelow(cap_);
    // The counts must follow the removal, or a later search for the deepest level would stop at
    // one already emptied.
    for (int k = cap_ + 1; k <= core::maxmoves; ++k) {
        perdepth_[static_cast<std::size_t>(k)] = 0;
    }
    entered_ = std::min(entered_, cap_);
}

void SourceTree::finish(SourceFit& fit, std::vector<std::int32_t>& unchosen) {
    endline();
    fit = this->fit();
    // Takes the list away, so unchosen() is empty from here on.
    unchosen = std::move(unchosen_);
    unchosen_.clear();
}

// Depth and node count are brought up to date on each call, so a reference kept from an earlier
// call shows the later figures only after another one.
const SourceFit& SourceTree::fit() {
    if (fit_.cut) {
        fit_.depth = cap_;
    } else {
        fit_.depth = fit_.asked;
    }
    fit_.nodes = builder_.nodecount();
    return fit_;
}

}  // namespace library
