#include "library/disk/failure.h"

#include "library/disk/printable.h"

namespace library {

Failure filefailure(Failure::Action action, const std::filesystem::path& file, int err) {
    Failure f;
    f.kind = Failure::Kind::file;
    f.action = action;
    f.file = file;
    f.error = std::error_code(err, std::generic_category());
    return f;
}

Failure memoryfailure(const std::filesystem::path& file) {
    Failure f;
    f.kind = Failure::Kind::memory;
    f.file = file;
    f.error = std::make_error_code(std::errc::not_enough_memory);
    return f;
}

std::string describe(FileType type) {
    switch (type) {
    case FileType::regular: return "a regular file";
    case FileType::directory: return "a directory";
    case FileType::fifo: return "a FIFO (named pipe)";
    case FileType::socket: return "a socket";
    case FileType::chardevice: return "a character device";
    case FileType::blockdevice: return "a block device";
    case FileType::other: return "not a regular file";
    }
    return "not a regular file";
}

std::string describe(const Failure& failure) {
    const std::string name = "\"" + printable(failure.file.string(), 200) + "\"";
    switch (failure.kind) {
    case Failure::Kind::damaged: return name + " is damaged: " + describe(failure.fault);
    case Failure::Kind::internal:
        return "the tree cannot be written to " + name + ": a line is deeper than a board holds";
    case Failure::Kind::notafile:
        if (failure.content == Content::text) {
            return name + " is " + describe(failure.type) +
                   ", not a file; a text is read from a regular file or from standard input (-)";
        }
        return name + " is " + describe(failure.type) + ", not a book";
    case Failure::Kind::toolarge: {
        const bool text = failure.content == Content::text;
        const std::uint64_t bound = text ? maxtextbytes : maxbookbytes;
        // What went past the bound while it was read says only that it holds more.
        const std::string length = failure.size > bound + 1
                                       ? " is " + std::to_string(failure.size) + " bytes long"
                                       : " holds more than " + std::to_string(bound) + " bytes";
        return name + length + ", larger than " + (text ? "a text may be" : "any book") +
               " (at most " + std::to_string(bound) + " bytes are read)";
    }
    case Failure::Kind::readonly:
        return name + " is read-only (its permissions do not allow writing it); not replaced";
    case Failure::Kind::danglinglink:
        return name + " is a symbolic link to \"" + printable(failure.target.string(), 200) +
               "\", which does not exist";
    case Failure::Kind::memory: return "not enough memory for " + name;
    case Failure::Kind::keep:
        return "cannot keep a copy of \"" + printable(failure.target.string(), 200) +
               "\" under the name " + name + " before replacing it: " + failure.error.message() +
               "; nothing was written";
    case Failure::Kind::busy:
        return "cannot replace " + name + ": another writer has held its folder locked for " +
               std::to_string(folderlockmilliseconds / 1000) + " s; nothing was written";
    case Failure::Kind::file: break;
    }
    std::string verb;
    switch (failure.action) {
    case Failure::Action::create: verb = "cannot create "; break;
    case Failure::Action::open: verb = "cannot open "; break;
    case Failure::Action::read: verb = "cannot read "; break;
    case Failure::Action::write: verb = "cannot write "; break;
    case Failure::Action::sync: verb = "cannot flush to disk "; break;
    case Failure::Action::rename: verb = "cannot replace "; break;
    case Failure::Action::remove: verb = "cannot delete "; break;
    }
    std::string text = verb + name + ": " + failure.error.message();
    if (failure.committed) {
        text += " (the book itself was saved)";
    }
    return text;
}

}  // namespace library
