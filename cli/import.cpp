// SPDX-License-Identifier: GPL-3.0-or-later
// What every import of opening-book shares, whatever its source: its options, the refusal of a
// source larger than the tables, the counts it reports, and the write of its tree into the book
// (one call down to the library's read-modify-write of the book).

#include "cli/import.h"

#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/tree/book_labels.h"

#include <optional>
#include <string>
#include <vector>

namespace exchange {

using library::fill;
using library::tr;
using library::trn;
using tool::say;

// The limits are spelled out here as plain digits (0 to 255, 225 moves, 100 continuations, 30000
// nodes), while the messages of importoptions and refusefit print core::maxmoves,
// core::maxchildren and core::maxnodes. A change of those constants therefore has to be followed
// by hand in this text. As the text is only marked with trlater, whoever prints it must still pass
// it through the translation.
const char* const importdetails = library::trlater(
    "Without --format, SOURCE is read as the form its bytes are (standard error names it when it\n"
    "is not a text); a book, or a file of none of these forms, is refused and merge adds a\n"
    "book's lines. --format text, renlib, sgf or psq reads SOURCE as that form whatever its\n"
    "bytes. A text holds one line of moves per row, as dump prints them (- reads standard input,\n"
    "of any form); a move without a score (\"h8\" rather than \"h8:50\") gets --score N (0 to\n"
    "255, default 50). A RenLib library is of versions 3.0 to 3.4, or the old form without\n"
    "header. An SGF file holds one or more game trees (FF[3], FF[4]; 15 x 15, GM[4], or GM[1]\n"
    "or GM[5] with SZ[15]; a tree of another game or board, or whose root sets up stones, is\n"
    "passed over and named), every variation a line, and the rule the root's RU[] names is the\n"
    "source's rule. A Piskvork game record (15 x 15) is one line. Every line is entered as\n"
    "loading does: a move already in the tree is followed and keeps its first score; a new move\n"
    "takes the score its source gives it (a RenLib or SGF comment that is \"score N\" or ends in\n"
    "a line of that form, as an export writes it; an SGF V[] of 0 to 255), else --score N.\n"
    "The comments (less their score line) and board labels of the moves entered go to the\n"
    "book's notes file, FILE.notes (RenLib board texts and SGF LB[] as labels, SGF C[] and\n"
    "RenLib comments as comments), as do a text's notes after its lines; where FILE's notes\n"
    "already have a comment or a label on the same move or cell, the source's is kept (with\n"
    "--add FILE's; of two sources, the earlier one's), FILE's other notes stay, and the first\n"
    "rule a source names becomes the book's when it has none (with --add, a book with another\n"
    "rule keeps its own, and standard error says so).\n"
    "Standard error says what was kept and what was not: RenLib marks and old comments, the\n"
    "texts of passes and of moves not entered; SGF markup (MA, TR, CR, SQ, AR, LN), node names\n"
    "and game information are never read. A pass, a move off the board or on a cell its line\n"
    "already holds, a move of the wrong colour, set-up stones, and an entry that is no move end\n"
    "their line there (counted).\n"
    "--depth N keeps the first N moves of every line (1 to 225). A damaged source is refused\n"
    "with its byte or line and nothing is written; so is a source the tables cannot hold (more\n"
    "than 100 continuations of a position, more than 30000 nodes), and the message names the\n"
    "largest --depth at which it fits.\n"
    "With --add the lines are added to the book FILE's own (a missing FILE is the empty book):\n"
    "its moves keep their scores, and standard error says how many moves were new. With\n"
    "--prefer source a source's score replaces the book's where both hold a move and the source\n"
    "gave one (a move the source gave no score keeps the book's), and FILE is first kept under\n"
    "a new name (FILE.kept-<date>-<time>); --prefer book, the default, keeps the book's. Without\n"
    "--add FILE is replaced, as a save writes it; when the new book lacks some of FILE's lines,\n"
    "or would give a move of FILE a default score, FILE is first kept under a new name and\n"
    "standard error says how many lines it drops. A source with no line replaces a book with\n"
    "lines only with --force.\n"
    "--into FILE names the book, and every operand is then a source: all of them are read and\n"
    "checked before anything is written, entered in their order (a move already there keeps\n"
    "its first score, or with --prefer source the first source's that gave one), and written in\n"
    "one write of the book; standard error says how many new moves each source brought. Without\n"
    "--into, a second operand is the book FILE, and more are refused. A FILE that is not a book\n"
    "(a text, a RenLib library, an SGF tree, a game record, or bytes of no form) and not empty is\n"
    "never written over: import refuses it, naming what it is; --force keeps it under a new\n"
    "name first and writes the book.\n");

// Rebuilds the user's import as a command to copy, with every operand as a source and
// library::libname as the book. With add and the operands a.txt and b.txt it names import --add,
// then a.txt and b.txt in their order, then --into and the book. Of the options given only
// --format is carried over.
std::string intocommand(const tool::Args& args, bool add) {
    std::string command = add ? "opening-book import --add" : "opening-book import";
    const std::string* format = args.value("--format");
    if (format != nullptr) {
        command += " --format " + library::shellword(*format);
    }
    // Standard input stays "-" where it is one.
    const bool piped = format == nullptr || *format == "text";
    for (const std::string& operand : args.operands) {
        // The dash skips the quoting only where it can mean standard input, that is without
        // --format or with --format text; under another form it is quoted like a file name.
        command += " " + (piped && operand == "-" ? operand : library::shellword(operand));
    }
    return command + " --into " + library::shellword(library::libname);
}

// With --into every operand is a source, so the book comes from the option; otherwise it is looked
// up at operand 1, the one after SOURCE. The result is a reference and not a copy, so keep args
// alive while using it.
const std::string& importbook(const tool::Args& args) {
    const std::string* into = args.value("--into");
    return into != nullptr ? *into : tool::bookof(args, 1);
}

namespace {

// What the import says to do when the file it was to write is not a book.
std::string notabookhint(const tool::Args& args) {
    // Marked here and translated by tr at each of its two uses, so both hints share one text to
    // translate.
    const char* force = library::trlater("import --force writes the book over it, keeping it under a new "
                                         "name first");
    // With --into, or with a lone operand, no operand can be a second source mistaken for the
    // book, so the way out by --force is all there is to suggest.
    if (args.value("--into") != nullptr || args.operands.size() < 2) {
        return tr(force);
    }
    // SOURCE FILE, where FILE was meant as a second source: adding both loses nothing.
    return fill(tr("to import both into a book: %s; %s"), intocommand(args, true).c_str(),
                tr(force));
}

// "2 comments and 1 label", of those there are.
std::string commentsandlabels(std::size_t comments, std::size_t labels) {
    std::vector<std::string> parts;
    if (comments > 0) {
        parts.push_back(fill(trn("%zu comment", "%zu comments", comments), comments));
    }
    if (labels > 0) {
        parts.push_back(fill(trn("%zu label", "%zu labels", labels), labels));
    }
    return tool::listed(parts);
}

// What of a source's notes (the part-th of the notes merged; with --add the book's own are the
// first) went to the book's notes file, and what did not.
void reportnotes(const std::string& book, const library::NotesJoin& join, std::size_t part,
                 const ReadSource& source, bool single, bool added) {
    const library::NotesMerged& merged = join.merged();
    std::filesystem::path file;
    static_cast<void>(library::notesfileof(book, file));
    const char* name = source.name.c_str();
    // The counters are kept per part, and part has to be the place this source had in the vector
    // the NotesJoin was made from. With the book's own notes at 0, a wrong offset would credit one
    // source with another's comments.
    const std::size_t comments = merged.comments[part];
    const std::size_t labels = merged.labels[part];
    if (comments + labels > 0) {
        say(fill(tr("notes kept in %s: %s of %s"), tool::quoted(file.string()).c_str(),
                 commentsandlabels(comments, labels).c_str(), name));
    }
    const std::size_t othercomments = merged.lostcomments[part];
    const std::size_t otherlabels = merged.lostlabels[part];
    if (othercomments + otherlabels > 0) {
        const std::string lost = commentsandlabels(othercomments, otherlabels);
        // The wording names who can have held the place first: with a single source only the
        // book's notes, with several and --add the book or an earlier source, and with several but
        // no --add just an earlier source.
        say(fill(single  ? tr("not kept: %s of %s on moves and cells that the book's notes already "
                              "have, whose own stay")
                 : added ? tr("not kept: %s of %s on moves and cells that the book's notes or an "
                              "earlier source's already have, whose own stay")
                         : tr("not kept: %s of %s on moves and cells that an earlier source's "
                              "notes already have, whose own stay"),
                 lost.c_str(), name));
    }
    // The first is the rule after the merge, the second the one this source names. Nothing is said
    // when either is missing, nor when the source names the same rule as the book already had;
    // only a rule taken from this part or a differing one is worth a line.
    const auto& rule = join.notes().settings.rule;
    const auto& given = source.booknotes.settings.rule;
    if (given && rule) {
        if (merged.rulefrom == part) {
            say(fill(tr("the book's rule is now %s, as %s names it"),
                     std::string(library::rulename(*rule)).c_str(), name));
        } else if (rule != given) {
            say(fill(tr("%s names the rule %s; the book's stays %s"), name,
                     std::string(library::rulename(*given)).c_str(),
                     std::string(library::rulename(*rule)).c_str()));
        }
    }
}

// What each source gave, after the write's own words ("read ..." when added or not single), and
// what of its notes the book's notes file took (join: the notes' part of the write, when it had
// one; add: the book's own notes were its first part).
void saysources(const std::vector<ReadSource>& sources, bool single, bool added,
                const std::string& book, int nodes, const library::NotesJoin* join, bool add) {
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const ReadSource& source = sources[k];
        // Only a lone source that replaces the book gets the "imported" sentence, which is then
        // the whole report and so carries the node count and the new moves. In the other cases the
        // summary already gave those, and this line tells what was read.
        if (single && !added) {
            say(fill(tr("imported %s (%s) into %s (%s): %s"), source.name.c_str(),
                     source.what.c_str(), tool::quoted(book).c_str(),
                     tool::nodes(static_cast<std::uint64_t>(nodes)).c_str(),
                     source.newmoves.c_str()));
        } else {
            say(fill(tr("read %s (%s): %s"), source.name.c_str(), source.what.c_str(),
                     source.moves.c_str()));
        }
        if (!source.rule.empty()) {
            say(source.rule);
        }
        if (join != nullptr) {
            // With --add the book's notes are part 0, so source 0 is part 1, source 1 is part 2
            // and so on; without it the numbers agree.
            reportnotes(book, *join, add ? k + 1 : k, source, single, add);
        }
        for (const std::string& note : source.notes) {
            say(note);
        }
    }
}

}  // namespace

