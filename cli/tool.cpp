// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/tool.h"

#include "library/analysis/book_diff.h"
#include "library/analysis/book_merge.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_text.h"
#include "library/tree/book_staging.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <new>

namespace tool {

using library::fill;
using library::tr;
using library::trn;

// Common ground for the commands: option lookup, counted phrases, messages, output, and the
// reading, merging and replacing of books. A command that writes calls lookat first and gives the
// resulting OldBook to addtobook, if it merges, and then to replacebook, which weighs the new tree
// against it, saves and explains what was kept aside. Messages go to standard error and results to
// standard output, so a script can take one without the other. Failures are reported where they
// are found; callers just pass on the status, null or false.
bool Args::has(std::string_view option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// The result points into values and is null when the option was not given. Use it before the next
// setvalue, which can overwrite the text or move the entries.
const std::string* Args::value(std::string_view option) const {
    for (const auto& [name, given] : values) {
        if (name == option) {
            return &given;
        }
    }
    return nullptr;
}

// Keeps one entry for a name by overwriting the one found, so value(), which stops at the first
// match, sees the latest setting.
void Args::setvalue(const std::string& option, const std::string& value) {
    for (auto& [name, given] : values) {
        if (name == option) {
            given = value;
            return;
        }
    }
    values.emplace_back(option, value);
}

std::string nodes(std::uint64_t n) {
    // The cast is there for %llu: std::uint64_t is a different type on some platforms.
    return fill(trn("%llu node", "%llu nodes", n), static_cast<unsigned long long>(n));
}

std::string lines(std::uint64_t n) {
    return fill(trn("%llu line", "%llu lines", n), static_cast<unsigned long long>(n));
}

std::string moves(std::uint64_t n) {
    return fill(trn("%llu move", "%llu moves", n), static_cast<unsigned long long>(n));
}

std::string positions(std::uint64_t n) {
    return fill(trn("%llu position", "%llu positions", n), static_cast<unsigned long long>(n));
}

// Grows from the left, wrapping the text so far each time, and uses "and" for the last part: a, b
// and c give "a, b and c". The joints are translatable, so a language can set its own. One part
// comes back as it is, none as an empty text.
std::string listed(const std::vector<std::string>& parts) {
    std::string text = parts.empty() ? std::string() : parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text = i + 1 == parts.size() ? fill(tr("%s and %s"), text.c_str(), parts[i].c_str())
                                     : fill(tr("%s, %s"), text.c_str(), parts[i].c_str());
    }
    return text;
}

// Like listed, but with a comma before the last part too, for lists that do not end in "and".
std::string joined(const std::vector<std::string>& parts) {
    std::string text = parts.empty() ? std::string() : parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text = fill(tr("%s, %s"), text.c_str(), parts[i].c_str());
    }
    return text;
}

std::string quoted(const std::string& name) {
    return library::quoted(name);
}

// The message goes in as an argument, not as the format, so a percent sign in a file name is
// printed as it stands.
void say(const std::string& text) {
    std::cerr << fill(tr("opening-book: %s"), text.c_str()) << '\n';
}

// Returns 1 so that a caller can report and leave in one statement.
int failed(const library::Failure& failure) {
    say(library::describe(failure));
    return 1;
}

