// SPDX-License-Identifier: GPL-3.0-or-later
// The window's messages, each a function: its English in the code, its words in the window's
// language from the catalog (ui/words.h). Where the window and the tool say the same fault, the
// library's words (library::describe and friends) stand inside the window's sentence.
#include "ui/messages.h"

#include "library/exchange/source_read.h"

#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/engine/engine_process.h"
#include "library/exchange/book_text.h"
#include "library/exchange/source_tree.h"
#include "library/tree/book_labels.h"
#include "ui/words.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>

namespace ui {

namespace {

// A file by its name alone, in quotes.
QString quoted(const std::filesystem::path& file) {
    return fromlibrary(library::quoted(file.filename().string()));
}

// A name as given: the book's own folder is the working directory, so names there stay short.
QString quotedpath(const std::filesystem::path& file) {
    return fromlibrary(library::quoted(file.string()));
}

}  // namespace

// Stands outside the unnamed namespaces around it, so other source files can link to it, yet early
// enough that foldercause() and cause() below can call it. The words come without a full stop:
// each sentence that ends with them adds its own, as in "(%2)" or "%2.".
QString systemerror(const std::error_code& error) {
    return fromlibrary(library::systemerror(error));
}

namespace {

// The folder a save writes its files in: the book's folder, or where a link to the book leads.
std::filesystem::path folderof(const std::filesystem::path& file) {
    // One error_code serves all the filesystem calls here, so none of them throws. Each call
    // overwrites it, so the test at the end sees the result of absolute() alone.
    std::error_code ignored;
    std::filesystem::path real = file;
    // A plain file is taken as named; a link is resolved first, because the new files are made
    // beside the book it leads to. For example, /home/u/x.lib linked to /data/b.lib gives the
    // folder /data.
    if (std::filesystem::is_symlink(file, ignored)) {
        real = std::filesystem::weakly_canonical(file, ignored);
    }
    std::filesystem::path folder = real.parent_path();
    // A bare name such as "x.lib" has an empty parent_path. With "." in its place, absolute()
    // gives the working directory, so the message can name a real folder rather than nothing.
    if (folder.empty()) {
        folder = ".";
    }
    std::filesystem::path absolute = std::filesystem::absolute(folder, ignored).lexically_normal();
    // A path with a slash at its end has an empty filename, and parent_path() takes that slash
    // off. The root "/" has an empty filename too, but no relative path, so it is left as it is.
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();  // "/books/." comes out as "/books/"
    }
    // If absolute() failed, the folder as first found is still worth showing, be it relative or
    // just ".".
    return ignored ? folder : absolute;
}

// Whether file is one of the scratch files a save writes beside the book.
bool isscratchname(const std::filesystem::path& file) {
    // Compares the last component alone. The folder plays no part, so one of these names counts as
    // a scratch file wherever it lies.
    const std::filesystem::path name = file.filename();
    return name == library::scorehalfname || name == library::movehalfname ||
           name == library::decname;
}

// A save that could not make a file in the book's folder (the scratch halves, the plain book,
// the new book before it replaces the old one), or could not write or flush a scratch file. The
// user chose none of those names; what stops the save is the folder.
std::optional<QString> foldercause(const library::Failure& failure) {
    using Action = library::Failure::Action;
    // Creating any file fails because of its folder, so Action::create counts whatever the name
    // is. Writing and flushing count for scratch files alone: a full disk met while writing some
    // other file gives nullopt here and gets the library's words in cause(). Other actions, such
    // as remove, are left to cause() as well.
    if (failure.kind != library::Failure::Kind::file ||
        (failure.action != Action::create &&
         !((failure.action == Action::write || failure.action == Action::sync) &&
           isscratchname(failure.file)))) {
        return std::nullopt;
    }
    const QString folder = quotedpath(folderof(failure.file).string());
    // Just the errors with a cure the user can see in the folder get a sentence of their own. With
    // any other code the nullopt sends cause() on to its more general sentences, which print the
    // system's words.
    switch (failure.error.value()) {
    case EACCES:
    case EPERM:
        return said("The folder %1 does not allow writing: a save of the book makes new files in "
                    "this folder, which needs its write permission.",
                    folder);
    case EROFS:
        return said("The folder %1 is on a read-only file system: a save of the book makes new "
                    "files in this folder.",
                    folder);
    // A full disk and a used-up quota share one sentence, so the system's words are put in to tell
    // the two apart. The other cases need no such words, as their sentence already says what the
    // error is.
    case ENOSPC:
    case EDQUOT:
        return said("The disk of the folder %1 is full (%2): a save of the book makes new files in "
                    "this folder, which need as much room as the book.",
                    folder, systemerror(failure.error));
    default: return std::nullopt;
    }
}

// The cause of a failure, without what the editor did about it: the library's words, but for
// what the window says of its own (a folder that stops a save, the scratch files named by their
// folder, a file in their way).
QString cause(const library::Failure& failure) {
    // This case gives the scratch file's name as well as its folder, unlike the scratch sentences
    // further down, since the user has to find that very file and move it. The folder is the first
    // argument though the English sentence begins with the second.
    if (failure.kind == library::Failure::Kind::inway) {
        return said("%2 in the folder %1 is no scratch file this program left, and a save of the "
                    "book needs a scratch file of that name: move it away or rename it, then save "
                    "the book again.",
                    quotedpath(folderof(failure.file)), quoted(failure.file));
    }
    if (failure.kind == library::Failure::Kind::file) {
        // Must come before the scratch file test. A scratch file that cannot be created for EACCES
        // gets the sentence about the folder's permission here; the same file failing to be
        // written with EIO gets nullopt, and falls through to the general scratch sentence. The
        // other way round, the first would lose its advice.
        if (const auto folder = foldercause(failure)) {
            return *folder;
        }
        // A scratch file is named by its folder: the user knows the book, not its scratch files.
        if (isscratchname(failure.file)) {
            // Deleting happens when cleaning up, so it gets its own sentence. Any other action on
            // a scratch file that foldercause() did not claim is told as a failed write.
            return failure.action == library::Failure::Action::remove
                       ? said("Cannot delete the scratch files a save of the book used in the "
                              "folder %1: %2.",
                              quotedpath(folderof(failure.file)), systemerror(failure.error))
                       : said("A save of the book cannot write its scratch files in the folder "
                              "%1: %2.",
                              quotedpath(folderof(failure.file)), systemerror(failure.error));
        }
    }
    // What the window says of a save whose book is in place it says around these words.
    library::Failure alone = failure;
    // The flag is cleared in a copy, so the caller's failure keeps it. savefailure() tests that
    // flag to choose between "was written" and "failed".
    alone.committed = false;
    // TRANSLATORS: %1 is a fault in the library's words (e.g. "cannot open "x": ..."), made a
    // sentence of its own.
    return said("%1.", library::describe(alone));
}

}  // namespace

// Gives other source files the words of cause(), which is local to this one. Each branch of
// cause() ends in a full stop, so a sentence that closes with its result, such as savefailure() or
// asidefailure(), adds none; a second stop would show.
QString failuretext(const library::Failure& failure) {
    return cause(failure);
}

// The picture messages and usageerror() begin with the program's name and end with a line break,
// being lines for a terminal. The texts for the window, such as loadfailure(), have neither. A new
// message should follow the group it belongs to.
QString picturename(const std::filesystem::path& out) {
    return said("opening-editor: the picture's name %1 must end in .png or .svg; no file was "
                "written.\n",
                quotedpath(out));
}

QString picturenotreplaced(const std::filesystem::path& out) {
    return said("opening-editor: %1 exists and is no picture written by --picture and left "
                "unchanged since; it was not replaced (--force keeps it under a new name first, "
                "then writes the picture).\n",
                quotedpath(out));
}

QString notamove(const QString& token) {
    return said("opening-editor: \"%1\" is no cell of the board (columns a-o, rows 1-15, e.g. "
                "h8); no picture was written.\n",
                token);
}

