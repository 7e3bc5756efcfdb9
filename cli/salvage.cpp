// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book salvage FILE OUT: every line of FILE that can be read soundly, written to OUT as a
// save writes a book, with a report of what was kept and what was dropped. FILE is only read.

#include "cli/salvage.h"

#include "cli/notes.h"

#include "library/disk/words.h"
#include "library/rescue/book_salvage.h"

#include <iostream>
#include <optional>
#include <string>

namespace rescue {

const char* const salvagedetails = library::trlater(
    "Reads FILE and writes to OUT (as a save writes a book; a file at OUT that is not a sound\n"
    "book is kept under a new name first) every line of FILE that can be read soundly, and\n"
    "nothing it cannot vouch for. Both halves of the book mark where each record begins; a\n"
    "record is kept when they agree on it, its line follows the one before as a save writes\n"
    "lines, and it is not the damaged record or one of the few just before it. After a damage\n"
    "in a file as long as its book, reading goes on where records frame again; a file cut\n"
    "short or with bytes put in, taken out or appended is read with the half length its first\n"
    "records bear out, past the damage only when the rest of the file reads with a half moved\n"
    "by the bytes it gained or lost. Standard output says what was kept, dropped and skipped,\n"
    "with byte positions. A file from which no line can be read is a failure, and nothing is\n"
    "written. FILE is never changed; OUT must be another file. A sound FILE gives OUT the\n"
    "same lines. Every other line that was read (the records just before a damage, a damaged\n"
    "record's sound first moves, lines out of the order a save writes) goes to a second book\n"
    "beside OUT, OUT.unsure.lib (OUT without its \".lib\"), which may hold damage: look\n"
    "through it, and merge what you recognise. With nothing to vouch for, only that book is\n"
    "written, and the exit status is 1. FILE's notes (FILE.notes) go with OUT to its notes file;\n"
    "notes that cannot be read are said, and OUT is written without them.\n");

namespace {

using library::fill;
using library::tr;
using library::trn;

// Only adds text to out; salvage flushes it, before it writes a book. The rows go from the whole
// to the parts: first the half length and how it was found, then moved halves and doubts about the
// reading, and at the end the counts of records kept, dropped and skipped.
void report(const std::string& file, const library::SalvageReport& r, tool::Output& out) {
    const std::string bytes = fill(trn("%zu byte", "%zu bytes", r.length), r.length);
    // A half length of 0 stands for none found. The row then names the file's length alone, and
    // the later rows still follow with their own counts.
    if (r.half == 0) {
        out.add(fill(tr("%s: %s, no half length is borne out by its records\n"),
                     tool::quoted(file).c_str(), bytes.c_str()));
    } else {
        out.add(r.halfrecovered
                    ? fill(tr("%s: %s, read with a half length of %zu (found from its bytes: the "
                              "file is not twice that long)\n"),
                           tool::quoted(file).c_str(), bytes.c_str(), r.half)
                    : fill(tr("%s: %s, read with a half length of %zu\n"),
                           tool::quoted(file).c_str(), bytes.c_str(), r.half));
    }
    if (r.moved != 0) {
        // The sign tells the direction, above zero for bytes put in and below for bytes taken out,
        // while the text wants a plain size: -3 is told as taken out, moved by 3. The sign is
        // turned before the cast, as a negative number cast to std::size_t would become a huge
        // one.
        const std::size_t by = static_cast<std::size_t>(r.moved > 0 ? r.moved : -r.moved);
        const std::size_t from = r.movedfrom;
        // One whole sentence for each case, as a catalog needs them.
        if (r.moved > 0 && r.movedscores) {
            out.add(fill(trn("bytes were put in: from byte %zu on, the score half was read moved "
                             "by %zu byte\n",
                             "bytes were put in: from byte %zu on, the score half was read moved "
                             "by %zu bytes\n",
                             by),
                         from, by));
        } else if (r.moved > 0) {
            out.add(fill(trn("bytes were put in: from byte %zu on, the move half was read moved by "
                             "%zu byte\n",
                             "bytes were put in: from byte %zu on, the move half was read moved by "
                             "%zu bytes\n",
                             by),
                         from, by));
        } else if (r.movedscores) {
            out.add(
                fill(trn("bytes were taken out: from byte %zu on, the score half was read moved by "
                         "%zu byte\n",
                         "bytes were taken out: from byte %zu on, the score half was read moved by "
                         "%zu bytes\n",
                         by),
                     from, by));
        } else {
            out.add(
                fill(trn("bytes were taken out: from byte %zu on, the move half was read moved by "
                         "%zu byte\n",
                         "bytes were taken out: from byte %zu on, the move half was read moved by "
                         "%zu bytes\n",
                         by),
                     from, by));
        }
    } else if (r.half != 0 && !r.loaded && !r.bylength && r.dropcount + r.skipcount > 0) {
        // Said only when a half length was found, no half was moved, the file neither loaded whole
        // nor had its half length settled by its length, and something was dropped or skipped.
        // Without this row a reader could take the part after the damage for examined.
        out.add(tr("the half length rests on the records before the first damage alone: nothing "
                   "after it was read\n"));
    }
    // Stands outside the chain above, so it can follow any of its rows. It tells the user why the
    // counts below may show nothing kept although lines were read.
    if (r.askew) {
        out.add(tr("the file is as long as a book of that half length and both its filler bytes "
                   "read so, but its first record does not frame: bytes put in or taken out by "
                   "a multiple of 512 leave a file so, its records read askew; no line could be "
                   "vouched for, and every line read went to the unsure book\n"));
    }
    if (!r.alsohalves.empty()) {
        std::string others;
        for (const std::size_t h : r.alsohalves) {
            // The comma goes in front of each number but the first, so 512 and 1024 give "512,
            // 1024".
            others += (others.empty() ? "" : ", ") + std::to_string(h);
        }
        out.add(fill(tr("the records bear out other half lengths as well (%s): only the lines read "
                        "alike with every one were kept\n"),
                     others.c_str()));
    }
    // The unmarked records are a part of those kept, not an addition to them: 10 records with 2
    // unmarked are 10 in all. Singular or plural follows the number of records in both texts.
    out.add(r.unmarked > 0
                ? fill(trn("kept %zu record whole (%zu of them without the 0 that marks a "
                           "record's start)\n",
                           "kept %zu records whole (%zu of them without the 0 that marks a "
                           "record's start)\n",
                           r.records),
                       r.records, r.unmarked)
                : fill(trn("kept %zu record whole\n", "kept %zu records whole\n", r.records),
                       r.records));
    if (r.dropcount > 0) {
        out.add(fill(trn("dropped or cut short %zu record:\n",
                         "dropped or cut short %zu records:\n", r.dropcount),
                     r.dropcount));
        for (const library::SalvageDrop& drop : r.drops) {
            out.add("  " + library::describe(drop) + "\n");
        }
        // The list may hold fewer entries than were counted. With 25 dropped and 20 listed the row
        // says 5 more, and the comparison keeps the unsigned subtraction from wrapping.
        if (r.drops.size() < r.dropcount) {
            out.add(fill(tr("  and %zu more\n"), r.dropcount - r.drops.size()));
        }
    }
    if (r.skipcount > 0) {
        out.add(fill(trn("skipped %zu stretch:\n", "skipped %zu stretches:\n", r.skipcount),
                     r.skipcount));
        for (const library::SkippedRange& range : r.skipped) {
            out.add("  " + library::describe(range) + "\n");
        }
        // As with the drops, skipcount is the full number and skipped may hold only some of the
        // stretches.
        if (r.skipped.size() < r.skipcount) {
            out.add(fill(tr("  and %zu more\n"), r.skipcount - r.skipped.size()));
        }
    }
}

// The unsure book beside OUT: "rescued.lib" gives "rescued.unsure.lib", a name without ".lib"
// gets ".unsure.lib" added, so that the editor and the tool open it as a book.
std::string unsurename(const std::string& out) {
    const std::string ending = ".lib";
    // The size is tested first, as the later subtractions would wrap on a shorter name. It must be
    // longer than the ending, and no '/' may stand just before it, so a file called just ".lib"
    // counts as a name without the ending: "dir/.lib" gives "dir/.lib.unsure.lib". The match is
    // exact, so "a.LIB" gives "a.LIB.unsure.lib".
    const bool lib = out.size() > ending.size() &&
                     out.compare(out.size() - ending.size(), ending.size(), ending) == 0 &&
                     out[out.size() - ending.size() - 1] != '/';
    return (lib ? out.substr(0, out.size() - ending.size()) : out) + ".unsure" + ending;
}

// Writes a tree as the book `name` (a file there that is not a sound book is kept first) and
// says so: 0, or the failure's exit status.
int write(const std::string& name, const library::TreeBuilder& tree, const std::string& source,
          bool force, const char* said, const library::Notes* notes = nullptr) {
    library::Book book(name);
    // write.parts holds a pointer to this outline, so it has to live until tool::rewrite is done.
    const library::Outline salvaged = library::outline(tree);
    library::BookWrite write;
    write.parts = {&salvaged};
    write.force = force;
    tool::Writing writing;
    writing.command = "salvage";
    writing.source = source;
    writing.parts = {writing.source};
    // Declared out here rather than inside the if, because write and writing both keep a pointer
    // to the join and it is read once more for the report at the end. It stays unset for the
    // unsure book, which is passed no notes, and for empty notes.
    std::optional<library::NotesJoin> join;
    if (notes != nullptr && !notes->empty()) {
        join.emplace(std::vector<const library::Notes*>{notes});
        write.notes = &*join;
        writing.notes = &*join;
    }
    writing.notabook = tr("salvage writes its books at OUT and beside it; salvage --force writes "
                          "the book over it, keeping it under a new name first");
    library::BookWritten done;
    // A status other than 0 ends here, so that the message below never claims a book that was not
    // written.
    if (const int status = tool::rewrite(book, write, writing, done); status != 0) {
        return status;
    }
    // The text in said has to take three strings in this order: the book's name, its nodes and its
    // lines. A new caller must pass a text of that shape.
    tool::say(fill(said, tool::quoted(name).c_str(),
                   tool::nodes(static_cast<std::uint64_t>(tree.nodecount())).c_str(),
                   tool::lines(static_cast<std::uint64_t>(done.lines)).c_str()));
    if (join) {
        booknotes::reportmerged(name, *join);
    }
    return 0;
}

// Reads FILE once, sorts its lines into a vouched tree and an unsure one, reports, and then writes
// up to two books. The exit status is 2 when the names clash and 0 when OUT was written and
// nothing failed after it; with nothing vouched for it is 1, even if the unsure book was written.
int salvage(const tool::Args& args) {
    const std::string& file = args.operands[0];
    const std::string& outname = args.operands[1];
    const std::string unsurebook = unsurename(outname);
    // Checked before a byte is read or written. Names are compared as text and also through
    // tool::samefile, as one file can go by two names. The unsure book counts as well: FILE
    // "a.unsure.lib" with OUT "a.lib" is refused, since the second book would land on FILE.
    if (file == outname || tool::samefile(file, outname) || file == unsurebook ||
        tool::samefile(file, unsurebook)) {
        tool::say(fill(tr("OUT must be another file than FILE, and so must %s beside it (salvage "
                          "never changes %s)"),
                       tool::quoted(unsurebook).c_str(), tool::quoted(file).c_str()));
        return 2;
    }
    library::Buffer bytes;
    if (auto failure = library::readfile(file, bytes)) {
        return tool::failed(*failure);
    }
    library::TreeBuilder builder;
    library::TreeBuilder unsure;
    const library::SalvageReport result = library::salvageinplace(bytes.span(), builder, &unsure);
    // Gives the file's bytes back before the books are built and written, so they are not held in
    // memory beside both trees. The trees and the result are used after this point and so must not
    // refer to the buffer.
    bytes = library::Buffer{};
    // The notes of a damaged book may well be sound: they go with what is vouched for.
    library::Notes notes;
    std::filesystem::path notesfile;
    // notesfileof returns a failure or nothing, so the "!" means that the name was found. Without
    // a name the notes stay empty and the salvage goes on.
    if (!library::notesfileof(file, notesfile)) {
        const library::NotesLook look = library::readnotesfile(notesfile, notes);
        if (look.failure || look.fault) {
            tool::say(fill(tr("%s; OUT is written without the notes"),
                           tool::notesproblem(notesfile, look).c_str()));
            // Drops whatever was read before the trouble, so that OUT never gets half of a notes
            // file; write then sees empty notes and makes no join.
            notes = library::Notes{};
        }
    }

    tool::Output out;
    report(file, result, out);
    // A tree always counts its start, so a count of 1 means no moves. The loaded flag is needed
    // for a file that reads whole and yet has none: it is vouched for with a count of 1, while a
    // damaged file with that count is not.
    const bool vouched = result.loaded || builder.nodecount() > 1;
    if (!vouched && unsure.nodecount() <= 1) {
        // The report is printed even when nothing can be written, as it tells why. Its status is
        // not needed, the return being 1 in any case.
        out.flush();
        tool::say(fill(tr("no line of %s can be read soundly; nothing was written"),
                       tool::quoted(file).c_str()));
        return 1;
    }
    // The report goes out before the first book is written, so a failure to print it ends the
    // command with no file made or replaced.
    if (const int status = out.flush(); status != 0) {
        return status;
    }
    if (vouched) {
        // Only OUT is given the notes. If this write fails the command ends, and the unsure book
        // is not written either.
        if (const int status =
                write(outname, builder, fill(tr("what could be read of %s"), tool::quoted(file).c_str()),
                      args.force, tr("wrote %s: %s, %s"), &notes);
            status != 0) {
            return status;
        }
    } else {
        tool::say(fill(tr("no line of %s can be vouched for; nothing was written to %s"),
                       tool::quoted(file).c_str(), tool::quoted(outname).c_str()));
    }
    // An unsure tree with no moves makes no second file, so a sound FILE leaves OUT alone.
    if (unsure.nodecount() > 1) {
        if (const int status = write(
                unsurebook, unsure,
                fill(tr("what was read of %s but cannot be vouched for"), tool::quoted(file).c_str()),
                args.force, tr("wrote %s: %s, %s read but not vouched for (they may hold damage)"));
            status != 0) {
            return status;
        }
    }
    // Getting here with nothing vouched for means that the unsure book was written; the 1 still
    // tells a script that there is no OUT from this run.
    return vouched ? 0 : 1;
}

}  // namespace

int runsalvage(const tool::Args& args) {
    return tool::guarded(1, [&] { return salvage(args); });
}

}  // namespace rescue