// Gathers all sources into one write, lets tool::rewrite carry it out, and reports only once that
// has succeeded. The lines are moved out of sources on the way, so afterwards a caller may rely on
// their names, counts and notes but not on their lines. Returns 0, or the status of the failed
// write.
int writeimport(const tool::Args& args, const ImportOptions& options,
                std::vector<ReadSource>& sources) {
    const bool add = args.has("--add");
    const bool single = sources.size() == 1;
    library::Book book(importbook(args));
    const std::string name = tool::quoted(book.file().string());
    std::vector<library::ImportSource> lines;
    tool::Writing writing;
    writing.command = "import";
    writing.source = single ? sources[0].name
                            : fill(trn("the import of %zu source", "the import of %zu sources",
                                       sources.size()),
                                   sources.size());
    // The names in writing.parts and the entries of notes must stay in step: with --add and two
    // sources both run book, first source, second source. The moves counted in done.newmoves are
    // read with the same shift.
    if (add) {
        // The book's lines first, as it is at the write, then the sources'.
        writing.parts.push_back(name);
        writing.adding = true;
    } else {
        writing.addinstead = library::trlater("import --add adds to the book instead");
    }
    std::vector<const library::Notes*> notes;
    if (add) {
        notes.push_back(nullptr);  // the book's own notes first, as its lines
    }
    bool noted = false;
    for (ReadSource& source : sources) {
        writing.parts.push_back(source.name);
        // Moved, since the trees of lines can be large and nothing below reads them again.
        lines.push_back(std::move(source.lines));
        // A pointer into the vector's element: sources must not grow, shrink or be reordered while
        // the join is in use, which lasts until the last report.
        notes.push_back(&source.booknotes);
        noted = noted || !source.booknotes.empty();
    }
    // This sets only the words for a message; the preference itself reaches the write through the
    // ImportWrite constructor below.
    if (options.prefersource) {
        writing.unchosenscore = single ? library::trlater("the source's score")
                                       : library::trlater("a source's score");
    }
    writing.notabook = notabookhint(args);
    library::ImportWrite how(std::move(lines), add, options.prefersource);
    how.write.force = args.force;
    // The book's notes file joins the write only when a source brings notes.
    std::optional<library::NotesJoin> join;
    if (noted) {
        // The join lives in this function because the write fills it and the reports read it
        // afterwards. Both how.write and writing point at this one object, so it has to be in
        // place before rewrite and must not be replaced after it.
        join.emplace(std::move(notes));
        how.write.notes = &*join;
        writing.notes = &*join;
    }
    library::BookWritten done;
    // A status other than 0 ends the import before any success is reported, and done is read only
    // past this point.
    if (const int status = tool::rewrite(book, how.write, writing, done); status != 0) {
        return status;
    }
    const auto nodes = static_cast<std::uint64_t>(done.tree.size());
    const std::size_t conflicts = done.conflicts.size();
    const std::size_t first = add ? 1 : 0;  // the first source's part
    std::string text;
    // Without --add a single source needs no summary: saysources says it all in one sentence.
    // Whatever follows may therefore take a single source to mean --add.
    if (single && !add) {
        saysources(sources, single, add, book.file().string(), done.tree.size(),
                   join ? &*join : nullptr, add);
        return 0;
    }
    if (single) {
        // The cast turns the count into the unsigned type that both trn and the %zu of the format
        // take. As --add is certain here, first is 1 and this is the source's part, not the
        // book's.
        const auto added = static_cast<std::size_t>(done.newmoves[first]);
        text = fill(trn("added %zu new move of %s to %s (%s, %s)",
                        "added %zu new moves of %s to %s (%s, %s)", added),
                    added, sources[0].name.c_str(), name.c_str(), tool::nodes(nodes).c_str(),
                    tool::lines(static_cast<std::uint64_t>(done.lines)).c_str());
    } else {
        std::vector<std::string> each;
        std::size_t added = 0;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            const auto n = static_cast<std::size_t>(done.newmoves[first + k]);
            added += n;
            // With --add the sentence opens with the total, so a share is just "3 of" and the
            // name; without --add no total is printed, and each share has to say "3 new moves of"
            // itself.
            each.push_back(add ? fill(tr("%zu of %s"), n, sources[k].name.c_str())
                               : fill(trn("%zu new move of %s", "%zu new moves of %s", n), n,
                                      sources[k].name.c_str()));
        }
        const std::string total = tool::lines(static_cast<std::uint64_t>(done.lines));
        text = add ? fill(trn("added %zu new move of %zu sources to %s (%s, %s): %s",
                              "added %zu new moves of %zu sources to %s (%s, %s): %s", added),
                          added, sources.size(), name.c_str(), tool::nodes(nodes).c_str(),
                          total.c_str(), tool::listed(each).c_str())
                   : fill(tr("imported %zu sources into %s (%s, %s): %s"), sources.size(),
                          name.c_str(), tool::nodes(nodes).c_str(), total.c_str(),
                          tool::listed(each).c_str());
    }
    // Each further clause takes the text so far as its first argument and appends to it, with its
    // own plural chosen by its own count. A count of 0 adds nothing.
    if (done.preferred > 0) {
        text = single ? fill(trn("%s; %zu move of the book took the source's score",
                                 "%s; %zu moves of the book took the source's score",
                                 done.preferred),
                             text.c_str(), done.preferred)
                      : fill(trn("%s; %zu move of the book took a source's score",
                                 "%s; %zu moves of the book took a source's score",
                                 done.preferred),
                             text.c_str(), done.preferred);
    }
    // For one source the rival score can only be the book's, as this is reached with --add alone.
    // With several it may have come from an earlier source, so the wording leaves open whose it
    // was.
    if (conflicts > 0) {
        text = single ? fill(trn("%s; %zu move already there with another score kept the book's",
                                 "%s; %zu moves already there with another score kept the book's",
                                 conflicts),
                             text.c_str(), conflicts)
                      : fill(trn("%s; %zu score of the sources was not taken (its move already "
                                 "had another)",
                                 "%s; %zu scores of the sources were not taken (their moves "
                                 "already had another)",
                                 conflicts),
                             text.c_str(), conflicts);
    }
    say(text);
    saysources(sources, single, true, book.file().string(), done.tree.size(),
               join ? &*join : nullptr, add);
    return 0;
}

