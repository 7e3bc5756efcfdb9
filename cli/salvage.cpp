// opening-book salvage FILE OUT: every line of FILE that can be read soundly, written to OUT as a
// save writes a book, with a report of what was kept and what was dropped. FILE is only read.

#include "cli/salvage.h"

#include "library/rescue/book_salvage.h"

#include <sys/stat.h>

#include <iostream>
#include <string>

namespace rescue {

const char salvagedetails[] =
    "Reads FILE and writes to OUT (as a save writes a book; a file at OUT that is not a sound "
    "book\n"
    "is kept under a new name first) every line of FILE that can be read soundly. Both halves of\n"
    "the book mark where each record begins, so a damaged record costs only itself: a record\n"
    "whose moves go wrong keeps the moves before the fault, and after a damaged stretch the "
    "reading\n"
    "goes on from the next record that is framed soundly. A file cut short or with bytes appended\n"
    "is read with the half length its bytes bear out. Standard output says how many records and\n"
    "lines were kept, and which records (with their byte positions) were dropped or cut short.\n"
    "FILE is never changed; OUT must be another file. A sound FILE gives OUT the same lines.\n";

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

void report(const std::string& file, const library::SalvageReport& r, tool::Output& out) {
    out.add(tool::quoted(file) + ": " + tool::plural(r.length, "byte", "bytes"));
    if (r.half == 0) {
        out.add(", no half length could be found: nothing could be read\n");
    } else {
        out.add(", read with a half length of " + std::to_string(r.half));
        out.add(r.halfrecovered ? " (found from its bytes: the file is not twice that long)\n"
                                : "\n");
    }
    out.add("kept " + tool::plural(r.records, "record", "records") + " whole");
    if (r.unmarked > 0) {
        out.add(" (" + std::to_string(r.unmarked) +
                " of them without the 0 that marks a record's start)");
    }
    out.add("\n");
    if (r.dropcount > 0) {
        out.add("dropped or cut short " + tool::plural(r.dropcount, "record", "records") + ":\n");
        for (const library::SalvageDrop& drop : r.drops) {
            out.add("  " + library::describe(drop) + "\n");
        }
        if (r.drops.size() < r.dropcount) {
            out.add("  and " + std::to_string(r.dropcount - r.drops.size()) + " more\n");
        }
    }
    if (r.skipcount > 0) {
        out.add("skipped " + tool::plural(r.skipcount, "stretch", "stretches") + ":\n");
        for (const library::SkippedRange& range : r.skipped) {
            out.add("  " + library::describe(range) + "\n");
        }
        if (r.skipped.size() < r.skipcount) {
            out.add("  and " + std::to_string(r.skipcount - r.skipped.size()) + " more\n");
        }
    }
}

int salvage(const tool::Args& args) {
    const std::string& file = args.operands[0];
    const std::string& outname = args.operands[1];
    if (file == outname || samefile(file, outname)) {
        std::cerr << "opening-book: OUT must be another file than FILE (salvage never changes "
                  << tool::quoted(file) << ")\n";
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
    writing.source = "what could be read of " + tool::quoted(file);
    writing.force = args.force;
    tool::Output out;
    report(file, result, out);
    int lines = 0;
    if (const int status = tool::replacebook(book, old, builder, writing, &lines); status != 0) {
        out.flush();
        return status;
    }
    out.add("wrote " + tool::quoted(outname) + ": " +
            tool::plural(static_cast<std::size_t>(builder.nodecount()), "node", "nodes") + ", " +
            tool::plural(static_cast<std::size_t>(lines), "line", "lines") + "\n");
    return out.flush();
}

}  // namespace

int runsalvage(const tool::Args& args) {
    return tool::guarded(1, [&] { return salvage(args); });
}

}  // namespace rescue
