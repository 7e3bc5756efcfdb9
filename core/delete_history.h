#pragma once

// The deletes that can still be taken back. "删除当前点" detaches a move with delmovelist, which
// only empties the slot its parent held it in: the detached record keeps its fields and its own
// child slots until the next book load. Noting the node and the slot before each delete is
// therefore enough to put the whole subtree back, scores and child order as they were.

#include "core/editor_state.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

// What taking back the last delete did.
enum class Undelete {
    nothing,   // no delete to take back; nothing changed
    restored,  // the move is back in its parent and is the current move
    samecell,  // refused: the parent has gained another move on the same cell since
    noslot,    // refused: all child slots of the parent are in use
    linegone,  // refused: a move before it is itself deleted (and was not taken back)
};

class DeleteHistory {
public:
    // Notes where curnode sits in its parent. Call it right before delmovelist detaches it; on
    // the root it notes nothing, as delmovelist does nothing there.
    void remember(const EditorState& state);

    // Takes back the last delete noted: the move goes back into its old slot (if that slot has
    // been filled since, it is inserted there and the later children move one slot up, so the
    // parent's children keep their order), then the board shows its line with every stone
    // numbered, curnode is the move, and its score is shown (bar first, then text) on display,
    // which may be null. A refused delete is dropped all the same, so the next call goes on to
    // the one before it; the tree and the board are then unchanged.
    Undelete undo(EditorState& state, ScoreDisplay* display);

    // Forgets every delete; after a book load the record numbers mean other moves.
    void clear() { entries_.clear(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

private:
    struct entry {
        std::int32_t node = 0;  // the detached record; its parent link is intact
        int slot = 0;           // the slot of the parent it was detached from
    };
    std::vector<entry> entries_;
};

}  // namespace core