// The flag chooses between a plain count of moves and a count of new ones, so a caller must pass
// the number that fits the wording: 1 without added gives "1 new move".
std::string readmoves(std::size_t moves, bool added) {
    return added ? tool::moves(moves) : fill(trn("%zu new move", "%zu new moves", moves), moves);
}

// Checks the options in turn and stops at the first bad one with the result of usageerror. An
// option not given leaves its field alone, so the defaults are whatever the caller put in options;
// after an error the fields checked earlier may already be changed.
int importoptions(const tool::Args& args, ImportOptions& options) {
    if (const std::string* given = args.value("--score")) {
        const int value = tool::smallnumber(*given, 255);
        if (value < 0) {
            return tool::usageerror("import",
                                    fill(tr("--score takes a score from 0 to 255, not %s"),
                                         tool::quoted(*given).c_str()));
        }
        // The bound of 255 passed to smallnumber is what lets the value fit into eight bits; a
        // higher one would be cut off here without a word.
        options.score = static_cast<std::uint8_t>(value);
    }
    if (const std::string* given = args.value("--depth")) {
        const int value = tool::smallnumber(*given, core::maxmoves);
        // One test refuses both a text that is no fitting number and a plain 0, which would keep
        // no move at all.
        if (value < 1) {
            return tool::usageerror("import",
                                    fill(tr("--depth takes a number of moves from 1 to %d, not %s"),
                                         core::maxmoves, tool::quoted(*given).c_str()));
        }
        options.depth = value;
    }
    if (const std::string* given = args.value("--prefer")) {
        if (*given != "source" && *given != "book") {
            return tool::usageerror("import", fill(tr("--prefer takes source or book, not %s"),
                                                   tool::quoted(*given).c_str()));
        }
        // Asked after the value is checked, and for "book" as well as "source": without --add
        // there is no score of the book's to weigh against.
        if (!args.has("--add")) {
            return tool::usageerror(
                "import", tr("--prefer goes with --add (without it the sources' lines replace "
                             "the book's)"));
        }
        options.prefersource = *given == "source";
    }
    return 0;
}

