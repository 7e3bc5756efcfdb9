// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SGF game trees (Smart Game Format, FF[3] and FF[4]), the form in which renju sites and SGF
// editors exchange opening trees: read into the staging tree as loading enters a book's lines,
// and written from a book's outline.
//
// What is read:
// - A collection of one or more game trees, "(" a sequence of nodes ";" then its variations, each
//   again "(" ... ")"; every variation is a line from the node it branches at. The book keeps the
//   variations in the file's order.
// - B[] and W[] moves with two-letter points: the first letter the column from the left, the
//   second the row from the top, "aa" the top-left corner (our a15). B[] or B[tt] is a pass.
// - On a game tree's root: SZ[15] or SZ[15:15] (another size is not read, and neither is a root
//   that says its size twice unless both say 15; no SZ is 15 x 15, except with GM[1], which is
//   Go's 19 x 19 by default), GM[4], or GM[1] or GM[5] with SZ[15] (files of five-in-a-row
//   editors that call themselves Go exist, and renju servers write GM[5]); RU[], the rule (see
//   SgfRead::rule). A game tree of another game or board, or whose root sets up stones (AB, AW:
//   a book is a move order from the empty board, and a set-up position has no order), is
//   passed over and named (SgfRead::skipped); a collection with no other tree is refused with
//   the first one's fault. AE in the root clears cells of the empty board: nothing.
// - A move's score: its comment C[] when it is "score N" or ends in a line of that form (our
//   export's forms), else its V[] when that is a whole number from 0 to 255, else the default. A
//   second C[] or V[] in a node (or a second value of one) is never read, and counted with what
//   was not kept.
// - Notes, when asked for: a comment C[] (less its score line) on the move of its node, or, on a
//   node without a move, on the move before it (the root's on the empty board); each label
//   LB[point:text] on the board of the position its node shows. A tree passed over gives none,
//   and its comments and labels are not counted.
// - Values are framed by bytes: "]" ends a value unless a backslash escapes it. Only the texts of
//   notes are decoded into characters, after the whole file is read: as UTF-8 when every one of
//   them is UTF-8, else as GB18030, whatever the CA[] says (files say UTF-8 or GB2312 and hold
//   GBK); the tree comes from the bytes of "score N", of numbers and of points alone.
// - A pass, a point off the board, a cell the line already holds, a move of the colour not to
//   play, set-up stones (AB, AW, AE) below the root and a node of more than one move end their
//   line there: the nodes below them are counted, not entered. A node without a move (a comment
//   alone) is passed over.
// A file that is not a sound SGF collection (unbalanced parentheses, a value the file ends in, a
// node outside a game tree, a variation without a node) is refused with the byte position.

#include "core/rules.h"
#include "library/exchange/source_tree.h"
#include "library/notes/book_notes.h"
#include "library/tree/book_outline.h"
#include "library/tree/book_staging.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace library {

struct SgfFault {
    enum class Kind {
        empty,                 // no game tree at all
        notsgf,                // the first byte that is not a blank does not open a game tree
        nonode,                // a game tree or variation that does not begin with a node
        unexpected,            // a byte where a node, a property, "(" or ")" must stand
        badproperty,           // a property name without capital letters
        novalue,               // a property without a value
        unterminated,          // a value the file ends in
        unclosed,              // the file ends inside a game tree
        unbalanced,            // a ")" that closes nothing
        afterbranches,         // a node after the variations of its sequence
        trailing,              // bytes after the last game tree
        boardsize,             // a board other than 15 x 15
        game,                  // a game other than five in a row (GM[4]), GM[1] or GM[5]
        setup,                 // stones set up on a game tree's root (AB, AW)
        toomanycontinuations,  // the tables have no room for the tree (see SourceTree)
        toomanyrecords,
    };
    Kind kind = Kind::empty;
    std::size_t position = 0;  // 1-based byte position in the file
    std::string value;         // the size or game named, as the file has it (made printable)
};

