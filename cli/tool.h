#pragma once

// What the tool's commands share: their parsed arguments, standard output, the messages on
// standard error (text from outside always through library::printable), and reading and writing
// books the way the editor does.

#include "core/editor_state.h"
#include "library/book_file.h"
#include "library/book_outline.h"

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

// "1 node", "2 nodes".
std::string plural(std::size_t n, const char* one, const char* many);

// A name from outside, quoted, for a message.
std::string quoted(const std::string& name);

// Says what failed (naming the file) on standard error; returns 1.
int failed(const library::Failure& failure);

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

// The book at operand index, or Opening.lib when there are fewer operands.
const std::string& bookof(const Args& args, std::size_t index);

// The tables of a tree, or a message when there is no memory for them.
std::unique_ptr<core::EditorState> newstate();

// The book file read into the staging tree and laid out in save order, or a message saying why
// not (nullopt).
std::optional<library::Outline> readoutline(const std::string& file);

// Whether a new tree of newnodes nodes may replace the book: it looks at the book first (a book
// that cannot be read is kept by the save); a tree with no line replaces a book that has lines
// only when forced. When not, says why (empty saying what holds no line, e.g. "standard input
// holds no line of moves") and returns false.
bool mayreplace(library::Book& book, int newnodes, bool force, const std::string& empty,
                const char* command);

// The lines of a tree (its leaves below the root).
int countlines(const core::EditorState& state);

// Writes a tree built in the staging table into the book: installed into fresh tables and saved
// as writebookfile does. lines, when given, gets the tree's line count. Returns the exit status.
int writetree(library::Book& book, const library::TreeBuilder& tree, int* lines = nullptr);

// Writes the tree into the book as the editor's save does; a file that is not a sound book is kept
// first, and the kept name is reported. Returns the exit status.
int writebookfile(library::Book& book, const core::EditorState& state);

}  // namespace tool
