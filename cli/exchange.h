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

// Whether import's arguments ask for the text form (no --format, or --format text); the text is
// read in main.cpp and handed to importtext.
bool textimport(const tool::Args& args);
// import of a text's bytes (read from source, a name for messages).
int importtext(const tool::Args& args, const ImportOptions& options, const std::string& source,
               std::string_view text);
// import with any other --format.
int runimport(const tool::Args& args);
int runexport(const tool::Args& args);

extern const char* const exportdetails;

}  // namespace exchange
