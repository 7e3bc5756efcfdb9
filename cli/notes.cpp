// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/notes.h"

#include "library/disk/words.h"
#include "library/notes/notes_file.h"

#include <filesystem>

namespace booknotes {

using library::fill;
using library::tr;
using library::trn;

const char* const dumpdetails = library::trlater(
    "With --notes the book's notes follow the lines, as its notes file FILE.notes holds them\n"
    "(nothing more when it has none): the comments and board labels by move order, which import\n"
    "of such a text reads too. Without it the output is the lines alone.\n");

namespace {

// The notes shown by check; the rest are counted.
constexpr std::size_t shownorders = 20;

}  // namespace

bool readnotes(const std::string& book, library::Notes& notes) {
    std::filesystem::path file;
    if (auto failure = library::notesfileof(book, file)) {
        tool::failed(*failure);
        return false;
    }
    const library::NotesLook look = library::readnotesfile(file, notes);
    if (look.failure) {
        tool::failed(*look.failure);
        return false;
    }
    if (look.fault) {
        tool::say(fill(tr("%s, %s"), tool::quoted(file.string()).c_str(),
                       library::describe(*look.fault).c_str()));
        return false;
    }
    return true;
}

bool checkrows(const std::string& file, const library::TreeBuilder& book, std::string& out) {
    library::Notes notes;
    if (!readnotes(file, notes)) {
        return false;
    }
    if (notes.size() == 0) {
        return true;
    }
    std::size_t outside = 0;
    for (const library::NotePlace& place : library::placenotes(notes, library::outline(book))) {
        if (place.inbook()) {
            continue;
        }
        if (++outside <= shownorders) {
            out += fill(tr("note: the notes of %s are kept, but the book has no such move order\n"),
                        library::ordertext(place.order).c_str());
        }
    }
    if (outside > shownorders) {
        const std::size_t more = outside - shownorders;
        out += fill(trn("note: and %zu more move order with notes that the book does not hold\n",
                        "note: and %zu more move orders with notes that the book does not hold\n",
                        more),
                    more);
    }
    return true;
}

}  // namespace booknotes