QString movetwice(const QString& token) {
    return said("opening-editor: \"%1\" is twice in the moves; no picture was written.\n", token);
}

// The reason follows as a sentence of its own and nothing is added after it, so it has to bring
// its own full stop, as the text of failuretext() does.
QString picturebook(const QString& why) {
    return said("opening-editor: the book cannot be read; no picture was written. %1\n", why);
}

QString picturewrite(const std::filesystem::path& out, const QString& why) {
    return said("opening-editor: cannot write the picture %1: %2\n", quotedpath(out), why);
}

// The path asked for is used twice in the sentence and passed once: the former picture and the new
// one have the same name, and the second path is where the former one went.
QString picturekept(const std::filesystem::path& out, const std::filesystem::path& kept) {
    return said("opening-editor: the former %1 was kept as %2, and the picture written to %1.\n",
                quotedpath(out), quotedpath(kept));
}

QString pictureunmarked(const std::filesystem::path& out) {
    return said("opening-editor: note: the file system of %1 keeps no extended attributes, so "
                "this picture cannot be known as written by --picture; the next one written to %1 "
                "needs --force, unless the pictures are the same.\n",
                quotedpath(out));
}

// The full stop after the reason is part of this sentence, so the reason is passed without one.
// That is the opposite of picturebook() and picturewrite(), which add nothing after theirs.
QString usageerror(const QString& why) {
    return said("opening-editor: %1. See opening-editor --help for the usage.\n", why);
}

QString apptitle() {
    return said("Opening Editor");
}

// Settles the reason first, then picks one of three endings. A reread leaves the book in memory;
// at start-up the editor has an empty book, and what a later save does to the file on disk depends
// on the failure's kind. A non-empty because replaces the words of cause(), but failure is still
// needed for its kind and file.
QString loadfailure(const library::Failure& failure, bool atstartup, const QString& because) {
    const QString why = because.isEmpty() ? cause(failure) : because;
    if (!atstartup) {
        return said("Reading the book failed.\n%1\nThe book in memory is as it was.", why);
    }
    using Kind = library::Failure::Kind;
    // For these two kinds the ending tells the user that a save will not replace what lies at the
    // path. The ending below speaks of a copy kept first, so the two must not be swapped: each is
    // a promise about what the save does.
    if (failure.kind == Kind::notafile || failure.kind == Kind::danglinglink) {
        return said("Reading the book failed.\n%1\nThe editor starts with an empty book; %2 on "
                    "disk was not changed, and a save of the book will not replace it either.",
                    why, quoted(failure.file));
    }
    return said("Reading the book failed.\n%1\nThe editor starts with an empty book; %2 on disk "
                "was not changed.\nA save of the book keeps a copy of that file first and never "
                "writes over it.",
                why, quoted(failure.file));
}

// Tells of a save that succeeded, with a warning: without locks, the check before the write leaves
// a short moment in which another program's write would not be seen.
QString nofolderlock(const std::filesystem::path& book) {
    return said("The book was written to %1.\nThis folder's file system has no file locks (some "
                "network file systems): the file on disk was looked at once more before the write, "
                "but another program writing it at the very same moment may go unnoticed.",
                quotedpath(book));
}

// The committed flag must be tested first. Once it is set, the new book is already in place and
// just the cleaning up went wrong, so the second sentence, that the former book is as it was,
// would be false.
QString savefailure(const library::Failure& failure, const std::filesystem::path& book) {
    if (failure.committed) {
        return said("The book was written to %1, but cleaning up its scratch files failed.\n%2",
                    quoted(book), cause(failure));
    }
    return said("Saving the book failed.\n%1\nThe former %2 is as it was.", cause(failure),
                quoted(book));
}

namespace {

// A name as one word of a shell command to copy into a terminal (library::shellword).
QString shellword(const std::filesystem::path& file) {
    return QString::fromStdString(library::shellword(file.string()));
}

}  // namespace

// The cases are tested from the most particular to the most general. asked and neverread return
// first; what remains is a book changed on disk, and just there does kept.sound decide between the
// one command and the two. A new value of Why would be told as a changed book unless it gets its
// own test.
QString keptcopy(const library::Book::Kept& kept, const std::filesystem::path& book) {
    if (kept.why == library::Book::Why::asked) {
        return said("The book was written to %1.\nThe former %1 had lines the new book lacks; it "
                    "was kept as %2 first.",
                    quoted(book), quotedpath(kept.file));
    }
    // Names salvage rather than a ready merge command, because the kept file is one the editor
    // could not read.
    if (kept.why == library::Book::Why::neverread) {
        return said("The book was written to %1.\nThe former %1 on disk was not the one the editor "
                    "read or wrote (it could not be read at start-up or when read); it was kept as "
                    "%2 first.\nWhat moves can be read from it, opening-book salvage takes out in "
                    "a terminal.",
                    quoted(book), quotedpath(kept.file));
    }
    if (!kept.sound) {
        // merge refuses a damaged book: salvage reads what it can into a book of its own first.
        const std::filesystem::path salvaged = kept.file.string() + ".salvaged.lib";
        // The two commands are a chain: salvage writes the fourth argument and merge reads it, so
        // both lines use the same name. A kept file "b.lib.kept" would give
        // "b.lib.kept.salvaged.lib". The book stands twice in the merge, as the result and as the
        // first of the two books merged.
        return said("The book was written to %1.\nThe former %1 on disk was not the one the editor "
                    "read or wrote (it was changed since it was last read or written), and it is "
                    "no sound book; it was kept as %2 first.\nTo take out the moves it can read "
                    "and merge them back into the book, run in a terminal:\n"
                    "opening-book salvage %3 %4\n"
                    "opening-book merge %5 %5 %4",
                    quoted(book), quotedpath(kept.file), shellword(kept.file), shellword(salvaged),
                    shellword(book));
    }
    // The sentence shows its names through quoted() and quotedpath(), but the command line takes
    // them through shellword(). A path with a blank in it would otherwise fall into two words when
    // pasted into a terminal.
    return said("The book was written to %1.\nThe former %1 on disk was not the one the editor "
                "read or wrote (it was changed since it was last read or written); it was kept as "
                "%2 first.\nTo merge its moves back into the book, run in a terminal:\n"
                "opening-book merge %3 %3 %4",
                quoted(book), quotedpath(kept.file), shellword(book), shellword(kept.file));
}

// The second argument is itself a message, the pattern of the kept file's name: a book "x.lib"
// shows as "x.lib.kept-DATE-TIME", with DATE-TIME left as words since the moment is not known yet.
// The quoted words are the answers offered, so they have to read as the buttons do.
QString changedquestion(const std::filesystem::path& book) {
    return said("%1 on disk was changed since the editor last read or wrote it (by another "
                "editor or opening-book, say).\n"
                "\"Merge\": the moves the copy on disk has and this one lacks are added (a move in "
                "both keeps the score here), then the book is written; every move of the copy on "
                "disk stays in the book.\n"
                "\"Overwrite\": the copy on disk is kept as a new file first (%2), then this book "
                "is written; opening-book merge can bring its moves back later.\n"
                "\"Cancel\": nothing is written.",
                quoted(book),
                said("%1.kept-DATE-TIME", QString::fromStdString(book.filename().string())));
}

QString merged(const std::filesystem::path& book, int added, std::size_t conflicts,
               std::size_t notes) {
    // saidn takes the count first, to choose between the two sentences, and the arguments after it
    // are numbered from %1. That is why added is passed twice: once to choose, once to be printed
    // as %2. The cast needs a count that is not negative, as -1 would turn into a huge number.
    QString text = saidn("The book was written to %1, with %2 new move of the copy on disk merged "
                         "in.",
                         "The book was written to %1, with %2 new moves of the copy on disk merged "
                         "in.",
                         static_cast<std::uint64_t>(added), quoted(book), added);
    // The first sentence stands even when nothing new was merged, since the book was written all
    // the same. Conflicts and notes get a line just when there are some, each beginning with its
    // own line break.
    if (conflicts > 0) {
        text += saidn("\n%1 move in both with another score kept the score here.",
                      "\n%1 moves in both with another score kept the score here.", conflicts,
                      conflicts);
    }
    if (notes > 0) {
        text += saidn("\n%1 comment or label of the copy on disk was merged in too (where both "
                      "have one, the one here stays).",
                      "\n%1 comments and labels of the copy on disk were merged in too (where "
                      "both have one, the one here stays).",
                      notes, notes);
    }
    return text;
}

