// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book import and export: books from texts and RenLib libraries (and the choice of the
// import for --format), and the book as text, as a RenLib library or as an SGF tree.

#include "cli/exchange.h"

#include "cli/notes.h"
#include "cli/sources.h"
#include "library/disk/file_io.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_export.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_sgf.h"
#include "library/exchange/book_text.h"
#include "library/exchange/source_kind.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace exchange {

using library::fill;
using library::tr;
using library::trn;
using tool::say;

// Turns outside forms of an opening book into import sources, and a stored book into a text,
// RenLib or SGF file. On import, runimport picks a reader from --format, or leaves the choice to
// the bytes, and passes each source to readone; the reader parses into a TreeBuilder and fills one
// ReadSource with lines, notes and report text. writeimport runs once, after the last source has
// read without error, so a bad source keeps the whole import from being written. On export,
// exportbook renders the book in memory and hands the bytes to writeexport, which may refuse to
// replace an existing file.
const char* const exportdetails = library::trlater(
    "Writes the book FILE as the file OUT: as text, what dump prints (the default, or\n"
    "--format text), with --format renlib as a RenLib 3.4 library that RenLib opens (the\n"
    "first moves as siblings under the root), or with --format sgf as one SGF game tree\n"
    "(FF[4] GM[4] SZ[15] CA[UTF-8], each position's continuations as variations): the same\n"
    "tree, each position's continuations in the book's order, each move's score as its\n"
    "comment \"score N\" (import reads it back). A RenLib library or an SGF tree also carries\n"
    "the book's notes (FILE.notes) on the moves the book holds: a move's comment with its score\n"
    "as the last line, the labels as RenLib board texts or SGF LB[]. The empty book is a\n"
    "library of the root alone, an SGF tree of its root. OUT is written as a save writes the\n"
    "book, atomically. An existing OUT is replaced only when it is an earlier export that no\n"
    "one has changed since (an export marks the file it writes with the digest of its bytes)\n"
    "or already holds the very bytes; anything else (a book, a text edited by hand, a library\n"
    "saved by RenLib) is refused, and --force keeps it under a new name before writing.\n");

