// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The book on disk: "Opening.lib" (scrambled) and the temporary files "Opening.dec" (the plain
// book), "Openin.dec" and "Openin.de2" (its score and move halves), all in one directory.
//
// Error convention:
// - a load either fully succeeds or leaves the tree (and the board) untouched, and it never
//   changes "Opening.lib" beyond creating it empty when it is missing;
// - a save either replaces the book completely (written, flushed to disk, renamed over the old
//   file) or leaves the old file byte for byte;
// - a save never destroys a file it did not read: when the file on disk does not hold the bytes
//   of the book last read or written (its load was refused, or it was changed since), the file
//   is first kept under a new name beside it (see kept()); the file is looked at right before
//   the rename, under a lock on the folder that every writer of this program shares;
// - what is not a regular file is refused at once, a book behind a symbolic link is read and
//   replaced where the link leads, and a file whose permissions forbid writing is not replaced;
// - the temporary files are gone when a load or save returns, whether it succeeded or not; the
//   hidden temporary files and the scratch files of killed saves are removed by the next load or
//   save. Scratch files carry a mark (see isscratch): a file of a scratch name without it is the
//   user's, never removed or replaced; a load goes on from memory beside it, and a save stops
//   before writing anything, naming it (Failure::Kind::inway);
// - every failure comes back as a Failure that names the file, what was being done and why,
//   and for a damaged book the fault and its byte position. Nothing here shows or logs anything.

#include "core/editor_state.h"
#include "library/tree/book_staging.h"
#include "library/disk/failure.h"
#include "library/disk/file_io.h"

#include <filesystem>
#include <optional>

namespace library {

inline constexpr const char* libname = "Opening.lib";
inline constexpr const char* decname = "Opening.dec";
inline constexpr const char* scorehalfname = "Openin.dec";
inline constexpr const char* movehalfname = "Openin.de2";

// One book file as an editor or a tool works with it: it remembers which version of the file it
// last read or wrote, so that a save can tell whether what it replaces is that book.
class Book {
public:
    explicit Book(std::filesystem::path lib = libname) : lib_(std::move(lib)) {}

    [[nodiscard]] const std::filesystem::path& file() const { return lib_; }

    // Reads the book into the tree, replacing it, and leaves the empty board. A missing book is
    // created empty (where the folder allows it) and reads as the empty book. The plain book is
    // written to "Opening.dec" beside the book's name for the time of the load where it can be;
    // where it cannot (a read-only folder, a full disk) the load goes on from memory.
    Outcome load(core::EditorState& state);

    // Reads the book into the tree without creating or changing any file; a missing book is a
    // failure here. It is not remembered: a tool that only looks never saves.
    Outcome read(core::EditorState& state);
    // The same into the staging tree alone, for a tool that looks at the tree without the
    // editor's tables: the builder holds the book's tree afterwards (cleared on a failure).
    Outcome read(TreeBuilder& builder);

    // Only looks: a sound book, or no file at all, is remembered as what a save may replace
    // without keeping it; the tree is not touched. nodes gets the book's node count (0 when
    // there is no file).
    Outcome inspect(int* nodes = nullptr);

    // Writes the tree into the book, replacing it atomically. Only reads the state.
    Outcome save(const core::EditorState& state);
    // The same for a staging tree, with the bytes a save of it installed would write (for a tool
    // that built the tree: the editor's tables are never filled).
    Outcome save(const TreeBuilder& tree);

    // The next save keeps the file it replaces first whatever it holds (when it is not empty):
    // for a writer that knows its new book drops lines of the old one.
    void keepbeforesave() { keepnext_ = true; }

    // Why the last save kept the file it replaced, and under which name.
    enum class Why {
        neverread,  // no book had been read or written (a refused load)
        changed,    // the file was changed on disk since it was last read or written
        asked,      // keepbeforesave() asked for it
    };
    struct Kept {
        std::filesystem::path file;
        Why why;
    };
    [[nodiscard]] const std::optional<Kept>& kept() const { return kept_; }

    // Whether a book has been read or written (or found missing) and is remembered.
    [[nodiscard]] bool known() const { return known_.has_value(); }

    // Whether the last save held the folder's lock from its last look to the rename; false where
    // locks do not work (then the look alone guarded it).
    [[nodiscard]] bool locked() const { return locked_; }

private:
    Outcome parse(TreeBuilder& builder, Stamp* stamp);
    // The save of a plain book (empty: the tree could not be walked).
    Outcome saveplain(Bytes plain);

    std::filesystem::path lib_;
    std::optional<Stamp> known_;
    std::optional<Kept> kept_;
    bool keepnext_ = false;
    bool locked_ = true;
};

// Makes target a new file holding the whole source, scrambled (the same step descrambles).
// A missing source is created empty first. The target's bytes are also left in targetbytes
// when it is given, so a caller need not read back what was just written.
Outcome scramblefile(const std::filesystem::path& source, const std::filesystem::path& target,
                     Replace replace = Replace::durable, Bytes* targetbytes = nullptr);

// One-off forms of the above, for a caller that keeps no Book: a load; a read that creates and
// changes no file; and a save that replaces a sound book without asking but keeps anything else
// first (as the command-line tool's import does).
Outcome loadlib(core::EditorState& state, const std::filesystem::path& lib = libname);
Outcome savelib(const core::EditorState& state, const std::filesystem::path& lib = libname);
Outcome readbook(const std::filesystem::path& file, core::EditorState& state);
Outcome readbook(const std::filesystem::path& file, TreeBuilder& builder);

}  // namespace library
