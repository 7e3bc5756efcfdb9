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
//   is first kept under a new name beside it (see kept()), or nothing is written when the
//   caller asked to be told first; the file is looked at right before the rename, under a lock
//   on the folder that every writer of this program shares;
// - a change of the book (change()) reads it under that lock and holds the lock until its new
//   book is in place, so no writer of this program writes between its read and its rename;
// - what is not a regular file is refused at once, a book behind a symbolic link is read and
//   replaced where the link leads, and a file whose permissions forbid writing is not replaced;
// - the temporary files are gone when a load or save returns, whether it succeeded or not; the
//   hidden temporary files and the scratch files of killed saves are removed by the next load or
//   save. Scratch files carry a mark (see isscratch): a file of a scratch name without it is the
//   user's, never removed or replaced; a load goes on from memory beside it, and a save stops
//   before writing anything, naming it (Failure::Kind::inway);
// - every failure comes back as a Failure that names the file, what was being done and why,
//   and for a damaged book the fault and its byte position. Nothing here shows or logs anything;
// - the book's notes file (notesbeside: its real file's name and ".notes") is read and written
//   with it, as bytes (library/notes/ says what they hold), under the same rules: a save renames
//   the new notes before the new book, under the one lock, and a load reads the book before its
//   notes, so a save killed between the two renames, or a load that meets one, finds notes as new
//   as the book or newer, never older. A note whose move order the book lacks is kept
//   (library/notes/book_notes.h), so such notes read as well as any.

#include "core/editor_state.h"
#include "library/tree/book_staging.h"
#include "library/disk/failure.h"
#include "library/disk/file_io.h"
#include "library/exchange/source_kind.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

namespace library {

inline constexpr const char* libname = "Opening.lib";
inline constexpr const char* decname = "Opening.dec";
inline constexpr const char* scorehalfname = "Openin.dec";
inline constexpr const char* movehalfname = "Openin.de2";

// The notes file as a load or a change finds it.
struct NotesFound {
    std::filesystem::path file;  // its name
    bool exists = false;         // a file of that name is there
    Outcome failure;      // it is there and could not be read (not a regular file, too large...)
    Buffer bytes;         // what it holds, when read
    bool known = false;   // (a change) it holds the version the Book last read or wrote
};

// What reads the notes file's bytes for a load (library/notes/noted_book.h makes one): the load
// hands it the notes as found on a thread of their own, while it goes on with the book, and waits
// for it before it returns.
class NotesReader {
public:
    virtual void read(const NotesFound& found) = 0;

protected:
    ~NotesReader() = default;
};

// What a save or a change does with the notes file: leaves it as it is, writes new bytes, or
// takes it away (the book has no notes any more). keep: the file there is kept first under a
// new name (a change asks for it when the new notes lose one of its notes).
struct NotesWrite {
    enum class What { leave, write, remove };
    What what = What::leave;
    std::span<const std::uint8_t> bytes;
    // For a save: makes the bytes in place of bytes, on the thread that writes them while the
    // book is written (they stay valid until the save returns).
    std::function<std::span<const std::uint8_t>()> make;
    bool keep = false;
};

// The book as a read-modify-write finds it on disk, read while the folder's lock is held (see
// Book::change).
struct OnDisk {
    bool exists = false;  // a file is there, sound or not
    // Why it is not a sound book (damaged, not a regular file, unreadable, too large); nullopt
    // for a sound book, or when there is no file.
    Outcome failure;
    // Its tree: a sound book's, else the root alone. Valid while the change runs.
    const TreeBuilder* tree = nullptr;
    // It holds exactly the bytes of the version the Book last read or wrote.
    bool known = false;
    // The notes file beside it, read after it under the same lock when the change reads notes
    // (else none found).
    const NotesFound* notes = nullptr;
    // What its bytes are (sourcekind, before they are descrambled): a book, the empty file
    // included, or another form, or none; a book when there is no file or it was not read.
    SourceKind kind = SourceKind::book;
};

// What a change writes in place of the book it found.
enum class Rewrite {
    write,    // the new book replaces it
    keep,     // the new book replaces it, and it is kept first under a new name (see kept())
    leave,    // the book stays as it is; only the notes are written, as the change says
    nothing,  // nothing is written (the change refused what it found; it says why itself)
};

// The caller's part of a read-modify-write: the new book, made from the book as it is now.
class BookChange {
public:
    // Called once, with the folder's lock held and the book read under it: puts the new book's
    // plain bytes into plain (writeplain) unless it returns Rewrite::nothing or Rewrite::leave,
    // and says what becomes of the notes file (notes, left as it is unless set; its bytes must
    // stay valid until the change returns).
    virtual Rewrite rewrite(const OnDisk& now, Buffer& plain, NotesWrite& notes) = 0;
    // Whether the change is to be given the notes file (OnDisk::notes): only then is it read.
    [[nodiscard]] virtual bool readsnotes() const { return false; }

protected:
    ~BookChange() = default;
};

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
    // With notes, the notes file beside the book is read too, right after the book's bytes, and
    // remembered with it (a missing file as none); with reader, the notes are read into what it
    // makes of them while the book is read into the tree.
    Outcome load(core::EditorState& state, NotesFound* notes = nullptr,
                 NotesReader* reader = nullptr);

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

