#include "core/delete_history.h"

#include <array>
#include <string>

namespace core {

namespace {

bool holds(const movenode& parent, std::int32_t child) {
    for (const std::int32_t k : parent.next) {
        if (k == child) {
            return true;
        }
    }
    return false;
}

// Puts child into parent's slots at `slot`. A filled slot is opened by moving the children from
// it up to the first empty slot above one slot up; without an empty slot above, the children
// between the nearest empty slot below and `slot` move one down and the child goes just before
// `slot`. Either way it stands after the children that were before it and before the others.
bool insertat(movenode& parent, int slot, std::int32_t child) {
    auto& next = parent.next;
    if (next[static_cast<std::size_t>(slot)] == 0) {
        next[static_cast<std::size_t>(slot)] = child;
        return true;
    }
    for (int hole = slot + 1; hole < maxchildren; ++hole) {
        if (next[static_cast<std::size_t>(hole)] == 0) {
            for (int j = hole; j > slot; --j) {
                next[static_cast<std::size_t>(j)] = next[static_cast<std::size_t>(j - 1)];
            }
            next[static_cast<std::size_t>(slot)] = child;
            return true;
        }
    }
    for (int hole = slot - 1; hole >= 0; --hole) {
        if (next[static_cast<std::size_t>(hole)] == 0) {
            for (int j = hole; j < slot - 1; ++j) {
                next[static_cast<std::size_t>(j)] = next[static_cast<std::size_t>(j + 1)];
            }
            next[static_cast<std::size_t>(slot - 1)] = child;
            return true;
        }
    }
    return false;
}

}  // namespace

void DeleteHistory::remember(const EditorState& state) {
    const std::int32_t node = state.curnode;
    if (node == 0) {
        return;
    }
    const movenode& parent = state.movelist[static_cast<std::size_t>(
        state.movelist[static_cast<std::size_t>(node)].parent)];
    for (int j = 0; j < maxchildren; ++j) {
        if (parent.next[static_cast<std::size_t>(j)] == node) {
            entries_.push_back({node, j});
            return;
        }
    }
}

Undelete DeleteHistory::undo(EditorState& state, ScoreDisplay* display) {
    if (entries_.empty()) {
        return Undelete::nothing;
    }
    const entry last = entries_.back();
    entries_.pop_back();
    const movenode& node = state.movelist[static_cast<std::size_t>(last.node)];
    movenode& parent = state.movelist[static_cast<std::size_t>(node.parent)];

    // The line from the move up to the root; every move above it must still be in the tree, or
    // the restored move could not be reached from the empty board.
    std::array<std::int32_t, maxmoves + 1> line{};
    int depth = 0;
    for (std::int32_t n = last.node; n != 0;
         n = state.movelist[static_cast<std::size_t>(n)].parent) {
        if (depth == maxmoves) {
            return Undelete::linegone;
        }
        if (n != last.node && !holds(state.movelist[static_cast<std::size_t>(
                                         state.movelist[static_cast<std::size_t>(n)].parent)],
                                     n)) {
            return Undelete::linegone;
        }
        line[static_cast<std::size_t>(depth++)] = n;
    }

    for (const std::int32_t k : parent.next) {
        if (k != 0 && state.movelist[static_cast<std::size_t>(k)].x == node.x &&
            state.movelist[static_cast<std::size_t>(k)].y == node.y) {
            return Undelete::samecell;
        }
    }
    if (!insertat(parent, last.slot, last.node)) {
        return Undelete::noslot;
    }

    for (auto& column : state.board) {
        column.fill(0);
    }
    state.movehist.fill({});
    for (int k = 1; k <= depth; ++k) {
        const movenode& move =
            state.movelist[static_cast<std::size_t>(line[static_cast<std::size_t>(depth - k)])];
        state.movehist[static_cast<std::size_t>(k)] = {move.x, move.y};
        state.board[move.x][move.y] = static_cast<std::uint8_t>(k);
    }
    state.moveno = static_cast<std::int16_t>(depth + 1);
    state.curnode = last.node;
    if (display != nullptr) {
        display->setBarValue(node.score);
        display->setText(std::to_string(node.score));
    }
    return Undelete::restored;
}

}  // namespace core
