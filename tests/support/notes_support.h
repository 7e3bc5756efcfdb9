// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Notes in tests: move orders from cells as dump writes them, notes made from a short list, and
// notes printed as their file's text, so that a failed comparison shows what differs.

#include "library/exchange/book_text.h"
#include "library/notes/book_notes.h"
#include "library/notes/notes_file.h"
#include "library/tree/book_labels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace library {

// How GoogleTest shows notes: as the notes file of the empty book would hold them.
inline void PrintTo(const Notes& notes, std::ostream* out) {
    TreeBuilder empty;
    *out << "\n" << writenotes(notes, outline(empty));
}

}  // namespace library

namespace testsupport {

// The move order of cells written "h8 i9 j10" (empty: the empty board).
inline library::MoveOrder orderof(const std::string& cells) {
    std::vector<std::uint8_t> packed;
    const auto fault = library::parsecells(cells, packed);
    EXPECT_FALSE(fault) << *fault;
    return library::moveorder(packed);
}

// The packed point of a cell written "h8".
inline std::uint8_t packedof(const std::string& cell) {
    const auto packed = library::cellof(cell);
    EXPECT_TRUE(packed) << cell;
    return packed.value_or(0);
}

// One move order's note: its comment (empty: none) and its labels, cell and text.
struct NoteOf {
    std::string order;
    std::string comment;
    std::vector<std::pair<std::string, std::string>> labels;
};

inline library::Notes notesof(const std::vector<NoteOf>& list) {
    library::Notes notes;
    for (const NoteOf& n : list) {
        if (!n.comment.empty()) {
            EXPECT_TRUE(notes.addcomment(orderof(n.order), n.comment)) << n.order;
        }
        for (const auto& [cell, text] : n.labels) {
            EXPECT_TRUE(notes.addlabel(orderof(n.order), packedof(cell), text)) << n.order;
        }
    }
    return notes;
}

// The notes of the move orders the book holds, without the settings: what an export carries.
inline library::Notes inbookonly(const library::Notes& notes, const library::Outline& book) {
    library::Notes kept;
    for (const library::NotePlace& place : library::placenotes(notes, book)) {
        if (!place.inbook()) {
            continue;
        }
        if (!place.note->comment.empty()) {
            kept.addcomment(place.order, place.note->comment);
        }
        for (const library::BoardLabel& label : place.note->labels) {
            kept.addlabel(place.order, label.cell, label.text);
        }
    }
    return kept;
}

}  // namespace testsupport
