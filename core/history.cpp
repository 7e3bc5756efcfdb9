// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/history.h"

#include <array>
#include <string>

namespace core {

namespace {

const movenode& rec(const EditorState& state, std::int32_t node) {
    return state.movelist[static_cast<std::size_t>(node)];
}

// The slot of parent that holds child, or -1.
int slotof(const movenode& parent, std::int32_t child) {
    for (int j = 0; j < maxchildren; ++j) {
        if (parent.next[static_cast<std::size_t>(j)] == child) {
            return j;
        }
    }
    return -1;
}

// The moves from the root to node, node last, when each one stands in its parent's slots; the
// number of moves, or -1 when the node is not reached from the root.
int lineto(const EditorState& state, std::int32_t node, std::array<std::int32_t, maxmoves>& line) {
    if (node < 0 || node >= state.nodecount) {
        return -1;
    }
    int depth = 0;
    for (std::int32_t n = node; n != 0; n = rec(state, n).parent) {
        if (depth == maxmoves || slotof(rec(state, rec(state, n).parent), n) < 0) {
            return -1;
        }
        line[static_cast<std::size_t>(depth++)] = n;
    }
    // Root first.
    for (int i = 0; i < depth / 2; ++i) {
        std::swap(line[static_cast<std::size_t>(i)], line[static_cast<std::size_t>(depth - 1 - i)]);
    }
    return depth;
}

bool inuse(const EditorState& state, std::int32_t node) {
    return node > 0 && node < state.nodecount;
}

}  // namespace

bool showline(EditorState& state, std::int32_t node, ScoreDisplay* display) {
    std::array<std::int32_t, maxmoves> line{};
    const int depth = lineto(state, node, line);
    if (depth < 0) {
        return false;
    }
    for (auto& column : state.board) {
        column.fill(0);
    }
    state.movehist.fill({});
    for (int k = 1; k <= depth; ++k) {
        const movenode& move = rec(state, line[static_cast<std::size_t>(k - 1)]);
        state.movehist[static_cast<std::size_t>(k)] = {move.x, move.y};
        state.board[move.x][move.y] = static_cast<std::uint8_t>(k);
    }
    state.moveno = static_cast<std::int16_t>(depth + 1);
    state.curnode = node;
    if (display != nullptr) {
        const int score = rec(state, node).score;
        display->setBarValue(score);
        display->setText(std::to_string(score));
    }
    return true;
}

std::size_t History::changes(std::size_t first, std::size_t last) const {
    std::size_t n = 0;
    for (std::size_t i = first; i < last; ++i) {
        n += steps_[i].joined ? 0 : 1;
    }
    return n;
}

void History::note(const Entry& entry) {
    steps_.resize(done_);
    steps_.push_back(entry);
    done_ = steps_.size();
}

// A new move or a delete: curnode and the slot of its parent that holds it (nothing on the root).
void History::noteslot(const EditorState& state, Change change) {
    const std::int32_t node = state.curnode;
    if (node == 0) {
        return;
    }
    const int slot = slotof(rec(state, rec(state, node).parent), node);
    if (slot >= 0) {
        note({change, node, slot, 0, 0});
    }
}

void History::entered(const EditorState& state) {
    noteslot(state, Change::entered);
}

void History::scored(std::int32_t node, int before, int after) {
    if (before != after) {
        note({Change::scored, node, 0, static_cast<std::uint8_t>(before),
              static_cast<std::uint8_t>(after)});
    }
}

void History::deleting(const EditorState& state) {
    noteslot(state, Change::deleted);
}

void History::noted(const EditorState& state, std::uint32_t tag) {
    Entry entry{Change::noted, state.curnode, 0, 0, 0};
    entry.tag = tag;
    note(entry);
}

void History::shared(const std::vector<std::int32_t>& held) {
    std::vector<bool> onboth(static_cast<std::size_t>(maxnodes), false);
    for (const std::int32_t node : held) {
        if (node > 0 && node < maxnodes) {
            onboth[static_cast<std::size_t>(node)] = true;
        }
    }
    // The steps whose next move detaches their move: an entered move not undone, a delete
    // undone.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        Entry& entry = steps_[i];
        const Change detaching = i < done_ ? Change::entered : Change::deleted;
        if (entry.change == detaching && onboth[static_cast<std::size_t>(entry.node)]) {
            entry.held = true;
        }
    }
}

