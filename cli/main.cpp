// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book: the opening book as text, for inspecting, checking, diffing and keeping a book
// in version control, and for rescuing what can be read of a damaged one; the workbench for
// merging books, comparing them, and finding one position however it was reached.

#include "cli/engine.h"
#include "cli/exchange.h"
#include "cli/grow.h"
#include "cli/language.h"
#include "cli/notes.h"
#include "cli/rules.h"
#include "cli/salvage.h"
#include "cli/tool.h"
#include "cli/workbench.h"
#include "core/editor_state.h"
#include "library/disk/book_file.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/source_kind.h"
#include "library/notes/notes_file.h"
#include "library/rescue/book_check.h"
#include "library/tree/book_outline.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Whether standard input was closed when the program started (it is then /dev/null, so that no
// file opened later takes its number).
bool stdinclosed = false;

using library::fill;
using library::tr;
using library::trlater;
using tool::Args;
using tool::bookof;
using tool::failed;
using tool::quoted;
using tool::writeout;

// The upper bound for commands that take any number of operands: dispatch refuses a count greater
// than maxoperands, and no size can be greater than SIZE_MAX, so these commands need no case of
// their own.
constexpr std::size_t anynumber = SIZE_MAX;

// One row of the command table, which drives both the help and the parsing: usage prints the
// texts, while dispatch splits the arguments by options and takesforce, checks the operand limits
// and only then calls run. A command therefore finds in its Args only options its row names, and a
// number of operands within its limits.
struct Command {
    const char* name;
    const char* synopsis;  // the arguments, as the usage shows them
    const char* help;      // one line, in English (tr gives the user's language)
    // Both limits are inclusive and count what is left once options and their values are taken
    // out. For merge they are 2 and anynumber, so OUT alone is a usage error.
    std::size_t minoperands;
    std::size_t maxoperands;
    // Without this, --force is refused like an unknown option, since no row lists it among its
    // options.
    bool takesforce;
    int (*run)(const Args&);
    // Compared word by word, so the "=" matters: "--rule=" accepts both --rule NAME and
    // --rule=NAME, while "--notes" accepts only the bare word.
    const char* options = "";       // the options it takes besides --force, blank-separated;
                                    // "--name=" takes a value
    const char* details = nullptr;  // more lines for COMMAND --help, in English
};

// The notes check prints (its details say how many); the rest are counted by kind.
constexpr std::size_t shownnotes = 20;

// The text is fixed and not filled in from shownnotes, which is the 20 it gives for the byte notes
// and for the forbidden-point notes; a change of one needs a change of the other, here and in the
// translations.
const char* const checkdetails = trlater(
    "Reads the book as the editor's load does. A damaged book is refused: the fault and its\n"
    "byte position go to standard error (exit status 1); so is a file of a form import reads (a\n"
    "text, a RenLib library, an SGF tree, a Piskvork record), named with the command that\n"
    "imports it, as count and dump do. A sound book prints\n"
    "  ok: <nodes> nodes, <lines> lines\n"
    "and then a row \"note: byte N: ...\" for every place where the file differs from what a\n"
    "save of its tree writes, in the order of the bytes: the first 20, then how many more of\n"
    "each kind. Loading does not read a record's first byte in the score half, the two filler\n"
    "bytes or the last byte of a file of odd length, and keeps the first score a move is given;\n"
    "a save writes 0 in those bytes, the kept scores, and each line of the tree once, depth\n"
    "first: a record that adds no move, a record that a later one continues, and lines out of\n"
    "that order are noted too. Notes leave the exit status 0: books written by other programs\n"
    "may carry them. No note means that the file is exactly what a save of its tree writes.\n"
    "When the book has a notes file (FILE.notes), a row \"note: the notes of MOVES are kept, but\n"
    "the book has no such move order\" follows for each of its move orders the book does not\n"
    "hold (the first 20); a notes file that cannot be read is a failure.\n"
    "--rule NAME (freestyle, standard or renju) judges the book's moves under that rule: under\n"
    "renju a black move onto a forbidden point loses the game at once, and each such move gets\n"
    "a row \"note: LINE: black's last move CELL is on a forbidden point (double three) under\n"
    "renju, and loses the game\" after the others, the first 20 in dump order, then how many\n"
    "more. These notes leave the exit status 0 too.\n");

