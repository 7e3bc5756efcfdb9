// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// RenLib libraries (.lib), the opening trees most five-in-a-row and renju players share: read into
// the staging tree as loading enters a book's lines, and written from a book's outline.
//
// The file, as RenLib reads and writes it:
// - A header of 20 bytes: 0xFF, "RenLib", 0xFF, the major and the minor version (3 and 0..4), and
//   ten bytes 0xFF. The oldest libraries have no header: their first byte is the centre's cell.
// - The tree, node after node, depth first: two bytes a node, its cell and its flags; with the
//   extension flag two more bytes of flags follow (bits 16..23, then bits 8..15).
// - The cell byte: 0 is no cell (the root, or a pass), otherwise 16 * (row - 1) + column with
//   column 1..15 from the left and row 1..15 from the top; column 0 and row 16 are off the board.
//   The centre is 0x78.
// - Flags: 0x80 a sibling follows this node's subtree; 0x40 the node has no child; 0x20 an old
//   comment; 0x10 a mark; 0x08 a comment; 0x04 a start mark; 0x02 not a move (an entry that only
//   holds a board text); 0x01 extension. Extension flag 0x100: a board text.
// - Without 0x40 the next node is the node's first child; with it, the next node is the sibling
//   that the nearest node with 0x80 not yet answered promised. A library RenLib writes starts
//   with the root (cell 0, no flags); one of version 3.0 or without header starts at the first
//   move.
// - After the node's bytes: its comment, then its board text. A comment (0x08) and a board text
//   are bytes up to a 0 byte, padded with a 0 to an even length; an old comment (0x20) is 7-bit
//   bytes in pairs up to the first byte with its top bit set. In a comment, byte 8 separates the
//   one-line part from the multi-line part.
// - A board text is shown on the node's cell in the position before it: on a move's cell, or,
//   for an entry that is no move, on any cell.
//
// Texts are GB18030 (note_text.h), and a comment is one note text: its one-line part is the
// first line, its multi-line part (lines ending in CR LF) the lines after it. A move of ours
// carries its score as the comment's last line (see scorecomment).
//
// Where RenLib's own reader is lenient, this one refuses with the byte position; see DESIGN.md.

#include "library/exchange/source_tree.h"
#include "library/notes/book_notes.h"
#include "library/tree/book_outline.h"
#include "library/tree/book_staging.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace library {

inline constexpr std::size_t renlibheadersize = 20;
inline constexpr std::uint8_t renlibcentre = 0x78;
// A line of a library holds at most a board's moves: RenLib's own move list and stack end there.
inline constexpr int renlibmaxdepth = core::maxmoves;
// The longest comment or board text read; a longer one is taken for damage.
inline constexpr std::size_t renlibmaxtext = std::size_t{1} << 20;

// The cell byte of a packed point, and the packed point of a cell byte (nullopt for no cell or a
// cell off the board).
std::uint8_t renlibcell(std::uint8_t packed);
std::optional<std::uint8_t> renlibpoint(std::uint8_t cell);

// The comment an export gives each move, and the score a comment holds in that form. The form is
// exactly "score N", N in decimal (0..255, no leading zero), the whole comment.
std::string scorecomment(std::uint8_t score);
std::optional<std::uint8_t> commentscore(std::string_view comment);
// A move with a note of its own carries its score as the comment's last line: the note's text,
// LF, "score N". scoreline gives the score of a comment that is the form or ends in a line of it,
// and in rest the comment without it (empty when it was the form alone, all of it when it has no
// score).
std::optional<std::uint8_t> scoreline(std::string_view comment, std::string_view& rest);

