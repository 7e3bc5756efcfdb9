// SPDX-License-Identifier: GPL-3.0-or-later
// What every import of opening-book shares, whatever its source: its options, the refusal of a
// source larger than the tables, the counts it reports, and the write of its tree into the book
// (one call down to the library's read-modify-write of the book).

#include "cli/import.h"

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
    "--add FILE's), FILE's other notes stay, and the source's rule becomes the book's when it\n"
    "has none (with --add, a book with another rule keeps its own, and standard error says so).\n"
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
    "its moves keep their scores, and standard error says how many moves were new. Without it\n"
    "FILE is replaced, as a save writes it; when the new book lacks some of FILE's lines, or\n"
    "would give a move of FILE a default score, FILE is first kept under a new name\n"
    "(FILE.kept-<date>-<time>) and standard error says how many lines it drops. A source\n"
    "with no line replaces a book with lines only with --force.\n");

namespace {

// A number from 0 to most in decimal, or -1.
int numberof(const std::string& given, int most) {
    if (given.empty() || given.size() > 3 ||
        given.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    const int value = std::stoi(given);
    return value <= most ? value : -1;
}

}  // namespace

namespace {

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

// What of the source's notes went to the book's notes file, and what did not.
void reportnotes(const library::Book& book, const library::NotesJoin& join,
                 const library::Notes& source, const std::string& name, bool added) {
    const library::NotesMerged& merged = join.merged();
    std::filesystem::path file;
    static_cast<void>(library::notesfileof(book.file(), file));
    const std::size_t k = added ? 1 : 0;  // the source's part
    const std::size_t comments = merged.comments[k];
    const std::size_t labels = merged.labels[k];
    if (comments + labels > 0) {
        say(fill(tr("notes kept in %s: %s of %s"), tool::quoted(file.string()).c_str(),
                 commentsandlabels(comments, labels).c_str(), name.c_str()));
    }
    if (added && merged.othercomments + merged.otherlabels > 0) {
        say(fill(tr("not kept: %s of %s on moves and cells that the book's notes already have, "
                    "whose own stay"),
                 commentsandlabels(merged.othercomments, merged.otherlabels).c_str(),
                 name.c_str()));
    }
    const auto& rule = join.notes().settings.rule;
    if (source.settings.rule && rule) {
        if (merged.settingsfilled && rule == source.settings.rule) {
            say(fill(tr("the book's rule is now %s, as %s names it"),
                     std::string(library::rulename(*rule)).c_str(), name.c_str()));
        } else if (rule != source.settings.rule) {
            say(fill(tr("%s names the rule %s; the book's stays %s"), name.c_str(),
                     std::string(library::rulename(*source.settings.rule)).c_str(),
                     std::string(library::rulename(*rule)).c_str()));
        }
    }
}

void sayadded(const library::BookWritten& done, const std::string& source,
              const std::string& name) {
    const auto added = static_cast<std::size_t>(done.tree.size() - done.oldnodes);
    std::string text = fill(trn("added %zu new move of %s to %s (%s, %s)",
                                "added %zu new moves of %s to %s (%s, %s)", added),
                            added, source.c_str(), name.c_str(),
                            tool::nodes(static_cast<std::uint64_t>(done.tree.size())).c_str(),
                            tool::lines(static_cast<std::uint64_t>(done.lines)).c_str());
    const std::size_t conflicts = done.conflicts.size();
    if (conflicts > 0) {
        text =
            fill(trn("%s; %zu move already there with another score kept the book's",
                     "%s; %zu moves already there with another score kept the book's", conflicts),
                 text.c_str(), conflicts);
    }
    say(text);
}

}  // namespace

int writeimport(const tool::Args& args, library::Book& book, const library::TreeBuilder& tree,
                const std::string& source, const std::vector<std::int32_t>* unchosen,
                const library::Notes* notes, const std::function<void()>& summary) {
    const bool add = args.has("--add");
    const std::string name = tool::quoted(book.file().string());
    library::ImportWrite how(tree, unchosen, add);
    how.write.force = args.force;
    tool::Writing writing;
    writing.command = "import";
    writing.source = source;
    if (add) {
        // The book's lines first, as it is at the write, then the source's.
        writing.parts = {name, source};
        writing.adding = true;
    } else {
        writing.parts = {source};
        writing.addinstead = library::trlater("import --add adds to the book instead");
    }
    // The book's notes file joins the write only when the source brings notes.
    std::optional<library::NotesJoin> join;
    if (notes != nullptr && !notes->empty()) {
        join.emplace(add ? std::vector<const library::Notes*>{nullptr, notes}
                         : std::vector<const library::Notes*>{notes});
        how.write.notes = &*join;
        writing.notes = &*join;
    }
    library::BookWritten done;
    if (const int status = tool::rewrite(book, how.write, writing, done); status != 0) {
        return status;
    }
    if (add) {
        sayadded(done, source, tool::quoted(book.file().string()));
    }
    summary();
    if (join) {
        reportnotes(book, *join, *notes, source, add);
    }
    return 0;
}

std::string readmoves(std::size_t moves, bool added) {
    return added ? tool::moves(moves) : fill(trn("%zu new move", "%zu new moves", moves), moves);
}

void reportstart(const std::string& source, const std::string& what, const std::string& file,
                 int nodes, const std::string& moves, bool added) {
    if (added) {
        say(fill(tr("read %s (%s): %s"), source.c_str(), what.c_str(), moves.c_str()));
    } else {
        say(fill(tr("imported %s (%s) into %s (%s): %s"), source.c_str(), what.c_str(),
                 tool::quoted(file).c_str(), tool::nodes(static_cast<std::uint64_t>(nodes)).c_str(),
                 moves.c_str()));
    }
}

int importoptions(const tool::Args& args, ImportOptions& options) {
    if (const std::string* given = args.value("--score")) {
        const int value = numberof(*given, 255);
        if (value < 0) {
            return tool::usageerror("import",
                                    fill(tr("--score takes a score from 0 to 255, not %s"),
                                         tool::quoted(*given).c_str()));
        }
        options.score = static_cast<std::uint8_t>(value);
    }
    if (const std::string* given = args.value("--depth")) {
        const int value = numberof(*given, core::maxmoves);
        if (value < 1) {
            return tool::usageerror("import",
                                    fill(tr("--depth takes a number of moves from 1 to %d, not %s"),
                                         core::maxmoves, tool::quoted(*given).c_str()));
        }
        options.depth = value;
    }
    return 0;
}

int refusefit(const std::string& source, const library::SourceFit& fit) {
    std::string text;
    if (fit.why == library::TreeBuilder::Status::toomanycontinuations) {
        std::string position = tr("the empty board");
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
    if (fit.asked < core::maxmoves) {
        text = fill(tr("%s at --depth %d"), text.c_str(), fit.asked);
    }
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

void reportdepth(const library::SourceFit& fit) {
    if (fit.beyond > 0) {
        const std::string kept = fill(trn("--depth %d kept the first %d move of every line",
                                          "--depth %d kept the first %d moves of every line",
                                          static_cast<std::uint64_t>(fit.asked)),
                                      fit.asked, fit.asked);
        say(fill(trn("%s; %zu move below was not entered", "%s; %zu moves below were not entered",
                     fit.beyond),
                 kept.c_str(), fit.beyond));
    }
}

bool readsource(const std::string& file, library::Buffer& bytes) {
    if (auto failure = library::readfile(file, bytes, nullptr, library::maxtextbytes)) {
        failure->content = library::Content::source;
        tool::failed(*failure);
        return false;
    }
    return true;
}

void reportnotkept(const std::vector<std::string>& dropped) {
    if (!dropped.empty()) {
        say(fill(tr("not kept: %s"), tool::listed(dropped).c_str()));
    }
}

void reportended(std::size_t passes, std::size_t offboard, std::size_t takencell,
                 std::vector<std::string> others, std::size_t below) {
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
        say(fill(trn("lines ended early at %s; %zu move below was not entered",
                     "lines ended early at %s; %zu moves below were not entered", below),
                 tool::listed(ended).c_str(), below));
    }
}

}  // namespace exchange
