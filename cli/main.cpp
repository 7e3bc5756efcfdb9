// opening-book: the opening book as text, for inspecting, checking, diffing and keeping a book
// in version control.

#include "core/editor_state.h"
#include "library/book_file.h"
#include "library/book_text.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: opening-book COMMAND [ARGS]\n"
    "\n"
    "  count [FILE]         print the number of tree nodes the book loads into, root included\n"
    "  dump [FILE]          print every line of the book, one per row, as moves like h8:50\n"
    "  check [FILE]         say whether the book is sound; for a damaged one, the fault\n"
    "  import TEXT [FILE]   write the lines of TEXT (- for standard input) as the book FILE\n"
    "\n"
    "FILE defaults to Opening.lib in the working directory. Only import writes a file.\n"
    "Exit status: 0 success, 1 damaged book, bad text or file error, 2 usage error.\n";

int usageerror(const std::string& message) {
    std::cerr << "opening-book: " << message << "\n\n" << usage;
    return 2;
}

int failed(const library::Failure& failure) {
    std::cerr << "opening-book: " << library::describe(failure) << '\n';
    return 1;
}

int countlines(const core::EditorState& state) {
    int lines = 0;
    library::walklines(state, [&](const library::LineView& line) {
        if (!line.moves.empty()) {
            ++lines;
        }
    });
    return lines;
}

int runimport(const std::string& source, const std::string& file) {
    std::string text;
    if (source == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        library::Bytes bytes;
        if (auto failure = library::readfile(source, bytes)) {
            return failed(*failure);
        }
        text.assign(bytes.begin(), bytes.end());
    }
    library::TreeBuilder builder;
    if (auto fault = library::parsetext(text, builder)) {
        std::cerr << "opening-book: " << (source == "-" ? std::string("standard input") : source)
                  << ", line " << fault->line << ": " << fault->reason << "; nothing was written\n";
        return 1;
    }
    core::EditorState state;
    builder.install(state);
    if (auto failure = library::savelib(state, file)) {
        return failed(*failure);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usageerror("no command given");
    }
    const std::string command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << usage;
        return 0;
    }
    if (command == "import") {
        if (args.size() < 2 || args.size() > 3) {
            return usageerror("import takes TEXT and an optional FILE");
        }
        return runimport(args[1], args.size() == 3 ? args[2] : library::libname);
    }
    if (command != "count" && command != "dump" && command != "check") {
        return usageerror("unknown command \"" + command + "\"");
    }
    if (args.size() > 2) {
        return usageerror(command + " takes at most one FILE");
    }
    const std::string file = args.size() == 2 ? args[1] : library::libname;

    core::EditorState state;
    if (auto failure = library::readbook(file, state)) {
        return failed(*failure);
    }
    if (command == "count") {
        std::cout << state.nodecount << '\n';
    } else if (command == "dump") {
        std::string out;
        library::walklines(state, [&](const library::LineView& line) {
            if (!line.moves.empty()) {
                out += library::formatline(line.moves);
                out += '\n';
            }
        });
        std::cout << out;
    } else {
        std::cout << "ok: " << state.nodecount << " nodes, " << countlines(state) << " lines\n";
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