// Declared ahead because the table below holds their addresses, while their definitions need
// helpers that come after it.
int runcount(const Args& args);
int rundump(const Args& args);
int runcheck(const Args& args);
int runimport(const Args& args);

// The rows appear in the usage in this order. The table is set up before main binds the message
// catalog, so its texts are only marked with trlater here and go through tr when they are printed.
// The options column and the synopsis are separate strings: a new option has to be entered in
// both, or it is either refused or left out of the help.
const Command commands[] = {
    {"count", "[FILE]",
     trlater("print the number of tree nodes the book loads into, root included"), 0, 1, false,
     runcount},
    {"dump", "[--notes] [FILE]",
     trlater("print every line of the book, one per row, as moves like h8:50"), 0, 1, false,
     rundump, "--notes", booknotes::dumpdetails},
    {"check", "[--rule NAME] [FILE]",
     trlater("say whether the book is sound (or its fault) and where a save differs"), 0, 1, false,
     runcheck, "--rule=", checkdetails},
    {"diff", "A B", trlater("list moves only in A (-), only in B (+), or scored otherwise (~)"), 2,
     2, false, workbench::rundiff, "", workbench::diffdetails},
    {"positions", "[--symmetric] [FILE]",
     trlater("print every position the book reaches by more than one move order"), 0, 1, false,
     workbench::runpositions, "--symmetric", workbench::positionsdetails},
    {"find", "MOVES [--symmetric] [FILE]",
     trlater("print each move order that reaches MOVES, and its continuations"), 1, 2, false,
     workbench::runfind, "--symmetric", workbench::finddetails},
    {"stats", "[--json] [FILE]",
     trlater("print the book's figures: size, depth, scores, transpositions"), 0, 1, false,
     workbench::runstats, "--json", workbench::statsdetails},
    {"merge", "[--force] [--conflicts] OUT FILE...",
     trlater("write the lines of every FILE, in their order, as the book OUT"), 2, anynumber, true,
     workbench::runmerge, "--conflicts", workbench::mergedetails},
    {"import",
     "[--add [--prefer source|book]] [--force] [--format text|renlib|sgf|psq] [--score N] "
     "[--depth N] {SOURCE [FILE] | SOURCE... --into FILE}",
     trlater("write the lines of SOURCE (a text, RenLib, SGF, psq) as the book FILE, or add them "
             "to it"),
     1, anynumber, true, runimport, "--add --prefer= --format= --score= --depth= --into=",
     exchange::importdetails},
    {"export", "[--force] [--format text|renlib|sgf] OUT [FILE]",
     trlater("write the book as text (what dump prints), a RenLib library or an SGF tree"), 1, 2,
     true, exchange::runexport, "--format=", exchange::exportdetails},
    {"salvage", "[--force] FILE OUT",
     trlater("write every line of a damaged book FILE that can be read soundly as the book OUT"), 2,
     2, true, rescue::runsalvage, "", rescue::salvagedetails},
    {"eval", "[--engine CMD] [--time MS|--nodes N] [--rule NAME] MOVES",
     trlater("ask a Gomocup engine for its score, move and line in the position MOVES"), 1, 1,
     false, engines::runeval, "--engine= --time= --nodes= --rule=", engines::evaldetails},
    {"analyse",
     "[--engine CMD] [--time MS|--nodes N] [--rule NAME] [--jobs J] [--results FILE] "
     "[--shard K/N] [--symmetric] [--write [--only-default [--default N]]] [BOOK]",
     trlater("ask a Gomocup engine about every move of the book; --write stores its scores"), 0, 1,
     false, engines::runanalyse,
     "--engine= --time= --nodes= --rule= --jobs= --results= --shard= --symmetric --write "
     "--only-default --default=",
     engines::analysedetails},
    {"grow",
     "[--engine CMD] [--time MS|--nodes N] [--rule NAME] [--width N] [--depth D] "
     "[--side black|white] [--from MOVES] [--jobs J] [--results FILE] [--known FILE] "
     "[--shard K/N] [--write] [BOOK]",
     trlater("add the engine's best replies to the book's leaves as new moves, ply after ply"), 0,
     1, false, engines::rungrow,
     "--engine= --time= --nodes= --rule= --width= --depth= --side= --from= --jobs= --results= "
     "--known= --shard= --write",
     engines::growdetails},
    {"forbidden", "MOVES",
     trlater("print renju's forbidden points for black in the position MOVES"), 1, 1, false,
     rules::runforbidden, "", rules::forbiddendetails},
    {"rule", "[NAME] [FILE]",
     trlater("print the rule the book is played by, or set it to NAME (freestyle, standard, renju)"),
     0, 2, false, booknotes::runrule, "", booknotes::ruledetails},
};

