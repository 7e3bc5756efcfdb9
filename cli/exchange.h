// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands of opening-book that bring books from elsewhere and take them there: import of a
// text, a RenLib library, an SGF tree or a Piskvork game record, and export of the book as text,
// as a RenLib library or as an SGF tree. Each takes its parsed arguments and returns the exit
// status; the details are the extra lines COMMAND --help prints.

#include "cli/import.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// Whether import's arguments name a form other than text with --format (renlib, sgf, psq, or
// one it does not take): runimport reads that source. Otherwise (no --format, or --format text)
// main.cpp reads the source, a file or standard input, and hands its bytes to importsource.
bool otherformat(const tool::Args& args);
// import of a source's bytes (read from source, a name for messages): with --format text as a
// text, else as the form its bytes are (library::sourcekind), which standard error names when
// it is not a text; a book or bytes of no form are refused.
int importsource(const tool::Args& args, const ImportOptions& options, const std::string& source,
                 std::span<const std::uint8_t> bytes);
// import with --format renlib, sgf or psq.
int runimport(const tool::Args& args);
int runexport(const tool::Args& args);

extern const char* const exportdetails;

}  // namespace exchange
