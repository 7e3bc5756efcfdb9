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
#include <utility>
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

    // After the lines of another book were entered into the tree behind the history's back (the
    // merge at a save): held are the records of the tree that book holds too. A step that would
    // take one of them out of the tree (a move entered and not undone, a delete undone) would
    // take that book's lines with it, and the next save would drop them; such a step no longer
    // finds the tree as it left it. Steps noted afterwards are the user's own, as any other.
    void shared(const std::vector<std::int32_t>& held);

    // Lines of another book entered into the tree as one change (graft: an added file, work
    // left aside taken back): each slot of a record that was there before, with the new move
    // graft put in it. They are undone and redone together, and the board then shows the
    // position the first of them was entered in.
    void grafted(const EditorState& state, const std::vector<std::pair<std::int32_t, int>>& slots);

    // Forgets every step; after a book load the record numbers mean other moves.
    void clear();
    // The changes that undo, or redo, can take (lines added together count once).
    [[nodiscard]] std::size_t undoable() const { return changes(0, done_); }
    [[nodiscard]] std::size_t redoable() const { return changes(done_, steps_.size()); }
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
        bool held = false;        // entered, deleted: another book holds the move (shared)
        bool joined = false;      // taken together with the step before it (grafted)
    };
    [[nodiscard]] std::size_t changes(std::size_t first, std::size_t last) const;
    void note(const Entry& entry);
    void noteslot(const EditorState& state, Change change);
    // Whether the tree is as the step left it when done (forward) or before it (backward).
    bool matches(const EditorState& state, const Entry& entry, bool forward) const;
    static bool attaches(const Entry& entry, bool forward);
    void take(EditorState& state, const Entry& entry, bool forward);
    // Takes the steps from first to last (exclusive) that way when every one of them matches.
    bool apply(EditorState& state, std::size_t first, std::size_t last, bool forward);

    std::vector<Entry> steps_;  // the changes in order; those from done_ on are undone
    std::size_t done_ = 0;
};

// Sets the board to node's line from the empty board (stones numbered 1 up, moveno the next,
// curnode the node) and shows its score on display (bar first, then text), which may be null.
// False, with nothing changed, when the node is not reached from the root by its parent links and
// slots.
bool showline(EditorState& state, std::int32_t node, ScoreDisplay* display);

}  // namespace core
