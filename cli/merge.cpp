// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book merge: several books into one, as loading would enter their lines.

#include "cli/workbench.h"

#include "library/analysis/book_merge.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_text.h"

#include <iostream>
#include <string>

namespace workbench {

// Builds one tree in memory from the books, in argument order, and writes OUT only once every book
// has been read and entered, so an unreadable book or one that does not fit ends the command
// before the write. Score differences met on the way are collected as a node of the merged tree
// plus the index of the book that differed. After a successful write that list supplies the
// --conflicts rows and the count in the closing message.
const char* const mergedetails = library::trlater(
    "Enters the lines of every FILE, in the order given, as loading does: a move already in the\n"
    "tree is followed and keeps its first score. OUT is written as a save writes it (a book that\n"
    "is not sound is kept under a new name first). Standard error says how many moves of later\n"
    "books were already there with another score; --conflicts lists them on standard output, one\n"
    "per row: the move order as dump writes it, with the scores OUT keeps, then in parentheses\n"
    "the later book and its own score for the last move:\n"
    "  h8:50 i9:60 j10:70 (b.lib has 65)\n"
    "A merge the tables cannot hold (more than 100 continuations of a position, more than 30000\n"
    "nodes) is refused and writes nothing.\n");

namespace {

using library::fill;
using library::tr;
using library::trn;

// Needs at least two operands, which the command table guarantees before this runs: for "merge OUT
// a.lib b.lib", out is OUT and files is {a.lib, b.lib}.
int merge(const tool::Args& args) {
    const std::string& out = args.operands[0];
    const std::vector<std::string> files(args.operands.begin() + 1, args.operands.end());
    library::TreeBuilder merged;
    std::vector<library::MergeConflict> conflicts;
    // The order decides the scores: if book 0 has h8:50 and book 1 has h8:65, merged keeps 50 and
    // the conflict carries 65 with book number 1. That number is k, so files must keep its order
    // until the conflicts are printed.
    for (std::size_t k = 0; k < files.size(); ++k) {
        const auto book = tool::readoutline(files[k]);
        if (!book) {
            return 1;
        }
        if (const auto fault = library::mergeinto(merged, *book, k, conflicts)) {
            // The fault's node is numbered in the book being read, not in merged, so its move
            // order has to be spelled out from that book.
            library::OrderText order(*book, false);
            tool::say(fill(tr("the move %s of %s %s; nothing was written"),
                           std::string(order.of(fault->node)).c_str(),
                           tool::quoted(files[k]).c_str(),
                           library::describe(fault->status).c_str()));
            return 1;
        }
    }

    // OUT is looked at only now, with every input already in memory. This is what lets OUT also be
    // one of the books, as in "merge OUT OUT FILE": its lines are in merged before the file is
    // replaced.
    library::Book book(out);
    const tool::OldBook old = tool::lookat(book);
    tool::Writing writing;
    writing.command = "merge";
    writing.source = tr("the books");
    writing.force = args.force;
    writing.addinstead =
        library::trlater("to merge into it, name it first among the books: merge OUT OUT FILE...");
    // Any refusal or failed write leaves here, so the rows and the summary below only ever
    // describe a book that was written.
    if (const int status = tool::replacebook(book, old, merged, writing); status != 0) {
        return status;
    }

    if (args.has("--conflicts")) {
        std::vector<std::int32_t> index;
        // Conflicts hold the builder's node numbers while OrderText works on an outline, which has
        // its own numbering; index translates from the first to the second.
        const library::Outline tree = library::outline(merged, &index);
        library::OrderText order(tree, true);
        tool::Output text;
        for (const library::MergeConflict& c : conflicts) {
            text.add(order.of(index[static_cast<std::size_t>(c.node)]));
            text.add(" (");
            text.add(library::printable(files[c.book], 200));
            text.add(" has ");
            text.add(library::scoretext(c.other));
            text.add(")\n");
        }
        // A failure here gives status 1 although OUT has already been replaced; only the listing
        // is incomplete.
        if (text.flush() != 0) {
            return 1;
        }
    }
    // The number of books is passed twice: trn picks the singular or plural form by it, then fill
    // prints it.
    const std::string text =
        fill(trn("merged %zu book into %s (%s)", "merged %zu books into %s (%s)", files.size()),
             files.size(), tool::quoted(out).c_str(),
             tool::nodes(static_cast<std::uint64_t>(merged.nodecount())).c_str());
    // The ending depends on what the user has already seen: no conflict, conflicts just listed, or
    // conflicts only counted, where the message points to the option that lists them.
    if (conflicts.empty()) {
        tool::say(fill(tr("%s; no move of the later books had another score"), text.c_str()));
    } else if (args.has("--conflicts")) {
        tool::say(fill(trn("%s; %zu move of the later books was already there with another score "
                           "and kept the first",
                           "%s; %zu moves of the later books were already there with another "
                           "score and kept the first",
                           conflicts.size()),
                       text.c_str(), conflicts.size()));
    } else {
        tool::say(fill(trn("%s; %zu move of the later books was already there with another score "
                           "and kept the first (--conflicts lists them)",
                           "%s; %zu moves of the later books were already there with another "
                           "score and kept the first (--conflicts lists them)",
                           conflicts.size()),
                       text.c_str(), conflicts.size()));
    }
    return 0;
}

}  // namespace

int runmerge(const tool::Args& args) {
    return tool::guarded(1, [&] { return merge(args); });
}

}  // namespace workbench
