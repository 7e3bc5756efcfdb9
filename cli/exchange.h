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

// Reads a source given as a text, or to be read as the form its bytes are, whole (at most
// library::maxtextbytes): standard input for "-" into stream, else the named file, a regular
// file, into file.
using TextReader = library::Outcome (*)(const std::string& source, library::Buffer& file,
                                        library::Bytes& stream);
// import: every source named (one, or with --into FILE all the operands) read and checked, with
// --format as that form, without it as the form its bytes are (which standard error names when
// it is not a text); then one write of all of them into the book.
int runimport(const tool::Args& args, TextReader readtext);
int runexport(const tool::Args& args);

extern const char* const exportdetails;

}  // namespace exchange
