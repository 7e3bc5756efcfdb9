// opening-book import --format sgf and --format psq: opening trees from SGF files and games from
// Piskvork's records.

#include "cli/exchange.h"

#include "library/exchange/book_psq.h"
#include "library/exchange/book_sgf.h"

#include <iostream>
#include <string>
#include <vector>

namespace exchange {

namespace {

using tool::plural;

// "imported "x" (what) into "Opening.lib" (5 nodes): 4 new moves" or, with --add, "read "x"
// (what): 4 moves": how a report begins.
void reportstart(const std::string& source, const std::string& what, const std::string& file,
                 int nodes, std::size_t moves, bool added) {
    if (added) {
        std::cerr << "opening-book: read " << tool::quoted(source) << " (" << what
                  << "): " << plural(moves, "move", "moves");
    } else {
        std::cerr << "opening-book: imported " << tool::quoted(source) << " (" << what << ") into "
                  << tool::quoted(file) << " ("
                  << plural(static_cast<std::size_t>(nodes), "node", "nodes")
                  << "): " << plural(moves, "new move", "new moves");
    }
}

void reportsgf(const std::string& sgf, const std::string& file, int nodes,
               const library::SgfRead& read, std::uint8_t score, bool added) {
    reportstart(sgf, "SGF, " + plural(read.trees, "game tree", "game trees"), file, nodes,
                read.commented + read.valued + read.defaulted, added);
    std::cerr << ", " << read.commented << " scored by " << (read.commented == 1 ? "its" : "their")
              << " comment, " << read.valued << " by V[] and " << read.defaulted << " at "
              << static_cast<int>(score) << '\n';
    std::cerr << "opening-book: not kept: "
              << listed({plural(read.comments, "comment", "comments"),
                         plural(read.values, "value (V[])", "values (V[])")})
              << '\n';
    std::vector<std::string> others;
    if (read.outofturn > 0) {
        others.push_back(plural(read.outofturn, "move", "moves") + " of the colour not to play");
    }
    if (read.setup > 0) {
        others.push_back(plural(read.setup, "node", "nodes") +
                         " with set-up stones or more than one move");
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
    if (const auto fault =
            library::parsesgf(bytes.span(), builder, options.score, &read, options.depth)) {
        if (read.fit.cut) {
            return refusefit(tool::quoted(sgf), read.fit);
        }
        std::cerr << "opening-book: " << tool::quoted(sgf) << ", " << library::describe(*fault)
                  << "; nothing was written\n";
        return 1;
    }
    bytes = {};
    library::Book book(file);
    if (const int status =
            writeimport(args, book, builder, tool::quoted(sgf), &read.defaultednodes);
        status != 0) {
        return status;
    }
    reportsgf(sgf, file, builder.nodecount(), read, options.score, args.has("--add"));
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
        std::cerr << "opening-book: " << tool::quoted(psq) << ", " << library::describe(*fault)
                  << "; nothing was written\n";
        return 1;
    }
    library::Book book(file);
    if (const int status =
            writeimport(args, book, builder, tool::quoted(psq), &read.defaultednodes);
        status != 0) {
        return status;
    }
    reportstart(psq, "Piskvork game, " + plural(read.moves, "move", "moves"), file,
                builder.nodecount(), read.defaultednodes.size(), args.has("--add"));
    std::cerr << " at " << static_cast<int>(options.score) << '\n';
    if (read.offboard + read.takencell > 0) {
        std::cerr << "opening-book: the game's line ended early at "
                  << (read.offboard > 0 ? "a move off the board" : "a move on a cell it holds")
                  << "; " << plural(read.below, "move", "moves") << " after it "
                  << (read.below == 1 ? "was" : "were") << " not entered\n";
    }
    reportdepth(read.fit);
    return 0;
}

}  // namespace exchange