// In the user's language (library/disk/words.h): e.g. "byte 40: the file ends inside a game tree
// (opened at byte 1)".
std::string describe(const SgfFault& fault);

// What a file held that the book does not keep, and how its new moves got their scores.
struct SgfRead {
    std::size_t trees = 0;      // game trees in the collection
    std::size_t commented = 0;  // new moves scored by a comment "score N"
    std::size_t valued = 0;     // new moves scored by V[]
    std::size_t defaulted = 0;  // new moves at the default score
    std::vector<std::int32_t> defaultednodes;
    // Kept as notes, when notes are read: comments (without their score line) and labels;
    // replaced: those with bytes that do not decode (or control characters), shown as U+FFFD;
    // gb18030: the texts were read as GB18030, not all of them being UTF-8.
    std::size_t notecomments = 0;
    std::size_t notelabels = 0;
    std::size_t replaced = 0;
    bool gb18030 = false;
    // Not kept: comments beyond a score (all, when notes are not read; else those of a node
    // that ends its line or is below such a node, of a move not entered, and a second one on a
    // move) and labels (likewise, and those on no point of the board); V[] that gave no score.
    std::size_t comments = 0;
    std::size_t labels = 0;
    std::size_t values = 0;
    // Nodes that end their line there, and the moves below them.
    std::size_t passes = 0;
    std::size_t offboard = 0;
    std::size_t takencell = 0;
    std::size_t outofturn = 0;  // a move of the colour not to play
    std::size_t setup = 0;      // set-up stones, or more than one move in a node
    std::size_t below = 0;
    SourceFit fit;
    // The game trees passed over, in the file's order: another game or board, or set-up stones
    // on the root (kinds game, boardsize, setup), each at the property that says so.
    std::vector<SgfFault> skipped;
    bool gm5 = false;  // a tree read says GM[5], read as five in a row (its SZ[15] says so)
    // The rule the trees read name in RU[] (ruletext: the first value that named it), taken only
    // when every RU[] read names that one. A value that names no rule (freestyle, gomoku or 0;
    // standard or 1; renju or 4; letters in any case) or another rule than an earlier one is
    // otherrule, unknownrule telling which; then no rule is taken. Values as the file has them,
    // made printable.
    std::optional<core::Rule> rule;
    std::string ruletext;
    std::string otherrule;
    bool unknownrule = false;
};

// Reads an SGF collection into the builder (cleared first), the first `depth` moves of every
// line, as loading enters a book's lines: a move already in the tree is followed and keeps its
// first score; a new one takes its comment's or V[]'s score, else defaultscore. A file the tables
// cannot hold at that depth is read to its end and refused at the node that first found no room
// (read->fit says at which depth it fits). With notes (cleared first), the comments and labels of
// the moves and positions entered go there, the first one of each kept where two meet, and the
// rule the trees name (read->rule) goes to its settings; a refused file leaves it empty. The tree
// is the same with notes or without.
std::optional<SgfFault> parsesgf(std::span<const std::uint8_t> sgf, TreeBuilder& builder,
                                 std::uint8_t defaultscore, SgfRead* read = nullptr,
                                 int depth = core::maxmoves, Notes* notes = nullptr);

// The book as one SGF game tree: FF[4] GM[4] SZ[15] CA[UTF-8] on the root, and RU[] naming the
// book's rule (the notes' own rule, freestyle too, else `rule` when it is not freestyle), then every move in save order (each position's
// continuations as variations in slot order), black on odd moves, each with its score as
// C[score N]. With notes, the notes of the book's move orders go with them: a move's comment as
// C[comment LF score N], the empty board's as the root's C[], and a position's labels as LB[] on
// the node that shows it. Importing it gives back the same book, rule and notes.
std::string writesgf(const Outline& book, const Notes* notes = nullptr,
                     core::Rule rule = core::Rule::freestyle);

}  // namespace library