// Composes one sentence clause by clause: what did not fit, at which depth, and what would fit.
// The result is 1, to be handed on as the command's failure.
int refusefit(const std::string& source, const library::SourceFit& fit) {
    std::string text;
    if (fit.why == library::TreeBuilder::Status::toomanycontinuations) {
        std::string position = tr("the empty board");
        // An empty line means the crowded position is the start, which has no moves to name.
        // Otherwise the cells are joined by single blanks, with none before the first: two cells
        // give "h8 i9".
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
    // A depth below the full board means the source was already cut by --depth and still did not
    // fit, so the message says at which depth that was.
    if (fit.asked < core::maxmoves) {
        text = fill(tr("%s at --depth %d"), text.c_str(), fit.asked);
    }
    // Below 1 no cut helps, and suggesting --depth 0 would only be refused by importoptions. With
    // a depth of 12 and 28000 nodes the other branch advises import --depth 12 and gives both
    // figures.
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

// Silent when the cut removed nothing, even if --depth was given. The sentence is made in two
// steps because its two numbers each need their own plural: with 1 asked and 7 beyond it reads
// "the first 1 move" but "7 moves below".
void reportdepth(const library::SourceFit& fit, std::vector<std::string>& notes) {
    if (fit.beyond > 0) {
        const std::string kept = fill(trn("--depth %d kept the first %d move of every line",
                                          "--depth %d kept the first %d moves of every line",
                                          static_cast<std::uint64_t>(fit.asked)),
                                      fit.asked, fit.asked);
        notes.push_back(fill(trn("%s; %zu move below was not entered",
                                 "%s; %zu moves below were not entered", fit.beyond),
                             kept.c_str(), fit.beyond));
    }
}

// Reports its own failure, so a caller that gets false has only to stop. The read is capped at
// library::maxtextbytes.
bool readsource(const std::string& file, library::Buffer& bytes) {
    if (auto failure = library::readfile(file, bytes, nullptr, library::maxtextbytes)) {
        // Set before the failure is reported, so that tool::failed is told the file was a source.
        failure->content = library::Content::source;
        tool::failed(*failure);
        return false;
    }
    return true;
}

void reportnotkept(const std::vector<std::string>& dropped, std::vector<std::string>& notes) {
    if (!dropped.empty()) {
        notes.push_back(fill(tr("not kept: %s"), tool::listed(dropped).c_str()));
    }
}

// The causes found in any source come first in a fixed order, then those the caller words itself
// in others. Two passes, one taken cell and 5 moves below give "lines ended early at 2 passes and
// 1 move on a cell its line holds; 5 moves below were not entered". Without a cause nothing is
// noted, whatever below holds.
void reportended(std::size_t passes, std::size_t offboard, std::size_t takencell,
                 std::vector<std::string> others, std::size_t below,
                 std::vector<std::string>& notes) {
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
        // The plural follows below, the only number printed directly here; the causes were each
        // given theirs above.
        notes.push_back(fill(trn("lines ended early at %s; %zu move below was not entered",
                                 "lines ended early at %s; %zu moves below were not entered",
                                 below),
                             tool::listed(ended).c_str(), below));
    }
}

}  // namespace exchange
