#pragma once

// The commands of opening-book that bring books from elsewhere and take them there: import of a
// RenLib library, and export of the book as text or as a RenLib library. Each takes its parsed
// arguments and returns the exit status; the details are the extra lines COMMAND --help prints.

#include "cli/tool.h"

namespace exchange {

// Whether import's arguments ask for the text form (no --format, or --format text, and no other
// option of the other forms); the text import stays in main.cpp.
bool textimport(const tool::Args& args);
// import with any other arguments: --format renlib, or options that do not fit.
int runimport(const tool::Args& args);
int runexport(const tool::Args& args);

// Writes an import's tree (read from source, a name for messages) as the book: replacing it, or
// with --add adding its lines to the book's. unchosen: nodes of tree whose scores were a default.
// Returns the exit status.
int writeimport(const tool::Args& args, library::Book& book, const library::TreeBuilder& tree,
                const std::string& source, const std::vector<std::int32_t>* unchosen);

extern const char importdetails[];
extern const char exportdetails[];

}  // namespace exchange
