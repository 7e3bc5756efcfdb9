// opening-book import and export: what the imports share (their options, the refusal of a source
// larger than the tables, the write), books from texts and RenLib libraries, and the book as text,
// as a RenLib library or as an SGF tree.

#include "cli/exchange.h"

#include "library/exchange/book_export.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_text.h"
#include "library/exchange/book_sgf.h"
#include "library/disk/file_io.h"

#include <iostream>
#include <string>
#include <vector>

namespace exchange {

const char importdetails[] =
    "TEXT holds one line of moves per row, as dump prints them (- reads standard input); a\n"
    "move without a score (\"h8\" rather than \"h8:50\") gets --score N (0 to 255, default 50).\n"
    "With --format renlib, LIB is a RenLib library (versions 3.0 to 3.4, or the old form\n"
    "without header); with --format sgf, an SGF file of one or more game trees (FF[3], FF[4];\n"
    "15 x 15, GM[4] or GM[1]), every variation a line; with --format psq, a Piskvork game\n"
    "record (15 x 15), one line. Every line is entered as loading does: a move already in the\n"
    "tree is followed and keeps its first score; a new move takes the score its source gives it\n"
    "(a RenLib or SGF comment that is exactly \"score N\", an SGF V[] of 0 to 255), else\n"
    "--score N. Comments, marks and board texts are not kept: standard error says how many were\n"
    "dropped. A pass, a move off the board or on a cell its line already holds, a move of the\n"
    "wrong colour, set-up stones, and an entry that is no move end their line there (counted).\n"
    "--depth N keeps the first N moves of every line (1 to 225). A damaged source is refused\n"
    "with its byte or line and nothing is written; so is a source the tables cannot hold (more\n"
    "than 100 continuations of a position, more than 30000 nodes), and the message names the\n"
    "largest --depth at which it fits.\n"
    "With --add the lines are added to the book FILE's own (a missing FILE is the empty book):\n"
    "its moves keep their scores, and standard error says how many moves were new. Without it\n"
    "FILE is replaced, as a save writes it; when the new book lacks some of FILE's lines, or\n"
    "would give a move of FILE a default score, FILE is first kept under a new name\n"
    "(FILE.kept-<date>-<time>) and standard error says how many lines it drops. A source\n"
    "with no line replaces a book with lines only with --force.\n";

const char exportdetails[] =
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
    "refused, and --force keeps it under a new name before writing.\n";

namespace {

int usage(const char* command, const std::string& message) {
    std::cerr << "opening-book: " << message << " (opening-book " << command
              << " --help describes it)\n";
    return 2;
}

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
        return "RenLib, without header";
    }
    return "RenLib " + std::to_string(read.major) + "." + std::to_string(read.minor);
}

void report(const std::string& lib, const std::string& file, int nodes,
            const library::RenlibRead& read, std::uint8_t score, bool added) {
    using tool::plural;
    if (added) {
        std::cerr << "opening-book: read " << tool::quoted(lib) << " (" << versionof(read)
                  << "): " << plural(read.scored + read.defaulted, "move", "moves");
    } else {
        std::cerr << "opening-book: imported " << tool::quoted(lib) << " (" << versionof(read)
                  << ") into " << tool::quoted(file) << " ("
                  << plural(static_cast<std::size_t>(nodes), "node", "nodes")
                  << "): " << plural(read.scored + read.defaulted, "new move", "new moves");
    }
    std::cerr << ", " << read.scored << " scored by " << (read.scored == 1 ? "its" : "their")
              << " comment and " << read.defaulted << " at " << static_cast<int>(score) << '\n';
    std::cerr << "opening-book: not kept: "
              << listed({plural(read.comments, "comment", "comments"),
                         plural(read.marks, "mark", "marks"),
                         plural(read.boardtexts, "board text", "board texts")})
              << '\n';
    std::vector<std::string> others;
    if (read.nomove > 0) {
        others.push_back(plural(read.nomove, "entry", "entries") + " without a move");
    }
    reportended(read.passes, read.offboard, read.takencell, others, read.below);
}

