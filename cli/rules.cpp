// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/rules.h"

#include "core/five.h"
#include "library/analysis/book_fouls.h"
#include "library/disk/words.h"
#include "library/engine/gomocup.h"
#include "library/exchange/book_text.h"
#include "library/tree/book_labels.h"

#include <string>
#include <vector>

namespace rules {

using library::fill;
using library::tr;
using library::trn;

const char* const forbiddendetails = library::trlater(
    "MOVES is the position as cells in move order, e.g. \"h8 i9 j10\" (one argument; the 1st,\n"
    "3rd, ... cell is black; scores as in h8:50 are ignored; \"\" is the empty board). Prints on\n"
    "one line, blank-separated, the cells where black may not play under renju, from a1 row\n"
    "by row (a1 b1 ... o1 a2 ...), and an empty line when there are none. Forbidden are a\n"
    "double three (two threes, each one that black could turn into a straight four by a move\n"
    "it may play), a double four (two fours, also in one line) and an overline (six or more);\n"
    "a move that makes exactly five is never forbidden.\n"
    "MOVES must be a game under renju: a move that makes five in a row, or a black move on a\n"
    "forbidden point, ends the game, and MOVES with such a move is refused (exit status 1).\n"
    "When white is to move after MOVES, the cells are those black could not play there if it\n"
    "were black's turn (the points white's threats aim at), and a note on standard error says\n"
    "so.\n");

// library::fouls gives a verdict for each node, looked up by the node's number, and the loop turns
// those other than "no" into rows. The loop does not test the rule itself: that other rules yield
// no rows rests on the verdicts alone.
std::string foulnotes(const library::Outline& tree, core::Rule rule, std::size_t shown) {
    const std::vector<core::Forbidden> fouls = library::fouls(tree, rule);
    library::OrderText order(tree, false);
    std::string out;
    std::size_t count = 0;
    for (std::int32_t n = 1; n < tree.size(); ++n) {
        const core::Forbidden why = fouls[static_cast<std::size_t>(n)];
        if (why == core::Forbidden::no) {
            continue;
        }
        // Counts each foul, shown or not, so that the closing row can tell the rest: 23 fouls with
        // shown at 20 give 20 rows and "3 more". With shown at 0 only the closing row is left.
        if (count++ < shown) {
            const std::string line(order.of(n));
            out += fill(tr("note: %s: black's last move %s is on a forbidden point (%s) under "
                           "renju, and loses the game\n"),
                        line.c_str(), std::string(library::celltext(tree[n].cell)).c_str(),
                        tr(library::engine::foulname(why)));
        }
    }
    if (count > shown) {
        out += fill(trn("note: and %zu more black move onto a forbidden point\n",
                        "note: and %zu more black moves onto forbidden points\n", count - shown),
                    count - shown);
    }
    return out;
}

// Replays MOVES on an empty board and refuses it at the first move that would have ended the game,
// then lists the forbidden cells of the position reached. The first operand is read unchecked, so
// the caller must have made sure there is one.
int runforbidden(const tool::Args& args) {
    std::vector<std::uint8_t> cells;
    if (auto reason = library::parsecells(args.operands[0], cells)) {
        tool::say(fill(tr("MOVES: %s"), reason->c_str()));
        return 1;
    }
    // The game move by move, as renju ends it.
    core::Stones stones;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const library::Cell at = library::unpackpoint(cells[i]);
        const std::string name(library::celltext(cells[i]));
        // Black has the even indexes, as it moves first; messages use i + 1, so index 0 is move 1.
        const bool black = i % 2 == 0;
        if (black) {
            // Asked before the stone is put down, since the question is whether black may play on
            // this still empty point. White's moves skip it, as renju forbids points to black
            // only.
            if (const core::Forbidden why = core::forbiddenat(stones, at.x, at.y);
                why != core::Forbidden::no) {
                tool::say(fill(tr("MOVES: move %zu (%s) is black's on a forbidden point (%s): the "
                                  "game ends there, lost for black"),
                               i + 1, name.c_str(), tr(library::engine::foulname(why))));
                return 1;
            }
        }
        stones.put(at.x, at.y, black ? core::Stone::black : core::Stone::white);
        // Asked after the stone is down, as the run has to include it, and for both colours. A
        // five made by the last of MOVES is refused too, because no position to play on follows
        // it.
        if (core::fiveruns(stones, at.x, at.y, core::Rule::renju).count > 0) {
            tool::say(fill(tr("MOVES: move %zu (%s) makes five in a row: the game ends there"),
                           i + 1, name.c_str()));
            return 1;
        }
    }
    // An odd count means black moved last: "h8 i9 j10" is black, white, black, so white is next.
    // The note goes through tool::say and keeps the result on standard output to its one line.
    if (cells.size() % 2 == 1) {
        tool::say(tr("note: white is to move after MOVES: these are the cells black could not "
                     "play there if it were black's turn"));
    }
    const core::CellSet forbidden = core::forbiddencells(stones);
    std::string line;
    for (int p = 0; p < library::cellcount; ++p) {
        const auto packed = static_cast<std::uint8_t>(p);
        const library::Cell at = library::unpackpoint(packed);
        // The set is indexed by y * boardsize + x, not by the packed value, so each point is
        // unpacked before it is looked up.
        if (forbidden.test(static_cast<std::size_t>(at.y * core::boardsize + at.x))) {
            // A blank goes only between cells; with none forbidden the line stays empty and its
            // newline is still written.
            if (!line.empty()) {
                line += ' ';
            }
            line += library::celltext(packed);
        }
    }
    return tool::writeout(line + "\n");
}

}  // namespace rules
