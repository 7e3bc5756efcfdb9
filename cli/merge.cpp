// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book merge: several books into one, as loading would enter their lines.

#include "cli/workbench.h"

#include "cli/notes.h"
#include "library/analysis/book_merge.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_text.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace workbench {

// The sample row shows the format that the --conflicts loop in merge puts together piece by piece,
// so the two have to be changed together.
const char* const mergedetails = library::trlater(
    "Enters the lines of every FILE, in the order given, as loading does: a move already in the\n"
    "tree is followed and keeps its first score. OUT is written as a save writes it (a book that\n"
    "is not sound is kept under a new name first). Standard error says how many moves of later\n"
    "books were already there with another score; --conflicts lists them on standard output, one\n"
    "per row: the move order as dump writes it, with the scores OUT keeps, then in parentheses\n"
    "the later book and its own score for the last move:\n"
    "  h8:50 i9:60 j10:70 (b.lib has 65)\n"
    "A merge the tables cannot hold (more than 100 continuations of a position, more than 30000\n"
    "nodes) is refused and writes nothing. The books' notes (FILE.notes) go to OUT's notes\n"
    "file the same way, the first comment or label given on a move or cell kept, OUT's own\n"
    "notes first where OUT is among the books and after all of them where it is not; standard\n"
    "error says how many were not kept.\n");

namespace {

using library::fill;
using library::tr;
using library::trn;

// Reads every book but OUT, hands them to a single rewrite of OUT, then reports. Nothing is
// written before that rewrite, so a book or notes file that cannot be read leaves OUT as it was.
int merge(const tool::Args& args) {
    const std::string& out = args.operands[0];
    // The command table asks for at least two operands, so OUT is there and files has at least one
    // entry.
    const std::vector<std::string> files(args.operands.begin() + 1, args.operands.end());
    // OUT among the books is read as it is at the write, under the folder's lock; the others
    // now.
    std::vector<library::Outline> books(files.size());
    // Both vectors get their full size here, because write.parts and noteparts keep pointers to
    // their elements, which growth would move. The index is the same as in files; the entries for
    // OUT stay empty.
    std::vector<library::Notes> notes(files.size());
    std::vector<const library::Notes*> noteparts;
    bool noted = false;
    library::BookWrite write;
    write.force = args.force;
    tool::Writing writing;
    writing.command = "merge";
    writing.source = tr("the books");
    writing.addinstead =
        library::trlater("to merge into it, name it first among the books: merge OUT OUT FILE...");
    writing.notabook = tr("OUT, the first name, is the book merge writes; merge --force writes the "
                          "book over it, keeping it under a new name first");
    for (std::size_t k = 0; k < files.size(); ++k) {
        writing.parts.push_back(tool::quoted(files[k]));
        // A null part stands for OUT and keeps its place in the order, which decides whose scores
        // come first. For "merge a.lib a.lib b.lib" the parts are null and b.lib's outline, so
        // a.lib's own scores win.
        if (tool::samefile(files[k], out)) {
            write.parts.push_back(nullptr);
            noteparts.push_back(nullptr);
            continue;
        }
        auto book = tool::readoutline(files[k]);
        if (!book || !booknotes::readnotes(files[k], notes[k])) {
            return 1;
        }
        books[k] = std::move(*book);
        write.parts.push_back(&books[k]);
        noteparts.push_back(&notes[k]);
        noted = noted || !notes[k].empty();
    }
    // OUT's notes file joins the write only when a book brings notes.
    std::optional<library::NotesJoin> join;
    if (noted) {
        // The join lives in the function's scope because write and writing only point to it, and
        // the report at the end reads it after the rewrite.
        join.emplace(noteparts);
        write.notes = &*join;
        writing.notes = &*join;
    }

    library::Book book(out);
    library::BookWritten done;
    // Fills done with the merged tree and the conflicts. A status other than 0 ends the command
    // here, so no conflict list or summary appears for a merge that failed.
    if (const int status = tool::rewrite(book, write, writing, done); status != 0) {
        return status;
    }
    const std::vector<library::MergeConflict>& conflicts = done.conflicts;

    if (args.has("--conflicts")) {
        // Built on the tree as written, so the move orders carry the scores OUT keeps. In each
        // conflict node is an index into this tree, book one into files, and other the score that
        // was not taken.
        library::OrderText order(done.tree, true);
        tool::Output text;
        for (const library::MergeConflict& c : conflicts) {
            text.add(order.of(c.node));
            text.add(" (");
            text.add(library::printable(files[c.book], 200));
            text.add(" has ");
            text.add(library::scoretext(c.other));
            text.add(")\n");
        }
        // OUT is already written by now: the status 1 tells only that the list could not be
        // printed, and the summary is left out.
        if (text.flush() != 0) {
            return 1;
        }
    }
    // Has no full stop because each of the three messages below continues it after a semicolon.
    // The plural follows the number of books named, OUT included where it is one of them, and the
    // node count is that of the merged tree.
    const std::string text =
        fill(trn("merged %zu book into %s (%s)", "merged %zu books into %s (%s)", files.size()),
             files.size(), tool::quoted(out).c_str(),
             tool::nodes(static_cast<std::uint64_t>(done.tree.size())).c_str());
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
    // Without a join no book brought notes, and there is nothing to report about them.
    if (join) {
        booknotes::reportmerged(out, *join);
    }
    return 0;
}

}  // namespace

int runmerge(const tool::Args& args) {
    return tool::guarded(1, [&] { return merge(args); });
}

}  // namespace workbench
