// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/tree/book_staging.h"

#include <algorithm>
#include <cstring>

namespace library {

// Enters lines of moves into a linked tree, parses a book's two halves into such lines, and copies
// a finished tree over the editor's records. A line goes through beginline, entermove and endline;
// between lines path_, pathcell_ and onpath_ keep the last one, so the next can follow it without
// lookups. parsebook stops at the first fault, and loadbook reaches install only when there was
// none. The room reserved here and the maxnodes check in entermove keep nodes_ from moving while a
// node is added.
TreeBuilder::TreeBuilder() {
    nodes_.reserve(core::maxnodes);
    childcells_.reserve(core::maxnodes);
    clear();
}

void TreeBuilder::clear() {
    // The root is node 0 and nobody's child, which is why 0 can mean no child or no sibling.
    nodes_.assign(1, Node{});
    childcells_.assign(1, {});
    onpath_.fill(0);
    depth_ = 0;
    previous_ = 0;
    following_ = false;
    path_[0] = 0;
}

void TreeBuilder::dropfrom(int depth) {
    for (int d = depth; d <= previous_; ++d) {
        onpath_[pathcell_[static_cast<std::size_t>(d)]] = 0;
    }
    previous_ = depth - 1;
}

// Cells past shared stay marked in onpath_ for now: the line may still follow them, and entermove
// or endline frees them once it turns off or ends.
void TreeBuilder::beginline(int shared) {
    previous_ = depth_;
    depth_ = std::clamp(shared, 0, previous_);
    following_ = true;
}

// The caller must keep packed below cellcount, the size of onpath_. A refused move changes neither
// the tree nor depth_; the moves entered before it stay.
TreeBuilder::Status TreeBuilder::entermove(std::uint8_t packed, std::uint8_t score) {
    const int d = depth_ + 1;
    if (following_) {
        if (d <= previous_ && pathcell_[static_cast<std::size_t>(d)] == packed) {
            depth_ = d;  // the previous line's move: same node, cell already on the path
            return Status::ok;
        }
        following_ = false;
        // Must come before the test below: when h8 j10 follows h8 i9 j10, the lines part at depth
        // 2, and j10 would still count as used.
        dropfrom(d);
    }
    if (onpath_[packed] != 0) {
        return Status::samecell;
    }
    const std::int32_t parent = path_[static_cast<std::size_t>(d - 1)];
    // h8 is packed as 112, so its bit is number 48 of word 1.
    std::uint64_t& bits = childcells_[static_cast<std::size_t>(parent)][packed / 64];
    const std::uint64_t bit = std::uint64_t{1} << (packed % 64);
    std::int32_t found = 0;
    if ((bits & bit) != 0) {
        for (std::int32_t c = nodes_[static_cast<std::size_t>(parent)].first; c != 0;
             c = nodes_[static_cast<std::size_t>(c)].sibling) {
            if (nodes_[static_cast<std::size_t>(c)].cell == packed) {
                found = c;
                break;
            }
        }
    } else {
        Node& p = nodes_[static_cast<std::size_t>(parent)];
        // Both limits are checked before the first link is written, so a refusal leaves no
        // half-added child.
        if (p.children >= core::maxchildren) {
            return Status::toomanycontinuations;
        }
        if (nodes_.size() >= static_cast<std::size_t>(core::maxnodes)) {
            return Status::toomanyrecords;
        }
        found = static_cast<std::int32_t>(nodes_.size());
        if (p.first == 0) {
            p.first = found;
        } else {
            nodes_[static_cast<std::size_t>(p.last)].sibling = found;
        }
        p.last = found;
        ++p.children;
        bits |= bit;
        // Built in place: p and bits are not used past this point.
        Node& node = nodes_.emplace_back();
        node.parent = parent;
        node.cell = packed;
        node.score = score;
        childcells_.emplace_back();
    }
    path_[static_cast<std::size_t>(d)] = found;
    pathcell_[static_cast<std::size_t>(d)] = packed;
    onpath_[packed] = static_cast<std::uint8_t>(d);
    depth_ = d;
    previous_ = d;
    return Status::ok;
}

// The first pass numbers the kept nodes, the second moves them down and rewrites their links. With
// nodes at depths 0, 1, 2, 1 and a cut at 1, the new numbers are 0, 1, -1, 2.
void TreeBuilder::cutbelow(int depth, std::vector<std::int32_t>* renumber) {
    const std::size_t count = nodes_.size();
    // A child always comes after its parent, so one pass gives every node's depth and new number.
    std::vector<std::uint8_t> depths(count, 0);
    std::vector<std::int32_t> local;
    std::vector<std::int32_t>& to = renumber != nullptr ? *renumber : local;
    to.assign(count, -1);
    std::int32_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            depths[i] =
                static_cast<std::uint8_t>(depths[static_cast<std::size_t>(nodes_[i].parent)] + 1);
        }
        if (depths[i] <= depth) {
            to[i] = kept++;
        }
    }
    // Siblings share a depth, so a node keeps all its children or none.
    for (std::size_t i = 0; i < count; ++i) {
        if (to[i] < 0) {
            continue;
        }
        // A new number is never above the old one, so moving nodes within the table overwrites
        // none that is still to be read.
        Node node = nodes_[i];
        node.parent = to[static_cast<std::size_t>(node.parent)];
        node.sibling = node.sibling != 0 ? to[static_cast<std::size_t>(node.sibling)] : 0;
        std::array<std::uint64_t, 4> cells = childcells_[i];
        // The bits must go with the children: one left set would make entermove search for a child
        // that is gone and end with node 0, the root.
        if (depths[i] == depth) {
            node.first = node.last = 0;
            node.children = 0;
            cells = {};
        } else if (node.first != 0) {
            node.first = to[static_cast<std::size_t>(node.first)];
            node.last = to[static_cast<std::size_t>(node.last)];
        }
        nodes_[static_cast<std::size_t>(to[i])] = node;
        childcells_[static_cast<std::size_t>(to[i])] = cells;
    }
    nodes_.resize(static_cast<std::size_t>(kept));
    childcells_.resize(static_cast<std::size_t>(kept));
    // While a line follows the previous one, previous_ may reach deeper than depth_, and those
    // cells are marked too.
    const int top = std::max(depth_, previous_);
    for (int d = depth + 1; d <= top; ++d) {
        onpath_[pathcell_[static_cast<std::size_t>(d)]] = 0;
    }
    depth_ = std::min(depth_, depth);
    previous_ = std::min(previous_, depth);
    for (int d = 1; d <= std::max(depth_, previous_); ++d) {
        path_[static_cast<std::size_t>(d)] =
            to[static_cast<std::size_t>(path_[static_cast<std::size_t>(d)])];
    }
}

