// opening-book import --format renlib and export: books from RenLib libraries, and the book as
// text or as a RenLib library.

#include "cli/exchange.h"

#include "library/book_export.h"
#include "library/book_renlib.h"
#include "library/book_text.h"
#include "library/file_io.h"

#include <iostream>
#include <string>
#include <vector>

namespace exchange {

const char importdetails[] =
    "TEXT holds one line of moves per row, as dump prints them (- reads standard input).\n"
    "With --format renlib, LIB is a RenLib library (versions 3.0 to 3.4, or the old form\n"
    "without header) and every line of its tree is entered as loading does: a move already in\n"
    "the tree is followed and keeps its first score; a new move takes the score its comment\n"
    "holds in the form export writes (\"score 50\", the whole comment), else --score N\n"
    "(0 to 255, default 50). Comments, marks and board texts are not kept: standard error says\n"
    "how many were dropped. A pass, a move off the board or on a cell its line already holds,\n"
    "and an entry that is no move end their line there (counted). A damaged library, or one\n"
    "the tables cannot hold (more than 100 continuations of a position, more than 30000\n"
    "nodes), is refused with its byte position and nothing is written. FILE is written as a\n"
    "save writes it; a TEXT or LIB with no line replaces a book with lines only with --force.\n";

const char exportdetails[] =
    "Writes the book FILE as the file OUT: as text, what dump prints (the default, or\n"
    "--format text), or with --format renlib as a RenLib 3.4 library that RenLib opens: the\n"
    "same tree, each position's continuations in the book's order, the first moves as\n"
    "siblings under the root, each move's score as its comment \"score N\" (import reads it\n"
    "back). The empty book is a library of the root alone. OUT is written as a save writes the\n"
    "book: atomically, and a file that is not an earlier export of the same form (a book, a\n"
    "text written by hand, a library saved by RenLib) is kept under a new name first.\n";

namespace {

constexpr std::uint8_t defaultscore = 50;

int usage(const char* command, const std::string& message) {
    std::cerr << "opening-book: " << message << " (opening-book " << command
              << " --help describes it)\n";
    return 2;
}

// The text of an option's value, or nullptr.
const std::string* formatof(const tool::Args& args) {
    return args.value("--format");
}

bool validformat(const std::string* format) {
    return format == nullptr || *format == "text" || *format == "renlib";
}

std::string versionof(const library::RenlibRead& read) {
    if (read.major == 0) {
        return "RenLib, without header";
    }
    return "RenLib " + std::to_string(read.major) + "." + std::to_string(read.minor);
}

// "a, b and c"; "none" for no part.
std::string listed(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += i == 0 ? "" : (i + 1 == parts.size() ? " and " : ", ");
        text += parts[i];
    }
    return text;
}

void report(const std::string& lib, const std::string& file, int nodes,
            const library::RenlibRead& read, std::uint8_t score) {
    using tool::plural;
    std::cerr << "opening-book: imported " << tool::quoted(lib) << " (" << versionof(read)
              << ") into " << tool::quoted(file) << " ("
              << plural(static_cast<std::size_t>(nodes), "node", "nodes")
              << "): " << plural(read.scored + read.defaulted, "new move", "new moves") << ", "
              << read.scored << " scored by " << (read.scored == 1 ? "its" : "their")
              << " comment and " << read.defaulted << " at " << static_cast<int>(score) << '\n';
    std::cerr << "opening-book: not kept: "
              << listed({plural(read.comments, "comment", "comments"),
                         plural(read.marks, "mark", "marks"),
                         plural(read.boardtexts, "board text", "board texts")})
              << '\n';
    std::vector<std::string> ended;
    if (read.passes > 0) {
        ended.push_back(plural(read.passes, "pass", "passes"));
    }
    if (read.offboard > 0) {
        ended.push_back(plural(read.offboard, "move", "moves") + " off the board");
    }
    if (read.takencell > 0) {
        ended.push_back(plural(read.takencell, "move", "moves") + " on a cell " +
                        (read.takencell == 1 ? "its line holds" : "their lines hold"));
    }
    if (read.nomove > 0) {
        ended.push_back(plural(read.nomove, "entry", "entries") + " without a move");
    }
    if (!ended.empty()) {
        std::cerr << "opening-book: lines ended early at " << listed(ended) << "; "
                  << plural(read.below, "move", "moves") << " below "
                  << (read.below == 1 ? "was" : "were") << " not entered\n";
    }
}

int importlibrary(const tool::Args& args) {
    std::uint8_t score = defaultscore;
    if (const std::string* given = args.value("--score")) {
        int value = -1;
        if (!given->empty() && given->size() <= 3 &&
            given->find_first_not_of("0123456789") == std::string::npos) {
            value = std::stoi(*given);
        }
        if (value < 0 || value > 255) {
            return usage("import",
                         "--score takes a score from 0 to 255, not " + tool::quoted(*given));
        }
        score = static_cast<std::uint8_t>(value);
    }
    const std::string& lib = args.operands[0];
    const std::string& file = tool::bookof(args, 1);
    library::Bytes bytes;
    if (auto failure = library::readfile(lib, bytes)) {
        return tool::failed(*failure);
    }
    library::TreeBuilder builder;
    library::RenlibRead read;
    if (const auto fault = library::parserenlib(bytes, builder, score, &read)) {
        std::cerr << "opening-book: " << tool::quoted(lib) << ", " << library::describe(*fault)
                  << "; nothing was written\n";
        return 1;
    }
    bytes = {};
    library::Book book(file);
    if (!tool::mayreplace(book, builder.nodecount(), args.force,
                          tool::quoted(lib) + " holds no line of moves", "import")) {
        return 1;
    }
    if (const int status = tool::writetree(book, builder); status != 0) {
        return status;
    }
    report(lib, file, builder.nodecount(), read, score);
    return 0;
}

int exportbook(const tool::Args& args) {
    const std::string* format = formatof(args);
    if (!validformat(format)) {
        return usage("export",
                     "export --format takes text or renlib, not " + tool::quoted(*format));
    }
    const bool renlib = format != nullptr && *format == "renlib";
    const std::string& out = args.operands[0];
    const std::string& file = tool::bookof(args, 1);
    const auto book = tool::readoutline(file);
    if (!book) {
        return 1;
    }
    library::Bytes bytes;
    if (renlib) {
        bytes = library::writerenlib(*book);
    } else {
        const std::string text = library::linestext(*book);
        bytes.assign(text.begin(), text.end());
    }
    std::filesystem::path kept;
    if (auto failure = library::writeexport(
            out, bytes, renlib ? library::isrenlibexport : library::istextexport, &kept)) {
        return tool::failed(*failure);
    }
    if (!kept.empty()) {
        std::cerr << "opening-book: " << tool::quoted(out) << " was not an earlier export; it was "
                  << "kept as " << tool::quoted(kept.string())
                  << " before the export was written\n";
    }
    return 0;
}

}  // namespace

bool textimport(const tool::Args& args) {
    const std::string* format = formatof(args);
    return (format == nullptr || *format == "text") && args.value("--score") == nullptr;
}

int runimport(const tool::Args& args) {
    const std::string* format = formatof(args);
    if (!validformat(format)) {
        return usage("import",
                     "import --format takes text or renlib, not " + tool::quoted(*format));
    }
    if (format == nullptr || *format != "renlib") {
        return usage("import", "--score goes with --format renlib");
    }
    return tool::guarded(1, [&] { return importlibrary(args); });
}

int runexport(const tool::Args& args) {
    return tool::guarded(1, [&] { return exportbook(args); });
}

}  // namespace exchange