// The name and arguments as typed, such as "count [FILE]". They are not translated, so they read
// the same in every language.
std::string synopsis(const Command& c) {
    return std::string(c.name) + " " + c.synopsis;
}

// Builds the general help from the table in two columns, the synopsis on the left and the help
// from column 34. It is put together at each call, after the language is set, so that tr finds the
// user's catalog.
std::string usage() {
    std::string text = tr("usage: opening-book COMMAND [ARGS]\n");
    text += "\n";
    for (const Command& c : commands) {
        // A synopsis too long for the column puts its help on the next row.
        std::string line = "  " + synopsis(c);
        // At least two blanks must separate the columns, so 32 characters is the longest line that
        // stays on one row. "  count [FILE]" has 14 and is padded to 34; "  find MOVES
        // [--symmetric] [FILE]" has 33, and 33 + 2 is over 34, so its help starts on the next row
        // under the same column.
        if (line.size() + 2 > 34) {
            line += "\n";
            line.append(34, ' ');
        } else {
            // This only pads and cannot cut the synopsis, as the line has at most 32 characters
            // here.
            line.resize(34, ' ');
        }
        text += line + tr(c.help) + "\n";
    }
    text += "\n";
    // The one value filled in is the size limit: the shift by 20 turns bytes into MiB, and the
    // cast makes the argument fit %llu whatever integer type the constant has. A translation has
    // to keep that conversion.
    text += fill(
        tr("FILE defaults to Opening.lib in the working directory. Only import, export, merge,\n"
           "salvage, analyse --write and grow --write write a book or an export (--results\n"
           "appends to a results file); they replace a sound book (export: an earlier export),\n"
           "keep a damaged one under a new name first (FILE.kept-<date>-<time>), and say in one\n"
           "line on standard error what they wrote. A file that is not a book (another form, or\n"
           "bytes of none) is written over only with --force, which keeps it first; a new book\n"
           "with no line replaces a book that has lines only with --force. A TEXT is a regular\n"
           "file or standard input (-) of at most %llu MiB, any other source to import a regular\n"
           "file of that size; a FIFO or a device is refused unread.\n"
           "opening-book help COMMAND (or COMMAND --help) describes one command, and\n"
           "opening-book --version prints the version; the manual page (man opening-book)\n"
           "has every command and option, and docs/tool.md goes through them by task.\n"
           "Exit status: 0 success, 1 damaged book, bad text or file error, 2 usage error;\n"
           "diff: 0 the same tree, 1 different, 2 trouble.\n"),
        static_cast<unsigned long long>(library::maxtextbytes >> 20));
    return text;
}

// The usage of one command: its synopsis, its line of help and, for --help, its details.
std::string usage(const Command& command, bool details) {
    std::string text = fill(tr("usage: opening-book %s\n"), synopsis(command).c_str());
    // A usage error asks for no details and gets the synopsis alone, so that its message is not
    // lost above a page of help.
    if (details) {
        text += "\n";
        text += tr(command.help);
        text += "\n";
        // A row may have no details, as count has none; its help then ends after the one line.
        if (command.details != nullptr) {
            text += "\n";
            text += tr(command.details);
        }
    }
    return text;
}

// For mistakes made before a command is known: the message comes first, then the general usage.
// The usage goes to standard error, so a script reading standard output gets none of it, and 2 is
// the status for usage errors.
int usageerror(const std::string& message) {
    tool::say(message);
    std::cerr << "\n" << usage();
    return 2;
}

// A command's arguments that it cannot take: the message, then that command's own usage.
int usageerror(const Command& command, const std::string& message) {
    tool::say(message);
    std::cerr << usage(command, false)
              << fill(tr("(opening-book help %s describes it)\n"), command.name);
    return 2;
}