void History::grafted(const EditorState& state,
                      const std::vector<std::pair<std::int32_t, int>>& slots) {
    bool joined = false;
    for (const auto& [parent, slot] : slots) {
        const std::int32_t node = rec(state, parent).next[static_cast<std::size_t>(slot)];
        if (node == 0) {
            continue;
        }
        Entry entry{Change::entered, node, slot, 0, 0};
        entry.joined = joined;
        if (!joined) {
            note(entry);
        } else {
            steps_.push_back(entry);
            done_ = steps_.size();
        }
        joined = true;
    }
}

void History::clear() {
    steps_.clear();
    done_ = 0;
}

// Forward takes the step as it was made; backward takes it back. A move goes into its slot, or
// out of it, only when the slot holds what the step left there.
bool History::matches(const EditorState& state, const Entry& entry, bool forward) const {
    std::array<std::int32_t, maxmoves> line{};
    if (entry.change == Change::noted) {
        // The note is the caller's; the tree only has to hold the move, to show it.
        return entry.node == 0 || lineto(state, entry.node, line) >= 0;
    }
    if (entry.change == Change::scored) {
        const movenode& node = rec(state, entry.node);
        const std::uint8_t from = forward ? entry.before : entry.after;
        // The root's score is no move's, and its line is the empty board.
        return (entry.node == 0 || lineto(state, entry.node, line) >= 0) && node.score == from;
    }
    if (!inuse(state, entry.node) || entry.slot < 0 || entry.slot >= maxchildren) {
        return false;
    }
    const std::int32_t parent = rec(state, entry.node).parent;
    if (parent != 0 && lineto(state, parent, line) < 0) {
        return false;
    }
    const std::int32_t slot = rec(state, parent).next[static_cast<std::size_t>(entry.slot)];
    if (!attaches(entry, forward)) {
        return slot == entry.node && !entry.held;
    }
    if (slot != 0) {
        return false;
    }
    // A position never holds two moves on one cell.
    const movenode& move = rec(state, entry.node);
    for (const std::int32_t k : rec(state, parent).next) {
        if (k != 0 && rec(state, k).x == move.x && rec(state, k).y == move.y) {
            return false;
        }
    }
    return true;
}

// Into the tree: a move entered, redone, or a delete undone.
bool History::attaches(const Entry& entry, bool forward) {
    return (entry.change == Change::entered) == forward;
}

void History::take(EditorState& state, const Entry& entry, bool forward) {
    if (entry.change == Change::noted) {
        return;  // the caller takes the note itself
    }
    if (entry.change == Change::scored) {
        state.movelist[static_cast<std::size_t>(entry.node)].score =
            forward ? entry.after : entry.before;
        return;
    }
    const std::int32_t parent = rec(state, entry.node).parent;
    state.movelist[static_cast<std::size_t>(parent)].next[static_cast<std::size_t>(entry.slot)] =
        attaches(entry, forward) ? entry.node : 0;
}

// The steps from first to last (exclusive) taken together, all or none: each is looked at
// before any is taken.
bool History::apply(EditorState& state, std::size_t first, std::size_t last, bool forward) {
    for (std::size_t i = first; i < last; ++i) {
        if (!matches(state, steps_[i], forward)) {
            return false;
        }
    }
    for (std::size_t i = first; i < last; ++i) {
        take(state, steps_[i], forward);
    }
    return true;
}

Step History::undo(EditorState& state, ScoreDisplay* display) {
    if (done_ == 0) {
        return Step::nothing;
    }
    std::size_t first = done_ - 1;
    while (steps_[first].joined) {
        --first;
    }
    const Entry entry = steps_[first];
    if (!apply(state, first, done_, false)) {
        clear();
        return Step::stale;
    }
    done_ = first;
    const bool out = entry.change == Change::entered;
    showline(state, out ? rec(state, entry.node).parent : entry.node, display);
    return Step::done;
}

Step History::redo(EditorState& state, ScoreDisplay* display) {
    if (done_ == steps_.size()) {
        return Step::nothing;
    }
    std::size_t last = done_ + 1;
    while (last < steps_.size() && steps_[last].joined) {
        ++last;
    }
    const Entry entry = steps_[done_];
    const bool group = last - done_ > 1;
    if (!apply(state, done_, last, true)) {
        clear();
        return Step::stale;
    }
    done_ = last;
    // The lines added together are shown where the first of them leaves the tree, as after
    // their undo.
    const bool out = entry.change == Change::deleted || group;
    showline(state, out ? rec(state, entry.node).parent : entry.node, display);
    return Step::done;
}

}  // namespace core
