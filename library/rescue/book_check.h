// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a sound book holds besides its tree. Loading takes the tree from the move counts, the
// packed points and the scores of moves new to the tree, and reads nothing else: not a record's
// first byte in the score half, not the two filler bytes, not the last byte of a file of odd
// length, and not the score a record gives a move the tree already holds. Nor does it mind a
// record that adds no move, a record that a later one continues, or lines in another order than
// a save writes them. A save of the same tree writes none of these, so each is a place where the
// file and the save differ; books written by other programs may carry them, and they are noted,
// never refused.

#include "library/tree/book_staging.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace library {

struct BookNote {
    enum class Kind {
        emptyrecord,  // a record of no move beside others (the empty book's save writes one)
        repeated,     // a record that adds no move: its line is an earlier record's or part of one
        continued,  // a record whose line a later record continues: no line of the tree ends there
        order,      // a record whose line a save writes at another place among the lines
        recordstart,  // a record's first byte in the score half is not 0
        sharedscore,  // a score for a move the tree already holds, other than the one it keeps
        filler,       // a half's filler byte is not 0
        oddbyte,      // the byte after the move half in a file of odd length
        norecord,     // no record at all (a save of the empty book writes one of no move)
    };
    static constexpr std::size_t kinds = 9;

    Kind kind;
    std::size_t position = 0;  // 1-based byte of the file; 0 for a file of no byte
    std::size_t record = 0;    // 1-based record, 0 when none
    int move = 0;              // sharedscore: the move of the record, from 1
    std::uint8_t cell = 0;     // sharedscore: its packed point
    int value = 0;             // the byte found; norecord: the file's length
    int kept = 0;              // sharedscore: the score the tree keeps
    // sharedscore: the record that brought the move; repeated: the record whose line holds the
    // record's; continued: the record that continues it; emptyrecord: an earlier record of no move
    // (0 when none).
    std::size_t other = 0;
    // order: the line's number among the lines of dump; repeated: 1 when the line is the other
    // record's whole line, 0 when it is a beginning of it; filler: 1 for the move half's.
    std::size_t line = 0;
};

struct BookNotes {
    std::vector<BookNote> first;                        // by position, at most the limit asked for
    std::size_t total = 0;                              // all of them
    std::array<std::size_t, BookNote::kinds> counts{};  // all of them, by kind
    std::int32_t lines = 0;                             // the tree's lines (its leaves)
};

// Reads a plain book into the builder exactly as parsebook does and, for a sound one, notes every
// place where it differs from what a save of its tree writes. The first `limit` notes by position
// are kept, every note is counted. The file is exactly what a save writes when there is none.
std::optional<BookFault> checkbook(std::span<const std::uint8_t> plain, TreeBuilder& builder,
                                   BookNotes& notes, std::size_t limit);

// In the user's language, for the command-line tool: e.g. "byte 17: the score half's record-start
// byte of record 3 is 5; a save writes 0".
std::string describe(const BookNote& note);
// What count notes of a kind are: "3 record-start bytes", "1 filler byte".
std::string describe(BookNote::Kind kind, std::size_t count);

}  // namespace library