// Compares whole names, so an abbreviation is not accepted. The result points into the static
// table and stays valid for the whole run; it is null for an unknown name, which callers have to
// test.
const Command* findcommand(std::string_view name) {
    for (const Command& command : commands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

// OPENING_VERSION must be a string literal: it is joined with the literals on either side of it at
// compile time.
std::string versiontext() {
    return "opening-book " OPENING_VERSION "\n" + library::licencewords(OPENING_COPYRIGHT);
}

// Wraps a fault found while parsing in a Failure, so that it is reported through tool::failed like
// the other failures, and passes on the status that gives.
int damaged(const std::string& file, const library::BookFault& fault) {
    library::Failure failure;
    failure.kind = library::Failure::Kind::damaged;
    failure.file = file;
    failure.fault = fault;
    return failed(failure);
}

// The book FILE read into the staging tree, as a load enters it; 1 after a message.
int readbook(const std::string& file) {
    library::Buffer bytes;
    if (!tool::bookbytes(file, bytes)) {
        return 1;
    }
    // The tree is left in the shared staging builder, where runcount and rundump pick it up after
    // a status of 0. After a fault they return at once and do not look at what was entered up to
    // that point.
    if (auto fault = library::parsebook(bytes.span(), library::stagingbuilder())) {
        return damaged(file, *fault);
    }
    return 0;
}

// The nodes of the editor's tables the book loads into.
int runcount(const Args& args) {
    return tool::guarded(1, [&] {
        const auto state = tool::newstate();
        if (!state) {
            return 1;
        }
        if (const int status = readbook(bookof(args, 0)); status != 0) {
            return status;
        }
        // The number comes from the editor's state after the install and not from the builder, so
        // it is what the editor itself would hold, with the root counted.
        library::stagingbuilder().install(*state);
        return writeout(std::to_string(state->nodecount) + "\n");
    });
}

// Prints one row for each leaf of the tree and, with --notes, the notes after them. Both files are
// read before the first row goes out, so a notes file that cannot be read ends the command without
// a partial dump.
int rundump(const Args& args) {
    return tool::guarded(1, [&] {
        if (const int status = readbook(bookof(args, 0)); status != 0) {
            return status;
        }
        const library::Outline book = library::outline(library::stagingbuilder());
        library::Notes notes;
        // The notes file is touched only when --notes is given; otherwise notes stays empty and
        // the block after the rows adds nothing.
        if (args.has("--notes") && !booknotes::readnotes(bookof(args, 0), notes)) {
            return 1;
        }
        // Row by row from the text of the row before, out in chunks: the text of the largest
        // book (37 MB) is never held whole.
        library::OrderText order(book, true);
        tool::Output out;
        // Starts at 1 because node 0 is the root, which has no move to print.
        for (std::int32_t i = 1; i < book.size(); ++i) {
            // A leaf's row is its whole move order from the root, so the moves before it need no
            // row of their own. A book with h8 i9 and h8 j10 gives two rows, both starting with
            // h8, and none for h8 alone.
            if (book.leaf(i)) {
                out.add(order.of(i));
                out.add('\n');
            }
        }
        if (!notes.empty()) {
            out.add(library::writenotes(notes, book));
        }
        return out.flush();
    });
}

// Gathers all its rows in one string and writes it only at the end, so a failure on the way, such
// as a notes file that cannot be read, returns before any "ok" row is printed. The order matters:
// checkbook fills the staging builder, and the notes and rule rows below are worked out from that
// tree.
int check(const Args& args) {
    const std::string& file = bookof(args, 0);
    std::optional<core::Rule> rule;
    // The book's own rule comes with its notes, which check reads once, below.
    if (const int status = tool::readrule("check", args, nullptr, rule); status != 0) {
        return status;
    }
    library::Buffer bytes;
    if (!tool::bookbytes(file, bytes)) {
        return 1;
    }
    library::BookNotes notes;
    // Besides entering the book into the staging builder, this gives the first shownnotes notes in
    // full, and the total and the counts by kind over all of them; the "and more" row below is
    // derived from these.
    if (auto fault =
            library::checkbook(bytes.span(), library::stagingbuilder(), notes, shownnotes)) {
        return damaged(file, *fault);
    }
    std::string out =
        fill(tr("ok: %d nodes, %d lines\n"), library::stagingbuilder().nodecount(), notes.lines);
    for (const library::BookNote& note : notes.first) {
        out += fill(tr("note: %s\n"), library::describe(note).c_str());
    }
    if (notes.total > notes.first.size()) {
        // What was left out, by kind: the counts less the kinds shown.
        std::array<std::size_t, library::BookNote::kinds> left = notes.counts;
        // With 25 notes, 18 of one kind and 7 of another, and 15 and 5 of them among the 20 shown,
        // this leaves 3 and 2, which matches the 25 - 20 = 5 the row announces.
        for (const library::BookNote& note : notes.first) {
            --left[static_cast<std::size_t>(note.kind)];
        }
        std::vector<std::string> counted;
        // The index is the kind's enum value, so the kinds are named in the order of the enum; a
        // kind with nothing left is passed over.
        for (std::size_t k = 0; k < left.size(); ++k) {
            if (left[k] != 0) {
                counted.push_back(
                    library::describe(static_cast<library::BookNote::Kind>(k), left[k]));
            }
        }
        const std::string kinds = tool::joined(counted);
        out +=
            fill(tr("note: and %zu more: %s\n"), notes.total - notes.first.size(), kinds.c_str());
    }
    std::optional<core::Rule> own;
    // Adds its rows to out and also hands back the book's own rule, which is needed just below, so
    // it has to come before the choice of the rule.
    if (!booknotes::checkrows(file, library::stagingbuilder(), out, own)) {
        return 1;
    }
    // Settles on one rule from the one asked for with --rule and the book's own, either of which
    // may be absent. When no rule results, the forbidden-point rows are left out.
    rule = core::chosenrule(rule, own);
    if (rule) {
        out += rules::foulnotes(library::outline(library::stagingbuilder()), *rule, shownnotes);
    }
    return writeout(out);
}

int runcheck(const Args& args) {
    return tool::guarded(1, [&] { return check(args); });
}

// Reads TEXT whole, at most library::maxtextbytes: standard input for "-" (a file, a pipe, a
// terminal) into stream, else the named file, which must be a regular file (a FIFO or a device is
// refused before a byte is read, as it could block or never end), into file.
library::Outcome readtext(const std::string& source, library::Buffer& file,
                          library::Bytes& stream) {
    // An empty outcome means success; each branch below either leaves it so or fills it with the
    // failure.
    library::Outcome failure;
    if (source != "-") {
        failure = library::readfile(source, file, nullptr, library::maxtextbytes);
    } else if (stdinclosed) {
        // Descriptor 0 is /dev/null in this case, and reading it would succeed with an empty text.
        // EBADF is the error the closed descriptor would have given, so the import fails instead
        // of taking nothing for a source.
        failure = library::filefailure(library::Failure::Action::read, tr("standard input"), EBADF);
    } else {
        // A file on standard input is as long as it says: one too large is refused unread.
        struct stat st {};
        // Only a regular file's st_size tells how much there is to read. A pipe or a terminal, or
        // a failed fstat, goes on to readall, which is given the same limit; a file of exactly
        // maxtextbytes is still accepted.
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) > library::maxtextbytes) {
            library::Failure f;
            f.kind = library::Failure::Kind::toolarge;
            f.file = tr("standard input");
            f.size = static_cast<std::uint64_t>(st.st_size);
            failure = f;
        } else {
            failure =
                library::readall(STDIN_FILENO, tr("standard input"), stream, library::maxtextbytes);
        }
    }
    if (failure) {
        // Set in one place for all the branches, so that a failure is marked as one of a text
        // whichever of them it came from.
        failure->content = library::Content::text;
    }
    return failure;
}

