// opening-book salvage FILE OUT: every line of FILE that can be read soundly, written to OUT as a
// save writes a book, with a report of what was kept and what was dropped. FILE is only read.

#include "cli/salvage.h"

#include "library/disk/words.h"
#include "library/rescue/book_salvage.h"

#include <sys/stat.h>

#include <iostream>
#include <string>

namespace rescue {

const char* const salvagedetails = library::trlater(
    "Reads FILE and writes to OUT (as a save writes a book; a file at OUT that is not a sound "
    "book\n"
    "is kept under a new name first) every line of FILE that can be read soundly. Both halves of\n"
    "the book mark where each record begins, so a damaged record costs only itself: a record\n"
    "whose moves go wrong keeps the moves before the fault, and after a damaged stretch the "
    "reading\n"
    "goes on from the next record that is framed soundly. A file cut short or with bytes appended\n"
    "is read with the half length its bytes bear out. Standard output says how many records and\n"
    "lines were kept, and which records (with their byte positions) were dropped or cut short.\n"
    "FILE is never changed; OUT must be another file. A sound FILE gives OUT the same lines.\n");

namespace {

// Whether two names stand for the same file (the same one behind links and other spellings).
bool samefile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

using library::fill;
using library::tr;
using library::trn;

void report(const std::string& file, const library::SalvageReport& r, tool::Output& out) {
    const std::string bytes = fill(trn("%zu byte", "%zu bytes", r.length), r.length);
    if (r.half == 0) {
        out.add(fill(tr("%s: %s, no half length could be found: nothing could be read\n"),
                     tool::quoted(file).c_str(), bytes.c_str()));
    } else {
        out.add(r.halfrecovered
                    ? fill(tr("%s: %s, read with a half length of %zu (found from its bytes: the "
                              "file is not twice that long)\n"),
                           tool::quoted(file).c_str(), bytes.c_str(), r.half)
                    : fill(tr("%s: %s, read with a half length of %zu\n"),
                           tool::quoted(file).c_str(), bytes.c_str(), r.half));
    }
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
        if (r.skipped.size() < r.skipcount) {
            out.add(fill(tr("  and %zu more\n"), r.skipcount - r.skipped.size()));
        }
    }
}

int salvage(const tool::Args& args) {
    const std::string& file = args.operands[0];
    const std::string& outname = args.operands[1];
    if (file == outname || samefile(file, outname)) {
        tool::say(fill(tr("OUT must be another file than FILE (salvage never changes %s)"),
                       tool::quoted(file).c_str()));
        return 2;
    }
    library::Buffer bytes;
    if (auto failure = library::readfile(file, bytes)) {
        return tool::failed(*failure);
    }
    library::TreeBuilder builder;
    const library::SalvageReport result = library::salvagebook(bytes.span(), builder);
    bytes = library::Buffer{};

    library::Book book(outname);
    const tool::OldBook old = tool::lookat(book);
    tool::Writing writing;
    writing.command = "salvage";
    writing.source = fill(tr("what could be read of %s"), tool::quoted(file).c_str());
    writing.force = args.force;
    tool::Output out;
    report(file, result, out);
    int lines = 0;
    if (const int status = tool::replacebook(book, old, builder, writing, &lines); status != 0) {
        out.flush();
        return status;
    }
    const int status = out.flush();
    tool::say(fill(tr("wrote %s: %s, %s"), tool::quoted(outname).c_str(),
                   tool::nodes(static_cast<std::uint64_t>(builder.nodecount())).c_str(),
                   tool::lines(static_cast<std::uint64_t>(lines)).c_str()));
    return status;
}

}  // namespace

int runsalvage(const tool::Args& args) {
    return tool::guarded(1, [&] { return salvage(args); });
}

}  // namespace rescue
