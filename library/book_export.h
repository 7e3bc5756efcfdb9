#pragma once

// A book written out in another form (the text dump prints, a RenLib library) and the file it
// goes to, written as a save writes the book: atomically, and never over a file that an export of
// the same form did not write without keeping that file first.

#include "library/book_outline.h"
#include "library/failure.h"

#include <filesystem>
#include <span>
#include <string>

namespace library {

// What dump prints for the book: every line, one per row, in save order, moves as "h8:50".
std::string linestext(const Outline& book);

// Whether bytes are exactly what an export of that form writes for the tree they hold. Anything
// else (a text written by hand, a library RenLib saved with its comments, a book) is not.
bool istextexport(std::span<const std::uint8_t> bytes);
bool isrenlibexport(std::span<const std::uint8_t> bytes);

// Writes bytes as the file out: through a symbolic link to the file it leads to, never over what
// is not a regular file or a file the permission bits do not let the user write, atomically (see
// replacefile). An existing file that is not empty and that earlier does not recognise is kept
// first under a new name beside it (see keptname), which goes to *kept (empty when nothing was
// kept).
Outcome writeexport(const std::filesystem::path& out, std::span<const std::uint8_t> bytes,
                    bool (*earlier)(std::span<const std::uint8_t>), std::filesystem::path* kept);

}  // namespace library
