// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Rescuing what a damaged book file still holds, without inventing a line: every record that the
// two halves of the file agree on goes into a tree, and a report says which records were dropped,
// which stretches of the file were not read, and with what half length the file was read. Nothing
// here touches the file system.
//
// A book that loads is read exactly as loading reads it. Any other file is read record by record
// with what both halves say about where records begin: the score half holds 0 at the first byte
// of every record, and the move half's count says how far the record runs. A record is kept only
// when it frames (its count leads to the next record's 0, its moves are distinct board cells, no
// byte of it lies in a zeroed stretch), its line follows the one kept before it as a save writes
// lines (depth first, shared moves with the same scores), and it is neither the record the damage
// was found in nor one of the few just before it, where the damage may have begun unnoticed. A
// damaged record is dropped whole: which of its bytes are the damage cannot be told.
//
// The half length N is half the file's length when the records bear it out; then reading goes on
// after a damage from the first place where a run of records frames again and every other such
// place nearby has joined the same chain of records. A file that is not 2N bytes long (cut short,
// bytes inserted, deleted or appended) is read with the half length the records from the start
// bear out, and only up to the first damage: past it, nothing tells a record from chance, unless
// the rest of the file frames records back from the end of the half with one half moved by what
// the length says was put in or taken out; then the rest is read so. When several half lengths
// are borne out alike, only the lines they all read are kept. A file in which no half length is
// borne out holds nothing that can be read.

#include "library/tree/book_format.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace library {

// A record that was not kept whole. Positions are 1-based file positions.
struct SalvageDrop {
    enum class Kind {
        fault,     // a fault loading also refuses: see fault (count, packed point, cell, capacity)
        unmarked,  // the score half does not hold 0 at the record's first byte (`at`)
        unframed,  // the count leads to `at` (score half), where the score half marks no record
        erased,    // the file is zeroed from `at` on (at == position: the count itself is lost)
        cut,       // the file ends at `at`, inside the record
        disorder,  // the line does not follow the one kept before it as a save writes lines
        nearby,    // framed soundly, but just before the damage, which may have begun inside it
        // Framed soundly, but the records as read do not fit the tables (which a saved book
        // always does: see fault.kind), so a damage framed unseen somewhere; the record's moves
        // after its first `kept`, which no other record shares, are not kept.
        unconfirmed,
    };
    // Why a line does not follow the one before it (kind == disorder).
    enum class Disorder {
        beginning,  // it is a beginning of the line before it (or that line, or no move at all)
        extension,  // the line before it is a beginning of it, though that line ended at a leaf
        score,      // a move it shares with the line before it has another score
        branch,     // it comes back to a move its position had already left for another
    };
    Kind kind = Kind::fault;
    BookFault fault{BookFault::Kind::badpoint};  // kind == fault; fault.record is record
    Disorder disorder = Disorder::beginning;     // kind == disorder
    std::size_t record = 0;    // 1-based, counting the records this reading reached
    std::size_t position = 0;  // the record's move count, in the move half
    int count = 0;             // what the count byte says, when it could be read
    std::size_t at = 0;
    // Where reading went on after this record (the count byte of the record it resumed at), when
    // this record held the damage; 0 when reading did not go on.
    std::size_t next = 0;
    int kept = 0;  // the record's first moves that went into the tree (only when the tables fill)
    // The record's first moves that were read soundly but cannot be vouched for: they went to
    // the unsure book, the whole line when it framed.
    int unsure = 0;
};

// Bytes no record was read from. first..last are 1-based file positions, inclusive.
struct SkippedRange {
    enum class Kind {
        unframed,   // no record could be framed here; movefirst..movelast is the same stretch of
                    // the move half (0 when the file ends before it)
        beyondend,  // score-half bytes of records whose moves lie beyond the end of the file
        trailing,   // bytes after the move half: not part of the book
        unread,     // after a damage in a file whose half length rests on its records alone;
                    // movefirst..movelast as for unframed
    };
    Kind kind = Kind::unframed;
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t movefirst = 0;
    std::size_t movelast = 0;
};

struct SalvageReport {
    // Drops and skipped ranges beyond this many are counted but not listed.
    static constexpr std::size_t listlimit = 10000;

    std::size_t length = 0;      // bytes in the file
    bool loaded = false;         // the file loads as it is: the tree is the one loading gives
    std::size_t half = 0;        // half length N the file was read with; 0 when it has none
    bool halfrecovered = false;  // the file is not 2N bytes long: N was worked out from its bytes
    // N is borne out by the file's length as well as by its records, so reading went on after a
    // damage where records frame again. Otherwise N rests on the records from the start alone
    // and nothing after the first damage was read, unless the rest of the file reads with one
    // half moved (see moved).
    bool bylength = false;
    // After bytes put in or taken out (the file's length and its records tell how many), the
    // rest of the file was read with one half moved by `moved` bytes (more than 0: bytes put
    // in), from file position `movedfrom` of that half on; 0 when not.
    std::ptrdiff_t moved = 0;
    bool movedscores = false;  // the score half moved, else the move half
    std::size_t movedfrom = 0;
    // Half the length is borne out by the file's length and both filler bytes, but the first
    // record does not frame: bytes put in or taken out by a multiple of 512 leave a file so, and
    // then its records are read askew. No line was vouched for; every line read is in the unsure
    // book.
    bool askew = false;
    // Other half lengths the records bear out as well (the file does not tell which is the
    // book's): only the lines read alike with every one of them were kept.
    std::vector<std::size_t> alsohalves;
    std::size_t records = 0;    // records read and kept whole
    std::size_t unmarked = 0;   // of those, records whose score-half byte 0 is not 0 (loaded books)
    std::size_t dropcount = 0;  // records dropped or cut short
    std::vector<SalvageDrop> drops;
    std::size_t skipcount = 0;  // skipped ranges
    std::vector<SkippedRange> skipped;

    // Nothing dropped, cut short or skipped, and the file is 2N bytes long.
    [[nodiscard]] bool clean() const { return dropcount == 0 && skipcount == 0 && !halfrecovered; }
};

// Reads every line of a damaged (or sound) book that can be read soundly into the builder
// (cleared first). `scrambled` is the file's bytes as they lie on disk. The builder always ends
// up holding a sound tree; a book that loads gives exactly the tree loading gives. A file that
// does not load and gives the empty tree held nothing that could be read.
//
// Every line read but not vouched for (the records framed just before a damage, records out of
// the order a save writes, the sound first moves of a damaged record, records cut short to fit
// the tables, lines the half lengths borne out alike read differently) goes into `unsure`
// (cleared first) when given, but for those the builder's tree holds: a lost-and-found the user
// can look through. Its lines may hold damage.
SalvageReport salvagebook(std::span<const std::uint8_t> scrambled, TreeBuilder& builder,
                          TreeBuilder* unsure = nullptr);
// The same for bytes the caller can spare: they are descrambled in place and left so, and no
// copy of the file is made.
SalvageReport salvageinplace(std::span<std::uint8_t> file, TreeBuilder& builder,
                             TreeBuilder* unsure = nullptr);

// English, for the command-line tool and logs: e.g. "record 17 at byte 4123: packed point 240 at
// byte 4126 is not a board cell; reading went on at byte 4130".
std::string describe(const SalvageDrop& drop);
// E.g. "bytes 5000..5230 and 9000..9230: no record could be framed here".
std::string describe(const SkippedRange& range);

}  // namespace library
