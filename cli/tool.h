// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tool's commands share: their parsed arguments, standard output, the messages on
// standard error (in the user's language, library/disk/words.h; text from outside always
// through library::printable), and reading and writing books the way the editor does.

#include "core/editor_state.h"
#include "core/rules.h"
#include "library/disk/book_file.h"
#include "library/disk/book_rewrite.h"
#include "library/disk/words.h"
#include "library/exchange/source_tree.h"
#include "library/notes/noted_book.h"
#include "library/tree/book_outline.h"
#include "library/tree/book_staging.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tool {

struct Args {
    std::vector<std::string> operands;
    bool force = false;
    std::vector<std::string> options;  // the other options given, each once
    // Options given with a value ("--format renlib"), each once: a later value replaces one
    // given before.
    std::vector<std::pair<std::string, std::string>> values;

    [[nodiscard]] bool has(std::string_view option) const;
    // The value given with an option, or nullptr when the option was not given.
    [[nodiscard]] const std::string* value(std::string_view option) const;
    void setvalue(const std::string& option, const std::string& value);
};

// Counts that messages often give, in the user's language: "1 node", "2 nodes", ...
std::string nodes(std::uint64_t n);
std::string lines(std::uint64_t n);
std::string moves(std::uint64_t n);
std::string positions(std::uint64_t n);

// "a, b and c" and "a, b, c", in the user's language.
std::string listed(const std::vector<std::string>& parts);
std::string joined(const std::vector<std::string>& parts);

// A name from outside, quoted, for a message.
std::string quoted(const std::string& name);

// One message on standard error: "opening-book: " and text (already in the user's language).
void say(const std::string& text);

// Says what failed (naming the file) on standard error; returns 1.
int failed(const library::Failure& failure);

// A command given arguments it cannot take: the message, then the command's own usage; returns
// the status of a usage error, 2.
int usageerror(const char* command, const std::string& message);

// Writes all of text to standard output; a failure (a full disk, a closed pipe) is reported and
// returns 1.
int writeout(std::string_view text);

// Standard output for a command that prints much: text is gathered and written 64 KiB at a
// time. The first failure is reported once and later output is dropped.
class Output {
public:
    void add(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= chunk) {
            flush();
        }
    }
    void add(char c) { buffer_ += c; }
    // Writes what is gathered; 0 when everything written so far reached standard output, else 1.
    int flush();

private:
    static constexpr std::size_t chunk = std::size_t{1} << 16;
    std::string buffer_;
    int status_ = 0;
};

// Runs a command's body; running out of memory on the way is a message and the status trouble,
// never an abort.
void outofmemory();
template <class Fn> int guarded(int trouble, Fn&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        outofmemory();
        return trouble;
    }
}

// The cells of MOVES, a position written like "h8 i9 j10" (scores as in h8:50 ignored); false
// after a message when it names a bad cell, a cell twice, or none.
bool readmoves(const std::string& moves, std::vector<std::uint8_t>& cells);

// A number from 0 to most (at most 999) as a user writes it, in decimal digits alone, or -1.
int smallnumber(const std::string& given, int most);

// Whether two names stand for the same file (the same one behind links and other spellings);
// false when either is not there.
bool samefile(const std::string& a, const std::string& b);

// The book at operand index, or Opening.lib when there are fewer operands.
const std::string& bookof(const Args& args, std::size_t index);

// The book's own rule, as its notes file names it (library::bookrule): none when there is no
// such file or it names none. A notes file that cannot be read, or is no notes file, leaves the
// rule unknown: standard error says why (false).
bool bookrule(const std::string& book, std::optional<core::Rule>& rule);
// The rule a command plays under (core::chosenrule): --rule NAME, else the rule of book (the
// book the command reads; nullptr for a command without one), else none: freestyle, which no
// engine needs to be told. Returns 0, or the exit status after its message: of a usage error,
// or 1 when the book's rule is not known.
int readrule(const char* command, const Args& args, const std::string* book,
             std::optional<core::Rule>& rule);

// The tables of a tree, or a message when there is no memory for them.
std::unique_ptr<core::EditorState> newstate();

// The plain bytes of FILE, a command's book, read as a look at the book reads it (a link to
// nothing is refused, what is not a regular file or is far too large is refused before a byte
// is read); false after a message. A file of another form import reads is named as that, with
// the command that imports it, and never read as a book: no save writes the first bytes of those
// forms, and a small RenLib library can have a book's framing.
bool bookbytes(const std::string& file, library::Buffer& bytes);

// The book file read into the staging tree (bookbytes, then as a load enters it) and laid out in
// save order, or a message saying why not (nullopt).
std::optional<library::Outline> readoutline(const std::string& file);

// What a writing command tells rewrite about its write, for the messages. Its texts: source
// and the part names in the user's language, the others in English, marked with
// library::trlater (rewrite puts them in the user's language).
struct Writing {
    const char* command = "";  // "import", "merge", ...
    std::string source;        // what the new book comes from
    // Per part of the write, what it is called (the book's part: the book's name), for a write
    // whose lines do not fit the tables.
    std::vector<std::string> parts;
    bool adding = false;  // the book is added to (--add): its refusals say so
    const char* unchosenscore = library::trlater("a default score");  // what those scores are
    const char* addinstead = nullptr;  // how to add to the book instead, for the message
    const library::NotesJoin* notes = nullptr;  // the notes' part of the write, when it has one
    // What to do instead when the file to write is not a book (in the user's language): what
    // the file is for the command, and how --force writes over it.
    std::string notabook;
};

// Writes the book as write says (library::rewritebook: one read-modify-write under the folder's
// lock) and says on standard error what the write refused, what it kept first and where (of the
// book and of its notes file), and when the folder could not be locked. Returns the exit
// status; done says what was written.
int rewrite(library::Book& book, const library::BookWrite& write, const Writing& writing,
            library::BookWritten& done);

// Why a notes file cannot be read, as a message says it: the system's reason naming the file, or
// the file, its row and column and what is wrong there; empty when look found nothing wrong.
std::string notesproblem(const std::filesystem::path& file, const library::NotesLook& look);

}  // namespace tool
