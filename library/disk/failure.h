// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the book's file layer reports what went wrong: one value naming the file, what was being
// done and why, so the window and the tool can each put it into their own words.

#include "library/tree/book_bytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace library {

// What a path names when it is not a regular file.
enum class FileType { regular, directory, fifo, socket, chardevice, blockdevice, other };

// What a file was to be read as, for the words of a failure that says it is not a file or is too
// large for one: a book, a text for the tool's import, or another source of an import (a RenLib
// library, an SGF file, a game record), which is read from a regular file of at most
// maxtextbytes.
enum class Content { book, text, source };

struct Failure {
    enum class Kind {
        file,          // the file system refused something; see action and error
        damaged,       // the book was read but is not a sound book; see fault
        internal,      // the tree in memory cannot be written (deeper than a board holds)
        notafile,      // the name is not a regular file (a FIFO, a device, ...); see type
        toolarge,      // larger than any book can be; see size
        readonly,      // its permission bits do not let the user write it: not replaced
        danglinglink,  // a symbolic link to nothing; see target
        memory,        // the memory for the book could not be had
        keep,          // the file on disk could not be kept before being replaced; see action
        busy,          // another writer held the folder's lock too long; nothing was written
        inway,  // a file of a scratch name that this program did not make; see file
        changed,       // the file was changed since it was last read or written; nothing was
                       // written (for a writer that asks its user first)
    };
    enum class Action { create, open, read, write, sync, rename, remove };

    Kind kind = Kind::file;
    Action action = Action::read;
    std::filesystem::path file;
    std::error_code error;
    BookFault fault{BookFault::Kind::onebyte};
    FileType type = FileType::regular;
    Content content = Content::book;
    // toolarge: the file's length; for what went on past the bound while it was read (a stream,
    // a file that grew), what was read: the bound and one byte.
    std::uint64_t size = 0;
    std::filesystem::path target;
    // A save whose new book is already in place and only failed to remove a temporary file.
    bool committed = false;
};

using Outcome = std::optional<Failure>;  // nullopt: success

// The usual failures, made in one place: the system refused action on file (err is errno's
// value); there was no memory for file.
Failure filefailure(Failure::Action action, const std::filesystem::path& file, int err);
Failure memoryfailure(const std::filesystem::path& file);

// In the user's language (library/disk/words.h), naming the file: e.g. "cannot write
// \"Opening.lib\": No space left on device".
std::string describe(const Failure& failure);

// A file type in words: "a directory", "a FIFO", ...
std::string describe(FileType type);

// The system's reason in the user's language: the common errno values in the C library's English
// words (as the catalog translates them), any other as its number and the C library's words.
std::string systemerror(const std::error_code& error);
std::string systemerror(int err);

// The largest file that is read as a book. The largest book a save can write is about 13.6 MB
// (30 000 nodes, each a leaf of a full board); a book written by other means may repeat its lines,
// so the bound is far above that, and it keeps a wrong file (a disk image, a link to a device
// that passed for a file) from being read into memory.
inline constexpr std::uint64_t maxbookbytes = std::uint64_t{256} << 20;

// The largest text or other source that is read for an import. A dump of the largest book the
// tables allow is 37.4 MB (book-generator --shape max 30000), and no dump of a book a save can
// write reaches 55 MB (a move takes 2 of the book's at most 13.6 MB and at most 8 characters of the
// text); the bound leaves room for comments and blanks in a text written by hand, and keeps a wrong
// file or an endless stream from being read into memory.
inline constexpr std::uint64_t maxtextbytes = std::uint64_t{64} << 20;

// How long a writer waits for the folder's lock that another writer holds (for a look and a
// rename, or for a read-modify-write of a book: well under a second even for the largest book)
// before giving up (Kind::busy).
inline constexpr int folderlockmilliseconds = 10'000;

}  // namespace library
