// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which of the forms opening-book import reads a file holds, told by its bytes: RenLib libraries
// share the books' ".lib", and a file given where a book belongs should be named for what it is
// rather than as a damaged book. Only what begins each form is looked at (the rows, for a text);
// whether the file then imports whole is the import's to say.

#include <cstdint>
#include <span>

namespace library {

enum class SourceKind {
    unknown,  // none of the forms below
    renlib,   // RenLib's header, or a library without header that reads through as one
    sgf,      // an SGF collection: "(" and ";" first, blanks, a byte-order mark aside
    psq,      // a Piskvork game record: its first line begins "Piskvorky "
    text,     // rows of moves as dump writes them, and comment or empty rows
};

[[nodiscard]] SourceKind sourcekind(std::span<const std::uint8_t> bytes);

}  // namespace library
