#pragma once

// Rescuing what a damaged book file still holds: every line that can be read soundly goes into a
// tree, and a report says which records were dropped or cut short, which stretches of the file
// held no record, and with what half length the file was read. Nothing here touches the file
// system.
//
// A book that loads is read exactly as loading reads it. Any other file is walked record by
// record with what both halves say about where records begin: the score half holds 0 at the
// first byte of every record, and the move half's count says how far the record runs, so a
// record is framed when its count fits its half and leads to the next 0 of the score half. A
// record whose moves go wrong keeps the moves before the fault. A record whose count cannot be
// used ends where the next framed record begins, and when none is in reach the walk goes on from
// the next place where a framed record begins, so a damaged stretch costs only the records in it.
// Places to resume at are weighed so that bytes of a damaged record that happen to frame are
// seldom taken for a record: the record after them must frame too, and in a book whose lines come
// in the depth-first order a save writes, the lines kept must keep that order.
// A file that is not 2N bytes long (cut short, or with bytes appended) is read with the half
// length its bytes bear out. Zeroed stretches of the file (eight or more zero bytes in a row) are
// taken as lost, not as data.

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
        unframed,  // the count leads to `at` (score half), where the score half marks no record
        overlap,   // a record begins at `at` (its count byte), inside the moves this count takes in
        erased,    // the file is zeroed from `at` on (at == position: the count itself is lost)
        cut,       // the file ends at `at`, inside the record
    };
    Kind kind = Kind::fault;
    BookFault fault{BookFault::Kind::badpoint};  // kind == fault; fault.record is record
    std::size_t record = 0;    // 1-based, counting the records this reading framed
    std::size_t position = 0;  // the record's move count, in the move half
    int count = 0;             // what the count byte says, when it could be read
    std::size_t at = 0;
    // Where the next record was found to begin (its count byte) when this record's count could
    // not be used and the record was taken to end before it; 0 when none was in reach.
    std::size_t next = 0;
    int kept = 0;  // the record's first moves that went into the tree
};

// Bytes no record was read from. first..last are 1-based file positions, inclusive.
struct SkippedRange {
    enum class Kind {
        unframed,   // no record could be framed here; movefirst..movelast is the same stretch of
                    // the move half (0 when the file ends before it)
        beyondend,  // score-half bytes of records whose moves lie beyond the end of the file
        trailing,   // bytes after the move half: not part of the book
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
    std::size_t half = 0;        // half length N the file was read with; 0 when it has none
    bool halfrecovered = false;  // the file is not 2N bytes long: N was worked out from its bytes
    std::size_t records = 0;     // records read and kept whole
    std::size_t unmarked = 0;    // of those, records whose score-half byte 0 is not 0
    std::size_t dropcount = 0;   // records dropped or cut short
    std::vector<SalvageDrop> drops;
    std::size_t skipcount = 0;  // skipped ranges
    std::vector<SkippedRange> skipped;

    // Nothing dropped, cut short or skipped, and the file is 2N bytes long.
    [[nodiscard]] bool clean() const { return dropcount == 0 && skipcount == 0 && !halfrecovered; }
};

// Reads every line of a damaged (or sound) book that can be read soundly into the builder
// (cleared first). `scrambled` is the file's bytes as they lie on disk. The builder always ends
// up holding a sound tree; a book that loads gives exactly the tree loading gives.
SalvageReport salvagebook(std::span<const std::uint8_t> scrambled, TreeBuilder& builder);

// English, for the command-line tool and logs: e.g. "record 17 at byte 4123: packed point 240 at
// byte 4126 is not a board cell; its first 2 moves kept".
std::string describe(const SalvageDrop& drop);
// E.g. "bytes 5000..5230 and 9000..9230: no record could be framed here".
std::string describe(const SkippedRange& range);

}  // namespace library