// The reasons are tried in order: ready words in notes win, then the fault of an unsound book,
// then the size limits. So unsound may be null, and toomanycontinuations counts just when notes is
// empty and unsound is null. For the limits, the library gives a phrase without a subject, which
// "Together the two books" supplies.
QString mergerefused(const std::filesystem::path& book, const library::Failure* unsound,
                     bool toomanycontinuations, const QString& notes) {
    const QString why =
        !notes.isEmpty() ? notes
        : unsound != nullptr
            ? said("%1 on disk is no sound book now: %2", quoted(book), cause(*unsound))
            // TRANSLATORS: %1 is the library's "would need more than 30000 tree nodes" or the
            // like.
            : said("Together the two books %1.",
                   library::describe(toomanycontinuations
                                         ? library::TreeBuilder::Status::toomanycontinuations
                                         : library::TreeBuilder::Status::toomanyrecords));
    return said("Cannot merge; nothing was written, and the book in the editor is as it was.\n%1\n"
                "Choose \"Overwrite\" at the next save, and the copy on disk is kept as a new file "
                "first.",
                why);
}

QString exitquestion(const std::filesystem::path& book) {
    return said("The book has changes not yet written. Write them to %1 before quitting?\n"
                "\"Don't write\" loses them.",
                quoted(book));
}

QString loadquestion(const std::filesystem::path& book) {
    return said("The book has changes not yet written. Write them before reading %1 again?\n"
                "\"Don't write\" loses them, and the editor reads the book on disk.",
                quoted(book));
}

// The reason is a clause without a capital or a full stop, like those of sessionreason() and
// displayreason(), so that it fits after the program's name: "opening-editor: received SIGTERM;
// the changes not yet written ...". Signals other than these three show by number. Building a
// QString allocates memory, so call this from ordinary code, not from inside a signal handler.
QString signalreason(int signo) {
    const char* name = signo == SIGTERM  ? "SIGTERM"
                       : signo == SIGHUP ? "SIGHUP"
                       : signo == SIGINT ? "SIGINT"
                                         : nullptr;
    return name != nullptr ? said("received %1", QString::fromLatin1(name))
                           : said("received signal %1", signo);
}

QString sessionreason() {
    return said("the desktop session ended");
}

QString displayreason() {
    return said("the connection to the display server was lost");
}

// Standard error is read later, in a terminal or the session's log, from any folder: the name
// in full.
QString asidewritten(const std::filesystem::path& written, const std::filesystem::path& book,
                     const QString& reason) {
    std::error_code ignored;
    return said("opening-editor: %1; the changes not yet written were kept as %2, and %3 was not "
                "changed.\n",
                reason, quotedpath(std::filesystem::absolute(written, ignored)), quoted(book));
}

// Here the cause ends the line, and cause() brings the full stop with it, so just the line break
// is added.
QString asidefailure(const library::Failure& failure, const QString& reason) {
    return said("opening-editor: %1; the changes not yet written cannot be kept: %2\n", reason,
                cause(failure));
}

// The counterpart of asidefailure() for when there is no library::Failure at hand to describe. It
// says plainly that the changes are lost.
QString asidelost(const QString& reason) {
    return said("opening-editor: %1; the changes not yet written could not be kept and are lost.\n",
                reason);
}

// Tells two refusals apart: too many continuations at one position, or no node left in the whole
// book. Any press but nochildslot is read as the second, so call it just for a press that was
// refused for want of room. enginenoroom() and pastenoroom() make the same split.
QString noroom(board::Press press) {
    if (press == board::Press::nochildslot) {
        return said("This position has %1 continuations already; the book has no room for "
                    "another.\nThe stone was not placed.",
                    core::maxchildren);
    }
    return said("The book uses all of its %1 nodes; it has no room for another move.\nThe stone "
                "was not placed. Delete moves you do not need, save the book and read it again.",
                core::maxnodes);
}

QString stalehistory() {
    return said("The tree is no longer as the history of changes has it; nothing can be undone or "
                "redone, and the tree was not changed.\nThe history is cleared; later changes are "
                "kept in it again.");
}

QString settingsfailure(const QString& file) {
    return said("Cannot write the view's settings to \"%1\"; they hold for this run only.", file);
}

namespace {

// A score as the book holds it; one above 100 (from another program) with why the score controls
// show 100 for it.
QString storedscore(int score) {
    // 100 itself is still plain: 100 gives "100", while 130 gives "130 (the book's score; the
    // score box shows at most 100)". The note keeps the tip and the score box from seeming to
    // contradict each other.
    return score > 100 ? said("%1 (the book's score; the score box shows at most 100)", score)
                       : QString::number(score);
}

}  // namespace

// The gap before "score" is a single ideographic space (U+3000), easily taken for blanks in an
// editor. continuationtip(), engineanswer() and deletetip() use it too.
QString stonetip(int number, int score) {
    return said("Move %1　score %2", number, storedscore(score));
}

QString continuationtip(int score, int lines) {
    return said("Continuation　score %1\nLines of the book through this move: %2",
                storedscore(score), lines);
}

namespace {

// What is wrong in a notes file, at its row and column.
QString notesfault(const library::NotesFault& fault) {
    using Kind = library::NotesFault::Kind;
    // Made once for all the cases, though several kinds have no use for it. What it holds depends
    // on the kind: a cell, a control character's words, a rule or a setting's name.
    const QString value = QString::fromStdString(fault.value);
    QString what;
    // There is no default, so a compiler that warns of unhandled enumerators points here when a
    // Kind is added. Until it has a case, its message would show the row and column with nothing
    // after them.
    switch (fault.kind) {
    case Kind::notutf8:
        what = said("it has bytes that are not UTF-8 (a notes file is UTF-8 text)");
        break;
    case Kind::control: what = said("it has the control character %1", value); break;
    case Kind::unknownrow:
        what = said("the row is none of [moves], > comment, @ cell text, settings or # remark");
        break;
    case Kind::beforeorder: what = said("a comment or a label comes before the first [moves]"); break;
    case Kind::unclosed: what = said("moves are written [moves], on a row of their own"); break;
    case Kind::badcell: what = said("\"%1\" is no cell of the board (columns a-o, rows 1-15)", value); break;
    case Kind::twice: what = said("the cell %1 is twice in the moves", value); break;
    // fault.first is the row of the earlier of the two, here and for a second label, so the user
    // can find both places; fault.line below is the row of the later one.
    case Kind::ordertwice: what = said("these moves were already given at row %1", fault.first); break;
    case Kind::nolabeltext: what = said("the label has no text (@ cell text)"); break;
    case Kind::labeltwice:
        what = said("the cell %1 has a second label in this position (the first at row %2)", value,
                    fault.first);
        break;
    case Kind::badsetting: what = said("a setting is written name=value"); break;
    case Kind::badrule: what = said("rule=%1 is not freestyle, standard or renju", value); break;
    case Kind::settingtwice: what = said("the setting %1 is given twice", value); break;
    }
    // Gives a clause without a full stop, such as "row 7, column 3: the cell h8 is twice in the
    // moves". notescause() makes a sentence of it.
    return said("row %1, column %2: %3", fault.line, fault.column, what);
}

}  // namespace

