// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The history of every change of the book since it was last read, to undo and redo them: a new
// move, a stored score, a delete. Each change is noted as the tree procedures leave it, and every
// one can be undone because none of them frees anything: a new move takes a record and a slot of
// its parent; delmovelist only empties the slot its parent held the move in, and the detached
// record keeps its fields and its own child slots until the next book load; a score is one byte.
// So a step needs the node, the slot and the two scores, and undoing it, or doing it again, puts
// back exactly what it took away, subtree, scores and child order included.
//
// The steps are undone last first and redone in the order they were undone; a new change drops
// what was undone and not redone. Since every change of the tree goes through here, a step always
// finds the tree as it left it; a step that does not (the tables were changed behind the
// history's back) changes nothing and ends the history, as none of its other steps can be
// trusted either.

#include "core/editor_state.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

// A kind of change of the book.
enum class Change {
    entered,  // a new move, created under its position
    scored,   // a score stored into a move
    deleted,  // a move detached with everything below it
    noted,    // the note of a move changed; what changed is the caller's, known by its tag
};

// What undo or redo did.
enum class Step {
    nothing,  // no step to take; nothing changed
    done,     // the step was undone or redone, and the board shows the move concerned
    stale,    // the tree is not as the step left it: nothing changed, the history is gone
};

class History {
public:
    // A change, noted as it happens:
    // - entered: right after addmovelist created curnode;
    // - scored: when a score other than the one the node had was stored into it;
    // - deleting: right before delmovelist detaches curnode (nothing on the root, as delmovelist
    //   does nothing there).
    // Each drops the steps undone and not redone.
    // - noted: when the note of curnode (the empty board's on the root) was changed; tag is the
    //   caller's name for what changed, which it changes back or again when the step is undone or
    //   redone (undotag, redotag say which).
    void entered(const EditorState& state);
    void scored(std::int32_t node, int before, int after);
    void deleting(const EditorState& state);
    void noted(const EditorState& state, std::uint32_t tag);

    // Undoes the last change not undone, or redoes the last one undone. The board then shows the
    // move concerned as the current move: its line from the empty board, every stone numbered,
    // curnode the move and its score shown (bar first, then text) on display, which may be null.
    // The move concerned is the move entered, scored or deleted; where the step has taken the
    // move out of the tree (an entered move undone, a delete redone) it is the position the move
    // was entered in, as after a delete.
    Step undo(EditorState& state, ScoreDisplay* display);
    Step redo(EditorState& state, ScoreDisplay* display);

    // Forgets every step; after a book load the record numbers mean other moves.
    void clear();
    [[nodiscard]] std::size_t undoable() const { return done_; }
    [[nodiscard]] std::size_t redoable() const { return steps_.size() - done_; }
    // The kind of the change the next undo would undo; only while undoable() is not 0.
    [[nodiscard]] Change nextundo() const { return steps_[done_ - 1].change; }
    [[nodiscard]] Change nextredo() const { return steps_[done_].change; }
    // The tag of the noted change the next undo or redo would take; only while it is one.
    [[nodiscard]] std::uint32_t undotag() const { return steps_[done_ - 1].tag; }
    [[nodiscard]] std::uint32_t redotag() const { return steps_[done_].tag; }

private:
    struct Entry {
        Change change = Change::entered;
        std::int32_t node = 0;    // the move concerned
        int slot = 0;             // entered, deleted: its slot in its parent
        std::uint8_t before = 0;  // scored: the score it had
        std::uint8_t after = 0;   // scored: the score stored
        std::uint32_t tag = 0;    // noted: the caller's name for the change
    };
    void note(const Entry& entry);
    void noteslot(const EditorState& state, Change change);
    // Whether the tree is as the step left it when done (forward) or before it (backward), and
    // then takes the step that way.
    bool apply(EditorState& state, const Entry& entry, bool forward);

    std::vector<Entry> steps_;  // the changes in order; those from done_ on are undone
    std::size_t done_ = 0;
};

// Sets the board to node's line from the empty board (stones numbered 1 up, moveno the next,
// curnode the node) and shows its score on display (bar first, then text), which may be null.
// False, with nothing changed, when the node is not reached from the root by its parent links and
// slots.
bool showline(EditorState& state, std::int32_t node, ScoreDisplay* display);

}  // namespace core
