#include "cli/tool.h"

#include "library/analysis/book_diff.h"
#include "library/analysis/book_merge.h"
#include "library/tree/book_staging.h"
#include "library/exchange/book_text.h"
#include "library/disk/printable.h"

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

bool readmoves(const std::string& moves, std::vector<std::uint8_t>& cells) {
    if (auto reason = library::parsecells(moves, cells)) {
        std::cerr << "opening-book: MOVES: " << *reason << '\n';
        return false;
    }
    if (cells.empty()) {
        std::cerr << "opening-book: MOVES names no cell (a position is written like \"h8 i9\")\n";
        return false;
    }
    return true;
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

OldBook lookat(library::Book& book) {
    OldBook old;
    int nodes = 0;
    old.failure = book.inspect(&nodes);
    old.exists =
        old.failure ? old.failure->error != std::errc::no_such_file_or_directory : nodes > 0;
    if (!old.failure) {
        old.tree = library::outline(library::stagingbuilder());
    } else {
        old.tree = library::outline(library::TreeBuilder());
    }
    for (std::int32_t i = 1; i < old.tree.size(); ++i) {
        old.lines += old.tree.leaf(i) ? 1 : 0;
    }
    return old;
}

namespace {

// Leaves of a's subtree at node: the lines through that move.
int leavesbelow(const library::Outline& a, std::int32_t node) {
    int leaves = 0;
    for (std::int32_t i = node; i < a[node].end; ++i) {
        leaves += a.leaf(i) ? 1 : 0;
    }
    return leaves;
}

// What the new tree loses of the old book: lines (its leaves no longer reached) and scores of
// its own replaced by ones no one chose.
struct Loss {
    int lines = 0;
    int scores = 0;
};

Loss lossof(const OldBook& old, const library::TreeBuilder& tree, const Writing& writing) {
    Loss loss;
    if (old.lines == 0) {
        return loss;
    }
    std::vector<std::int32_t> index;
    const library::Outline now = library::outline(tree, &index);
    std::vector<bool> unchosen(static_cast<std::size_t>(now.size()), false);
    if (writing.unchosen != nullptr) {
        for (const std::int32_t node : *writing.unchosen) {
            unchosen[static_cast<std::size_t>(index[static_cast<std::size_t>(node)])] = true;
        }
    }
    for (const library::Difference& d : library::difference(old.tree, now)) {
        if (d.kind == library::Difference::Kind::onlya) {
            loss.lines += leavesbelow(old.tree, d.a);
        } else if (d.kind == library::Difference::Kind::rescored &&
                   unchosen[static_cast<std::size_t>(d.b)]) {
            ++loss.scores;
        }
    }
    return loss;
}

}  // namespace

bool addtobook(const library::Book& book, const OldBook& old, const library::TreeBuilder& tree,
               const std::string& source, library::TreeBuilder& merged, std::size_t* conflicts) {
    if (old.failure && old.exists) {
        std::cerr << "opening-book: cannot add to " << quoted(book.file().string()) << ": "
                  << library::describe(*old.failure)
                  << "; nothing was written (salvage reads what can be read of a damaged book)\n";
        return false;
    }
    merged.clear();
    std::vector<library::MergeConflict> found;
    const library::Outline adding = library::outline(tree);
    for (std::size_t k = 0; k < 2; ++k) {
        const library::Outline& part = k == 0 ? old.tree : adding;
        if (const auto fault = library::mergeinto(merged, part, k, found)) {
            library::OrderText order(part, false);
            std::cerr << "opening-book: the move " << order.of(fault->node) << " of "
                      << (k == 0 ? quoted(book.file().string()) : source) << " "
                      << library::describe(fault->status) << " together with "
                      << (k == 0 ? source : quoted(book.file().string()))
                      << "; nothing was written\n";
            return false;
        }
    }
    if (conflicts != nullptr) {
        *conflicts = found.size();
    }
    return true;
}

int replacebook(library::Book& book, const OldBook& old, const library::TreeBuilder& tree,
                const Writing& writing, int* lines) {
    const std::string name = quoted(book.file().string());
    if (tree.nodecount() <= 1 && old.lines > 0 && !writing.force) {
        std::cerr << "opening-book: " << writing.source << " holds no line of moves, and " << name
                  << " holds a book of "
                  << plural(static_cast<std::size_t>(old.lines), "line", "lines")
                  << ": not replaced (" << writing.command << " --force writes the empty book)\n";
        return 1;
    }
    const Loss loss = lossof(old, tree, writing);
    if (loss.lines > 0 || loss.scores > 0) {
        book.keepbeforesave();
    }
    if (lines != nullptr) {
        *lines = 0;
        for (std::int32_t n = 1; n < tree.nodecount(); ++n) {
            *lines += tree.firstchild(n) == 0 ? 1 : 0;
        }
    }
    if (auto failure = book.save(tree)) {
        return failed(*failure);
    }
    if (const auto& kept = book.kept()) {
        const std::string keptname = quoted(kept->file.string());
        switch (kept->why) {
        case library::Book::Why::neverread:
            std::cerr << "opening-book: " << name << " was not a sound book; it was kept as "
                      << keptname << " before the new book was written\n";
            break;
        case library::Book::Why::changed:
            std::cerr << "opening-book: " << name << " was changed on disk while "
                      << writing.command << " ran; that version was kept as " << keptname
                      << " before the new book was written\n";
            break;
        case library::Book::Why::asked:
            std::cerr << "opening-book: the new book drops "
                      << (loss.lines > 0
                              ? std::to_string(loss.lines) + " of the " +
                                    plural(static_cast<std::size_t>(old.lines), "line", "lines") +
                                    " of " + name
                              : "no line of " + name);
            if (loss.scores > 0) {
                std::cerr << " and gives "
                          << plural(static_cast<std::size_t>(loss.scores), "move", "moves")
                          << " of it " << writing.unchosenscore << " instead of "
                          << (loss.scores == 1 ? "its" : "their") << " own";
            }
            std::cerr << "; the old book was kept as " << keptname;
            if (writing.addinstead != nullptr) {
                std::cerr << " (" << writing.addinstead << ")";
            }
            std::cerr << '\n';
            break;
        }
    }
    if (!book.locked()) {
        std::cerr << "opening-book: note: the folder of " << name
                  << " cannot be locked (its file system does not lock); the book was looked at "
                     "right before it was replaced, but another writer at that very moment could "
                     "go unnoticed\n";
    }
    return 0;
}

}  // namespace tool
