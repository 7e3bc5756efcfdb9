// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book positions and find: one position however it was reached, by transposed moves or
// as a rotation or reflection of the board.

#include "cli/workbench.h"

#include "library/analysis/book_positions.h"
#include "library/disk/words.h"
#include "library/exchange/book_text.h"

#include <iostream>
#include <string>

namespace workbench {

// Searches one book's tree for positions, either all those that several move orders share or the
// one the user names. Both commands load the book as an outline and get back node numbers from a
// library search. A node stands for the whole move order from the root down to it, so one
// OrderText turns each number into a row. Rows go to standard output through a tool::Output, and
// its flush decides whether the command succeeded.
const char* const positionsdetails = library::trlater(
    "A position is the set of black stones and the set of white stones (moves 1, 3, 5, ... are\n"
    "black). Prints one block per position the book reaches by more than one move order, each\n"
    "row one move order as dump writes a line, the blocks separated by an empty row; blocks in\n"
    "the save order of their first row, rows within a block in save order. With --symmetric two\n"
    "move orders also share a position when one's stones are an image of the other's under one\n"
    "of the board's 8 rotations and reflections; each row is printed as it is stored. Standard\n"
    "error gets a summary: how many positions, how many move orders.\n");

const char* const finddetails = library::trlater(
    "MOVES is a position written as cells in any order, e.g. \"h8 i9 j10\" (one argument; the\n"
    "1st, 3rd, ... cell is black, the others white; scores as in h8:50 are ignored). Prints every\n"
    "move order of the book that reaches it (with --symmetric also an image of it under a\n"
    "rotation or reflection of the board), one per row as dump writes a line, in save order,\n"
    "each followed by the continuations stored after it, one per row indented by two blanks:\n"
    "  h8:50 i9:60 j10:70\n"
    "    k11:70\n"
    "Nothing found prints nothing (exit status 0).\n");

namespace {

// A book without shared positions prints no rows but still gets its summary, and the status stays
// 0.
int positions(const tool::Args& args) {
    const auto tree = tool::readoutline(tool::bookof(args, 0));
    if (!tree) {
        return 1;
    }
    const bool symmetric = args.has("--symmetric");
    const library::Transpositions found = library::transpositions(*tree, symmetric);
    library::OrderText order(*tree, true);
    tool::Output out;
    for (std::size_t g = 0; g < found.groups(); ++g) {
        // The empty row goes before every block but the first, so three blocks have two empty rows
        // between them and none at the end.
        if (g > 0) {
            out.add('\n');
        }
        for (const std::int32_t node : found.group(g)) {
            out.add(order.of(node));
            out.add('\n');
        }
    }
    // The summary waits for the rows to go out; if they cannot be written, it is not given.
    if (out.flush() != 0) {
        return 1;
    }
    // nodes holds the members of all the groups together: one position reached by 2 move orders
    // and another by 3 make 5 orders in 2 groups.
    const std::size_t orders = found.nodes.size();
    // The sentence has two counts, but trn can choose its form by only one, the move orders;
    // tool::positions therefore words the other by itself. It needs its qualifier, as the plain
    // name is the function above.
    tool::say(symmetric
                  ? library::fill(library::trn("%s reached by more than one move order or as an "
                                               "image under a rotation or reflection, %zu move "
                                               "order in all",
                                               "%s reached by more than one move order or as an "
                                               "image under a rotation or reflection, %zu move "
                                               "orders in all",
                                               orders),
                                  tool::positions(found.groups()).c_str(), orders)
                  : library::fill(library::trn("%s reached by more than one move order, %zu move "
                                               "order in all",
                                               "%s reached by more than one move order, %zu move "
                                               "orders in all",
                                               orders),
                                  tool::positions(found.groups()).c_str(), orders));
    return 0;
}

// MOVES is read before the book is opened, so a bad MOVES ends with status 1 without touching the
// file. MOVES is operand 0, which the command table requires, so the optional book is operand 1.
int find(const tool::Args& args) {
    const std::string& moves = args.operands[0];
    std::vector<std::uint8_t> cells;
    if (!tool::readmoves(moves, cells)) {
        return 1;
    }
    const auto tree = tool::readoutline(tool::bookof(args, 1));
    if (!tree) {
        return 1;
    }
    // Turning the cells into stones drops the order within each colour: "h8 i9 j10" and "j10 i9
    // h8" ask for the same position, black on h8 and j10, white on i9.
    const std::vector<std::int32_t> found =
        library::findposition(*tree, library::stonesof(cells), args.has("--symmetric"));
    library::OrderText order(*tree, true);
    tool::Output out;
    for (const std::int32_t node : found) {
        out.add(order.of(node));
        out.add('\n');
        // Walks only the direct continuations of the node, not what follows them. Index 0 is the
        // root, which is nobody's child or sibling, so it can mark the end of the chain; a node
        // that ends its line prints just its own row.
        for (std::int32_t c = tree->firstchild(node); c != 0; c = tree->nextsibling(c)) {
            out.add("  ");
            out.add(library::celltext((*tree)[c].cell));
            out.add(':');
            out.add(library::scoretext((*tree)[c].score));
            out.add('\n');
        }
    }
    // When nothing was found the output is empty, and the status is still that of the flush, not a
    // failure of the search.
    return out.flush();
}

}  // namespace

int runpositions(const tool::Args& args) {
    return tool::guarded(1, [&] { return positions(args); });
}

int runfind(const tool::Args& args) {
    return tool::guarded(1, [&] { return find(args); });
}

}  // namespace workbench