QString notescause(const std::filesystem::path& file, const library::NotesLook& look) {
    // A failure to read the file comes before a fault in its text. cause() ends with its own full
    // stop, so one is added to the fault alone. With neither set, the sentence would stop after
    // its colon, so call this just for a look that has one of them.
    const QString why = look.failure ? cause(*look.failure)
                        // TRANSLATORS: %1 is a fault of a notes file at its row and column.
                        : look.fault ? said("%1.", notesfault(*look.fault))
                                     : QString();
    return said("The notes file %1 cannot be read: %2", quotedpath(file), why);
}

QString notesunreadable(const std::filesystem::path& file, const library::NotesLook& look) {
    // TRANSLATORS: %1 is "The notes file ... cannot be read: ...".
    return said("The book was read, but %1\nUntil it is mended and read again, the editor shows, "
                "changes and writes no notes, and the file stays as it is.",
                notescause(file, look));
}

QString notesnotread(const std::filesystem::path& file) {
    return said("The notes file %1 could not be read (see the message at the read); its notes "
                "cannot be edited now.",
                quotedpath(file));
}

QString commenttitle() {
    return said("Note of the move");
}

// Number 0 is the empty board before the first move. It has no stone, so cell is not looked at
// there and may hold anything; for every other number it has to be the cell of that move.
QString commentprompt(int number, std::uint8_t cell) {
    if (number == 0) {
        return said("The empty board's comment (it may have several lines; deleting them all "
                    "takes the comment away):");
    }
    return said("The comment of move %1, %2 (it may have several lines; deleting them all takes "
                "the comment away):",
                number, std::string(library::celltext(cell)));
}

// asked has another meaning here than in keptcopy(): there the new book lacks lines, here remark
// rows would be lost. Every other value of Why is told as a notes file changed on disk.
QString notekeptcopy(const library::Book::Kept& kept, const std::filesystem::path& book) {
    const QString why = kept.why == library::Book::Why::asked
                            ? said("it has remark rows beginning with \"#\", which a notes file "
                                   "written does not keep")
                            : said("it was changed since it was last read or written");
    return said("The book %1 and its notes were written.\nThe notes file on disk (%2) was first "
                "kept as %3.",
                quoted(book), why, quotedpath(kept.file));
}

QString labeltip(const QString& text) {
    return said("Label: %1", text);
}

QString commenttip(const QString& comment) {
    return said("Comment:\n%1", comment);
}

// The box stops at 100, but a book may hold more. The tip sends the user to the board's tips,
// where storedscore() prints the true number.
QString scoreboxtip() {
    return said("The current move's score (0-100)\nEnter stores it into the current move\nBooks "
                "from other programs may hold scores above 100: this box shows at most 100, F2 and "
                "the tips on the board show the book's score");
}

// The keys are plain words here, as in scoreboxtip(), deletetip() and savetip(). Nothing ties them
// to the shortcuts themselves, so a changed shortcut needs its words changed too.
QString storetip() {
    return said("Stores the score into the current move\nKey: Enter in the score box\n"
                "Shift+F5: stores the engine's score of the current position (F5 only shows it)\n"
                "Ctrl+F5: adds the engine's best move with its score to the book\n"
                "F6: the engine's settings (the program, the limit per position, the rule)");
}

QString deletetip() {
    return said("Deletes the current move and every move after it\nKey: Delete\n"
                "Undo: Ctrl+Z　redo: Ctrl+Shift+Z or Ctrl+Y");
}

QString loadtip(const std::filesystem::path& book) {
    return said("Reads the book %1 again\nWith \" *\" at the end of the caption, asks first "
                "whether to write the changes not yet written",
                quotedpath(book));
}

QString savetip(const std::filesystem::path& book) {
    return said("Writes the book to %1\nKey: Ctrl+S", quotedpath(book));
}

QString exittip() {
    return said("Quits\nWith \" *\" at the end of the caption, asks first whether to write the "
                "changes not yet written");
}

QString bookfolderfailure(const std::filesystem::path& folder, const std::error_code& error) {
    return said("Cannot use the book folder %1: %2. The editor did not start.", quotedpath(folder),
                systemerror(error));
}

namespace {

// The engine's words, as they can be shown: control bytes and invalid UTF-8 as \xNN, a long line
// cut to an excerpt.
QString enginewords(const std::string& text) {
    // The quotes are put on after the text is cut, so they close even around an excerpt. This is
    // for text from outside the program: what the engine printed, or a command from the
    // environment or a setting file.
    return said("\"%1\"", fromlibrary(library::printable(text, 60)));
}

// The command line's case leaves the switch for the return after it. So there is no default to
// silence a compiler's warning about a new origin, and the function still returns on every path.
// enginethinking() and enginerulename() are built the same way. command.setting is read just where
// the origin is a setting file.
QString from(const library::engine::EngineCommand& command) {
    using From = library::engine::EngineCommand::From;
    switch (command.from) {
    case From::environment: return said("from the environment variable OPENING_ENGINE");
    case From::setting: return said("from the setting file %1", quotedpath(command.setting));
    case From::installed: return said("installed by get-engine.sh");
    case From::option: break;
    }
    return said("from the command line");
}

QString cellwords(std::uint8_t cell) {
    return QString::fromLatin1(library::celltext(cell));
}

// An empty result means that the signal has no words here. engineended() tests for that and then
// gives the number alone. These words are about the engine's end; signalreason() names the signals
// the editor itself received.
QString signalname(int signo) {
    switch (signo) {
    case SIGSEGV: return said("segmentation fault");
    case SIGABRT: return said("aborted");
    case SIGBUS: return said("bus error");
    case SIGFPE: return said("arithmetic error");
    case SIGILL: return said("illegal instruction");
    case SIGKILL: return said("killed");
    case SIGTERM: return said("terminated");
    case SIGPIPE: return said("broken pipe");
    default: return QString();
    }
}

}  // namespace

QString enginethinking(EngineThen then) {
    switch (then) {
    case EngineThen::store:
        return said("The engine is thinking… (its score is stored when it answers; Esc stops)");
    case EngineThen::add:
        return said("The engine is thinking… (its move is added when it answers; Esc stops)");
    case EngineThen::look: break;
    }
    return said("The engine is thinking… (Esc stops)");
}

QString engineanswer(std::optional<int> score, std::optional<std::uint8_t> best) {
    if (!best) {
        // Decided without an engine: the last move made five, or was black's forbidden move.
        return score == 0 ? said("Engine's score 0 (black's forbidden move, lost)")
                          : said("Engine's score 100 (five in a row, won)");
    }
    const QString move = QString::fromLatin1(library::celltext(*best));
    return score ? said("Engine's score %1　best move %2", *score, move)
                 : said("No score from the engine　best move %1", move);
}

// The first argument is where the engine gets installed, the second the setting file, which also
// gives the folder and the file of the example commands. The mkdir line stands before the echo
// because a shell does not make the folder of a file it redirects into.
QString noengine(const std::filesystem::path& setting, const std::filesystem::path& installed) {
    return said("No engine is set yet.\nF5 asks an engine of the Gomocup protocol about the "
                "current position. To get one, run this in the source folder:\n\n"
                "    scripts/get-engine.sh\n\n"
                "It builds the Rapfi engine and installs it as %1, where the editor finds it "
                "without a setting. You may also press F6 to choose another engine's program, or "
                "write the command that starts the engine into the setting file %2, for "
                "example:\n\n"
                "    mkdir -p %3\n"
                "    echo /path/to/pbrain-rapfi > %4\n\n"
                "or set the environment variable OPENING_ENGINE before starting the editor. The "
                "command is the program and its arguments, run without a shell; opening-book eval "
                "uses the same setting.",
                quotedpath(installed), quotedpath(setting),
                QString::fromStdString(setting.parent_path().string()),
                QString::fromStdString(setting.string()));
}

