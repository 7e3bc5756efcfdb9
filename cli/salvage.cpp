// opening-book salvage FILE OUT: every line of FILE that can be read soundly, written to OUT as a
// save writes a book, with a report of what was kept and what was dropped. FILE is only read.

#include "cli/salvage.h"

#include "library/rescue/book_salvage.h"

#include <sys/stat.h>

#include <iostream>
#include <string>

namespace rescue {

const char salvagedetails[] =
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
    "same lines.\n";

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
        out.add(", no half length is borne out by its records\n");
    } else {
        out.add(", read with a half length of " + std::to_string(r.half));
        out.add(r.halfrecovered ? " (found from its bytes: the file is not twice that long)\n"
                                : "\n");
    }
    if (r.moved != 0) {
        out.add("bytes were " + std::string(r.moved > 0 ? "put in" : "taken out") + ": from byte " +
                std::to_string(r.movedfrom) + " on, the " + (r.movedscores ? "score" : "move") +
                " half was read moved by " + std::to_string(r.moved > 0 ? r.moved : -r.moved) +
                (r.moved == 1 || r.moved == -1 ? " byte\n" : " bytes\n"));
    } else if (r.half != 0 && !r.loaded && !r.bylength && r.dropcount + r.skipcount > 0) {
        out.add("the half length rests on the records before the first damage alone: nothing "
                "after it was read\n");
    }
    if (!r.alsohalves.empty()) {
        std::string others;
        for (const std::size_t h : r.alsohalves) {
            others += (others.empty() ? "" : ", ") + std::to_string(h);
        }
        out.add("the records bear out other half lengths as well (" + others +
                "): only the lines read alike with every one were kept\n");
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

    tool::Output out;
    report(file, result, out);
    if (!result.loaded && builder.nodecount() <= 1) {
        out.flush();
        std::cerr << "opening-book: no line of " << tool::quoted(file)
                  << " can be read soundly; nothing was written\n";
        return 1;
    }
    library::Book book(outname);
    const tool::OldBook old = tool::lookat(book);
    tool::Writing writing;
    writing.command = "salvage";
    writing.source = "what could be read of " + tool::quoted(file);
    writing.force = args.force;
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
