// opening-book merge: several books into one, as loading would enter their lines.

#include "cli/workbench.h"

#include "library/analysis/book_merge.h"
#include "library/exchange/book_text.h"
#include "library/disk/printable.h"

#include <iostream>
#include <string>

namespace workbench {

const char mergedetails[] =
    "Enters the lines of every FILE, in the order given, as loading does: a move already in the\n"
    "tree is followed and keeps its first score. OUT is written as a save writes it (a book that\n"
    "is not sound is kept under a new name first). Standard error says how many moves of later\n"
    "books were already there with another score; --conflicts lists them on standard output, one\n"
    "per row: the move order as dump writes it, with the scores OUT keeps, then in parentheses\n"
    "the later book and its own score for the last move:\n"
    "  h8:50 i9:60 j10:70 (b.lib has 65)\n"
    "A merge the tables cannot hold (more than 100 continuations of a position, more than 30000\n"
    "nodes) is refused and writes nothing.\n";

namespace {

int merge(const tool::Args& args) {
    const std::string& out = args.operands[0];
    const std::vector<std::string> files(args.operands.begin() + 1, args.operands.end());
    library::TreeBuilder merged;
    std::vector<library::MergeConflict> conflicts;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const auto book = tool::readoutline(files[k]);
        if (!book) {
            return 1;
        }
        if (const auto fault = library::mergeinto(merged, *book, k, conflicts)) {
            library::OrderText order(*book, false);
            std::cerr << "opening-book: the move " << order.of(fault->node) << " of "
                      << tool::quoted(files[k]) << " " << library::describe(fault->status)
                      << "; nothing was written\n";
            return 1;
        }
    }

    library::Book book(out);
    const tool::OldBook old = tool::lookat(book);
    tool::Writing writing;
    writing.command = "merge";
    writing.source = "the books";
    writing.force = args.force;
    writing.addinstead = "to merge into it, name it first among the books: merge OUT OUT FILE...";
    if (const int status = tool::replacebook(book, old, merged, writing); status != 0) {
        return status;
    }

    if (args.has("--conflicts")) {
        std::vector<std::int32_t> index;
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
        if (text.flush() != 0) {
            return 1;
        }
    }
    std::cerr << "opening-book: merged " << tool::plural(files.size(), "book", "books") << " into "
              << tool::quoted(out) << " ("
              << tool::plural(static_cast<std::size_t>(merged.nodecount()), "node", "nodes")
              << "); ";
    if (conflicts.empty()) {
        std::cerr << "no move of the later books had another score\n";
    } else {
        std::cerr << tool::plural(conflicts.size(), "move", "moves") << " of the later books "
                  << (conflicts.size() == 1 ? "was" : "were")
                  << " already there with another score and kept the first"
                  << (args.has("--conflicts") ? "" : " (--conflicts lists them)") << '\n';
    }
    return 0;
}

}  // namespace

int runmerge(const tool::Args& args) {
    return tool::guarded(1, [&] { return merge(args); });
}

}  // namespace workbench