// The kind tells which parts of the fault are read: setting takes its failure, noprogram the
// command, unsplit the command and the split fault. Reading another part would print words that
// have nothing to do with the fault. unsplit is the case that leaves the switch for the last
// return.
QString enginecommandfault(const library::engine::CommandFault& fault) {
    using Kind = library::engine::CommandFault::Kind;
    switch (fault.kind) {
    case Kind::setting:
        // Something that is no file is told in the library's words, which say what it is. The
        // sentence below is for the other failures and prints failure.error.
        if (fault.failure.kind == library::Failure::Kind::notafile) {
            return said("%1; the engine's command cannot be read from it.",
                        library::engine::describe(fault));
        }
        return said("Cannot read the engine's setting file %1: %2.", quotedpath(fault.failure.file),
                    systemerror(fault.failure.error));
    case Kind::noprogram:
        return said("The engine's command (%1) names no program.", from(fault.command));
    case Kind::badsetting:
        return said("%1. Press F6 to set it again.", library::engine::describe(fault));
    case Kind::unsplit: break;
    }
    return said("The engine's command %1 (%2) cannot be split into a program and its arguments: "
                "%3.",
                enginewords(fault.command.text), from(fault.command),
                library::engine::describe(fault.split));
}

// The arguments are in the order file, key, value, range, but the English names the value before
// the key, hence %3 ahead of %2. The range has to read on after "it is a whole number", as "from 1
// to 9" would.
QString enginelimitbad(const QString& file, const QString& key, const QString& value,
                       const QString& range) {
    return said("In the setting file \"%1\", the value \"%3\" of \"%2\" is not valid: it is a "
                "whole number %4. The engine was not started.",
                file, key, value, range);
}

QString enginerulebad(const QString& file, const QString& value) {
    return said("In the setting file \"%1\", the value \"%2\" of \"engine/rule\" is not valid: it "
                "is freestyle, standard or renju. The engine was not started.",
                file, value);
}

// Inside this function the parameter cause hides the function cause(). It takes a clause without a
// full stop, as engineended() and enginesilent() give: with "it exited with status 3" the message
// reads "The engine "x" (from the command line) gave no answer: it exited with status 3."
QString enginefailure(const QString& name, const library::engine::EngineCommand& command,
                      const QString& cause, bool starting) {
    const QString engine = said("\"%1\" (%2)", name, from(command));
    if (starting) {
        return said("Cannot start the engine %1: %2.", engine, cause);
    }
    return said("The engine %1 gave no answer: %2.\nThe engine was stopped; the position and the "
                "book are unchanged.",
                engine, cause);
}

// bad is the engine's own text when it sent a win rate that is out of range, and empty when it
// sent none. The text may hold anything, so it is shown through enginewords().
QString enginenoscore(const std::string& bad) {
    if (!bad.empty()) {
        return said("The engine's win rate (INFO WINRATE) was %1, not between 0 and 1, so no win "
                    "rate; this position has no score of the engine to store.",
                    enginewords(bad));
    }
    return said("The engine gave no win rate (INFO WINRATE), so this position has no score of the "
                "engine to store.");
}

// end.move is the number of the move that ended the game and cell is where that move was played;
// the caller has to look up the cell that belongs to that number. No foul means that the move won
// with five in a row, any other value names the forbidden shape.
QString enginepastend(const library::engine::GameEnd& end, std::uint8_t cell) {
    if (end.foul == core::Forbidden::no) {
        return said(
            "Move %1 (%2) made five in a row, which ends the game; the stones after it make "
            "no position of a game, so no engine was asked.",
            end.move, cellwords(cell));
    }
    // TRANSLATORS: %3 is the forbidden shape in the library's words ("double three", ...).
    return said(
        "Move %1 (%2) is black's forbidden move (%3), which loses the game under renju; the "
        "stones after it make no position of a game, so no engine was asked.",
        end.move, cellwords(cell), std::string(library::tr(library::engine::foulname(end.foul))));
}

// The same two ways a game ends as in enginepastend(), but here the deciding stone is the last
// one, so there are no stones after it to speak of.
QString enginewonnomove(bool foul) {
    if (foul) {
        return said("The last move of this position is black's forbidden move, and under renju the "
                    "game is over; there is no move to add to the book.");
    }
    return said("The last move of this position made five in a row and the game is over; there is "
                "no move to add to the book.");
}

QString enginenoroom(board::Press press, std::uint8_t best) {
    if (press == board::Press::nochildslot) {
        return said("This position has %1 continuations already; the book has no room for the "
                    "engine's move %2, which was not added.",
                    core::maxchildren, cellwords(best));
    }
    return said("The book's %1 nodes are all used; it has no room for the engine's move %2, which "
                "was not added. Delete moves you do not need, save the book and read it again.",
                core::maxnodes, cellwords(best));
}

// score is the number the new move has in either case. engine just tells whether the engine gave
// it or whether it was taken from the bar for want of one.
QString engineadded(std::uint8_t best, int score, bool engine) {
    if (!engine) {
        return said("Added the engine's move %1; the engine gave no score, so it has the bar's %2. "
                    "Ctrl+Z undoes it.",
                    cellwords(best), score);
    }
    return said("Added the engine's move %1, score %2. Ctrl+Z undoes it.", cellwords(best), score);
}

// kept is the score the book had before and still has. The engine's score, when there is one, is
// shown beside it for comparison and is not said to be stored.
QString enginefollowed(std::uint8_t best, int kept, std::optional<int> engine) {
    if (!engine) {
        return said("The book has the engine's move %1 already; its score %2 was kept.",
                    cellwords(best), kept);
    }
    return said("The book has the engine's move %1 already; its score %2 was kept (the engine's "
                "score %3).",
                cellwords(best), kept, *engine);
}

QString enginedialogtitle() {
    return said("Engine settings");
}

QString enginedialogcommand() {
    return said("Program and arguments:");
}

QString enginedialogchoose() {
    return said("Choose the program…");
}

QString enginedialogchoosetitle() {
    return said("Choose the engine's program");
}

QString enginedialoglimit() {
    return said("Each position:");
}

QString enginedialogtime() {
    return said("Thinking time (milliseconds)");
}

// The limit in this label comes from the engine library's constant, as those in
// enginedialogbadlimit() do, so the words follow when a constant is changed.
QString enginedialognodes() {
    return said("Nodes (at most %1 milliseconds a position)", library::engine::nodelimittimems);
}

QString enginedialogrule() {
    return said("Rule:");
}

QString enginerulename(core::Rule rule) {
    switch (rule) {
    case core::Rule::standard: return said("Standard (exactly five wins)");
    case core::Rule::renju: return said("Renju (black has forbidden points)");
    case core::Rule::freestyle: break;
    }
    return said("Freestyle (five or more wins)");
}

QString enginedialogwhere(const std::filesystem::path& setting) {
    return said("Kept in the setting file %1; F5, Ctrl+F5 and opening-book eval and analyse all "
                "use these settings. The command is the program and its arguments, run without a "
                "shell.",
                quotedpath(setting));
}

QString enginedialogbookrule(core::Rule rule) {
    return said("This book's notes file names its rule: %1. The rule chosen here is this book's, "
                "written to its notes file at OK; a book that names no rule still plays by the "
                "setting's.",
                enginerulename(rule));
}

QString bookrulewritten(core::Rule rule, const std::filesystem::path& notes) {
    return said("The book's rule is now %1, written to %2.", enginerulename(rule),
                quotedpath(notes));
}

// The command comes from the environment and may hold control characters or be very long, so it
// goes through enginewords() like the engine's own output.
QString enginedialogenvironment(const QString& command) {
    return said("Note: the environment variable OPENING_ENGINE is set (%1); F5 and opening-book "
                "use its command, not the program here; the limit and the rule are still those "
                "here.",
                enginewords(command.toStdString()));
}

QString enginedialogunsplit(const library::engine::SplitFault& fault) {
    return said("The command cannot be split into a program and its arguments: %1. Not saved.",
                library::engine::describe(fault));
}

QString enginedialognoprogram() {
    return said("The command names no program. Not saved.");
}

// The full stop is added here, so the reason is passed as a clause without one.
QString enginedialogprogram(const QString& why) {
    return said("%1. Not saved.", why);
}

