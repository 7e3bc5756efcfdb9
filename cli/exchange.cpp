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
    "nodes), is refused with its byte position and nothing is written.\n"
    "With --add the lines are added to the book FILE's own (a missing FILE is the empty book):\n"
    "its moves keep their scores, and standard error says how many moves were new. Without it\n"
    "FILE is replaced, as a save writes it; when the new book lacks some of FILE's lines, or\n"
    "would give a move of FILE a default score, FILE is first kept under a new name\n"
    "(FILE.kept-<date>-<time>) and standard error says how many lines it drops. A TEXT or LIB\n"
    "with no line replaces a book with lines only with --force.\n";

const char exportdetails[] =
    "Writes the book FILE as the file OUT: as text, what dump prints (the default, or\n"
    "--format text), or with --format renlib as a RenLib 3.4 library that RenLib opens: the\n"
    "same tree, each position's continuations in the book's order, the first moves as\n"
    "siblings under the root, each move's score as its comment \"score N\" (import reads it\n"
    "back). The empty book is a library of the root alone. OUT is written as a save writes the\n"
    "book, atomically. An existing OUT is replaced only when it is an earlier export that no one\n"
    "has changed since (an export marks the file it writes with the digest of its bytes) or\n"
    "already holds the very bytes; anything else (a book, a text edited by hand, a library\n"
    "saved by RenLib) is refused, and --force keeps it under a new name before writing.\n";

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
    if (const int status =
            writeimport(args, book, builder, tool::quoted(lib), &read.defaultednodes);
        status != 0) {
        return status;
    }
    report(lib, file, builder.nodecount(), read, score, args.has("--add"));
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
    library::Bytes lib;
    std::string text;
    if (renlib) {
        lib = library::writerenlib(*book);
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