int importlibrary(const tool::Args& args, const ImportOptions& options) {
    const std::uint8_t score = options.score;
    const std::string& lib = args.operands[0];
    const std::string& file = tool::bookof(args, 1);
    library::Bytes bytes;
    if (auto failure = library::readfile(lib, bytes)) {
        return tool::failed(*failure);
    }
    library::TreeBuilder builder;
    library::RenlibRead read;
    if (const auto fault = library::parserenlib(bytes, builder, score, &read, options.depth)) {
        if (read.fit.cut) {
            return refusefit(tool::quoted(lib), read.fit);
        }
        std::cerr << "opening-book: " << tool::quoted(lib) << ", " << library::describe(*fault)
                  << "; nothing was written\n";
        return 1;
    }
    bytes = {};
    library::Book book(file);
    if (const int status =
            writeimport(args, book, builder, tool::quoted(lib), &read.defaultednodes);
        status != 0) {
        return status;
    }
    report(lib, file, builder.nodecount(), read, score, args.has("--add"));
    reportdepth(read.fit);
    return 0;
}

int exportbook(const tool::Args& args) {
    const std::string* format = formatof(args);
    if (format != nullptr && *format != "text" && *format != "renlib" && *format != "sgf") {
        return usage("export",
                     "export --format takes text, renlib or sgf, not " + tool::quoted(*format));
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
    if (result.refused) {
        library::TreeBuilder other;
        const bool isbook = !library::readbook(out, other);
        std::cerr << "opening-book: " << tool::quoted(out) << " is "
                  << (isbook ? "a book of " +
                                   tool::plural(static_cast<std::size_t>(other.nodecount()), "node",
                                                "nodes") +
                                   ", not an export"
                             : std::string("not an earlier export, or was changed since"))
                  << "; not replaced (export --force keeps it under a new name and writes the "
                     "export)\n";
        return 1;
    }
    if (!result.kept.empty()) {
        std::cerr << "opening-book: " << tool::quoted(out) << " was kept as "
                  << tool::quoted(result.kept.string()) << " before the export was written\n";
    }
    if (!result.marked) {
        std::cerr << "opening-book: note: the file system of " << tool::quoted(out)
                  << " keeps no extended attributes, so the next export over it will need "
                     "--force unless the book is unchanged\n";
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
        writing.addinstead = "import --add adds to the book instead";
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
    using tool::plural;
    const int before = old.tree.size();
    std::cerr << "opening-book: added "
              << plural(static_cast<std::size_t>(merged.nodecount() - before), "new move",
                        "new moves")
              << " of " << source << " to " << tool::quoted(book.file().string()) << " ("
              << plural(static_cast<std::size_t>(merged.nodecount()), "node", "nodes") << ", "
              << plural(static_cast<std::size_t>(lines), "line", "lines") << ")";
    if (conflicts > 0) {
        std::cerr << "; " << plural(conflicts, "move", "moves") << " already there with another "
                  << "score kept the book's";
    }
    std::cerr << '\n';
    return 0;
}

std::string listed(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += i == 0 ? "" : (i + 1 == parts.size() ? " and " : ", ");
        text += parts[i];
    }
    return text;
}

int importoptions(const tool::Args& args, ImportOptions& options) {
    if (const std::string* given = args.value("--score")) {
        const int value = numberof(*given, 255);
        if (value < 0) {
            return usage("import",
                         "--score takes a score from 0 to 255, not " + tool::quoted(*given));
        }
        options.score = static_cast<std::uint8_t>(value);
    }
    if (const std::string* given = args.value("--depth")) {
        const int value = numberof(*given, core::maxmoves);
        if (value < 1) {
            return usage("import", "--depth takes a number of moves from 1 to " +
                                       std::to_string(core::maxmoves) + ", not " +
                                       tool::quoted(*given));
        }
        options.depth = value;
    }
    return 0;
}

int refusefit(const std::string& source, const library::SourceFit& fit) {
    using tool::plural;
    std::cerr << "opening-book: " << source;
    if (fit.why == library::TreeBuilder::Status::toomanycontinuations) {
        std::string position = "the empty board";
        if (!fit.whyline.empty()) {
            position = "the position after";
            for (const std::uint8_t cell : fit.whyline) {
                position += " ";
                position += library::celltext(cell);
            }
        }
        std::cerr << " gives " << position << " more than " << core::maxchildren
                  << " continuations";
    } else {
        std::cerr << " needs more than " << core::maxnodes << " tree nodes";
    }
    if (fit.asked < core::maxmoves) {
        std::cerr << " at --depth " << fit.asked;
    }
    if (fit.depth < 1) {
        std::cerr << ", at any depth";
    } else {
        std::cerr << "; the first " << plural(static_cast<std::size_t>(fit.depth), "move", "moves")
                  << " of every line fit (" << fit.nodes << " nodes): import --depth " << fit.depth
                  << " keeps them";
    }
    std::cerr << "; nothing was written\n";
    return 1;
}

void reportdepth(const library::SourceFit& fit) {
    if (fit.beyond > 0) {
        std::cerr << "opening-book: --depth " << fit.asked << " kept the first "
                  << tool::plural(static_cast<std::size_t>(fit.asked), "move", "moves")
                  << " of every line; " << tool::plural(fit.beyond, "move", "moves") << " below "
                  << (fit.beyond == 1 ? "was" : "were") << " not entered\n";
    }
}

bool readsource(const std::string& file, library::Buffer& bytes) {
    if (auto failure = library::readfile(file, bytes, nullptr, library::maxtextbytes)) {
        tool::failed(*failure);
        return false;
    }
    return true;
}

void reportended(std::size_t passes, std::size_t offboard, std::size_t takencell,
                 std::vector<std::string> others, std::size_t below) {
    using tool::plural;
    std::vector<std::string> ended;
    if (passes > 0) {
        ended.push_back(plural(passes, "pass", "passes"));
    }
    if (offboard > 0) {
        ended.push_back(plural(offboard, "move", "moves") + " off the board");
    }
    if (takencell > 0) {
        ended.push_back(plural(takencell, "move", "moves") + " on a cell " +
                        (takencell == 1 ? "its line holds" : "their lines hold"));
    }
    ended.insert(ended.end(), others.begin(), others.end());
    if (!ended.empty()) {
        std::cerr << "opening-book: lines ended early at " << listed(ended) << "; "
                  << plural(below, "move", "moves") << " below " << (below == 1 ? "was" : "were")
                  << " not entered\n";
    }
}

bool textimport(const tool::Args& args) {
    const std::string* format = formatof(args);
    return format == nullptr || *format == "text";
}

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
            std::cerr << "opening-book: " << source << ", line " << fault->line << ": "
                      << fault->reason << "; nothing was written\n";
            return 1;
        }
        library::Book book(tool::bookof(args, 1));
        if (const int status = writeimport(args, book, builder, source, &read.defaultednodes);
            status != 0) {
            return status;
        }
        if (!read.defaultednodes.empty()) {
            std::cerr << "opening-book: "
                      << tool::plural(read.defaultednodes.size(), "new move", "new moves")
                      << " without a score got " << static_cast<int>(options.score) << '\n';
        }
        reportdepth(read.fit);
        return 0;
    });
}

int runimport(const tool::Args& args) {
    const std::string* format = formatof(args);
    ImportOptions options;
    if (const int status = importoptions(args, options); status != 0) {
        return status;
    }
    const std::string given = format != nullptr ? *format : "text";
    if (given == "renlib") {
        return tool::guarded(1, [&] { return importlibrary(args, options); });
    }
    if (given == "sgf") {
        return tool::guarded(1, [&] { return importsgf(args, options); });
    }
    if (given == "psq") {
        return tool::guarded(1, [&] { return importpsq(args, options); });
    }
    return usage("import",
                 "import --format takes text, renlib, sgf or psq, not " + tool::quoted(given));
}

int runexport(const tool::Args& args) {
    return tool::guarded(1, [&] { return exportbook(args); });
}

}  // namespace exchange
