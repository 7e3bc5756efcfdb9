// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file of one of the forms import reads (text, RenLib library, SGF collection, Piskvork game
// record), read as that form's reader reads it: every move of every line entered into a
// builder, a new move at the score its source gives it, else the one given.

#include "library/disk/failure.h"
#include "library/exchange/book_psq.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_sgf.h"
#include "library/exchange/book_text.h"
#include "library/exchange/source_kind.h"
#include "library/tree/book_staging.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace library {

// The score a new move gets whose source gives it none, as opening-book import gives it.
inline constexpr std::uint8_t defaultsourcescore = 50;

struct SourceRead {
    SourceKind kind = SourceKind::unknown;
    // What the form's reader said of it: what it held that the book does not keep, where lines
    // ended early, how the new moves got their scores.
    std::variant<std::monostate, TextRead, RenlibRead, SgfRead, PsqRead> read;
    // Why it was refused, in the library's words (describe), with its byte or line; empty when
    // it was read.
    std::string fault;
    // It needs more than the tables hold (read.fit says at which depth it fits).
    bool toolarge = false;

    // The new moves that got the given score, as the builder's node numbers.
    [[nodiscard]] const std::vector<std::int32_t>& defaulted() const;
};

// Reads file (at most maxtextbytes) as kind into builder. A file that cannot be read is the
// failure; a source its reader refuses leaves read.fault set (and the builder as the reader left
// it).
Outcome readsource(const std::filesystem::path& file, SourceKind kind, std::uint8_t score,
                   TreeBuilder& builder, SourceRead& read);

}  // namespace library
