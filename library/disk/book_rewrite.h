// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a write of a whole book keeps: the tool's writes (import, import --add, merge, analyse
// --write, salvage's OUT) and the editor's merge at a save, each one read-modify-write of the
// book under the folder's lock (Book::change). The new book is made from the book as it is at the
// write, so what another writer added meanwhile stays; what the new book would lose of that book
// is counted, and that book is kept first under a new name when the new one would drop some of
// its lines, give one of its moves a score no one chose, or replace what is no sound book. A
// file that is not a book at all (another form, or bytes of none) is written over only when the
// write is forced. The notes file beside the book joins the write when the write has notes to
// merge (NotesMerge).

#include "core/editor_state.h"
#include "library/analysis/book_merge.h"
#include "library/disk/book_file.h"
#include "library/exchange/source_kind.h"
#include "library/tree/book_outline.h"
#include "library/tree/book_staging.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace library {

// Scores for moves of the book as it was read at some time (an analysis's engine scores), to be
// given to those moves of the book as it is at the write. A move is found there by its move
// order; one whose score was changed on disk since is left as it is.
struct Rescore {
    const Outline* base = nullptr;                    // the book the scores were made for
    std::vector<std::optional<std::uint8_t>> scores;  // per node of base: its new score, or none
};

// The notes' part of a write (library/notes/notes_write.h makes them): told the notes file as the
// write finds it under the lock and the new book, it says what becomes of the file (its bytes
// kept by it until the write returns). False refuses the whole write, which then writes
// nothing; it says why itself.
class NotesMerge {
public:
    virtual bool rewrite(const NotesFound& now, const Outline& tree, NotesWrite& notes) = 0;

protected:
    ~NotesMerge() = default;
};

// Moves to add to the book as it is at the write (grow's replies): each move of base marked
// added is put under its parent there, found by its move order, with its score in base. Under a
// move taken out meanwhile nothing is added, and a move another writer added meanwhile keeps its
// own score.
struct Additions {
    const Outline* base = nullptr;  // the book as it was read, with the moves to add
    std::vector<bool> added;        // per node of base
};

struct BookWrite {
    // The books whose lines make the new book, in this order, each entered as loading enters
    // lines (a move already there is followed and keeps its first score); nullptr stands for the
    // book itself as it is at the write. One tree alone replaces the book.
    std::vector<const Outline*> parts;
    // Per part (missing or nullptr: none), its nodes whose scores no one chose (a default
    // score). The book is kept first when such a score would replace one of its moves' own,
    // and with prefer such a score never replaces the book's.
    std::vector<const std::vector<std::int32_t>*> unchosen;
    // With the book among the parts: a move the book holds takes a later part's score where that
    // part chose one (not a default) and no part between them gave the move another; the book is
    // then kept first. Otherwise the first score stays.
    bool prefer = false;
    // Scores given after the parts are entered (the parts are then the book alone); the book is
    // kept first when they change a score of its own.
    const Rescore* rescore = nullptr;
    // Moves added after the parts are entered (the parts are then the book alone); a move that
    // finds no room is refused as a part's would be, as the part after the others.
    const Additions* additions = nullptr;
    // A new book with no line may replace a book that has lines, and a file that is not a book
    // (by its bytes, sourcekind) may be written over: it is kept first, and read as no book.
    bool force = false;
    NotesMerge* notes = nullptr;  // the notes' part; none: the notes file is left as it is
};

struct BookWritten {
    enum class Refused {
        no,
        emptying,  // a new book with no line would replace a book that has lines (no force)
        notabook,  // the file there is not a book (kind), and there is no force or a rescore
        unsound,   // the book is a part, or rescored, and is no sound book (or, rescored, none)
        nofit,     // the lines do not fit the tables
        notes,     // the notes' part refused (NotesMerge says why)
    };
    Refused refused = Refused::no;
    SourceKind kind = SourceKind::book;  // what the file at the write was, by its bytes
    Outcome unsound;   // unsound: what the book is instead
    MergeFault nofit;  // nofit: the part (its index in parts) and its node that found no room
    std::vector<std::uint8_t> nofitline;  // nofit: that node's move order, as packed cells
    bool existed = false;  // a file was there at the write, sound or not
    int oldnodes = 0;      // the book at the write (1 and 0 for none, or one that is not sound)
    int oldlines = 0;
    Outline tree;  // the new book (when written)
    int lines = 0;
    std::vector<int> newmoves;  // per part: its moves that the parts before it did not hold
    int droppedlines = 0;    // lines of the book the new one lacks
    // Moves of the book given a score no one chose, a later part's (prefer) or the rescore's.
    int replacedscores = 0;
    std::size_t preferred = 0;  // moves of the book given a later part's score (prefer)
    // Moves of a later part that were already entered with another score, which they kept
    // (nodes of tree).
    std::vector<MergeConflict> conflicts;
    // With a rescore: the moves given a score, how many of those it changed, the moves whose
    // score was changed on disk since the base (left as they are), and the moves of the base
    // with a score that the book no longer holds.
    std::size_t scored = 0;
    std::size_t rescored = 0;
    std::size_t leftalone = 0;
    std::size_t gone = 0;
    // With additions: the moves added, those another writer had added meanwhile (gone counts
    // those under a move the book no longer holds).
    std::size_t added = 0;
    std::size_t already = 0;
};

// A source of an import read into a builder: its lines, and the nodes of unchosen (the
// builder's numbers: moves the source gave no score) as nodes of those lines.
struct ImportSource {
    Outline lines;
    std::vector<std::int32_t> defaulted;

    ImportSource() = default;
    ImportSource(const TreeBuilder& tree, const std::vector<std::int32_t>* unchosen);
};

// An import's write of its sources, in order: their lines added to the book's own (add: the
// book as it is at the write first; prefer: the sources' scores replace the book's), or
// replacing the book, their default scores told to the write's rule. write points into sources,
// so an ImportWrite stays in place.
struct ImportWrite {
    std::vector<ImportSource> sources;
    BookWrite write;

    ImportWrite(std::vector<ImportSource> read, bool add, bool prefer = false);
    // One source read into tree.
    ImportWrite(const TreeBuilder& tree, const std::vector<std::int32_t>* unchosen, bool add);
    ImportWrite(const ImportWrite&) = delete;
    ImportWrite& operator=(const ImportWrite&) = delete;
};

// Writes the book as write says, one read-modify-write under the folder's lock. Returns the
// save's failure; done says what the write found and what it wrote, or why it wrote nothing
// (done.refused); book.kept() says what was kept first, and why.
Outcome rewritebook(Book& book, const BookWrite& write, BookWritten& done);

// The editor's merge at a save: the lines of the book as it is at the write that the tree lacks
// are added to it (its own moves keep their scores; see graft), and the tree is written, with
// the notes as notes says (given the tree after the graft). On return grafted says what was
// added, for undoing it should the save fail; refused says why nothing was written: the book
// there is no sound book (unsound), the lines do not fit the tables (nofit), or the notes'
// part refused (notes).
struct MergedSave {
    BookWritten::Refused refused = BookWritten::Refused::no;
    Outcome unsound;
    MergeFault nofit;
    Grafted grafted;
    std::size_t conflicts = 0;  // moves on disk with another score than the tree's own
};
Outcome mergesave(Book& book, core::EditorState& state, MergedSave& done,
                  NotesMerge* notes = nullptr);

}  // namespace library