namespace {

// The text of an option's value, or nullptr.
const std::string* formatof(const tool::Args& args) {
    // nullptr means that --format was not given, which exportbook takes as text and runimport as
    // leave to go by the source's bytes.
    return args.value("--format");
}

// A major version of 0 stands for a library without a header; otherwise both numbers are printed
// as they are, so major 3 and minor 4 give "RenLib 3.4".
std::string versionof(const library::RenlibRead& read) {
    if (read.major == 0) {
        return tr("RenLib, without header");
    }
    return fill(tr("RenLib %d.%d"), read.major, read.minor);
}

// What a library gave, for the import's report.
void report(const library::RenlibRead& read, std::uint8_t score, ReadSource& into) {
    // Moves scored by a comment and moves that took the fallback score add up to the moves read:
    // 12 scored and 3 defaulted at 50 give 15 moves, followed by ", 12 scored by their comment and
    // 3 at 50".
    const std::size_t moves = read.scored + read.defaulted;
    const std::string scored =
        fill(trn(", %zu scored by its comment and %zu at %d",
                 ", %zu scored by their comment and %zu at %d", read.scored),
             read.scored, read.defaulted, int{score});
    into.what = versionof(read);
    into.moves = readmoves(moves, true) + scored;
    into.newmoves = readmoves(moves, false) + scored;
    // What the library held that the book does not keep: comments and board texts of passes,
    // entries that are no moves and moves not entered, old comments, marks.
    std::vector<std::string> dropped;
    if (read.comments > 0) {
        dropped.push_back(fill(trn("%zu comment", "%zu comments", read.comments), read.comments));
    }
    if (read.marks > 0) {
        dropped.push_back(fill(trn("%zu mark", "%zu marks", read.marks), read.marks));
    }
    if (read.boardtexts > 0) {
        dropped.push_back(
            fill(trn("%zu board text", "%zu board texts", read.boardtexts), read.boardtexts));
    }
    reportnotkept(dropped, into.notes);
    std::vector<std::string> others;
    if (read.nomove > 0) {
        others.push_back(
            fill(trn("%zu entry without a move", "%zu entries without a move", read.nomove),
                 read.nomove));
    }
    reportended(read.passes, read.offboard, read.takencell, others, read.below, into.notes);
}

// Reads one RenLib library and fills the ReadSource with it. The results go to locals first and
// reach into only after the parse has succeeded, so a failed source hands over no lines, notes or
// counts. Returns 0, or 1 after a message.
int importlibrary(const ImportOptions& options, const std::string& source,
                  std::span<const std::uint8_t> bytes, ReadSource& into) {
    const std::uint8_t score = options.score;
    library::TreeBuilder builder;
    library::RenlibRead read;
    library::Notes notes;
    if (const auto fault =
            library::parserenlib(bytes, builder, score, &read, options.depth, &notes)) {
        if (read.fit.cut) {
            return refusefit(source, read.fit);
        }
        say(fill(tr("%s, %s; nothing was written"), source.c_str(),
                 library::describe(*fault).c_str()));
        return 1;
    }
    // defaultednodes goes along so that the import can tell a move that only took options.score
    // from one that carried a score of its own.
    into.lines = library::ImportSource(builder, &read.defaultednodes);
    into.booknotes = std::move(notes);
    report(read, score, into);
    reportdepth(read.fit, into.notes);
    return 0;
}

// Works in three stages: check the arguments, render the whole book in memory, then let
// writeexport place the bytes. OUT is not written before the last stage, so a book or notes file
// that does not read leaves it alone. Returns 2 when OUT is the book itself, 1 for a file error or
// a refused replacement, 0 once the export is written.
int exportbook(const tool::Args& args) {
    const std::string* format = formatof(args);
    if (format != nullptr && *format != "text" && *format != "renlib" && *format != "sgf") {
        return tool::usageerror("export",
                                fill(tr("export --format takes text, renlib or sgf, not %s"),
                                     tool::quoted(*format).c_str()));
    }
    const bool renlib = format != nullptr && *format == "renlib";
    const bool sgf = format != nullptr && *format == "sgf";
    const std::string& out = args.operands[0];
    const std::string& file = tool::bookof(args, 1);
    // Tested before the book is read, because writing here would replace the book with its own
    // export. One file can be named in two ways, which is why the message prints both names.
    if (tool::samefile(out, file)) {
        say(fill(tr("%s is the book it exports (%s); nothing was written (an export goes to "
                    "another file)"),
                 tool::quoted(out).c_str(), tool::quoted(file).c_str()));
        return 2;
    }
    const auto book = tool::readoutline(file);
    if (!book) {
        return 1;
    }
    library::Notes notes;
    // Notes are read only for the two forms that carry them, so a text export does not fail over a
    // notes file that cannot be read.
    if ((renlib || sgf) && !booknotes::readnotes(file, notes)) {
        return 1;
    }
    library::Bytes lib;
    std::string text;
    if (renlib) {
        lib = library::writerenlib(*book, &notes);
    } else if (sgf) {
        text = library::writesgf(*book, &notes);
    } else {
        text = library::linestext(*book);
    }
    // Only the buffer of the chosen form is filled. The span views it without owning it, so lib
    // and text must stay alive and unchanged until writeexport has returned.
    const std::span<const std::uint8_t> bytes =
        renlib ? std::span<const std::uint8_t>(lib)
               : std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                               text.size());
    library::ExportResult result;
    // Failure and refusal are separate outcomes: a failure is an error in writing, while
    // result.refused means that OUT was left in place because it is not known to be an untouched
    // export.
    if (auto failure = library::writeexport(out, bytes, args.force, &result)) {
        return tool::failed(*failure);
    }
    const std::string outname = tool::quoted(out);
    if (result.refused) {
        library::TreeBuilder other;
        // readbook returns a failure or nothing, so the negation is true when OUT reads as a book.
        // This read serves the message alone, which then gives the size of that book; the refusal
        // is already decided.
        const bool isbook = !library::readbook(out, other);
        say(isbook ? fill(tr("%s is a book of %s, not an export; not replaced (export --force "
                             "keeps it under a new name and writes the export)"),
                          outname.c_str(),
                          tool::nodes(static_cast<std::uint64_t>(other.nodecount())).c_str())
                   : fill(tr("%s is not an earlier export, or was changed since; not replaced "
                             "(export --force keeps it under a new name and writes the export)"),
                          outname.c_str()));
        return 1;
    }
    if (!result.kept.empty()) {
        say(fill(tr("%s was kept as %s before the export was written"), outname.c_str(),
                 tool::quoted(result.kept.string()).c_str()));
    }
    // Counts lines as leaves. Node 0 is the root and is skipped, so a book of the root alone has 0
    // lines; h8 followed by either i9 or g7 has two leaves and reports 2 lines, while the node
    // count beside it is 4, root included.
    int lines = 0;
    for (std::int32_t i = 1; i < book->size(); ++i) {
        lines += book->leaf(i) ? 1 : 0;
    }
    const std::string what =
        fill(tr("%s, %s"), tool::nodes(static_cast<std::uint64_t>(book->size())).c_str(),
             tool::lines(static_cast<std::uint64_t>(lines)).c_str());
    say(renlib ? fill(tr("exported %s (%s) to %s as a RenLib 3.4 library"),
                      tool::quoted(file).c_str(), what.c_str(), outname.c_str())
        : sgf  ? fill(tr("exported %s (%s) to %s as an SGF game tree"), tool::quoted(file).c_str(),
                      what.c_str(), outname.c_str())
              : fill(tr("exported %s (%s) to %s as text"), tool::quoted(file).c_str(), what.c_str(),
                     outname.c_str()));
    // Without the mark a later export cannot tell this file for its own, so only equal bytes let
    // it pass without --force.
    if (!result.marked) {
        say(fill(tr("note: the file system of %s keeps no extended attributes, so the next export "
                    "over it will need --force unless the book is unchanged"),
                 outname.c_str()));
    }
    return 0;
}

}  // namespace

