// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/notes.h"

#include "library/disk/words.h"
#include "library/notes/notes_file.h"

#include <filesystem>
#include <optional>

namespace booknotes {

using library::fill;
using library::tr;
using library::trn;

const char* const dumpdetails = library::trlater(
    "With --notes the book's notes follow the lines, as its notes file FILE.notes holds them\n"
    "(nothing more when it has none): the comments and board labels by move order, which import\n"
    "of such a text reads too. Without it the output is the lines alone.\n");

const char* const ruledetails = library::trlater(
    "Prints the rule the book's games are played by (freestyle, standard or renju), as its notes\n"
    "file FILE.notes names it on its settings row; a book that names none is freestyle, which\n"
    "standard error then says. With NAME the book is given that rule: the notes file is written\n"
    "(made when there is none) under the folder's lock, and the book itself is left as it is.\n"
    "An operand that is no rule's name is the book. analyse, grow, check and the editor play\n"
    "under the book's rule; --rule names another for one run.\n");

namespace {

// The notes shown by check; the rest are counted.
constexpr std::size_t shownorders = 20;

}  // namespace

// Trouble comes in two forms here: no name can be made for the notes file, or the file was looked
// at and its look holds a failure or a fault. Each is told to the user before the return, so
// callers such as checkrows add no message of their own and just stop. The status tool::failed
// gives back is dropped, as the bool says enough.
bool readnotes(const std::string& book, library::Notes& notes) {
    std::filesystem::path file;
    if (auto failure = library::notesfileof(book, file)) {
        tool::failed(*failure);
        return false;
    }
    const library::NotesLook look = library::readnotesfile(file, notes);
    if (look.failure || look.fault) {
        tool::say(tool::notesproblem(file, look));
        return false;
    }
    return true;
}

// The rows are appended to out rather than printed, so the caller decides when they appear among
// its other output. Placing the notes needs the book's outline, which is made only once there are
// notes to place. When readnotes fails, out and rule are left as the caller passed them.
bool checkrows(const std::string& file, const library::TreeBuilder& book, std::string& out,
               std::optional<library::Rule>& rule) {
    library::Notes notes;
    if (!readnotes(file, notes)) {
        return false;
    }
    // Taken before the return for an empty set of notes, because a notes file may name a rule and
    // hold no note at all; the other way round such a book would lose its rule here.
    rule = notes.settings.rule;
    if (notes.size() == 0) {
        return true;
    }
    std::size_t outside = 0;
    for (const library::NotePlace& place : library::placenotes(notes, library::outline(book))) {
        if (place.inbook()) {
            continue;
        }
        // The count goes on past the limit although rows stop there, as the closing row needs the
        // total: with 23 places outside the book, 20 get a row and the last row says 3 more.
        if (++outside <= shownorders) {
            out += fill(tr("note: the notes of %s are kept, but the book has no such move order\n"),
                        library::ordertext(place.order).c_str());
        }
    }
    if (outside > shownorders) {
        // The test above keeps this unsigned subtraction from wrapping. The result is passed on
        // twice, first to pick the singular or plural text and then to fill the number in.
        const std::size_t more = outside - shownorders;
        out += fill(trn("note: and %zu more move order with notes that the book does not hold\n",
                        "note: and %zu more move orders with notes that the book does not hold\n",
                        more),
                    more);
    }
    return true;
}

// One command both asks and sets. Operands decide: "renju my.lib" gives my.lib the rule, "renju"
// alone sets it for the book tool::bookof finds at position 1, and "my.lib" alone leaves rule
// unset and asks for the book's rule.
int runrule(const tool::Args& args) {
    return tool::guarded(1, [&] {
        std::optional<library::Rule> rule;
        std::size_t bookat = 0;
        if (!args.operands.empty()) {
            // The rule is tried first, so a book file named just like a rule cannot be given as
            // the first operand under that bare name. With two operands the first has to be a
            // rule; a single unknown word is taken as the book.
            rule = library::rulenamed(args.operands[0]);
            bookat = rule ? 1 : 0;
            if (!rule && args.operands.size() == 2) {
                return tool::usageerror(
                    "rule", fill(tr("a rule is freestyle, standard or renju, not %s"),
                                 tool::quoted(args.operands[0]).c_str()));
            }
        }
        const std::string& file = tool::bookof(args, bookat);
        const std::string name = tool::quoted(file);
        std::filesystem::path notesfile;
        // This path only names the notes file in messages; bookrule and setbookrule are given the
        // book itself.
        if (auto failure = library::notesfileof(file, notesfile)) {
            return tool::failed(*failure);
        }
        library::NotesLook look;
        if (!rule) {
            const std::optional<library::Rule> given = library::bookrule(file, look);
            if (look.failure || look.fault) {
                tool::say(tool::notesproblem(notesfile, look));
                return 1;
            }
            // The remark about the default goes through tool::say and the rule's name through
            // tool::writeout, so a script that reads standard output gets the bare name on one
            // line in either case.
            if (!given) {
                tool::say(fill(tr("%s names no rule: freestyle"), name.c_str()));
            }
            return tool::writeout(
                std::string(library::rulename(given.value_or(library::Rule::freestyle))) + "\n");
        }
        library::Book book(file);
        std::optional<library::Rule> before;
        // Failures arrive two ways, as the returned value and through look, and both must be
        // checked before anything is reported as written. The rule the book had is handed back in
        // before.
        if (auto failure = library::setbookrule(book, *rule, before, look)) {
            return tool::failed(*failure);
        }
        if (look.failure || look.fault) {
            tool::say(fill(tr("%s; nothing was written"),
                           tool::notesproblem(notesfile, look).c_str()));
            return 1;
        }
        const std::string now(library::rulename(*rule));
        // Both sides are optionals and rule is set here, so a book that named no rule is never
        // equal: giving it freestyle goes on to the messages below, although freestyle was already
        // its default.
        if (before == rule) {
            tool::say(fill(tr("the rule of %s is %s already; nothing was written"), name.c_str(),
                           now.c_str()));
            return 0;
        }
        if (const auto& kept = book.notekept()) {
            tool::say(fill(tr("the notes of %s were kept as %s before the rule was written (%s)"),
                           name.c_str(), tool::quoted(kept->file.string()).c_str(),
                           kept->why == library::Book::Why::changed
                               ? tr("it was changed on disk meanwhile")
                               : tr("it held remarks that a written notes file does not keep")));
        }
        tool::say(before ? fill(tr("the rule of %s is now %s (it was %s)"), name.c_str(),
                                now.c_str(), std::string(library::rulename(*before)).c_str())
                         : fill(tr("the rule of %s is now %s"), name.c_str(), now.c_str()));
        return 0;
    });
}

void reportmerged(const std::string& out, const library::NotesJoin& join) {
    std::filesystem::path file;
    // The result is dropped on purpose: the name serves only the message below, and the counts do
    // not depend on it.
    static_cast<void>(library::notesfileof(out, file));
    const library::Notes& notes = join.notes();
    const library::NotesMerged& merged = join.merged();
    std::string text =
        fill(tr("%s holds %s and %s"), tool::quoted(file.string()).c_str(),
             fill(trn("%zu comment", "%zu comments", notes.comments()), notes.comments()).c_str(),
             fill(trn("%zu label", "%zu labels", notes.labels()), notes.labels()).c_str());
    // The first sentence becomes the start of the second. With 1 comment and no label left out,
    // the text ends "; 1 comment and 0 labels of later books ...", so both numbers appear as soon
    // as one is above zero.
    if (merged.othercomments + merged.otherlabels > 0) {
        text = fill(tr("%s; %s and %s of later books on moves and cells that had one already were "
                       "not kept"),
                    text.c_str(),
                    fill(trn("%zu comment", "%zu comments", merged.othercomments),
                         merged.othercomments)
                        .c_str(),
                    fill(trn("%zu label", "%zu labels", merged.otherlabels), merged.otherlabels)
                        .c_str());
    }
    tool::say(text);
}

}  // namespace booknotes