QString enginedialogbadlimit(bool time, const QString& value) {
    if (time) {
        return said("The thinking time \"%1\" is no whole number of milliseconds from 1 to %2. Not "
                    "saved.",
                    value, library::engine::maxtimems);
    }
    return said("The nodes \"%1\" are no whole number from 1 to %2. Not saved.", value,
                library::engine::maxnodes);
}

// The kinds listed name the setting file from settingfile(), not failure.file, so the user sees
// the path they know even if the failure is about another one. For the rest, cause() gives a
// finished sentence, and "Not saved." follows it without a further stop.
QString enginedialogunwritten(const library::Failure& failure) {
    const QString file = quotedpath(library::engine::settingfile());
    switch (failure.kind) {
    case library::Failure::Kind::readonly:
        return said("The setting file %1 is read-only: its permissions do not allow writing it. "
                    "Not saved.",
                    file);
    case library::Failure::Kind::notafile:
        return said("The setting file %1 is %2, not a file. Not saved.", file,
                    library::describe(failure.type));
    case library::Failure::Kind::file:
        return said("Cannot write the setting file %1: %2. Not saved.", file,
                    systemerror(failure.error));
    default: break;
    }
    return said("%1 Not saved.", cause(failure));
}

QString engineprogramfault(const library::engine::ProgramFault& fault) {
    return fromlibrary(library::engine::describe(fault));
}

// From here down to enginereadfailure() the messages are clauses in lower case without a full
// stop, fit to stand as the cause in enginefailure(), after its colon and before its stop. A
// capital or a stop added here would show in the middle of that sentence.
QString enginecannotrun(const std::filesystem::path& program, const QString& why) {
    return said("the system cannot run %1 (the system's words: %2)", quotedpath(program), why);
}

// code has two meanings: the signal's number if killed is true, the exit status if not. On Linux,
// 11 with killed gives "it was ended by signal 11 (segmentation fault)", and without it "it exited
// with status 11". lastwords is put in as given, neither escaped nor cut here, so it has to be fit
// to show already.
QString engineended(int code, bool killed, const QString& lastwords) {
    QString text;
    if (killed) {
        const QString name = signalname(code);
        text = name.isEmpty() ? said("it was ended by signal %1", code)
                              : said("it was ended by signal %1 (%2)", code, name);
    } else {
        text = said("it exited with status %1", code);
    }
    if (!lastwords.isEmpty()) {
        text += said("; the last line it printed on standard error was \"%1\"", lastwords);
    }
    return text;
}

QString enginesilent(library::engine::Conversation::Phase phase, int ms,
                     const library::engine::Limits& limits) {
    using Phase = library::engine::Conversation::Phase;
    // The phase tells which command was left without an answer, so the message can name it. ms,
    // the time waited, is the first argument everywhere, even where the English names something
    // else before it.
    switch (phase) {
    case Phase::starting: return said("it did not answer START %2 in %1 ms", ms, core::boardsize);
    case Phase::probing: return said("it did not answer ABOUT in %1 ms", ms);
    case Phase::ruling: return said("it did not answer the ABOUT after INFO rule in %1 ms", ms);
    case Phase::trying: return said("it did not answer YXNBEST in %1 ms", ms);
    case Phase::closing:
        return said("after YXNBEST it did not answer the ABOUT that followed in %1 ms", ms);
    case Phase::fencing:
        return said("after its move it did not answer the ABOUT that followed in %1 ms", ms);
    case Phase::thinking:
    case Phase::ready:
    case Phase::failed: break;
    }
    // Reached while the engine was thinking; ready and failed share this sentence. It is the one
    // place here that reads limits, to show how the wait is made up of the thinking time and the
    // grace.
    return said("it gave no move in %1 ms (thinking time %2 ms, and %3 ms of grace)", ms,
                limits.timems, library::engine::graceof(limits));
}

QString engineprotocol(const library::engine::Conversation& talk) {
    // TRANSLATORS: %1 is what the engine did, in the library's words (e.g. "refused the
    // position: ...").
    return said("it %1", talk.fault());
}

// Whole-number division turns bytes into KiB, so a limit that is no multiple of 1024 would be
// shown rounded down.
QString enginetoolong() {
    return said("it printed a line of more than %1 KiB without its end, which is no answer",
                library::engine::maxlinebytes / 1024);
}

QString engineinputgone() {
    return said("it closed its input and reads no more commands sent to it");
}

QString enginenofolder(const library::Failure& failure) {
    return said("cannot make a working folder %1 for it in the temporary folder (%2)",
                quotedpath(failure.file), systemerror(failure.error));
}

QString enginereadfailure(const QString& why) {
    return said("reading its output failed (%1)", why);
}

namespace {

// A whole path with the home folder written ~.
QString homepath(const std::filesystem::path& file, const std::string& home) {
    const std::string path = file.string();
    std::string folder = home;
    // A home folder may be given as "/home/u/"; without its last slashes it can be compared with a
    // path. The size test leaves "/" as it is instead of emptying it.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    // The character after the prefix has to be a slash, or a neighbour would match: with the home
    // /home/u, "/home/u/b.lib" becomes "~/b.lib", but "/home/user/b.lib" has an "s" there and
    // stays whole. The home folder itself is not shortened, and an empty home or "/" shortens
    // nothing.
    if (!folder.empty() && folder != "/" && path.size() > folder.size() &&
        path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/') {
        return QLatin1Char('~') + QString::fromStdString(path.substr(folder.size()));
    }
    return QString::fromStdString(path);
}

}  // namespace

QString bookcaption(const std::filesystem::path& book, const std::string& home) {
    // A book under the library's own default name says nothing by that name, so the caption shows
    // its whole path and thereby its folder. Any other name is shown alone. The " *" that the tips
    // speak of is not added here.
    if (book.filename() != library::libname) {
        return QStringLiteral(" — %1").arg(QString::fromStdString(book.filename().string()));
    }
    return QStringLiteral(" — %1").arg(homepath(book, home));
}

QString recententry(int number, const std::filesystem::path& book, const std::string& home) {
    QString path = homepath(book, home);
    // This has to be done before the path joins the entry, whose own & before the number must stay
    // single. Number 2 and "~/a&b.lib" give "&2 ~/a&&b.lib".
    path.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a lone & would underline a letter
    // The number goes in first and the path last. arg() does not look again at text it has just
    // put in, so a "%1" within a file's name stays as it is.
    return QStringLiteral("&%1 %2").arg(number).arg(path);
}

QString newbookquestion(const std::filesystem::path& book) {
    return said("The book %1 was not found.\nMake a new, empty book? \"Cancel\": the editor does "
                "not start and makes no file.",
                quotedpath(book));
}

QString openquestion(const std::filesystem::path& book) {
    return said("The book has changes not yet written. Write them to %1 before opening another "
                "book?\n\"Don't write\" loses them.",
                quoted(book));
}

QString opentitle() {
    return said("Open a book");
}

// This is Qt's form for file filters: ";;" parts the entries and the pattern stands in the
// brackets. A translation may change the words but has to keep both, or the dialog filters
// wrongly.
QString openfilters() {
    return said("Books (*.lib);;All files (*)");
}

QString bookgone(const std::filesystem::path& file) {
    return said("The book %1 is no longer there; it was neither opened nor made, and it was taken "
                "off the recent books.",
                quotedpath(file));
}

QString norecentbooks() {
    return said("(no other book opened yet)");
}

namespace {

// What a source is, in words (the library's names of the forms, as the tool says them; a text
// with what it holds), and the name import's --format gives its form.
std::pair<QString, QLatin1String> sourceform(library::SourceKind kind) {
    using Kind = library::SourceKind;
    // The second of each pair is a word of the command line, so it is not translated. book and
    // unknown come out as a text of moves; a caller that may have an unknown kind has to deal with
    // it first, as sourcenotabook() does.
    switch (kind) {
    case Kind::renlib: return {fromlibrary(library::describe(kind)), QLatin1String("renlib")};
    case Kind::sgf: return {fromlibrary(library::describe(kind)), QLatin1String("sgf")};
    case Kind::psq: return {fromlibrary(library::describe(kind)), QLatin1String("psq")};
    case Kind::text:
    case Kind::book:  // neither a book nor bytes of no form is named here
    case Kind::unknown: break;
    }
    return {said("a text of moves (one line a row, e.g. h8 i9 j10)"), QLatin1String("text")};
}

}  // namespace

