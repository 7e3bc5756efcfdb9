// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor_state.h"

namespace core {

// Fresh pages are all zero, so record 0 already stands as the root, with no children, score 0 and
// itself as parent. Throws std::bad_alloc when the table cannot be had.
EditorState::EditorState(ScoreDisplay* display)
    : movelist(freshtable<movenode>(maxnodes)), display_(display) {}

void EditorState::addmovelist(int value) {
    enter(value, true);
}

void EditorState::addmovelistex(int value) {
    enter(value, false);
}

// Every occupied slot is searched, holes left by delmovelist included, so a move is always found
// wherever it sits and no second node for the same cell is ever made. A new child takes the
// lowest empty slot. With no room (no empty slot, or no free record) nothing changes.
void EditorState::enter(int value, bool show) {
    // After a full board moveno is 226, one past the last entry of movehist, so nothing may be
    // read or entered then.
    if (moveno < 1 || moveno > maxmoves) {
        return;
    }
    const histentry move = movehist[static_cast<std::size_t>(moveno)];
    movenode& current = movelist[static_cast<std::size_t>(curnode)];
    int hole = -1;
    for (int j = 0; j < maxchildren; ++j) {
        const std::int32_t k = current.next[static_cast<std::size_t>(j)];
        if (k == 0) {
            // The first hole is only noted; the scan goes on because the move may sit in a later
            // slot.
            if (hole < 0) {
                hole = j;
            }
            continue;
        }
        const movenode& child = movelist[static_cast<std::size_t>(k)];
        if (child.x == move.x && child.y == move.y) {
            curnode = k;
            // A move already in the tree keeps its own score, and value is ignored.
            if (show) {
                showscore(child.score);
            }
            return;
        }
    }
    if (hole < 0 || nodecount >= maxnodes) {
        return;
    }
    // Records are handed out in rising order, the first child created being 1. Index 0 is the
    // root, which is why 0 can mark an empty slot.
    const std::int32_t created = nodecount;
    current.next[static_cast<std::size_t>(hole)] = created;
    movenode& record = movelist[static_cast<std::size_t>(created)];
    record.parent = curnode;
    record.x = move.x;
    record.y = move.y;
    record.score = static_cast<std::uint8_t>(value);
    curnode = created;
    if (show && display_ != nullptr) {
        display_->setBarValue(value);
    }
    ++nodecount;
}

void EditorState::backmovelist() {
    if (curnode == 0) {
        return;
    }
    curnode = movelist[static_cast<std::size_t>(curnode)].parent;
    showscore(movelist[static_cast<std::size_t>(curnode)].score);
}

void EditorState::delmovelist() {
    if (curnode == 0) {
        return;
    }
    const std::int32_t old = curnode;
    curnode = movelist[static_cast<std::size_t>(old)].parent;
    // Only the parent's slot is emptied. The record keeps its parent link and children, which
    // DeleteHistory::undo needs to put it back, and nodecount stays, so enter does not reuse the
    // record.
    for (std::int32_t& slot : movelist[static_cast<std::size_t>(curnode)].next) {
        if (slot == old) {
            slot = 0;
            break;
        }
    }
    showscore(movelist[static_cast<std::size_t>(curnode)].score);
}

// Makes the same checks as enter without changing anything. An existing child is looked for before
// room is judged, so with all 100 slots filled a known move still gives follow and a new one
// nochildslot.
Room EditorState::roomfor(int x, int y) const {
    const movenode& current = movelist[static_cast<std::size_t>(curnode)];
    bool hole = false;
    for (const std::int32_t k : current.next) {
        if (k == 0) {
            hole = true;
            continue;
        }
        const movenode& child = movelist[static_cast<std::size_t>(k)];
        if (child.x == x && child.y == y) {
            return Room::follow;
        }
    }
    if (!hole) {
        return Room::nochildslot;
    }
    if (nodecount >= maxnodes) {
        return Room::norecord;
    }
    return Room::create;
}

void EditorState::showscore(int score) {
    if (display_ == nullptr) {
        return;
    }
    display_->setBarValue(score);
    display_->setText(std::to_string(score));
}

}  // namespace core
