// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A book written out in another form (the text dump prints, a RenLib library) and the file it
// goes to, written as a save writes the book: atomically, and never over a file that an export of
// the same form did not write without keeping that file first.

#include "library/tree/book_outline.h"
#include "library/disk/failure.h"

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

// What an export found at OUT and did with it.
struct ExportResult {
    // OUT held something an export may not replace without being told: not an earlier export
    // of ours that no one has changed since. Nothing was written (unless forced).
    bool refused = false;
    std::filesystem::path kept;  // forced: the name OUT's old file was kept under
    bool marked = true;          // the export's mark could be set on OUT (see writeexport)
};

// The extended attribute an export leaves on the file it writes: the digest of its bytes, so a
// later export can tell its own earlier file, unchanged, from anything else without reading it
// as a book or a text.
inline constexpr const char* exportmark = "user.opening-book.export";

// Writes bytes as the file out: through a symbolic link to the file it leads to, never over what
// is not a regular file or a file the permission bits do not let the user write, atomically (see
// replacefile). An existing file is replaced only when it is empty, holds these very bytes, or is
// an earlier export that nobody changed since (its mark matches its bytes); anything else (a
// text edited by hand, a library saved by RenLib, a book) is refused (result->refused) unless
// force, and with force kept first under a new name beside it (see keptname). The new file gets
// the mark where its file system keeps extended attributes.
Outcome writeexport(const std::filesystem::path& out, std::span<const std::uint8_t> bytes,
                    bool force, ExportResult* result);

}  // namespace library