// write may take just a part of the text, so the loop goes on from what was done until all is out.
// An empty text makes no call and succeeds.
int writeout(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        // A signal came before any byte was written; the same rest is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 sets no errno, so EIO stands in for it. Treating it as a failure also
        // keeps the loop from running forever.
        if (n <= 0) {
            say(fill(tr("cannot write standard output: %s"),
                     library::systemerror(n < 0 ? errno : EIO).c_str()));
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The first failure stays in status_: later calls write nothing, return the same status and do not
// repeat the message. The buffer is emptied either way, so no text is written twice.
int Output::flush() {
    if (status_ == 0) {
        status_ = writeout(buffer_);
    }
    buffer_.clear();
    return status_;
}

void outofmemory() {
    say(tr("not enough memory"));
}

bool readmoves(const std::string& moves, std::vector<std::uint8_t>& cells) {
    if (auto reason = library::parsecells(moves, cells)) {
        say(fill(tr("MOVES: %s"), reason->c_str()));
        return false;
    }
    // A text that parses without fault may still name no cell. Refusing it here means that true
    // promises at least one cell.
    if (cells.empty()) {
        say(tr("MOVES names no cell (a position is written like \"h8 i9\")"));
        return false;
    }
    return true;
}

const std::string& bookof(const Args& args, std::size_t index) {
    // Static because a reference is returned, which must outlive the call.
    static const std::string defaultbook = library::libname;
    return args.operands.size() > index ? args.operands[index] : defaultbook;
}

// Turns a failed allocation into a message and null, so the caller tests the pointer and need not
// catch anything for it.
std::unique_ptr<core::EditorState> newstate() {
    try {
        return std::make_unique<core::EditorState>();
    } catch (const std::bad_alloc&) {
        say(tr("not enough memory for the tree"));
        return nullptr;
    }
}

// Loads through the shared staging builder, whose former content is lost. An empty result means
// the message has been given already.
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
    // A failure other than a missing file counts as a book that exists, so a damaged one is not
    // mistaken for a free name. Without a failure, the node count decides.
    old.exists =
        old.failure ? old.failure->error != std::errc::no_such_file_or_directory : nodes > 0;
    if (!old.failure) {
        // inspect hands back no tree; what it read is taken from the staging builder, so nothing
        // else may fill that builder in between. After a failure an empty tree stands in, which
        // leaves lines at 0.
        old.tree = library::outline(library::stagingbuilder());
    } else {
        old.tree = library::outline(library::TreeBuilder());
    }
    // Starts past the root, or an empty book would count its lone root as a line.
    for (std::int32_t i = 1; i < old.tree.size(); ++i) {
        old.lines += old.tree.leaf(i) ? 1 : 0;
    }
    return old;
}

namespace {

// Leaves of a's subtree at node: the lines through that move.
int leavesbelow(const library::Outline& a, std::int32_t node) {
    int leaves = 0;
    // A subtree lies in one unbroken run of the outline, with end one past its last node. A node 4
    // with end 9 covers 4 to 8; a leaf covers just itself and counts as 1.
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
    // An old book without lines has nothing to lose, so the comparison is skipped.
    if (old.lines == 0) {
        return loss;
    }
    std::vector<std::int32_t> index;
    // The outline numbers nodes in its own order, and index translates from the builder's numbers.
    // The unchosen list uses the builder's, the differences use the outline's: if builder node 7
    // became outline node 3, the mark goes to entry 3.
    const library::Outline now = library::outline(tree, &index);
    std::vector<bool> unchosen(static_cast<std::size_t>(now.size()), false);
    if (writing.unchosen != nullptr) {
        for (const std::int32_t node : *writing.unchosen) {
            unchosen[static_cast<std::size_t>(index[static_cast<std::size_t>(node)])] = true;
        }
    }
    for (const library::Difference& d : library::difference(old.tree, now)) {
        // Adding up whole subtrees counts each lost line once as long as a missing branch is
        // reported by its top node alone. A changed score counts as a loss just when the new one
        // is marked as unchosen; a score someone gave is a wanted change.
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
        say(fill(tr("cannot add to %s: %s; nothing was written (salvage reads what can be read of "
                    "a damaged book)"),
                 quoted(book.file().string()).c_str(), library::describe(*old.failure).c_str()));
        return false;
    }
    merged.clear();
    std::vector<library::MergeConflict> found;
    const library::Outline adding = library::outline(tree);
    // The old book goes in first and the new tree second, into a tree cleared beforehand. The
    // number k tells mergeinto which side a conflict comes from.
    for (std::size_t k = 0; k < 2; ++k) {
        const library::Outline& part = k == 0 ? old.tree : adding;
        if (const auto fault = library::mergeinto(merged, part, k, found)) {
            // The faulty node is numbered in the outline being merged, so its move order must be
            // read from that one. The two names in the message swap with k, to name first the side
            // the move belongs to.
            library::OrderText order(part, false);
            const std::string bookname = quoted(book.file().string());
            say(fill(tr("the move %s of %s %s together with %s; nothing was written"),
                     std::string(order.of(fault->node)).c_str(),
                     (k == 0 ? bookname : source).c_str(), library::describe(fault->status).c_str(),
                     (k == 0 ? source : bookname).c_str()));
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
    // A tree with just its root would wipe out the old lines, so it takes --force. An old book
    // without lines has none to protect and is not held back.
    if (tree.nodecount() <= 1 && old.lines > 0 && !writing.force) {
        say(fill(tr("%s holds no line of moves, and %s holds a book of %s: not replaced (%s "
                    "--force writes the empty book)"),
                 writing.source.c_str(), name.c_str(),
                 tool::lines(static_cast<std::uint64_t>(old.lines)).c_str(), writing.command));
        return 1;
    }
    // Losses must be known before the save, since keepbeforesave has to be called ahead of it for
    // the old file to be put aside.
    const Loss loss = lossof(old, tree, writing);
    if (loss.lines > 0 || loss.scores > 0) {
        book.keepbeforesave();
    }
    // Counts nodes without a child, leaving out the root, so an empty tree gives 0. The number is
    // set even if the save then fails.
    if (lines != nullptr) {
        *lines = 0;
        for (std::int32_t n = 1; n < tree.nodecount(); ++n) {
            *lines += tree.firstchild(n) == 0 ? 1 : 0;
        }
    }
    if (auto failure = book.save(tree)) {
        return failed(*failure);
    }
    // Set when the save put an old file aside; the reason decides the wording. The first two
    // reasons concern the state of the file on disk, the third follows from a request such as the
    // one made above.
    if (const auto& kept = book.kept()) {
        const std::string keptname = quoted(kept->file.string());
        switch (kept->why) {
        case library::Book::Why::neverread:
            say(fill(tr("%s was not a sound book; it was kept as %s before the new book was "
                        "written"),
                     name.c_str(), keptname.c_str()));
            break;
        case library::Book::Why::changed:
            say(fill(tr("%s was changed on disk while %s ran; that version was kept as %s before "
                        "the new book was written"),
                     name.c_str(), writing.command, keptname.c_str()));
            break;
        case library::Book::Why::asked: {
            const auto rescored = static_cast<std::uint64_t>(loss.scores);
            const char* scoresinstead = tr(writing.unchosenscore);
            std::string text;
            // The request above is made for lost lines or lost scores, so with no line lost there,
            // some score must have been. This sentence can therefore speak of scores without
            // testing for them.
            if (loss.lines == 0) {
                text = fill(trn("the new book drops no line of %s and gives %d move of it %s "
                                "instead of its own",
                                "the new book drops no line of %s and gives %d moves of it %s "
                                "instead of their own",
                                rescored),
                            name.c_str(), loss.scores, scoresinstead);
            } else {
                // With 3 of 12 lines lost this reads "3 of the 12 lines of" and the name. The
                // plural follows the old book's total, not the loss.
                const std::string dropped =
                    fill(tr("%d of the %s of %s"), loss.lines,
                         tool::lines(static_cast<std::uint64_t>(old.lines)).c_str(), name.c_str());
                text = loss.scores > 0
                           ? fill(trn("the new book drops %s and gives %d move of it %s instead "
                                      "of its own",
                                      "the new book drops %s and gives %d moves of it %s instead "
                                      "of their own",
                                      rescored),
                                  dropped.c_str(), loss.scores, scoresinstead)
                           : fill(tr("the new book drops %s"), dropped.c_str());
            }
            text = fill(tr("%s; the old book was kept as %s"), text.c_str(), keptname.c_str());
            if (writing.addinstead != nullptr) {
                text = fill(tr("%s (%s)"), text.c_str(), tr(writing.addinstead));
            }
            say(text);
            break;
        }
        }
    }
    // Said after the save and without changing the status: the book has been written, and the note
    // just tells how far the check against other writers reaches.
    if (!book.locked()) {
        say(fill(tr("note: the folder of %s cannot be locked (its file system does not lock); the "
                    "book was looked at right before it was replaced, but another writer at that "
                    "very moment could go unnoticed"),
                 name.c_str()));
    }
    return 0;
}

}  // namespace tool
