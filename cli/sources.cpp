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

void reportread(const std::string& sgf, const std::string& file, int nodes,
                const library::SgfRead& read, std::uint8_t score, bool added) {
    reportstart(
        tool::quoted(sgf),
        fill(trn("SGF, %zu game tree", "SGF, %zu game trees", read.trees), read.trees), file, nodes,
        readmoves(read.commented + read.valued + read.defaulted, added) +
            fill(trn(", %zu scored by its comment, %zu by V[] and %zu at %d",
                     ", %zu scored by their comment, %zu by V[] and %zu at %d", read.commented),
                 read.commented, read.valued, read.defaulted, int{score}),
        added);
}

// What the file held that the book does not keep: comments and labels of nodes that end their
// line or are below such a node and of moves not entered, and V[] that gave no score.
void reportrest(const library::SgfRead& read) {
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
    reportnotkept(dropped);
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
    reportended(read.passes, read.offboard, read.takencell, others, read.below);
}

}  // namespace

int importsgf(const tool::Args& args, const ImportOptions& options) {
    const std::string& sgf = args.operands[0];
    const std::string& file = tool::bookof(args, 1);
    library::Buffer bytes;
    if (!readsource(sgf, bytes)) {
        return 1;
    }
    library::TreeBuilder builder;
    library::SgfRead read;
    library::Notes notes;
    if (const auto fault = library::parsesgf(bytes.span(), builder, options.score, &read,
                                             options.depth, &notes)) {
        if (read.fit.cut) {
            return refusefit(tool::quoted(sgf), read.fit);
        }
        say(fill(tr("%s, %s; nothing was written"), tool::quoted(sgf).c_str(),
                 library::describe(*fault).c_str()));
        return 1;
    }
    bytes = {};
    library::Book book(file);
    if (const int status = writeimport(args, book, builder, tool::quoted(sgf),
                                       &read.defaultednodes, &notes, [&] {
                                           reportread(sgf, file, builder.nodecount(), read,
                                                       options.score, args.has("--add"));
                                       });
        status != 0) {
        return status;
    }
    reportrest(read);
    reportdepth(read.fit);
    return 0;
}

int importpsq(const tool::Args& args, const ImportOptions& options) {
    const std::string& psq = args.operands[0];
    const std::string& file = tool::bookof(args, 1);
    library::Buffer bytes;
    if (!readsource(psq, bytes)) {
        return 1;
    }
    library::TreeBuilder builder;
    library::PsqRead read;
    if (const auto fault =
            library::parsepsq(bytes.span(), builder, options.score, &read, options.depth)) {
        say(fill(tr("%s, %s; nothing was written"), tool::quoted(psq).c_str(),
                 library::describe(*fault).c_str()));
        return 1;
    }
    library::Book book(file);
    const std::size_t moves = read.defaultednodes.size();
    const int score = options.score;
    if (const int status = writeimport(
            args, book, builder, tool::quoted(psq), &read.defaultednodes, nullptr, [&] {
                reportstart(tool::quoted(psq),
                            fill(trn("Piskvork game, %zu move", "Piskvork game, %zu moves",
                                     read.moves),
                                 read.moves),
                            file, builder.nodecount(),
                            args.has("--add")
                                ? fill(trn("%zu move at %d", "%zu moves at %d", moves), moves,
                                       score)
                                : fill(trn("%zu new move at %d", "%zu new moves at %d", moves),
                                       moves, score),
                            args.has("--add"));
            });
        status != 0) {
        return status;
    }
    if (read.unreadable > 0) {
        say(fill(trn("the game's line ended early at line %zu, %s, which is not a move "
                     "(x,y,time); %zu move after it was not entered",
                     "the game's line ended early at line %zu, %s, which is not a move "
                     "(x,y,time); %zu moves after it were not entered",
                     read.below),
                 read.unreadableline, library::quoted(read.unreadabletext, 40).c_str(),
                 read.below));
    } else if (read.offboard + read.takencell > 0) {
        say(fill(read.offboard > 0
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
    reportdepth(read.fit);
    return 0;
}

}  // namespace exchange