QString sourcecause(const std::filesystem::path& file, library::SourceKind kind,
                    const std::filesystem::path& into) {
    const auto [what, format] = sourceform(kind);
    std::error_code ignored;
    // The commands may be pasted into a terminal that stands in another folder, so both paths are
    // made absolute.
    const std::filesystem::path source = std::filesystem::absolute(file, ignored);
    const std::filesystem::path target = std::filesystem::absolute(into, ignored);
    const QString head = said("%1 is %2, not a book of this editor.", quoted(file), what);
    // Compared as text after normalising, so "./a.sgf" and "a.sgf" are the same file, but a link
    // and its target are not. If the source is the very path the editor has as its book, its lines
    // cannot be added to itself, and the advice is to make a new book.
    if (source.lexically_normal() == target.lexically_normal()) {
        // The new name keeps the source's folder and stem: "/g/games.sgf" gives
        // "/g/games-book.lib". The "-book" keeps it apart from the source even if that ends in
        // .lib.
        std::filesystem::path made = source;
        made.replace_filename(source.stem().string() + "-book.lib");
        return head + said("To make a book of it, run in a terminal:\n\n"
                           "    opening-book import --format %1 %2 %3\n\n"
                           "then open %4 in the editor.",
                           QString(format), shellword(source), shellword(made), quoted(made));
    }
    return head + said("To add its lines to the book %1, run in a terminal:\n\n"
                       "    opening-book import --add --format %2 %3 %4",
                       quoted(into), QString(format), shellword(source), shellword(target));
}

namespace {

QString wholepath(const std::filesystem::path& file) {
    // Used for the files of changes kept aside, whose folder the user may not know, so
    // quotedpath()'s short form would not do. If absolute() fails the error is passed over, as
    // these messages have no place for it.
    std::error_code ignored;
    return quotedpath(std::filesystem::absolute(file, ignored).lexically_normal());
}

// Another book's lines added to the tree: the new moves, and those the tree held with another
// score (its own kept); nothing written yet.
QString linesadded(const QString& from, const std::filesystem::path& book, int added,
                   std::size_t conflicts) {
    // from is text that the caller has already quoted, by name in sourceadded() and as a whole
    // path in asidemerged(). Inside this function it hides the function from(). The book is said
    // to be not yet written, since the lines are in memory alone.
    QString text = saidn("Added %2 new move of %1 to the book in the editor; %3 is not written "
                         "yet.",
                         "Added %2 new moves of %1 to the book in the editor; %3 is not written "
                         "yet.",
                         static_cast<std::uint64_t>(added), from, added, quoted(book));
    if (conflicts > 0) {
        text += saidn("\n%1 move in both with another score kept the book's score.",
                      "\n%1 moves in both with another score kept the book's score.", conflicts,
                      conflicts);
    }
    return text;
}

// What a book holds that the tree lacks, in words: "3 条线路", "2 手不同的评分", both.
QString lackwords(const library::Lacking& lacks) {
    // With both counts at zero the result is an empty string, which leaves a hole in a sentence.
    // asideoffer() tests for that before it calls; asideremovequestion() does not, so it should be
    // asked just when something is lacking.
    QStringList parts;
    if (lacks.lines > 0) {
        parts << saidn("%1 line", "%1 lines", static_cast<std::uint64_t>(lacks.lines), lacks.lines);
    }
    if (lacks.scores > 0) {
        parts << saidn("%1 other score", "%1 other scores", lacks.scores, lacks.scores);
    }
    // Two parts are joined by a message of their own, so a language can put its own word between
    // them: 3 lines and 2 scores give "3 lines and 2 other scores". One part alone passes through
    // join() unchanged.
    return parts.size() == 2 ? said("%1 and %2", parts[0], parts[1]) : parts.join(QString());
}

}  // namespace

QString sourcequestion(const std::filesystem::path& file, library::SourceKind kind,
                       const std::filesystem::path& into) {
    return said("%1 is %2, not a book of this editor.\n"
                "\"Add to the book\": its lines are added to the book %3 in the editor (a move in "
                "both keeps the book's score); no file changes before the book is saved, and "
                "Ctrl+Z undoes it.\n"
                "\"Open as a new book\": choose where the new book goes first; its lines are "
                "written as a new book, which is then opened.\n"
                "\"Cancel\": nothing is done.",
                quoted(file), sourceform(kind).first, quoted(into));
}

QString newbooktitle() {
    return said("Save the new book as");
}

namespace {

// What an import of the source did not keep and where its lines ended early, as lines of a box
// (each beginning with a line break); and how many new moves got the default score.
QString sourcenotes(const library::SourceRead& source) {
    QStringList dropped;
    std::size_t below = 0;
    // The words are made by the caller even when n is 0; this just keeps those about nothing out
    // of the list.
    const auto count = [&](std::size_t n, const QString& what) {
        if (n > 0) {
            dropped << what;
        }
    };
    // At most one of the three branches runs, by the reader that made the result. If it was none
    // of these, nothing is listed as dropped and below stays 0, so just the note about default
    // scores can appear.
    if (const auto* r = std::get_if<library::RenlibRead>(&source.read)) {
        count(r->comments, saidn("%1 comment", "%1 comments", r->comments, r->comments));
        count(r->marks, saidn("%1 mark", "%1 marks", r->marks, r->marks));
        count(r->boardtexts,
              saidn("%1 text on the board", "%1 texts on the board", r->boardtexts, r->boardtexts));
        // The sum is the condition: r->below counts just if one of these causes was met. The
        // sentence at the end blames such causes for the moves left out, so a number without any
        // of them would be given a wrong reason. The branches for the other two forms work the
        // same way with their own causes.
        below = r->passes + r->offboard + r->takencell + r->nomove > 0 ? r->below : 0;
    } else if (const auto* g = std::get_if<library::SgfRead>(&source.read)) {
        count(g->comments, saidn("%1 comment", "%1 comments", g->comments, g->comments));
        count(g->values, saidn("%1 value (V[])", "%1 values (V[])", g->values, g->values));
        below = g->passes + g->offboard + g->takencell + g->outofturn + g->setup > 0 ? g->below : 0;
    } else if (const auto* p = std::get_if<library::PsqRead>(&source.read)) {
        below = p->offboard + p->takencell + p->unreadable > 0 ? p->below : 0;
    }
    QString text;
    if (const std::size_t n = source.defaulted().size(); n > 0) {
        text += saidn("\n%1 move of the file has no score; the new moves have %2.",
                      "\n%1 moves of the file have no score; the new moves have %2.", n, n,
                      int{library::defaultsourcescore});
    }
    if (!dropped.isEmpty()) {
        // The list grows by a message at each step, not by a fixed comma, so the catalog can give
        // a language its own separator. "2 comments", "1 mark" and "4 texts on the board" become
        // "2 comments, 1 mark" and then the whole list.
        QString list = dropped.front();
        for (qsizetype i = 1; i < dropped.size(); ++i) {
            list = said("%1, %2", list, dropped[i]);
        }
        text += said("\nNot kept: %1.", list);
    }
    if (below > 0) {
        text +=
            saidn("\nSome lines end early (a pass, a cell off the board or used twice, an entry "
                  "that is no move, ...); the %1 move after them was not added.",
                  "\nSome lines end early (a pass, a cell off the board or used twice, an entry "
                  "that is no move, ...); the %1 moves after them were not added.",
                  below, below);
    }
    return text;
}

}  // namespace

