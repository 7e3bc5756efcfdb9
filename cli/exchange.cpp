// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book import and export: what the imports share (their options, the refusal of a source
// larger than the tables, the write), books from texts and RenLib libraries, and the book as text,
// as a RenLib library or as an SGF tree.

#include "cli/exchange.h"

#include "library/disk/file_io.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_export.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_sgf.h"
#include "library/exchange/book_text.h"
#include "library/exchange/source_kind.h"

#include <iostream>
#include <string>
#include <vector>

namespace exchange {

using library::fill;
using library::tr;
using library::trn;
using tool::say;

const char* const importdetails = library::trlater(
    "Without --format, SOURCE is read as the form its bytes are (standard error names it when it\n"
    "is not a text); a book, or a file of none of these forms, is refused and merge adds a\n"
    "book's lines. --format text, renlib, sgf or psq reads SOURCE as that form whatever its\n"
    "bytes. A text holds one line of moves per row, as dump prints them (- reads standard input,\n"
    "of any form); a move without a score (\"h8\" rather than \"h8:50\") gets --score N (0 to\n"
    "255, default 50). A RenLib library is of versions 3.0 to 3.4, or the old form without\n"
    "header. An SGF file holds one or more game trees (FF[3], FF[4]; 15 x 15, GM[4], or GM[1]\n"
    "or GM[5] with SZ[15]; a tree of another game or board, or whose root sets up stones, is\n"
    "passed over and named), every variation a line, and the root's RU[] is reported as the\n"
    "source's rule. A Piskvork game record (15 x 15) is one line. Every line is entered as\n"
    "loading does: a move already in the tree is followed and keeps its first score; a new move\n"
    "takes the score its source gives it (a RenLib or SGF comment that is exactly \"score N\", an\n"
    "SGF V[] of 0 to 255), else --score N. Comments, marks and board texts are not kept:\n"
    "standard error says how many were dropped. A pass, a move off the board or on a cell its\n"
    "line already holds, a move of the wrong colour, set-up stones, and an entry that is no move\n"
    "end their line there (counted).\n"
    "--depth N keeps the first N moves of every line (1 to 225). A damaged source is refused\n"
    "with its byte or line and nothing is written; so is a source the tables cannot hold (more\n"
    "than 100 continuations of a position, more than 30000 nodes), and the message names the\n"
    "largest --depth at which it fits.\n"
    "With --add the lines are added to the book FILE's own (a missing FILE is the empty book):\n"
    "its moves keep their scores, and standard error says how many moves were new. Without it\n"
    "FILE is replaced, as a save writes it; when the new book lacks some of FILE's lines, or\n"
    "would give a move of FILE a default score, FILE is first kept under a new name\n"
    "(FILE.kept-<date>-<time>) and standard error says how many lines it drops. A source\n"
    "with no line replaces a book with lines only with --force.\n");

const char* const exportdetails = library::trlater(
    "Writes the book FILE as the file OUT: as text, what dump prints (the default, or\n"
    "--format text), with --format renlib as a RenLib 3.4 library that RenLib opens (the\n"
    "first moves as siblings under the root), or with --format sgf as one SGF game tree\n"
    "(FF[4] GM[4] SZ[15] CA[UTF-8], each position's continuations as variations): the same\n"
    "tree, each position's continuations in the book's order, each move's score as its\n"
    "comment \"score N\" (import reads it back). The empty book is a library of the root\n"
    "alone, an SGF tree of its root. OUT is written as a save writes the book, atomically. An\n"
    "existing OUT is replaced only when it is an earlier export that no one has changed since\n"
    "(an export marks the file it writes with the digest of its bytes) or already holds the\n"
    "very bytes; anything else (a book, a text edited by hand, a library saved by RenLib) is\n"
    "refused, and --force keeps it under a new name before writing.\n");

namespace {

// The text of an option's value, or nullptr.
const std::string* formatof(const tool::Args& args) {
    return args.value("--format");
}

// A number from 0 to most in decimal, or -1.
int numberof(const std::string& given, int most) {
    if (given.empty() || given.size() > 3 ||
        given.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    const int value = std::stoi(given);
    return value <= most ? value : -1;
}

std::string versionof(const library::RenlibRead& read) {
    if (read.major == 0) {
        return tr("RenLib, without header");
    }
    return fill(tr("RenLib %d.%d"), read.major, read.minor);
}

void report(const std::string& source, const std::string& file, int nodes,
            const library::RenlibRead& read, std::uint8_t score, bool added) {
    const std::size_t moves = read.scored + read.defaulted;
    reportstart(source, versionof(read), file, nodes,
                readmoves(moves, added) +
                    fill(trn(", %zu scored by its comment and %zu at %d",
                             ", %zu scored by their comment and %zu at %d", read.scored),
                         read.scored, read.defaulted, int{score}),
                added);
    say(fill(tr("not kept: %s"),
             tool::listed(
                 {fill(trn("%zu comment", "%zu comments", read.comments), read.comments),
                  fill(trn("%zu mark", "%zu marks", read.marks), read.marks),
                  fill(trn("%zu board text", "%zu board texts", read.boardtexts), read.boardtexts)})
                 .c_str()));
    std::vector<std::string> others;
    if (read.nomove > 0) {
        others.push_back(
            fill(trn("%zu entry without a move", "%zu entries without a move", read.nomove),
                 read.nomove));
    }
    reportended(read.passes, read.offboard, read.takencell, others, read.below);
}

int importlibrary(const tool::Args& args, const ImportOptions& options, const std::string& source,
                  std::span<const std::uint8_t> bytes) {
    const std::uint8_t score = options.score;
    const std::string& file = tool::bookof(args, 1);
    library::TreeBuilder builder;
    library::RenlibRead read;
    if (const auto fault = library::parserenlib(bytes, builder, score, &read, options.depth)) {
        if (read.fit.cut) {
            return refusefit(source, read.fit);
        }
        say(fill(tr("%s, %s; nothing was written"), source.c_str(),
                 library::describe(*fault).c_str()));
        return 1;
    }
    library::Book book(file);
    if (const int status = writeimport(args, book, builder, source, &read.defaultednodes);
        status != 0) {
        return status;
    }
    report(source, file, builder.nodecount(), read, score, args.has("--add"));
    reportdepth(read.fit);
    return 0;
}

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
    const auto book = tool::readoutline(file);
    if (!book) {
        return 1;
    }
    library::Bytes lib;
    std::string text;
    if (renlib) {
        lib = library::writerenlib(*book);
    } else if (sgf) {
        text = library::writesgf(*book);
    } else {
        text = library::linestext(*book);
    }
    const std::span<const std::uint8_t> bytes =
        renlib ? std::span<const std::uint8_t>(lib)
               : std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                               text.size());
    library::ExportResult result;
    if (auto failure = library::writeexport(out, bytes, args.force, &result)) {
        return tool::failed(*failure);
    }
    const std::string outname = tool::quoted(out);
    if (result.refused) {
        library::TreeBuilder other;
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
    if (!result.marked) {
        say(fill(tr("note: the file system of %s keeps no extended attributes, so the next export "
                    "over it will need --force unless the book is unchanged"),
                 outname.c_str()));
    }
    return 0;
}

}  // namespace

int writeimport(const tool::Args& args, library::Book& book, const library::TreeBuilder& tree,
                const std::string& source, const std::vector<std::int32_t>* unchosen) {
    const tool::OldBook old = tool::lookat(book);
    tool::Writing writing;
    writing.command = "import";
    writing.source = source;
    writing.force = args.force;
    if (!args.has("--add")) {
        writing.unchosen = unchosen;
        writing.addinstead = library::trlater("import --add adds to the book instead");
        return tool::replacebook(book, old, tree, writing);
    }
    library::TreeBuilder merged;
    std::size_t conflicts = 0;
    if (!tool::addtobook(book, old, tree, source, merged, &conflicts)) {
        return 1;
    }
    int lines = 0;
    if (const int status = tool::replacebook(book, old, merged, writing, &lines); status != 0) {
        return status;
    }
    const auto added = static_cast<std::size_t>(merged.nodecount() - old.tree.size());
    std::string text = fill(trn("added %zu new move of %s to %s (%s, %s)",
                                "added %zu new moves of %s to %s (%s, %s)", added),
                            added, source.c_str(), tool::quoted(book.file().string()).c_str(),
                            tool::nodes(static_cast<std::uint64_t>(merged.nodecount())).c_str(),
                            tool::lines(static_cast<std::uint64_t>(lines)).c_str());
    if (conflicts > 0) {
        text =
            fill(trn("%s; %zu move already there with another score kept the book's",
                     "%s; %zu moves already there with another score kept the book's", conflicts),
                 text.c_str(), conflicts);
    }
    say(text);
    return 0;
}

std::string readmoves(std::size_t moves, bool added) {
    return added ? tool::moves(moves) : fill(trn("%zu new move", "%zu new moves", moves), moves);
}

void reportstart(const std::string& source, const std::string& what, const std::string& file,
                 int nodes, const std::string& moves, bool added) {
    if (added) {
        say(fill(tr("read %s (%s): %s"), source.c_str(), what.c_str(), moves.c_str()));
    } else {
        say(fill(tr("imported %s (%s) into %s (%s): %s"), source.c_str(), what.c_str(),
                 tool::quoted(file).c_str(), tool::nodes(static_cast<std::uint64_t>(nodes)).c_str(),
                 moves.c_str()));
    }
}

int importoptions(const tool::Args& args, ImportOptions& options) {
    if (const std::string* given = args.value("--score")) {
        const int value = numberof(*given, 255);
        if (value < 0) {
            return tool::usageerror("import",
                                    fill(tr("--score takes a score from 0 to 255, not %s"),
                                         tool::quoted(*given).c_str()));
        }
        options.score = static_cast<std::uint8_t>(value);
    }
    if (const std::string* given = args.value("--depth")) {
        const int value = numberof(*given, core::maxmoves);
        if (value < 1) {
            return tool::usageerror("import",
                                    fill(tr("--depth takes a number of moves from 1 to %d, not %s"),
                                         core::maxmoves, tool::quoted(*given).c_str()));
        }
        options.depth = value;
    }
    return 0;
}

int refusefit(const std::string& source, const library::SourceFit& fit) {
    std::string text;
    if (fit.why == library::TreeBuilder::Status::toomanycontinuations) {
        std::string position = tr("the empty board");
        if (!fit.whyline.empty()) {
            std::string cells;
            for (const std::uint8_t cell : fit.whyline) {
                cells += cells.empty() ? "" : " ";
                cells += library::celltext(cell);
            }
            position = fill(tr("the position after %s"), cells.c_str());
        }
        text = fill(tr("%s gives %s more than %d continuations"), source.c_str(), position.c_str(),
                    core::maxchildren);
    } else {
        text = fill(tr("%s needs more than %d tree nodes"), source.c_str(), core::maxnodes);
    }
    if (fit.asked < core::maxmoves) {
        text = fill(tr("%s at --depth %d"), text.c_str(), fit.asked);
    }
    if (fit.depth < 1) {
        text = fill(tr("%s, at any depth"), text.c_str());
    } else {
        text = fill(trn("%s; the first %d move of every line fit (%d nodes): import --depth %d "
                        "keeps them",
                        "%s; the first %d moves of every line fit (%d nodes): import --depth %d "
                        "keeps them",
                        static_cast<std::uint64_t>(fit.depth)),
                    text.c_str(), fit.depth, fit.nodes, fit.depth);
    }
    say(fill(tr("%s; nothing was written"), text.c_str()));
    return 1;
}

void reportdepth(const library::SourceFit& fit) {
    if (fit.beyond > 0) {
        const std::string kept = fill(trn("--depth %d kept the first %d move of every line",
                                          "--depth %d kept the first %d moves of every line",
                                          static_cast<std::uint64_t>(fit.asked)),
                                      fit.asked, fit.asked);
        say(fill(trn("%s; %zu move below was not entered", "%s; %zu moves below were not entered",
                     fit.beyond),
                 kept.c_str(), fit.beyond));
    }
}

bool readsource(const std::string& file, library::Buffer& bytes) {
    if (auto failure = library::readfile(file, bytes, nullptr, library::maxtextbytes)) {
        failure->content = library::Content::source;
        tool::failed(*failure);
        return false;
    }
    return true;
}

void reportended(std::size_t passes, std::size_t offboard, std::size_t takencell,
                 std::vector<std::string> others, std::size_t below) {
    std::vector<std::string> ended;
    if (passes > 0) {
        ended.push_back(fill(trn("%zu pass", "%zu passes", passes), passes));
    }
    if (offboard > 0) {
        ended.push_back(
            fill(trn("%zu move off the board", "%zu moves off the board", offboard), offboard));
    }
    if (takencell > 0) {
        ended.push_back(fill(trn("%zu move on a cell its line holds",
                                 "%zu moves on a cell their lines hold", takencell),
                             takencell));
    }
    ended.insert(ended.end(), others.begin(), others.end());
    if (!ended.empty()) {
        say(fill(trn("lines ended early at %s; %zu move below was not entered",
                     "lines ended early at %s; %zu moves below were not entered", below),
                 tool::listed(ended).c_str(), below));
    }
}

bool otherformat(const tool::Args& args) {
    const std::string* format = formatof(args);
    return format != nullptr && *format != "text";
}

namespace {

int importtext(const tool::Args& args, const ImportOptions& options, const std::string& source,
               std::string_view text) {
    return tool::guarded(1, [&] {
        library::TreeBuilder builder;
        library::TextRead read;
        const library::TextOptions how{options.score, options.depth};
        if (auto fault = library::parsetext(text, builder, how, &read)) {
            if (read.fit.cut) {
                return refusefit(source, read.fit);
            }
            say(fill(tr("%s, line %zu: %s; nothing was written"), source.c_str(),
                     static_cast<std::size_t>(fault->line), fault->reason.c_str()));
            return 1;
        }
        library::Book book(tool::bookof(args, 1));
        if (const int status = writeimport(args, book, builder, source, &read.defaultednodes);
            status != 0) {
            return status;
        }
        const auto moves = static_cast<std::size_t>(builder.nodecount() - 1);
        reportstart(source, tr("text"), book.file().string(), builder.nodecount(),
                    readmoves(moves, args.has("--add")) +
                        fill(tr(", %zu scored in the text and %zu at %d"), read.scored,
                             read.defaultednodes.size(), int{options.score}),
                    args.has("--add"));
        reportdepth(read.fit);
        return 0;
    });
}

// A book given to import: merge is what adds a book's lines to another.
int refusebook(const tool::Args& args, const std::string& source) {
    const std::string& given = args.operands[0];
    const std::string file = library::shellword(tool::bookof(args, 1));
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

}  // namespace

int importsource(const tool::Args& args, const ImportOptions& options, const std::string& source,
                 std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (formatof(args) != nullptr) {
        return importtext(args, options, source, text);
    }
    const library::SourceKind kind = library::sourcekind(bytes);
    switch (kind) {
    case library::SourceKind::text: return importtext(args, options, source, text);
    case library::SourceKind::book:
        // The empty file, every reader's empty book, reads as the empty text.
        return bytes.empty() ? importtext(args, options, source, text) : refusebook(args, source);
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
    return tool::guarded(1, [&] {
        return kind == library::SourceKind::renlib ? importlibrary(args, options, source, bytes)
               : kind == library::SourceKind::sgf  ? importsgf(args, options, source, bytes)
                                                   : importpsq(args, options, source, bytes);
    });
}

int runimport(const tool::Args& args) {
    const std::string& format = *formatof(args);
    ImportOptions options;
    if (const int status = importoptions(args, options); status != 0) {
        return status;
    }
    using Import = int (*)(const tool::Args&, const ImportOptions&, const std::string&,
                           std::span<const std::uint8_t>);
    const Import import = format == "renlib" ? importlibrary
                          : format == "sgf"  ? importsgf
                          : format == "psq"  ? importpsq
                                             : nullptr;
    if (import == nullptr) {
        return tool::usageerror("import",
                                fill(tr("import --format takes text, renlib, sgf or psq, not %s"),
                                     tool::quoted(format).c_str()));
    }
    return tool::guarded(1, [&] {
        const std::string& given = args.operands[0];
        library::Buffer bytes;
        if (!readsource(given, bytes)) {
            return 1;
        }
        return import(args, options, tool::quoted(given), bytes.span());
    });
}

int runexport(const tool::Args& args) {
    return tool::guarded(1, [&] { return exportbook(args); });
}

}  // namespace exchange
