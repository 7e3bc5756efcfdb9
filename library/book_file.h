#pragma once

// The book on disk: "Opening.lib" (scrambled) and the temporary files "Opening.dec" (the plain
// book), "Openin.dec" and "Openin.de2" (its score and move halves), all in one directory.
//
// Error convention:
// - a load either fully succeeds or leaves the tree (and the board) untouched, and it never
//   changes "Opening.lib" beyond creating it empty when it is missing;
// - a save either replaces the book completely (written, flushed to disk, renamed over the old
//   file) or leaves the old file byte for byte;
// - the temporary files are gone when a load or save returns, whether it succeeded or not;
// - every failure comes back as a Failure that names the file, what was being done and why,
//   and for a damaged book the fault and its byte position. Nothing here shows or logs anything.
// Files are read and written whole, never a system call per byte.

#include "core/editor_state.h"
#include "library/book_format.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace library {

inline constexpr const char* libname = "Opening.lib";
inline constexpr const char* decname = "Opening.dec";
inline constexpr const char* scorehalfname = "Openin.dec";
inline constexpr const char* movehalfname = "Openin.de2";

struct Failure {
    enum class Kind {
        file,      // the file system refused something; see action and error
        damaged,   // the book was read but is not a sound book; see fault
        internal,  // the tree in memory cannot be written (deeper than a board holds)
    };
    enum class Action { create, open, read, write, sync, rename, remove };

    Kind kind = Kind::file;
    Action action = Action::read;
    std::filesystem::path file;
    std::error_code error;
    BookFault fault{BookFault::Kind::onebyte};
    // A save whose new book is already in place and only failed to remove a temporary file.
    bool committed = false;
};

using Outcome = std::optional<Failure>;  // nullopt: success

// English, naming the file: e.g. "cannot write \"Opening.lib\": No space left on device".
std::string describe(const Failure& failure);

// How a written file reaches the disk: scratch files are simply written; durable ones are
// written to a temporary name beside the target, flushed, and renamed over it.
enum class Replace { scratch, durable };

// Reads a whole file; a missing file is an error here.
Outcome readfile(const std::filesystem::path& file, Bytes& out);
// Makes file a new file holding bytes (an existing file of that name is replaced).
Outcome writefile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                  Replace replace);
// Deletes a file; a file that is not there is no error.
Outcome removefile(const std::filesystem::path& file);

// Makes target a new file holding the whole source, scrambled (the same step descrambles).
// A missing source is created empty first. The target's bytes are also left in targetbytes
// when it is given, so a caller need not read back what was just written.
Outcome scramblefile(const std::filesystem::path& source, const std::filesystem::path& target,
                     Replace replace = Replace::durable, Bytes* targetbytes = nullptr);

// Reads the book into the tree, replacing it, and leaves the empty board. The temporary files
// go into the directory of lib.
Outcome loadlib(core::EditorState& state, const std::filesystem::path& lib = libname);

// Writes the tree into the book, replacing it atomically. Only reads the state.
Outcome savelib(const core::EditorState& state, const std::filesystem::path& lib = libname);

// Reads a book without creating or changing any file (for inspection): read, descramble, load.
Outcome readbook(const std::filesystem::path& file, core::EditorState& state);

}  // namespace library
