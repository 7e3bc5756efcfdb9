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

void History::clear() {
    steps_.clear();
    done_ = 0;
}

// Forward takes the step as it was made; backward takes it back. A move goes into its slot, or
// out of it, only when the slot holds what the step left there.
bool History::apply(EditorState& state, const Entry& entry, bool forward) {
    std::array<std::int32_t, maxmoves> line{};
    if (entry.change == Change::noted) {
        // The note is the caller's; the tree only has to hold the move, to show it.
        return entry.node == 0 || lineto(state, entry.node, line) >= 0;
    }
    if (entry.change == Change::scored) {
        movenode& node = state.movelist[static_cast<std::size_t>(entry.node)];
        const std::uint8_t from = forward ? entry.before : entry.after;
        // The root's score is no move's, and its line is the empty board.
        if ((entry.node != 0 && lineto(state, entry.node, line) < 0) || node.score != from) {
            return false;
        }
        node.score = forward ? entry.after : entry.before;
        return true;
    }
    if (!inuse(state, entry.node) || entry.slot < 0 || entry.slot >= maxchildren) {
        return false;
    }
    const std::int32_t parent = rec(state, entry.node).parent;
    if (parent != 0 && lineto(state, parent, line) < 0) {
        return false;
    }
    std::int32_t& slot =
        state.movelist[static_cast<std::size_t>(parent)].next[static_cast<std::size_t>(entry.slot)];
    // Into the tree: a move entered, redone, or a delete undone.
    const bool attach = (entry.change == Change::entered) == forward;
    if (attach) {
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
        slot = entry.node;
    } else {
        if (slot != entry.node) {
            return false;
        }
        slot = 0;
    }
    return true;
}

Step History::undo(EditorState& state, ScoreDisplay* display) {
    if (done_ == 0) {
        return Step::nothing;
    }
    const Entry entry = steps_[done_ - 1];
    if (!apply(state, entry, false)) {
        clear();
        return Step::stale;
    }
    --done_;
    const bool out = entry.change == Change::entered;
    showline(state, out ? rec(state, entry.node).parent : entry.node, display);
    return Step::done;
}

Step History::redo(EditorState& state, ScoreDisplay* display) {
    if (done_ == steps_.size()) {
        return Step::nothing;
    }
    const Entry entry = steps_[done_];
    if (!apply(state, entry, true)) {
        clear();
        return Step::stale;
    }
    ++done_;
    const bool out = entry.change == Change::deleted;
    showline(state, out ? rec(state, entry.node).parent : entry.node, display);
    return Step::done;
}

}  // namespace core
