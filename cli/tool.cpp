// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/tool.h"

#include "library/disk/file_io.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/source_kind.h"
#include "library/tree/book_labels.h"
#include "library/exchange/book_text.h"
#include "library/tree/book_staging.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <new>

namespace tool {

using library::fill;
using library::tr;
using library::trn;

// Gives the commands their common ground: looking up arguments, wording counts and messages,
// writing results, and reading and replacing books. Results go to standard output through writeout
// and messages to standard error through say, so a script can separate them. A book is read by
// readoutline, which gets decoded bytes from bookbytes and parses them with the staging builder.
// It is written by rewrite, which passes the work to library::rewritebook and then tells the user
// why nothing was written or which old files were kept. Helpers that fail mostly report it
// themselves, so callers need only pass on the status.
bool Args::has(std::string_view option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// Returns a pointer into values, good until values changes. Null means the option was not given,
// which differs from one given with an empty value.
const std::string* Args::value(std::string_view option) const {
    for (const auto& [name, given] : values) {
        if (name == option) {
            return &given;
        }
    }
    return nullptr;
}

// Keeps one entry per option, the last one given: --rule renju followed by --rule standard leaves
// only standard, in the first one's place. These entries are apart from options, so has does not
// find them.
void Args::setvalue(const std::string& option, const std::string& value) {
    for (auto& [name, given] : values) {
        if (name == option) {
            given = value;
            return;
        }
    }
    values.emplace_back(option, value);
}

// n serves twice, to pick the plural form and to be printed. The cast matches %llu on platforms
// where std::uint64_t is unsigned long; the three functions below work the same way.
std::string nodes(std::uint64_t n) {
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

// Builds the list from the left, with "and" before the last part only: a, b, c goes through "a, b"
// to "a, b and c". The separators are whole translated formats, so a language can use its own. No
// parts give an empty text.
std::string listed(const std::vector<std::string>& parts) {
    std::string text = parts.empty() ? std::string() : parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text = i + 1 == parts.size() ? fill(tr("%s and %s"), text.c_str(), parts[i].c_str())
                                     : fill(tr("%s, %s"), text.c_str(), parts[i].c_str());
    }
    return text;
}

// Like listed, but with a comma before the last part too, for lists that do not read as a
// sentence.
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

void say(const std::string& text) {
    std::cerr << fill(tr("opening-book: %s"), text.c_str()) << '\n';
}

// Returns the exit status 1, so that a command can report and leave in one statement; callers that
// return a bool ignore it.
int failed(const library::Failure& failure) {
    say(library::describe(failure));
    return 1;
}

// write may take only part of the text, so the loop goes on from what is done until all is out. On
// failure the part already written stays written, and the result is 1.
int writeout(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        // A signal that arrives before any byte is written is no failure; the same piece is tried
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 sets no errno, so EIO stands in for it; without this check the loop could
        // spin forever on a target that takes nothing.
        if (n <= 0) {
            say(fill(tr("cannot write standard output: %s"),
                     library::systemerror(n < 0 ? errno : EIO).c_str()));
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The first failure sticks: later flushes write nothing, drop their text and return the same
// status, so a broken pipe is reported once and not for every buffer.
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
    // parsecells gives a reason only when it cannot read the text. Text that reads well but names
    // no cell is caught separately below.
    if (auto reason = library::parsecells(moves, cells)) {
        say(fill(tr("MOVES: %s"), reason->c_str()));
        return false;
    }
    if (cells.empty()) {
        say(tr("MOVES names no cell (a position is written like \"h8 i9\")"));
        return false;
    }
    return true;
}

// Reads a number from 0 to most, or returns -1. With most 225, "42" and "042" give 42, while
// "226", "-5" and an empty text give -1. Checking for at most three digits first means stoi can
// neither throw nor overflow; it also means that a most above 999 would have no effect.
int smallnumber(const std::string& given, int most) {
    if (given.empty() || given.size() > 3 ||
        given.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    const int value = std::stoi(given);
    return value <= most ? value : -1;
}

// Compares device and inode, so two paths that reach one file through links count as the same. If
// either cannot be looked up the answer is false, even for two equal names of a file that does not
// exist yet.
bool samefile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Returns a reference into args or to the static default, so args must outlive the result; a
// temporary Args would leave it dangling.
const std::string& bookof(const Args& args, std::size_t index) {
    static const std::string defaultbook = library::libname;
    return args.operands.size() > index ? args.operands[index] : defaultbook;
}

// True with an empty rule means that the book names none; false means that its notes could not be
// read and the user has been told.
bool bookrule(const std::string& book, std::optional<core::Rule>& rule) {
    library::NotesLook look;
    rule = library::bookrule(book, look);
    if (look.failure || look.fault) {
        std::filesystem::path file;
        // Only the path is wanted here, for the message, so the result of the lookup is dropped.
        static_cast<void>(library::notesfileof(book, file));
        say(fill(tr("%s; the book's own rule is not known (--rule NAME gives the rule to play "
                    "under)"),
                 notesproblem(file, look).c_str()));
        return false;
    }
    return true;
}

// Settles the rule to play under and returns 0, or returns a nonzero status after a message. On
// such an early return rule keeps the value it had. A null book means there are no notes to ask.
int readrule(const char* command, const Args& args, const std::string* book,
             std::optional<core::Rule>& rule) {
    std::optional<core::Rule> asked;
    if (const std::string* name = args.value("--rule")) {
        asked = core::rulenamed(*name);
        if (!asked) {
            return usageerror(command, fill(tr("--rule takes freestyle, standard or renju, not %s"),
                                            quoted(*name).c_str()));
        }
    }
    // The book's notes are read only when no rule was asked for.
    std::optional<core::Rule> own;
    // Because of this, --rule also gets a command past notes that cannot be read, as the message
    // of bookrule promises.
    if (!asked && book != nullptr && !bookrule(*book, own)) {
        return 1;
    }
    rule = core::chosenrule(asked, own);
    return 0;
}

// Catches the failed allocation here so that the message can name the tree. A null result has
// already been reported.
std::unique_ptr<core::EditorState> newstate() {
    try {
        return std::make_unique<core::EditorState>();
    } catch (const std::bad_alloc&) {
        say(tr("not enough memory for the tree"));
        return nullptr;
    }
}

// Reads a book file into bytes and decodes it, ready for library::parsebook. Each failure is
// reported here, so the caller only has to stop.
bool bookbytes(const std::string& file, library::Buffer& bytes) {
    std::filesystem::path target;
    // The target itself is not used afterwards; the call is made for its failure, which is
    // reported before any reading starts.
    if (auto failure = library::resolvetarget(file, target)) {
        failed(*failure);
        return false;
    }
    if (auto failure = library::readfile(file, bytes)) {
        failed(*failure);
        return false;
    }
    const library::SourceKind kind = library::sourcekind(bytes.span());
    // The kind is judged on the bytes as stored, so this must come before scramble changes them in
    // place. An unknown kind passes, because a damaged book may not be recognised as one, and
    // parsing then says what is wrong with it.
    if (kind != library::SourceKind::book && kind != library::SourceKind::unknown) {
        say(fill(tr("%s is %s, not a book: opening-book import --add %s"), quoted(file).c_str(),
                 library::describe(kind).c_str(), library::shellword(file).c_str()));
        return false;
    }
    library::scramble(bytes.span());
    return true;
}

std::optional<library::Outline> readoutline(const std::string& file) {
    // The builder is borrowed, not owned, and keeps its contents after this call, so each failing
    // path clears it to leave no half-read tree behind.
    library::TreeBuilder& builder = library::stagingbuilder();
    library::Buffer bytes;
    if (!bookbytes(file, bytes)) {
        builder.clear();
        return std::nullopt;
    }
    if (auto fault = library::parsebook(bytes.span(), builder)) {
        library::Failure failure;
        // A parse fault does not say which file it is in; wrapping it in a Failure adds the name
        // and the kind of trouble for the message.
        failure.kind = library::Failure::Kind::damaged;
        failure.file = file;
        failure.fault = *fault;
        builder.clear();
        failed(failure);
        return std::nullopt;
    }
    return library::outline(builder);
}

namespace {

// "h8 i9 j10": a move order as cells.
std::string cellsof(const std::vector<std::uint8_t>& cells) {
    std::string text;
    for (const std::uint8_t cell : cells) {
        text += text.empty() ? "" : " ";
        text += library::celltext(cell);
    }
    return text;
}

// Says why the write wrote nothing; returns the exit status, 1.
int sayrefused(const library::Book& book, const library::BookWritten& done,
               const Writing& writing) {
    const std::string name = quoted(book.file().string());
    using Refused = library::BookWritten::Refused;
    switch (done.refused) {
    // rewrite calls this only after a refusal, so this case serves to keep the switch complete.
    case Refused::no: break;
    case Refused::emptying:
        say(fill(tr("%s holds no line of moves, and %s holds a book of %s: not replaced (%s "
                    "--force writes the empty book)"),
                 writing.source.c_str(), name.c_str(),
                 tool::lines(static_cast<std::uint64_t>(done.oldlines)).c_str(), writing.command));
        break;
    case Refused::unsound:
        say(writing.adding
                ? fill(tr("cannot add to %s: %s; nothing was written (salvage reads what can be "
                          "read of a damaged book)"),
                       name.c_str(), library::describe(*done.unsound).c_str())
                : fill(tr("cannot write %s into %s: %s; nothing was written"),
                       writing.source.c_str(), name.c_str(),
                       library::describe(*done.unsound).c_str()));
        break;
    case Refused::notes: {
        std::filesystem::path notesfile;
        static_cast<void>(library::notesfileof(book.file(), notesfile));
        say(fill(tr("cannot write %s: %s; nothing was written"), name.c_str(),
                 notesproblem(notesfile, writing.notes->look()).c_str()));
        break;
    }
    case Refused::notabook:
        say(done.kind == library::SourceKind::unknown
                ? fill(tr("%s is not a book, nor any form this program reads; nothing was written "
                          "(%s)"),
                       name.c_str(), writing.notabook.c_str())
                : fill(tr("%s is %s, not a book; nothing was written (%s)"), name.c_str(),
                       library::describe(done.kind).c_str(), writing.notabook.c_str()));
        break;
    case Refused::nofit: {
        // k tells which part the move came from. With two parts, 1 - k is the other one: part 0 is
        // reported together with part 1, and the reverse. With any other number of parts only the
        // part itself is named.
        const std::size_t k = done.nofit.book;
        const std::string move = cellsof(done.nofitline);
        const std::string status = library::describe(done.nofit.status);
        if (writing.parts.size() == 2) {
            say(fill(tr("the move %s of %s %s together with %s; nothing was written"),
                     move.c_str(), writing.parts[k].c_str(), status.c_str(),
                     writing.parts[1 - k].c_str()));
        } else {
            say(fill(tr("the move %s of %s %s; nothing was written"), move.c_str(),
                     writing.parts[k].c_str(), status.c_str()));
        }
        break;
    }
    }
    return 1;
}

// Says what the write kept first, and why.
void saykept(const library::Book::Kept& kept, const std::string& name,
             const library::BookWritten& done, const Writing& writing) {
    const std::string keptname = quoted(kept.file.string());
    // A file that changed while the command ran is reported as changed whatever its kind, so that
    // case skips this branch and reaches the switch below.
    if (done.kind != library::SourceKind::book && kept.why != library::Book::Why::changed) {
        say(done.kind == library::SourceKind::unknown
                ? fill(tr("%s was not a book, nor any form this program reads; it was kept as %s "
                          "before the new book was written"),
                       name.c_str(), keptname.c_str())
                : fill(tr("%s was %s, not a book; it was kept as %s before the new book was "
                          "written"),
                       name.c_str(), library::describe(done.kind).c_str(), keptname.c_str()));
        return;
    }
    switch (kept.why) {
    case library::Book::Why::neverread:
        say(fill(tr("%s was not a sound book; it was kept as %s before the new book was "
                    "written"),
                 name.c_str(), keptname.c_str()));
        return;
    case library::Book::Why::changed:
        say(fill(tr("%s was changed on disk while %s ran; that version was kept as %s before "
                    "the new book was written"),
                 name.c_str(), writing.command, keptname.c_str()));
        return;
    // A copy kept on request is the one case that goes on, to tell what the new book loses against
    // the old one.
    case library::Book::Why::asked: break;
    }
    const auto rescored = static_cast<std::uint64_t>(done.replacedscores);
    const char* scoresinstead = tr(writing.unchosenscore);
    std::string text;
    // The sentence is built in layers: what was dropped, what was rescored, where the old book is
    // and, if given, a hint. With 3 of 120 lines dropped and 2 moves rescored it starts "the new
    // book drops 3 of the 120 lines of" the book and goes on "and gives 2 moves of it". Each
    // variant is a whole format, so that translators can order the words freely.
    if (done.droppedlines == 0) {
        text = fill(trn("the new book drops no line of %s and gives %d move of it %s instead of "
                        "its own",
                        "the new book drops no line of %s and gives %d moves of it %s instead of "
                        "their own",
                        rescored),
                    name.c_str(), done.replacedscores, scoresinstead);
    } else {
        const std::string dropped =
            fill(tr("%d of the %s of %s"), done.droppedlines,
                 tool::lines(static_cast<std::uint64_t>(done.oldlines)).c_str(), name.c_str());
        text = done.replacedscores > 0
                   ? fill(trn("the new book drops %s and gives %d move of it %s instead of its "
                              "own",
                              "the new book drops %s and gives %d moves of it %s instead of "
                              "their own",
                              rescored),
                          dropped.c_str(), done.replacedscores, scoresinstead)
                   : fill(tr("the new book drops %s"), dropped.c_str());
    }
    text = fill(tr("%s; the old book was kept as %s"), text.c_str(), keptname.c_str());
    if (writing.addinstead != nullptr) {
        text = fill(tr("%s (%s)"), text.c_str(), tr(writing.addinstead));
    }
    say(text);
}

// Says what the write kept of the notes file first, and why.
void saynotekept(const library::Book::Kept& kept, const std::string& name, const Writing& writing) {
    const std::string keptname = quoted(kept.file.string());
    if (kept.why == library::Book::Why::changed) {
        say(fill(tr("the notes of %s were changed on disk while %s ran; that version was kept as "
                    "%s before the new notes were written"),
                 name.c_str(), writing.command, keptname.c_str()));
        return;
    }
    const library::NotesMerged& merged = writing.notes->merged();
    std::string why;
    // Only the kinds that were replaced are named: 2 comments and 1 label read "2 comments and 1
    // label", and 2 comments alone read "2 comments". With neither replaced, the copy was made for
    // remarks that would be lost.
    if (merged.replacedcomments + merged.replacedlabels > 0) {
        std::vector<std::string> replaced;
        if (merged.replacedcomments > 0) {
            replaced.push_back(fill(trn("%zu comment", "%zu comments", merged.replacedcomments),
                                    merged.replacedcomments));
        }
        if (merged.replacedlabels > 0) {
            replaced.push_back(fill(trn("%zu label", "%zu labels", merged.replacedlabels),
                                    merged.replacedlabels));
        }
        why = fill(tr("the new notes replace %s of its own"), listed(replaced).c_str());
    } else {
        why = tr("it held remarks that a written notes file does not keep");
    }
    say(fill(tr("the notes of %s were kept as %s before its new notes were written: %s"),
             name.c_str(), keptname.c_str(), why.c_str()));
}

}  // namespace

// Only the fault needs file for its wording; a failure is described as it stands and comes first.
// With neither set the text is empty, so callers should ask only after a look that went wrong.
std::string notesproblem(const std::filesystem::path& file, const library::NotesLook& look) {
    if (look.failure) {
        return library::describe(*look.failure);
    }
    if (look.fault) {
        return fill(tr("%s, %s"), quoted(file.string()).c_str(),
                    library::describe(*look.fault).c_str());
    }
    return {};
}

// Runs the write and turns its outcome into messages and an exit status. A failure or a refusal
// ends with 1. After a successful write the copies kept are reported, the notes before the book,
// and the status is 0 whatever was said. done stays with the caller, who can read the figures from
// it.
int rewrite(library::Book& book, const library::BookWrite& write, const Writing& writing,
            library::BookWritten& done) {
    if (auto failure = library::rewritebook(book, write, done)) {
        return failed(*failure);
    }
    if (done.refused != library::BookWritten::Refused::no) {
        return sayrefused(book, done, writing);
    }
    const std::string name = quoted(book.file().string());
    if (const auto& kept = book.notekept(); kept && writing.notes != nullptr) {
        saynotekept(*kept, name, writing);
    }
    if (const auto& kept = book.kept()) {
        saykept(*kept, name, done, writing);
    }
    // A missing lock does not stop the write; it only weakens the protection against another
    // writer, so the user gets a note and the status stays 0.
    if (!book.locked()) {
        say(fill(tr("note: the folder of %s cannot be locked (its file system does not lock); the "
                    "book was looked at right before it was replaced, but another writer at that "
                    "very moment could go unnoticed"),
                 name.c_str()));
    }
    return 0;
}

}  // namespace tool
