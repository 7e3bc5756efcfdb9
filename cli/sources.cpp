// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book import --format sgf and --format psq: opening trees from SGF files and games from
// Piskvork's records.

#include "cli/sources.h"

#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_psq.h"
#include "library/exchange/book_sgf.h"

#include <iostream>
#include <string>
#include <vector>

namespace exchange {

namespace {

using library::fill;
using library::tr;
using library::trn;
using tool::say;

// The game trees passed over, the first few by their faults.
void reportskipped(const std::vector<library::SgfFault>& skipped,
                   std::vector<std::string>& notes) {
    // The first entry is read below without a further test, so an empty list has to leave here.
    if (skipped.empty()) {
        return;
    }
    constexpr std::size_t shown = 3;
    // The faults hold commas of their own.
    std::string faults = library::describe(skipped[0]);
    // Starts at 1 because the first fault already opens the text. With 5 trees passed over, three
    // faults are named, joined by "; ", and the end says 2 more.
    for (std::size_t i = 1; i < skipped.size() && i < shown; ++i) {
        faults = fill(tr("%s; %s"), faults.c_str(), library::describe(skipped[i]).c_str());
    }
    std::string text =
        fill(trn("passed over %zu game tree that no book holds: %s",
                 "passed over %zu game trees that no book holds: %s", skipped.size()),
             skipped.size(), faults.c_str());
    if (skipped.size() > shown) {
        text = fill(tr("%s; and %zu more"), text.c_str(), skipped.size() - shown);
    }
    notes.push_back(text);
}

// The rule the trees' RU[] named, or why none was taken ("" when they name none).
std::string ruleof(const library::SgfRead& read) {
    // The order of these tests matters, as otherrule has two uses: with unknownrule set it is the
    // name not known, and without it the second of two names that disagree. Testing it for text
    // first would report an unknown rule as a clash.
    if (read.rule) {
        return fill(tr("the source's rule: %s (RU[%s])"),
                    std::string(core::rulename(*read.rule)).c_str(), read.ruletext.c_str());
    }
    if (read.unknownrule) {
        return fill(tr("RU[%s] names no rule this program knows (freestyle, standard, renju); no "
                       "rule was taken from the source"),
                    read.otherrule.c_str());
    }
    if (!read.otherrule.empty()) {
        return fill(tr("the game trees name two rules, RU[%s] and RU[%s]; no rule was taken from "
                       "the source"),
                    read.ruletext.c_str(), read.otherrule.c_str());
    }
    return {};
}

// Turns the counts of a finished parse into the texts the import prints, and changes nothing in
// the book's lines. Each kind with a count of zero is left out of the lists, so the notes name
// only what occurred.
void reportsgf(const library::SgfRead& read, std::uint8_t score, ReadSource& into) {
    std::string what =
        fill(trn("SGF, %zu game tree", "SGF, %zu game trees", read.trees), read.trees);
    if (read.gm5) {
        what = fill(tr("%s, GM[5] read as five in a row"), what.c_str());
    }
    // Each move entered got its score in one of three ways, so the sum is the number of moves: 5
    // by comment, 3 by V[] and 2 by default make 10. Singular or plural in the text below follows
    // the first of the three alone.
    const std::size_t moves = read.commented + read.valued + read.defaulted;
    const std::string scored =
        fill(trn(", %zu scored by its comment, %zu by V[] and %zu at %d",
                 ", %zu scored by their comment, %zu by V[] and %zu at %d", read.commented),
             read.commented, read.valued, read.defaulted, int{score});
    into.what = what;
    // Both texts get the same tail about scores; they differ only in the flag given to readmoves.
    into.moves = readmoves(moves, true) + scored;
    into.newmoves = readmoves(moves, false) + scored;
    into.rule = ruleof(read);
    // What the file held that the book does not keep: comments and labels of nodes that end
    // their line or are below such a node and of moves not entered, and V[] that gave no score.
    std::vector<std::string> dropped;
    if (read.comments > 0) {
        dropped.push_back(
            fill(trn("%zu comment (C[])", "%zu comments (C[])", read.comments), read.comments));
    }
    if (read.labels > 0) {
        dropped.push_back(
            fill(trn("%zu label (LB[])", "%zu labels (LB[])", read.labels), read.labels));
    }
    if (read.values > 0) {
        dropped.push_back(
            fill(trn("%zu value (V[])", "%zu values (V[])", read.values), read.values));
    }
    reportnotkept(dropped, into.notes);
    // Reasons for a line to end that only SGF has. Passes, moves off the board and moves on a
    // taken cell are handed to reportended as plain counts, and these join them as ready phrases.
    std::vector<std::string> others;
    if (read.outofturn > 0) {
        others.push_back(fill(trn("%zu move of the colour not to play",
                                  "%zu moves of the colour not to play", read.outofturn),
                              read.outofturn));
    }
    if (read.setup > 0) {
        others.push_back(fill(trn("%zu node with set-up stones or more than one move",
                                  "%zu nodes with set-up stones or more than one move", read.setup),
                              read.setup));
    }
    reportended(read.passes, read.offboard, read.takencell, others, read.below, into.notes);
    reportskipped(read.skipped, into.notes);
}

}  // namespace

// Nothing is put into the result until the parse has succeeded, so after a refusal the caller
// finds it as it was. The parser fills the tree, the counts and the notes in one pass, and the
// texts are made from the counts afterwards.
int importsgf(const ImportOptions& options, const std::string& source,
              std::span<const std::uint8_t> bytes, ReadSource& into) {
    library::TreeBuilder builder;
    library::SgfRead read;
    library::Notes notes;
    if (const auto fault =
            library::parsesgf(bytes, builder, options.score, &read, options.depth, &notes)) {
        // A source cut by the depth fit also comes back as a fault, so this is asked first;
        // otherwise the user would get the general message in place of the one refusefit gives.
        if (read.fit.cut) {
            return refusefit(source, read.fit);
        }
        say(fill(tr("%s, %s; nothing was written"), source.c_str(),
                 library::describe(*fault).c_str()));
        return 1;
    }
    // The nodes that got the default score go along with the tree, so that they can be told from
    // those the source itself scored.
    into.lines = library::ImportSource(builder, &read.defaultednodes);
    into.booknotes = std::move(notes);
    reportsgf(read, options.score, into);
    reportdepth(read.fit, into.notes);
    return 0;
}

// Runs like importsgf but with less to carry over: a Piskvork record is one game, its moves get
// the default score, and neither a rule nor notes are set here, so those fields stay as the caller
// made them.
int importpsq(const ImportOptions& options, const std::string& source,
              std::span<const std::uint8_t> bytes, ReadSource& into) {
    library::TreeBuilder builder;
    library::PsqRead read;
    if (const auto fault = library::parsepsq(bytes, builder, options.score, &read, options.depth)) {
        say(fill(tr("%s, %s; nothing was written"), source.c_str(),
                 library::describe(*fault).c_str()));
        return 1;
    }
    into.lines = library::ImportSource(builder, &read.defaultednodes);
    // Two counts that can differ: read.moves describes the game in the source, while this is the
    // number of nodes entered with the default score.
    const std::size_t moves = read.defaultednodes.size();
    const int score = options.score;
    into.what =
        fill(trn("Piskvork game, %zu move", "Piskvork game, %zu moves", read.moves), read.moves);
    into.moves = fill(trn("%zu move at %d", "%zu moves at %d", moves), moves, score);
    into.newmoves = fill(trn("%zu new move at %d", "%zu new moves at %d", moves), moves, score);
    // One line of play can end early only once, so a single reason is told. A row that cannot be
    // read comes first, as its message can also quote the text and its line number; the other two
    // share one branch. In each text the plural follows the moves left out after the end, so 1
    // gives "1 move after it was not entered".
    if (read.unreadable > 0) {
        into.notes.push_back(fill(trn("the game's line ended early at line %zu, %s, which is not "
                                      "a move (x,y,time); %zu move after it was not entered",
                                      "the game's line ended early at line %zu, %s, which is not "
                                      "a move (x,y,time); %zu moves after it were not entered",
                                      read.below),
                                  read.unreadableline,
                                  library::quoted(read.unreadabletext, 40).c_str(), read.below));
    } else if (read.offboard + read.takencell > 0) {
        // Only the choice of text depends on the reason. Both texts take the one number that
        // follows, and a new one must do the same.
        into.notes.push_back(fill(
            read.offboard > 0
                ? trn("the game's line ended early at a move off the board; %zu move after "
                      "it was not entered",
                      "the game's line ended early at a move off the board; %zu moves after "
                      "it were not entered",
                      read.below)
                : trn("the game's line ended early at a move on a cell it holds; %zu move "
                      "after it was not entered",
                      "the game's line ended early at a move on a cell it holds; %zu moves "
                      "after it were not entered",
                      read.below),
            read.below));
    }
    reportdepth(read.fit, into.notes);
    return 0;
}

}  // namespace exchange