// A line that ended inside the previous one leaves that line's tail off the path.
void TreeBuilder::endline() {
    if (following_) {
        following_ = false;
        // When h8 i9 follows h8 i9 j10, j10 is still marked here; freeing it makes previous_ equal
        // depth_ again.
        dropfrom(depth_ + 1);
    }
}

namespace {

// Whether a run of child slots is all empty, checked before writing: in a table that already
// holds zeros (a fresh one, or records the last tree left short) most slots need no store.
bool emptyslots(const std::int32_t* slots, std::size_t count) {
    static constexpr std::array<std::int32_t, core::maxchildren> zeros{};
    // count must not exceed maxchildren, the length of zeros. A count of 0 compares equal, so a
    // record with full slots needs no store.
    return std::memcmp(slots, zeros.data(), count * sizeof(std::int32_t)) == 0;
}

}  // namespace

void TreeBuilder::install(core::EditorState& state) const {
    const std::size_t count = nodes_.size();
    // Records beyond the new tree that the old one used go back to all zero; the records of the
    // new tree get every field, so every child slot of every record is clean afterwards.
    const std::size_t oldend = std::min(static_cast<std::size_t>(state.nodecount) + 1,
                                        static_cast<std::size_t>(core::maxnodes));
    for (std::size_t i = count; i < oldend; ++i) {
        core::movenode& record = state.movelist[i];
        record.x = record.y = record.score = 0;
        record.parent = 0;
        if (!emptyslots(record.next.data(), record.next.size())) {
            record.next.fill(0);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Node& node = nodes_[i];
        core::movenode& record = state.movelist[i];
        if (i == 0) {
            record.x = 0;
            record.y = 0;
            record.score = 0;
            record.parent = 0;
        } else {
            const Cell cell = unpackpoint(node.cell);
            record.x = static_cast<std::uint8_t>(cell.x);
            record.y = static_cast<std::uint8_t>(cell.y);
            record.score = node.score;
            record.parent = node.parent;
        }
        std::size_t slot = 0;
        // Node i becomes record i, so child numbers are copied unchanged.
        for (std::int32_t c = node.first; c != 0; c = nodes_[static_cast<std::size_t>(c)].sibling) {
            record.next[slot++] = c;
        }
        std::int32_t* rest = record.next.data() + slot;
        const std::size_t left = record.next.size() - slot;
        if (!emptyslots(rest, left)) {
            std::memset(rest, 0, left * sizeof(std::int32_t));
        }
    }
    state.nodecount = static_cast<std::int32_t>(count);
    state.curnode = 0;
    state.moveno = 1;
    for (auto& column : state.board) {
        column.fill(0);
    }
    state.movehist.fill(core::histentry{});
}

// Each record has a leading byte and its scores in the first half, its count and points at the
// same offsets in the second, so one p serves both. A single move h8:50 is 0, 50, filler, 1, 112,
// filler: n is 3 and p is 1, with the score at index 1, the count at 3 and the point at 4. Then p
// becomes 3 and the loop ends. Empty input gives just the root.
std::optional<BookFault> parsebook(std::span<const std::uint8_t> plain, TreeBuilder& builder,
                                   RecordWatch* watch) {
    using Kind = BookFault::Kind;
    builder.clear();
    if (plain.size() == 1) {
        return BookFault{Kind::onebyte, 1};
    }
    const std::size_t n = plain.size() / 2;  // half length; the filler stands at its end
    std::size_t record = 0;
    for (std::size_t p = 1; p < n;) {
        ++record;
        // Fault positions count from 1, so this is the count byte's position and also the index of
        // the first point after it.
        const std::size_t countpos = n + p;
        const int count = plain[countpos - 1];
        if (count > core::maxmoves) {
            return BookFault{Kind::countabove225, countpos, record, 0, count};
        }
        // Keeps score indexes below n - 1 and point indexes below 2n - 1, where the fillers stand.
        if (p + static_cast<std::size_t>(count) >= n) {
            return BookFault{Kind::runsintofiller, countpos, record, 0, count};
        }
        // The moves this record shares with the previous one were checked there and lead to the
        // same nodes; only the rest is read move by move.
        const std::uint8_t* points = plain.data() + countpos;  // move 1 at points[0]
        const std::span<const std::uint8_t> last = builder.lastline();
        const auto shared = static_cast<int>(commonbytes(
            points, last.data(), std::min(last.size(), static_cast<std::size_t>(count))));
        const std::int32_t nodesbefore = builder.nodecount();
        builder.beginline(shared);
        for (int i = shared + 1; i <= count; ++i) {
            const std::size_t pointpos = countpos + static_cast<std::size_t>(i);
            const std::uint8_t packed = points[i - 1];
            // Must precede entermove, which indexes onpath_ by the cell.
            if (packed >= cellcount) {
                return BookFault{Kind::badpoint, pointpos, record, i, packed};
            }
            const std::uint8_t score = plain[p + static_cast<std::size_t>(i) - 1];
            switch (builder.entermove(packed, score)) {
            case TreeBuilder::Status::ok: break;
            case TreeBuilder::Status::samecell:
                return BookFault{Kind::samecell, pointpos, record, i, packed};
            case TreeBuilder::Status::toomanycontinuations:
                return BookFault{Kind::toomanycontinuations, pointpos, record, i, packed};
            case TreeBuilder::Status::toomanyrecords:
                return BookFault{Kind::toomanyrecords, pointpos, record, i, packed};
            }
        }
        builder.endline();
        if (watch != nullptr) {
            watch->entered(record, p, count, shared, nodesbefore);
        }
        // A record without moves still takes one byte in each half, so p always advances.
        p += static_cast<std::size_t>(count) + 1;
    }
    return std::nullopt;
}

// Each thread has its own builder, so loads on different threads don't share one. The next load on
// the same thread clears the tree this reference shows.
TreeBuilder& stagingbuilder() {
    static thread_local TreeBuilder builder;
    return builder;
}

std::optional<BookFault> loadbook(std::span<const std::uint8_t> plain, core::EditorState& state) {
    TreeBuilder& builder = stagingbuilder();
    if (auto fault = parsebook(plain, builder)) {
        return fault;
    }
    builder.install(state);
    return std::nullopt;
}

}  // namespace library
