// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Unsaved work kept when the editor ends without asking (a signal, the end of the desktop
// session, the display gone): the tree is written as a book of its own beside the book, never
// over the book or any other file.
//
// The file is written as a save writes the book: a hidden temporary file of the form the leftover
// clean-up knows (".<book>.<pid>.<n>.<try>.tmp", so a write killed half-way is removed by the next
// load or save), 0600 while written, flushed, given the book's permissions, moved to its name
// without replacing anything (a rename that refuses an existing name, or a second link), and the
// folder flushed. On failure nothing is left behind, and the book is never touched either way.

#include "core/editor_state.h"
#include "library/disk/failure.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace library {

// The first name for unsaved work beside target: target's name, ".unsaved-" and the local date
// and time as a kept copy's name has them ("Opening.lib.unsaved-2026-12-22-103205"), target's
// name cut where the folder's limit on a name's length asks (see stampedname).
std::filesystem::path asidename(const std::filesystem::path& target, std::int64_t unixseconds);

// Writes the tree as a book under the first free name of asidename (".2", ".3", … after it in the
// same second) beside the file the book's name stands for (a link followed; beside the link when
// it leads nowhere), or in folder when one is given. The name goes to written.
Outcome writeaside(const core::EditorState& state, const std::filesystem::path& book,
                   const std::filesystem::path& folder, std::filesystem::path& written,
                   std::int64_t unixseconds);

// The unsaved work of book that writeaside left and that is newer than the book (written after
// its last save, or with no book there): the files named as asidename names them for book, with
// ".2", ".3", … after the time, beside the file the book's name stands for and, when folder is
// given, in folder; oldest first.
std::vector<std::filesystem::path> unsavedwork(const std::filesystem::path& book,
                                               const std::filesystem::path& folder);

}  // namespace library