// readtext is handed over as a function because it depends on stdinclosed, which is known only
// here.
int runimport(const Args& args) {
    return exchange::runimport(args, readtext);
}

// Whether the command's options hold exactly this word. With "--engine= --time=" the word
// "--time=" is found, but "--time" is not; dispatch uses this to tell options with a value from
// plain ones.
bool takes(const Command& command, std::string_view option) {
    std::string_view options = command.options;
    while (!options.empty()) {
        const std::size_t blank = options.find(' ');
        // For the last word blank is npos, and substr then takes all that is left.
        if (options.substr(0, blank) == option) {
            return true;
        }
        // The last word has to be handled apart: npos + 1 wraps round to 0, which would leave the
        // list unchanged and the loop without an end.
        options = blank == std::string_view::npos ? std::string_view{} : options.substr(blank + 1);
    }
    return false;
}

// Splits a command's arguments into options and operands and checks them against the table.
int dispatch(const Command& command, std::span<const std::string> rest) {
    Args args;
    bool operandsonly = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        // The part before "=", or the whole argument when it has none: both "--rule=renju" and
        // "--rule" give "--rule".
        const std::string name = arg.substr(0, arg.find('='));
        // The first "--" is dropped and makes everything after it an operand, so a file whose name
        // starts with "-" can be given. A second "--" is itself an operand.
        if (!operandsonly && arg == "--") {
            operandsonly = true;
        } else if (!operandsonly && (arg == "--help" || arg == "-h")) {
            // Answered as soon as it is reached, without counting operands, so COMMAND --help
            // works for commands that need some. A bad option before it is still reported first.
            return writeout(usage(command, true));
        } else if (!operandsonly && arg == "--force" && command.takesforce) {
            args.force = true;
        } else if (!operandsonly && name.starts_with("--") && takes(command, name + "=")) {
            // "--rule=renju" carries its value after the "=", which may also be empty. In the form
            // "--rule renju" the next argument is the value whatever it looks like, even with a
            // leading "-", and ++i keeps it from being read again as an option or operand.
            if (name.size() < arg.size()) {
                args.setvalue(name, arg.substr(name.size() + 1));
            } else if (i + 1 < rest.size()) {
                args.setvalue(name, rest[++i]);
            } else {
                return usageerror(command,
                                  fill(tr("%s %s takes a value"), command.name, arg.c_str()));
            }
        } else if (!operandsonly && takes(command, arg)) {
            // A plain option given twice is stored once.
            if (!args.has(arg)) {
                args.options.push_back(arg);
            }
        } else if (!operandsonly && arg.size() > 1 && arg.starts_with("-")) {
            // Reached only by words that matched no option of the command. A single "-" is too
            // short for this test and becomes an operand, which import reads as standard input.
            return usageerror(command,
                              fill(tr("%s has no option %s"), command.name, quoted(arg).c_str()));
        } else {
            args.operands.push_back(arg);
        }
    }
    // Counted after the loop, so options may stand before, between or after the operands.
    if (args.operands.size() < command.minoperands || args.operands.size() > command.maxoperands) {
        return usageerror(command, fill(tr("%s takes %s"), command.name, command.synopsis));
    }
    return command.run(args);
}

