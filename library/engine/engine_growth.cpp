// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/engine_growth.h"

#include "core/forbidden.h"
#include "library/analysis/book_merge.h"
#include "library/engine/gomocup.h"

#include <algorithm>

namespace library::engine {

namespace {

// The child of node on cell in the builder's tree, or 0.
std::int32_t childon(const TreeBuilder& tree, std::int32_t node, std::uint8_t cell) {
    // Node 0 is the root and nobody's child, so 0 can both end the sibling list and mean "not
    // found".
    for (std::int32_t c = tree.firstchild(node); c != 0; c = tree.nextsibling(c)) {
        if (tree.cellof(c) == cell) {
            return c;
        }
    }
    return 0;
}

}  // namespace

// Copies the book into tree_, translates the start nodes into the copy's numbering and lets reach
// set up the first ply. With a depth below 1, ply_ stays 0 and no position is asked about.
Growth::Growth(const Outline& tree, std::span<const std::int32_t> starts,
               const GrowthSettings& settings)
    : settings_(settings) {
    std::vector<MergeConflict> conflicts;
    // The book was read into these tables, so it fits them again.
    static_cast<void>(mergeinto(tree_, tree, 0, conflicts));
    // Every node present at this point came with the book; next() lengthens the vector as it adds
    // nodes.
    added_.assign(static_cast<std::size_t>(tree_.nodecount()), false);
    // Maps the outline's node numbers to the builder's, root to root. One pass is enough only
    // because a parent's entry is filled before its children look it up.
    std::vector<std::int32_t> node(static_cast<std::size_t>(tree.size()), 0);
    for (std::int32_t i = 1; i < tree.size(); ++i) {
        node[static_cast<std::size_t>(i)] =
            childon(tree_, node[static_cast<std::size_t>(tree[i].parent)], tree[i].cell);
    }
    std::vector<std::int32_t> from;
    for (const std::int32_t start : starts) {
        from.push_back(node[static_cast<std::size_t>(start)]);
    }
    if (starts.empty()) {
        for (std::int32_t i = 1; i < tree.size(); ++i) {
            if (tree.leaf(i)) {
                from.push_back(node[static_cast<std::size_t>(i)]);
            }
        }
        if (from.empty()) {
            from.push_back(0);  // a book of no move grows from the empty board
        }
    }
    if (settings_.depth >= 1) {
        // Set before reach, which puts it back to 0 when no start can be grown.
        ply_ = 1;
        reach(from);
    }
}

// Climbs from the node to the root, so the moves come out last first and are reversed; the root
// gives an empty line.
std::vector<std::uint8_t> Growth::lineof(std::int32_t node) const {
    std::vector<std::uint8_t> line;
    for (std::int32_t at = node; at != 0; at = tree_.parentof(at)) {
        line.push_back(tree_.cellof(at));
    }
    std::reverse(line.begin(), line.end());
    return line;
}

// Rebuilds both lists of a ply: frontier_ takes each move order that can go on, asked_ only
// positions not met before. Answers of earlier plies stay in positions_, so a move order that
// joins one of those needs no new question.
void Growth::reach(std::span<const std::int32_t> nodes) {
    frontier_.clear();
    asked_.clear();
    for (const std::int32_t node : nodes) {
        std::vector<std::uint8_t> line = lineof(node);
        if (line.size() >= static_cast<std::size_t>(cellcount)) {
            continue;  // a full board has no move
        }
        // A reply that made five ends the game; replies on forbidden points were never added,
        // but a start of the book's may be one, or lie past the end of its game.
        if (const std::optional<GameEnd> end = firstend(line, settings_.rule)) {
            ++(end->foul == core::Forbidden::no ? counts_.won : counts_.forbidden);
            continue;
        }
        const Stones stones = stonesof(line);
        const std::uint64_t hash = hashof(stones);
        std::optional<std::size_t> found;
        // Different positions may share a hash, so the stones themselves decide.
        const auto [first, last] = byhash_.equal_range(hash);
        for (auto it = first; it != last && !found; ++it) {
            if (positions_[it->second].stones == stones) {
                found = it->second;
            }
        }
        if (found) {
            ++counts_.joined;
        } else {
            // Black moves first, so an even number of stones means black is to move. With side
            // black and width 3, a position of 4 stones is asked for 3 replies and one of 5 stones
            // for 1. Equal stones give the same side to move, so move orders that join can share
            // the width.
            const bool blacktomove = line.size() % 2 == 0;
            const bool wide =
                settings_.side == Side::both || (settings_.side == Side::black) == blacktomove;
            found = positions_.size();
            positions_.push_back(
                Position{stones, std::move(line), wide ? settings_.width : 1, false, {}});
            byhash_.emplace(hash, *found);
            asked_.push_back(*found);
            ++counts_.positions;
        }
        frontier_.emplace_back(node, *found);
    }
    // Tests frontier_, not asked_: a ply may ask about nothing new and still have known replies to
    // enter under its move orders.
    if (frontier_.empty()) {
        ply_ = 0;
    }
}

void Growth::answer(std::size_t position, std::span<const Reply> replies) {
    Position& p = positions_[position];
    // Counts what the engine gave, before any reply is dropped below.
    if (replies.size() < static_cast<std::size_t>(p.width)) {
        ++counts_.fewer;
    }
    const Stones& stones = p.stones;
    std::vector<std::uint8_t> after = p.cells;
    p.replies.clear();
    for (const Reply& reply : replies) {
        // Only kept replies use up the width: at width 2, a first reply on a taken cell leaves
        // room for the second and third.
        if (p.replies.size() >= static_cast<std::size_t>(p.width)) {
            break;
        }
        const bool taken = stones.has(true, reply.cell) || stones.has(false, reply.cell) ||
                           std::any_of(p.replies.begin(), p.replies.end(),
                                       [&](const Reply& r) { return r.cell == reply.cell; });
        if (taken) {
            continue;
        }
        // The position goes on (reach grows no other), so only the reply can end the game.
        after.push_back(reply.cell);
        const std::optional<GameEnd> end = firstend(after, settings_.rule);
        after.pop_back();
        if (end && end->foul != core::Forbidden::no) {
            ++counts_.forbidden;
            continue;
        }
        Reply kept = reply;
        // This also replaces a missing score, so a winning move is not counted as unscored.
        if (end) {
            kept.score = 100;  // a won position, as analyse scores it
        }
        p.replies.push_back(kept);
    }
    p.answered = true;
}

// Works in two passes over frontier_: the first only counts the room needed, the second enters the
// replies.
std::optional<GrowthFault> Growth::next() {
    // Room first, so that a ply that does not fit leaves the tree as it was.
    const auto room = [&](std::int32_t node, const std::vector<Reply>& replies,
                          int& total) -> std::optional<GrowthFault> {
        int children = 0;
        for (std::int32_t c = tree_.firstchild(node); c != 0; c = tree_.nextsibling(c)) {
            ++children;
        }
        for (const Reply& reply : replies) {
            // A reply already in the tree needs no new node. For the others, total runs on over
            // the whole ply, since each move order gets nodes of its own. A position with 99
            // continuations has room for one new reply; a second would be its 101st and is
            // refused.
            if (childon(tree_, node, reply.cell) != 0) {
                continue;
            }
            const auto status =
                ++children > core::maxchildren ? TreeBuilder::Status::toomanycontinuations
                : tree_.nodecount() + ++total > core::maxnodes ? TreeBuilder::Status::toomanyrecords
                                                               : TreeBuilder::Status::ok;
            if (status != TreeBuilder::Status::ok) {
                std::vector<std::uint8_t> line = lineof(node);
                line.push_back(reply.cell);
                return GrowthFault{ply_, std::move(line), status};
            }
        }
        return std::nullopt;
    };
    int total = 0;
    for (const auto& [node, position] : frontier_) {
        if (auto fault = room(node, positions_[position].replies, total)) {
            ply_ = 0;
            frontier_.clear();
            asked_.clear();
            return fault;
        }
    }
    std::vector<std::int32_t> reached;
    for (const auto& [node, position] : frontier_) {
        const std::vector<std::uint8_t> line = lineof(node);
        for (const Reply& reply : positions_[position].replies) {
            tree_.beginline(0);
            for (const std::uint8_t cell : line) {
                tree_.entermove(cell, 0);  // there already: followed
            }
            // A reply the tree already held adds no node, so it is neither marked nor counted as a
            // move, but its child still goes into reached and is grown on.
            const int before = tree_.nodecount();
            tree_.entermove(reply.cell,
                            reply.score ? static_cast<std::uint8_t>(*reply.score) : unscoredreply);
            // After a line of 4 moves the reply is the fifth, hence the 1 added.
            const std::int32_t child = tree_.pathnode(static_cast<int>(line.size()) + 1);
            tree_.endline();
            if (tree_.nodecount() > before) {
                added_.resize(static_cast<std::size_t>(tree_.nodecount()), false);
                added_[static_cast<std::size_t>(child)] = true;
                ++counts_.moves;
                counts_.unscored += reply.score ? 0 : 1;
            }
            reached.push_back(child);
        }
    }
    ++counts_.plies;
    // The last ply's children never go through reach, so fives made there are not counted in won.
    if (ply_ >= settings_.depth) {
        ply_ = 0;
        frontier_.clear();
        asked_.clear();
        return std::nullopt;
    }
    // Raised before reach, which may set it to 0; the other way round, a finished growth would
    // seem to be at ply 1.
    ++ply_;
    reach(reached);
    return std::nullopt;
}

}  // namespace library::engine
