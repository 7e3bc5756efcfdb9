// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Notes on a book: a comment on any move, labels on the board of any position, and the book's
// own settings. The book's file has no room for text, so the notes live in a file beside it
// (notes_file.h). A note belongs to a move order, the moves from the empty board (none for the
// empty board itself): its comment is on the order's last move, its labels are on the board of
// the position the order reaches. A note is kept whether the book holds its move order or not,
// so a line deleted by mistake and entered again finds its notes.
//
// Texts are UTF-8 (see note_text.h): a comment's lines joined by LF, a label one line, neither
// with a control character but the tab and the comment's LF.

#include "core/rules.h"
#include "library/tree/book_outline.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace library {

// The rule the book's games are played by (core/rules.h), its name in the notes file as
// rulename writes it: "freestyle", "standard", "renju".
using core::Rule;
using core::rulename;
using core::rulenamed;

// The book's own settings.
struct BookSettings {
    std::optional<Rule> rule;
    // Settings this version does not know, name and value as read, in their order (a later
    // version's), kept so that writing the notes again does not drop them.
    std::vector<std::pair<std::string, std::string>> others;

    [[nodiscard]] bool empty() const { return !rule && others.empty(); }
    bool operator==(const BookSettings&) const = default;
};

struct BoardLabel {
    std::uint8_t cell = 0;  // packed point
    std::string text;       // one line, not empty
    bool operator==(const BoardLabel&) const = default;
};

// The note of one move order.
struct MoveNote {
    std::string comment;             // empty: no comment
    std::vector<BoardLabel> labels;  // one a cell, by packed point

    [[nodiscard]] bool empty() const { return comment.empty() && labels.empty(); }
    bool operator==(const MoveNote&) const = default;
};

// A move order as the notes know it: the packed points of its moves, move 1 first, a byte each.
using MoveOrder = std::string;
MoveOrder moveorder(std::span<const std::uint8_t> cells);
// A move order as dump writes one without scores: "h8 i9 j10", empty for the empty board; or
// that text added to out.
std::string ordertext(std::string_view order);
void appendorder(std::string& out, std::string_view order);

class Notes {
public:
    BookSettings settings;

    // The note of a move order; nullptr when it has none.
    [[nodiscard]] const MoveNote* find(std::string_view order) const;
    // Gives a move order a comment. False, and nothing changes, when it has one or text is empty.
    bool addcomment(std::string_view order, std::string text);
    // Gives a move order this comment in place of any it had; an empty text takes it away (and
    // the note with it when nothing else is left in it).
    void setcomment(std::string_view order, std::string text);
    // Puts a label on a cell of the position a move order reaches. False, and nothing changes,
    // when the cell has one there or text is empty.
    bool addlabel(std::string_view order, std::uint8_t cell, std::string text);
    // Makes an empty note for a move order that has none, to be filled (its labels by cell, one a
    // cell); nullptr when it has one. A note left empty is to be erased.
    MoveNote* add(std::string_view order);
    void erase(std::string_view order);

    // Move orders with a note, and the comments and labels of them all.
    [[nodiscard]] std::size_t size() const { return notes_.size(); }
    [[nodiscard]] std::size_t comments() const;
    [[nodiscard]] std::size_t labels() const;
    // No note and no setting: nothing a notes file would hold.
    [[nodiscard]] bool empty() const { return notes_.empty() && settings.empty(); }

    // The notes in no particular order (placenotes gives the order a notes file lists them in),
    // found by a move order's bytes without a copy of them.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view order) const;
    };
    using Map = std::unordered_map<MoveOrder, MoveNote, Hash, std::equal_to<>>;
    [[nodiscard]] Map::const_iterator begin() const { return notes_.begin(); }
    [[nodiscard]] Map::const_iterator end() const { return notes_.end(); }

    bool operator==(const Notes&) const = default;

private:
    MoveNote& at(std::string_view order);

    Map notes_;
};

// Where a note stands in a book: the outline node of the longest beginning of its move order that
// the book holds, and how many moves that beginning has.
struct NotePlace {
    std::string_view order;
    const MoveNote* note = nullptr;
    std::int32_t node = 0;
    int depth = 0;

    // Whether the book holds the note's whole move order (node is its last move).
    [[nodiscard]] bool inbook() const { return static_cast<std::size_t>(depth) == order.size(); }
};

// Every note, in the order a notes file lists them: in the book's save order, the order in which
// dump lists lines (depth first, each position's continuations in the book's order); a note whose
// move order the book does not hold right after the continuations of the longest beginning of it
// that the book holds, deeper beginnings first, those of one beginning by their moves' cells.
std::vector<NotePlace> placenotes(const Notes& notes, const Outline& book);

// The note of each node of the book (indexed like the outline; nullptr where none).
std::vector<const MoveNote*> notesbynode(const Notes& notes, const Outline& book);

}  // namespace library
