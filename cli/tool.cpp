#include "cli/tool.h"

#include "library/book_walk.h"

#include "library/book_staging.h"
#include "library/printable.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <new>

namespace tool {

bool Args::has(std::string_view option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

const std::string* Args::value(std::string_view option) const {
    for (const auto& [name, given] : values) {
        if (name == option) {
            return &given;
        }
    }
    return nullptr;
}

void Args::setvalue(const std::string& option, const std::string& value) {
    for (auto& [name, given] : values) {
        if (name == option) {
            given = value;
            return;
        }
    }
    values.emplace_back(option, value);
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string quoted(const std::string& name) {
    return "\"" + library::printable(name, 200) + "\"";
}

int failed(const library::Failure& failure) {
    std::cerr << "opening-book: " << library::describe(failure) << '\n';
    return 1;
}

int writeout(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            std::cerr << "opening-book: cannot write standard output: "
                      << std::strerror(n < 0 ? errno : EIO) << '\n';
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int Output::flush() {
    if (status_ == 0) {
        status_ = writeout(buffer_);
    }
    buffer_.clear();
    return status_;
}

void outofmemory() {
    std::cerr << "opening-book: not enough memory\n";
}

const std::string& bookof(const Args& args, std::size_t index) {
    static const std::string defaultbook = library::libname;
    return args.operands.size() > index ? args.operands[index] : defaultbook;
}

std::unique_ptr<core::EditorState> newstate() {
    try {
        return std::make_unique<core::EditorState>();
    } catch (const std::bad_alloc&) {
        std::cerr << "opening-book: not enough memory for the tree\n";
        return nullptr;
    }
}

std::optional<library::Outline> readoutline(const std::string& file) {
    library::TreeBuilder& builder = library::stagingbuilder();
    if (auto failure = library::readbook(file, builder)) {
        failed(*failure);
        return std::nullopt;
    }
    return library::outline(builder);
}

bool mayreplace(library::Book& book, int newnodes, bool force, const std::string& empty,
                const char* command) {
    int nodes = 0;
    static_cast<void>(book.inspect(&nodes));
    if (newnodes > 1 || nodes <= 1 || force) {
        return true;
    }
    std::cerr << "opening-book: " << empty << ", and " << quoted(book.file().string())
              << " holds a book of " << nodes << " nodes: not replaced (" << command
              << " --force writes the empty book)\n";
    return false;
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

int writetree(library::Book& book, const library::TreeBuilder& tree, int* lines) {
    const auto state = newstate();
    if (!state) {
        return 1;
    }
    tree.install(*state);
    if (lines != nullptr) {
        *lines = countlines(*state);
    }
    return writebookfile(book, *state);
}

int writebookfile(library::Book& book, const core::EditorState& state) {
    if (auto failure = book.save(state)) {
        return failed(*failure);
    }
    if (const auto& kept = book.kept()) {
        std::cerr << "opening-book: " << quoted(book.file().string())
                  << " was not a sound book; it was kept as " << quoted(kept->file.string())
                  << " before the new book was written\n";
    }
    return 0;
}

}  // namespace tool