namespace {

// Reads a source as text under the same contract as importlibrary, except that a fault is reported
// with its line number and the notes are parsed straight into into.booknotes.
int importtext(const ImportOptions& options, const std::string& source,
               std::span<const std::uint8_t> bytes, ReadSource& into) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    library::TreeBuilder builder;
    library::TextRead read;
    const library::TextOptions how{options.score, options.depth};
    if (auto fault = library::parsetext(text, builder, how, &read, &into.booknotes)) {
        if (read.fit.cut) {
            return refusefit(source, read.fit);
        }
        say(fill(tr("%s, line %zu: %s; nothing was written"), source.c_str(),
                 static_cast<std::size_t>(fault->line), fault->reason.c_str()));
        return 1;
    }
    into.lines = library::ImportSource(builder, &read.defaultednodes);
    // The node count includes the root, which is no move: a text of the one line h8 i9 builds 3
    // nodes and reports 2 moves.
    const auto moves = static_cast<std::size_t>(builder.nodecount() - 1);
    const std::string scored = fill(tr(", %zu scored in the text and %zu at %d"), read.scored,
                                    read.defaultednodes.size(), int{options.score});
    into.what = tr("text");
    into.moves = readmoves(moves, true) + scored;
    into.newmoves = readmoves(moves, false) + scored;
    reportdepth(read.fit, into.notes);
    return 0;
}

// A book given to import: merge is what adds a book's lines to another.
int refusebook(const tool::Args& args, const std::string& given, const std::string& source) {
    // The suggested command depends on how the source was given. With --add the book stands both
    // as OUT and as the first input, so that its own lines are part of the merge: a.book and
    // new.book give "merge a.book a.book new.book". Standard input has no name to put in a
    // command, so "-" gets the general form.
    const std::string file = library::shellword(importbook(args));
    const std::string merge =
        given == "-" ? std::string("opening-book merge OUT FILE...")
        : args.has("--add")
            ? fill("opening-book merge %s %s %s", file.c_str(), file.c_str(),
                   library::shellword(given).c_str())
            : fill("opening-book merge %s %s", file.c_str(), library::shellword(given).c_str());
    say(fill(tr("%s is a book, not a source to import; merge writes a book's lines into another: "
                "%s"),
             source.c_str(), merge.c_str()));
    return 1;
}

using Import = int (*)(const ImportOptions&, const std::string&, std::span<const std::uint8_t>,
                       ReadSource&);

// A source's bytes (given on the command line, source in messages) read as the form its bytes
// are (library::sourcekind), which standard error names when it is not a text; a book or bytes
// of no form are refused.
int importbykind(const tool::Args& args, const ImportOptions& options, const std::string& given,
                 const std::string& source, std::span<const std::uint8_t> bytes,
                 ReadSource& into) {
    const library::SourceKind kind = library::sourcekind(bytes);
    switch (kind) {
    case library::SourceKind::text: return importtext(options, source, bytes, into);
    case library::SourceKind::book:
        // The empty file, every reader's empty book, reads as the empty text.
        return bytes.empty() ? importtext(options, source, bytes, into)
                             : refusebook(args, given, source);
    case library::SourceKind::unknown:
        say(fill(tr("%s is none of the forms import reads (a text of lines as dump prints them, a "
                    "RenLib library, an SGF tree, a Piskvork game record); nothing was written "
                    "(import --format FORM reads it as one of them)"),
                 source.c_str()));
        return 1;
    case library::SourceKind::renlib:
    case library::SourceKind::sgf:
    case library::SourceKind::psq: break;
    }
    say(fill(tr("%s is %s, by its bytes (import --format FORM reads it as another form)"),
             source.c_str(), library::describe(kind).c_str()));
    // Only the three kinds that break out of the switch arrive here, so the last branch stands for
    // psq without a test; a new kind has to be placed in the switch first.
    const Import import = kind == library::SourceKind::renlib ? importlibrary
                          : kind == library::SourceKind::sgf  ? importsgf
                                                              : importpsq;
    return import(options, source, bytes, into);
}