    // What a save does when the file it replaces is not the version this Book last read or
    // wrote (looked at right before the rename, under the folder's lock): keep that file first,
    // or, when that file is a sound book, write nothing and fail with Kind::changed, for a
    // caller that asks its user first (a file that is no sound book is still kept first: there
    // is nothing in it to merge). The notes file the same, when the save writes or removes it.
    enum class Changed { keep, stop };

    // Writes the tree into the book, replacing it atomically, and the notes file as notes says
    // (renamed first). Only reads the state.
    Outcome save(const core::EditorState& state, Changed changed = Changed::keep,
                 const NotesWrite& notes = {});

    // A read-modify-write of the book: takes the folder's lock, reads the book as it is now,
    // hands it to change for the new book, writes that, looks at the file once more right
    // before the rename (what another program put there in that moment is kept first), renames,
    // and only then lets the lock go. So no writer of this program can write over what another
    // one wrote meanwhile: each one's change is made from the book the one before left.
    Outcome change(BookChange& change);

    // Why the last save kept the file it replaced, and under which name.
    enum class Why {
        neverread,  // no book had been read or written (a refused load), or a change found none
        changed,    // the file was changed on disk since it was last read or written
        asked,      // the change asked for it (Rewrite::keep)
    };
    struct Kept {
        std::filesystem::path file;
        Why why;
        // It was a sound book, whose lines a merge can bring back; else only salvage reads it.
        bool sound = false;
    };
    [[nodiscard]] const std::optional<Kept>& kept() const { return kept_; }
    // The same for the notes file beside the book.
    [[nodiscard]] const std::optional<Kept>& notekept() const { return notekept_; }

    // Whether a book has been read or written (or found missing) and is remembered.
    [[nodiscard]] bool known() const { return known_.has_value(); }

    // Whether the last save held the folder's lock from its last look to the rename; false where
    // locks do not work (then the look alone guarded it).
    [[nodiscard]] bool locked() const { return locked_; }

private:
    Outcome parse(TreeBuilder& builder, Stamp* stamp);
    // The steps every save shares once the plain book is made: the scratch files, the new book
    // written beside the book and flushed; with the folder's lock held, the last look, the
    // rename and the folder's flush.
    Outcome prepare(const std::filesystem::path& target, Buffer& plain, Replacement& book);
    Outcome commit(Replacement& book, const std::filesystem::path& target, const Seen& now,
                   bool keep, Why why, bool sound, const FolderLock& lock);
    // The notes' part of a save under the lock, before the book's rename: written (from
    // replacement) or removed, the file there kept first when keep.
    Outcome commitnotes(const NotesWrite& notes, Replacement& replacement,
                        const std::filesystem::path& file, const Seen& now, bool keep, Why why);
    // Removes the scratch files; a failure to remove one is the save's failure, committed when
    // the book was written.
    Outcome finish(Outcome failure);

    std::filesystem::path lib_;
    std::optional<Stamp> known_;
    std::optional<Stamp> notesknown_;  // the notes file as last read or written with the book
    std::optional<Kept> kept_;
    std::optional<Kept> notekept_;
    bool locked_ = true;
    std::array<bool, 3> scratchwritten_{};  // which scratch files the save under way wrote
};

// Makes target a new file holding the whole source, scrambled (the same step descrambles).
// A missing source is created empty first. The target's bytes are also left in targetbytes
// when it is given, so a caller need not read back what was just written.
Outcome scramblefile(const std::filesystem::path& source, const std::filesystem::path& target,
                     Replace replace = Replace::durable, Bytes* targetbytes = nullptr);

// One-off forms of the above, for a caller that keeps no Book: a load; a read that creates and
// changes no file; and a save that replaces a sound book without asking but keeps anything else
// first.
Outcome loadlib(core::EditorState& state, const std::filesystem::path& lib = libname);
Outcome savelib(const core::EditorState& state, const std::filesystem::path& lib = libname);
Outcome readbook(const std::filesystem::path& file, core::EditorState& state);
Outcome readbook(const std::filesystem::path& file, TreeBuilder& builder);

}  // namespace library