// Why a library was refused. position is the 1-based byte position in the file.
struct RenlibFault {
    enum class Kind {
        empty,                 // no byte at all
        badheader,             // neither RenLib's header nor a headerless library's first move
        badversion,            // a version other than 3.0 to 3.4
        nodecut,               // the file ends inside a node
        unknownflags,          // extension flags RenLib does not define
        twocomments,           // both comment flags on one node
        unterminated,          // a comment or board text the file ends in
        longtext,              // a comment or board text longer than renlibmaxtext
        toodeep,               // a line deeper than renlibmaxdepth
        rootsibling,           // a root that says a sibling follows
        afterend,              // a node after the tree's last leaf
        open,                  // the file ends while the tree still waits for a node
        toomanycontinuations,  // more continuations of a position than a node has slots
        toomanyrecords,        // more nodes than movelist has records
    };
    Kind kind = Kind::empty;
    std::size_t position = 0;
    int value = 0;  // the version, flags or depth in question; for open, the node still waiting
};

// In the user's language (library/disk/words.h): e.g. "byte 23: a node is cut short by the end of
// the file".
std::string describe(const RenlibFault& fault);

// What a library held that the book does not keep, and how its new moves got their scores.
struct RenlibRead {
    int major = 0;  // the header's version; 0 for a library without header
    int minor = 0;
    std::size_t scored = 0;                    // new moves whose comment gave their score
    std::size_t defaulted = 0;                 // new moves that got the default score
    std::vector<std::int32_t> defaultednodes;  // those moves, as the builder's node numbers
    // Kept as notes, when notes are read: comments (without their score line), the root's as the
    // empty board's; board texts as labels of the position they are shown in. replaced: those
    // kept with bytes that are not GB18030 (or control characters), shown as U+FFFD.
    std::size_t notecomments = 0;
    std::size_t notelabels = 0;
    std::size_t replaced = 0;
    // Not kept: comments beyond the score (all, when notes are not read; else those of a pass, an
    // entry that is no move, a move not entered or below a line's end, and a second one on a
    // move); old comments (0x20), whose bytes' meaning is not known; marks (a mark or start
    // flag); board texts (all, when notes are not read; else the root's, those of a position
    // not entered, and a second one on a cell).
    std::size_t comments = 0;
    std::size_t marks = 0;
    std::size_t boardtexts = 0;
    // Nodes that end their line there (nothing below them is entered), and those below them.
    std::size_t passes = 0;
    std::size_t offboard = 0;
    std::size_t takencell = 0;  // a move on a cell its line already holds
    std::size_t nomove = 0;     // entries that are not moves
    std::size_t below = 0;
    SourceFit fit;  // how the library fitted the tables at the depth asked
};

// Reads a library into the builder (cleared first), entering the first `depth` moves of every line
// as loading enters a book's lines: a move already in the tree is followed and keeps its first
// score; a new one takes the score its comment holds (scoreline), else defaultscore. Refuses a
// damaged library, and one the tables cannot hold at that depth (read to its end, the fault at
// the node that first found no room; read->fit says at which depth it fits); what was read goes
// to *read when it is given. With notes (cleared first), the comments and board texts of the
// moves and positions entered go there, the first one of each kept where two meet; a refused
// library leaves it empty. The tree is the same with notes or without.
std::optional<RenlibFault> parserenlib(std::span<const std::uint8_t> lib, TreeBuilder& builder,
                                       std::uint8_t defaultscore, RenlibRead* read = nullptr,
                                       int depth = core::maxmoves, Notes* notes = nullptr);

// Whether bytes are a sound library, whatever its size: the checks of parserenlib but the tables'.
std::optional<RenlibFault> checkrenlib(std::span<const std::uint8_t> lib);

// The book as a RenLib 3.4 library: the root, then every node in save order (children in slot
// order; the first moves are the root's children), each move with its score's comment. With
// notes, the notes of the book's move orders go with them: a move's comment before its score
// line, the empty board's on the root, and each label of a position as the board text of the
// continuation on its cell, or of an entry that is no move after the position's continuations.
Bytes writerenlib(const Outline& book, const Notes* notes = nullptr);

}  // namespace library
