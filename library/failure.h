#pragma once

// How the book's file layer reports what went wrong: one value naming the file, what was being
// done and why, so the window and the tool can each put it into their own words.

#include "library/book_bytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace library {

// What a path names when it is not a regular file.
enum class FileType { regular, directory, fifo, socket, chardevice, blockdevice, other };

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
    };
    enum class Action { create, open, read, write, sync, rename, remove };

    Kind kind = Kind::file;
    Action action = Action::read;
    std::filesystem::path file;
    std::error_code error;
    BookFault fault{BookFault::Kind::onebyte};
    FileType type = FileType::regular;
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

// English, naming the file: e.g. "cannot write \"Opening.lib\": No space left on device".
std::string describe(const Failure& failure);

// English for a file type: "a directory", "a FIFO", ...
std::string describe(FileType type);

// The largest file that is read as a book. The largest book a save can write is about 13.6 MB
// (30 000 nodes, each a leaf of a full board); a book written by other means may repeat its lines,
// so the bound is far above that, and it keeps a wrong file (a disk image, a link to a device
// that passed for a file) from being read into memory.
inline constexpr std::uint64_t maxbookbytes = std::uint64_t{256} << 20;

}  // namespace library