// After a source did not read as --format said: what its bytes are, when they are another form,
// with the --format that reads it (a book is told to merge; bytes of no form add nothing).
void saywhatitis(const tool::Args& args, const std::string& given, const std::string& source,
                 std::span<const std::uint8_t> bytes) {
    const library::SourceKind kind = library::sourcekind(bytes);
    const char* format = nullptr;
    switch (kind) {
    case library::SourceKind::book:
        if (!bytes.empty()) {
            // Called for its message alone; the caller already holds the failing status of the
            // import.
            refusebook(args, given, source);
        }
        return;
    case library::SourceKind::unknown: return;
    case library::SourceKind::text: format = "text"; break;
    case library::SourceKind::renlib: format = "renlib"; break;
    case library::SourceKind::sgf: format = "sgf"; break;
    case library::SourceKind::psq: format = "psq"; break;
    }
    // Bytes that are of the form --format named add nothing, as the reader has already said what
    // is wrong with them.
    if (*formatof(args) != format) {
        say(fill(tr("%s is %s by its bytes: import --format %s reads it, and so does import "
                    "without --format"),
                 source.c_str(), library::describe(kind).c_str(), format));
    }
}

// One source named on the command line, read whole and into lines, as --format says or as its
// bytes are (import, nullptr); 0, or the exit status after a message.
int readone(const tool::Args& args, const ImportOptions& options, Import import,
            const std::string& given, TextReader readtext, ReadSource& into) {
    library::Buffer file;
    library::Bytes stream;
    // A text, or a source read by its bytes, may come from standard input.
    const bool textlike = import == nullptr || import == importtext;
    if (textlike) {
        if (auto failure = readtext(given, file, stream)) {
            return tool::failed(*failure);
        }
    } else if (!readsource(given, file)) {
        return 1;
    }
    const bool piped = textlike && given == "-";
    into.name = piped ? std::string(tr("standard input")) : tool::quoted(given);
    // The bytes sit in stream for standard input and in file otherwise; both locals outlive the
    // import call that views them.
    const std::span<const std::uint8_t> bytes =
        piped ? std::span<const std::uint8_t>(stream) : file.span();
    if (import == nullptr) {
        return importbykind(args, options, given, into.name, bytes, into);
    }
    const int status = import(options, into.name, bytes, into);
    if (status != 0) {
        saywhatitis(args, given, into.name, bytes);
    }
    return status;
}

}  // namespace

int runimport(const tool::Args& args, TextReader readtext) {
    ImportOptions options;
    if (const int status = importoptions(args, options); status != 0) {
        return status;
    }
    Import import = nullptr;
    if (const std::string* format = formatof(args)) {
        import = *format == "text"     ? importtext
                 : *format == "renlib" ? importlibrary
                 : *format == "sgf"    ? importsgf
                 : *format == "psq"    ? importpsq
                                       : nullptr;
        if (import == nullptr) {
            return tool::usageerror(
                "import", fill(tr("import --format takes text, renlib, sgf or psq, not %s"),
                               tool::quoted(*format).c_str()));
        }
    }
    const bool into = args.value("--into") != nullptr;
    if (!into && args.operands.size() > 2) {
        return tool::usageerror(
            "import", fill(tr("import takes one SOURCE and the book FILE; several sources go "
                              "with --into FILE: %s"),
                           intocommand(args, args.has("--add")).c_str()));
    }
    // Without --into the first operand is the source and a second one is the book, so only the
    // first is read.
    const std::vector<std::string> given =
        into ? args.operands : std::vector<std::string>{args.operands[0]};
    // Standard input can be read through only once, so a second "-" would find nothing left. The
    // check covers just the readers that take "-" that way.
    if (import == nullptr || import == importtext) {
        if (std::count(given.begin(), given.end(), "-") > 1) {
            return tool::usageerror("import",
                                    tr("standard input (-) is named twice among the sources"));
        }
    }
    return tool::guarded(1, [&] {
        // Every source read and checked before anything is written.
        std::vector<ReadSource> sources(given.size());
        for (std::size_t k = 0; k < given.size(); ++k) {
            if (const int status = readone(args, options, import, given[k], readtext, sources[k]);
                status != 0) {
                return status;
            }
        }
        return writeimport(args, options, sources);
    });
}

int runexport(const tool::Args& args) {
    return tool::guarded(1, [&] { return exportbook(args); });
}

}  // namespace exchange