// A closed standard stream would hand its number to the next file opened, and the program's
// output or messages would land in that file: each closed one is opened on /dev/null.
void openstandardstreams() {
    // Goes upwards because open returns the lowest free number: with the lower streams already
    // filled, the new descriptor is normally fd itself, and the dup2 is needed only when it is
    // not.
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD only asks for the descriptor's flags and changes nothing; EBADF is its answer
        // for a descriptor that is not open.
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
            // Recorded even if /dev/null could not be opened, as readtext has to report a closed
            // standard input either way.
            if (fd == 0) {
                stdinclosed = true;
            }
        }
    }
}

}  // namespace

// Lets the other command sources report a bad argument by command name, with the same usage and
// status as dispatch, without seeing the table. The one-argument call needs its leading "::",
// because plain lookup in here stops at tool::usageerror; the other call is found through the type
// of its Command argument.
int tool::usageerror(const char* command, const std::string& message) {
    const Command* found = findcommand(command);
    return found != nullptr ? usageerror(*found, message) : ::usageerror(message);
}

// The first two calls must stay first and in this order: the standard streams are filled before
// anything can open a file, and the language is set before the first tr. General options count
// only as the first argument; after a command name they belong to dispatch.
int main(int argc, char** argv) {
    openstandardstreams();
    tool::uselanguage();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usageerror(tr("no command given"));
    }
    const std::string& name = args[0];
    // A bare "help" is answered here, so the "help" branch further down can rely on args[1] being
    // there.
    if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1)) {
        return writeout(usage());
    }
    if (name == "--version") {
        return writeout(versiontext());
    }
    if (name == "help") {
        // help COMMAND: what COMMAND --help prints.
        const Command* command = findcommand(args[1]);
        // An unknown name is reported before a surplus argument, so "help foo bar" complains about
        // foo.
        if (command == nullptr) {
            return usageerror(fill(tr("unknown command %s"), quoted(args[1]).c_str()));
        }
        if (args.size() > 2) {
            return usageerror(tr("help takes one COMMAND"));
        }
        return writeout(usage(*command, true));
    }
    if (const Command* command = findcommand(name)) {
        // Only the command's own name is cut off. The span refers to args, which lives until main
        // returns and so outlasts the command.
        return dispatch(*command, std::span<const std::string>(args).subspan(1));
    }
    return usageerror(fill(tr("unknown command %s"), quoted(name).c_str()));
}