QString sourceadded(const std::filesystem::path& file, const library::SourceRead& source,
                    const std::filesystem::path& book, int added, std::size_t conflicts) {
    // The two texts can be joined directly because each line of sourcenotes() begins with its own
    // line break, and a source with nothing to tell adds an empty string.
    return linesadded(quoted(file), book, added, conflicts) + sourcenotes(source);
}

QString sourcemade(const std::filesystem::path& file, const library::SourceRead& source,
                   const std::filesystem::path& book, int nodes) {
    return saidn("Made the new book %2 (%3 node) of %1, and opened it.",
                 "Made the new book %2 (%3 nodes) of %1, and opened it.",
                 static_cast<std::uint64_t>(nodes), quoted(file), quotedpath(book), nodes) +
           sourcenotes(source);
}

QString sourcerefused(const std::filesystem::path& file, const library::SourceRead& source) {
    QString text =
        said("Cannot read the lines of %1; nothing was changed: %2", quoted(file), source.fault);
    // Added just for a source that is too large, since taking fewer moves of each line helps
    // against that and against no other fault. The limits are the book's own constants.
    if (source.toolarge) {
        text += said("\nIt does not fit (a book has at most %1 nodes, a position at most %2 "
                     "continuations); opening-book import --depth in a terminal takes only the "
                     "first moves of every line.",
                     core::maxnodes, core::maxchildren);
    }
    return text;
}

QString sourceunreadable(const std::filesystem::path& file, const library::Failure& failure) {
    return said("Cannot read %1; nothing was changed: %2", quoted(file), cause(failure));
}

QString sourcenotmade(const std::filesystem::path& file, const std::filesystem::path& book) {
    return said("%1 holds no line and %2 has lines; it was not written over, and nothing was "
                "changed.",
                quoted(file), quotedpath(book));
}

QString sourcenotabook(const std::filesystem::path& book, library::SourceKind kind) {
    // unknown has to be caught here, because sourceform() would call it a text of moves.
    if (kind == library::SourceKind::unknown) {
        return said("%1 is not a book; it was not written over, and nothing was changed. Choose "
                    "another name.",
                    quotedpath(book));
    }
    return said("%1 is %2, not a book; it was not written over, and nothing was changed. Choose "
                "another name.",
                quotedpath(book), sourceform(kind).first);
}

QString sourcenotover(const std::filesystem::path& file) {
    return said("The new book cannot be written over %1 itself; nothing was changed. Choose "
                "another name.",
                quoted(file));
}

// Names both ways of writing a cell, as a pasted line may use either; notamove(), for moves given
// on the command line, names just the first.
QString pastenotacell(const QString& token) {
    return said("The pasted \"%1\" is no cell of the board (columns a-o, rows 1-15, e.g. h8; or "
                "SGF's two letters, e.g. hh); no stone was played.",
                token);
}

// The range goes up to 255, past the score box's 100: a pasted score may be one from another
// program's book, and storedscore() then explains it in the tips.
QString pastebadscore(const QString& token) {
    return said("The score in the pasted \"%1\" is no whole number from 0 to 255; no stone was "
                "played.",
                token);
}

QString pastetwice(const QString& token) {
    return said("In the pasted line the cell \"%1\" comes twice, so it is no line; no stone was "
                "played.",
                token);
}

QString pasterows(int rows) {
    return saidn("The text on the clipboard has %1 row; only one line can be pasted at a time; "
                 "no stone was played.",
                 "The text on the clipboard has %1 rows; only one line can be pasted at a time; "
                 "no stone was played.",
                 static_cast<std::uint64_t>(rows), rows);
}

QString pastenothing() {
    return said("The clipboard holds no moves (e.g. h8 i9 j10); no stone was played.");
}

// Unlike noroom(), which is about one stone, this is about a whole line: it is refused as a whole
// and no stone of it is played, even if its first moves would have fitted.
QString pastenoroom(board::Press press) {
    if (press == board::Press::nochildslot) {
        return said("This line adds a new move to a position that has %1 continuations already; "
                    "the book has no room for it, and no stone was played.",
                    core::maxchildren);
    }
    return said("The new moves of this line need more nodes than the book has left (a book has "
                "at most %1 nodes); no stone was played. Delete moves you do not need, save the "
                "book and read it again.",
                core::maxnodes);
}

// moves counts the current move along with those after it, so the last move of a line gives 1 and
// the singular sentence. deletedwords() expects the same count, or the question and the report
// would differ.
QString deletequestion(int moves) {
    return saidn("Deleting the current move takes %1 node out of the book: this move and every "
                 "move after it.\nDelete it? Ctrl+Z brings it back after the delete.",
                 "Deleting the current move takes %1 nodes out of the book: this move and every "
                 "move after it.\nDelete them? Ctrl+Z brings them back after the delete.",
                 static_cast<std::uint64_t>(moves), moves);
}

QString deletedwords(int moves) {
    return saidn("Deleted %1 node (this move and the moves after it). Ctrl+Z brings it back.",
                 "Deleted %1 nodes (this move and the moves after it). Ctrl+Z brings them back.",
                 static_cast<std::uint64_t>(moves), moves);
}

QString asideoffer(const std::filesystem::path& file, const std::filesystem::path& book,
                   const library::Lacking& lacks) {
    // Both counts have to be zero before the book is said to have everything. The test also keeps
    // lackwords() from being called with nothing to say.
    const QString holds = lacks.lines == 0 && lacks.scores == 0
                              ? said("%1 has all of its lines and scores already.", quoted(book))
                              : said("Of them, %1 are not in %2.", lackwords(lacks), quoted(book));
    return said("The editor did not end as usual last time (SIGTERM came, or the desktop session "
                "ended, say); the changes not yet written were kept in %1. %2\n"
                "\"Merge into the book\": its lines are added to the book in the editor (a move in "
                "both keeps the book's score); no file changes before the book is saved, and "
                "Ctrl+Z undoes it.\n"
                "\"Later\": nothing is done this time; the next start offers it again.\n"
                "\"Delete it\": the file is deleted.",
                wholepath(file), holds);
}

QString asidemerged(const std::filesystem::path& file, const std::filesystem::path& book, int added,
                    std::size_t conflicts) {
    // The added sentence is needed because merging leaves the file where it is: until the book is
    // saved, the lines are in memory alone and the file still holds the changes.
    return linesadded(wholepath(file), book, added, conflicts) +
           said("\nOnce the book is saved, the next start no longer offers this file; it stays "
                "where it is, to be deleted when no longer needed.");
}

QString asideremovequestion(const std::filesystem::path& file, const library::Lacking& lacks) {
    return said("%1 holds %2 that the book lacks; deleted, those changes are gone for good. Delete "
                "it all the same?",
                wholepath(file), lackwords(lacks));
}

QString asideremovefailure(const std::filesystem::path& file, const std::error_code& error) {
    return said("Cannot delete %1: %2", wholepath(file), systemerror(error));
}

// Says that the file was neither merged nor moved, then gives a command that writes what can be
// read into a new file, named after this one with ".salvaged.lib" at its end, as keptcopy() does.
QString asideunreadable(const std::filesystem::path& file, const library::Failure& failure) {
    return said("The changes not yet written were kept in %1, but it is no sound book: %2\n"
                "It was not merged, and the file stays where it is. What moves it can read, a "
                "terminal takes out:\n"
                "opening-book salvage %3 %4",
                wholepath(file), cause(failure), shellword(file),
                shellword(file.string() + ".salvaged.lib"));
}

// Picks which of the two limits was met, as mergerefused() does, and sets the library's phrase
// after "its lines", which is its subject here. The phrase brings no full stop, so the sentence
// adds one.
QString addnoroom(bool toomanycontinuations) {
    // TRANSLATORS: %1 is the library's "would need more than 30000 tree nodes" or the like.
    return said("Cannot add; the book in the editor is as it was: added, its lines %1.",
                library::describe(toomanycontinuations
                                      ? library::TreeBuilder::Status::toomanycontinuations
                                      : library::TreeBuilder::Status::toomanyrecords));
}

}  // namespace ui
