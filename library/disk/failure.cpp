// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/failure.h"

#include "library/disk/printable.h"
#include "library/disk/words.h"

#include <cerrno>
#include <cstring>

namespace library {

// Builds Failure values for refused system calls and lack of memory, and turns a Failure into one
// sentence for the user. The describe overload for a Failure quotes the file name, picks a
// sentence by kind, and asks the FileType overload or systemerror for the part that says what or
// why. Kinds with a sentence of their own return at once; Kind::file goes on to a second switch,
// on the action. Nothing here reads errno: the caller passes the value in, so it has to be saved
// before another call can change it.
Failure filefailure(Failure::Action action, const std::filesystem::path& file, int err) {
    Failure f;
    f.kind = Failure::Kind::file;
    f.action = action;
    f.file = file;
    // The generic category makes the number an errno value, which is what systemerror tests for
    // before it looks the number up in its own table.
    f.error = std::error_code(err, std::generic_category());
    return f;
}

// The action keeps its default, read, which is never shown: describe answers Kind::memory with a
// sentence that uses neither the action nor the error.
Failure memoryfailure(const std::filesystem::path& file) {
    Failure f;
    f.kind = Failure::Kind::memory;
    f.file = file;
    f.error = std::make_error_code(std::errc::not_enough_memory);
    return f;
}

// There is no default label, so a compiler that checks enum switches can point out a new FileType
// without a case. The value other leaves the switch for the general words below it.
std::string describe(FileType type) {
    switch (type) {
    case FileType::regular: return tr("a regular file");
    case FileType::directory: return tr("a directory");
    case FileType::fifo: return tr("a FIFO (named pipe)");
    case FileType::socket: return tr("a socket");
    case FileType::chardevice: return tr("a character device");
    case FileType::blockdevice: return tr("a block device");
    case FileType::other: break;
    }
    return tr("not a regular file");
}

// The case labels must differ in value, not just in name: EWOULDBLOCK, for one, equals EAGAIN on
// Linux and could not be added beside it.
std::string systemerror(int err) {
    switch (err) {
    case EACCES: return tr("Permission denied");
    case EPERM: return tr("Operation not permitted");
    case ENOSPC: return tr("No space left on device");
    case EDQUOT: return tr("Disk quota exceeded");
    case EROFS: return tr("Read-only file system");
    case ENOENT: return tr("No such file or directory");
    case ENOTDIR: return tr("Not a directory");
    case EISDIR: return tr("Is a directory");
    case EEXIST: return tr("File exists");
    case ENAMETOOLONG: return tr("File name too long");
    case ELOOP: return tr("Too many levels of symbolic links");
    case EMFILE: return tr("Too many open files");
    case ENFILE: return tr("Too many open files in system");
    case ENOMEM: return tr("Cannot allocate memory");
    case EFBIG: return tr("File too large");
    case EIO: return tr("Input/output error");
    case EBUSY: return tr("Device or resource busy");
    case ETXTBSY: return tr("Text file busy");
    case EAGAIN: return tr("Resource temporarily unavailable");
    case EINTR: return tr("Interrupted system call");
    case EXDEV: return tr("Invalid cross-device link");
    case ENOLCK: return tr("No locks available");
    case ESTALE: return tr("Stale file handle");
    case ENODEV: return tr("No such device");
    case ENXIO: return tr("No such device or address");
    case EBADF: return tr("Bad file descriptor");
    case EPIPE: return tr("Broken pipe");
    case ENOEXEC: return tr("Exec format error");
    default: break;
    }
    // A rare one: its number and the C library's own words.
    return fill(tr("system error %d (%s)"), err, std::strerror(err));
}

std::string systemerror(const std::error_code& error) {
    // On POSIX both categories number their errors as errno does, so ENOSPC gets the same words
    // from either. Another category may use the same number for something else, so its value must
    // not reach the errno table.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return systemerror(error.value());
    }
    return error.message();
}

std::string describe(const Failure& failure) {
    const std::string name = library::quoted(failure.file.string());
    // Points into name, so name has to stay alive and unmodified for as long as file is used,
    // which is down to the end of the function.
    const char* file = name.c_str();
    switch (failure.kind) {
    case Failure::Kind::damaged:
        return fill(tr("%s is damaged: %s"), file, describe(failure.fault).c_str());
    case Failure::Kind::internal:
        return fill(tr("the tree cannot be written to %s: a line is deeper than a board holds"),
                    file);
    case Failure::Kind::notafile:
        switch (failure.content) {
        case Content::text:
            return fill(tr("%s is %s, not a file; a text is read from a regular file or from "
                           "standard input (-)"),
                        file, describe(failure.type).c_str());
        case Content::source:
            return fill(tr("%s is %s, not a file; a source to import is read from a regular file"),
                        file, describe(failure.type).c_str());
        // A book leaves only the inner switch and gets the sentence just after it; that return
        // also keeps control from running into the next case.
        case Content::book: break;
        }
        return fill(tr("%s is %s, not a book"), file, describe(failure.type).c_str());
    // The braces are needed: without them the later case labels would jump past the initialised
    // constants declared here, which C++ does not allow.
    case Failure::Kind::toolarge: {
        // The words for a file's length, and for what went past the bound while it was read,
        // which says only that it holds more.
        struct Words {
            const char* length;
            const char* more;
        };
        // The two formats take different arguments: length wants the file, its size and the bound,
        // while more wants the file and the bound twice. A changed wording must keep that order
        // and the %llu conversions.
        const Words words =
            failure.content == Content::text
                ? Words{trlater("%s is %llu bytes long, larger than a text may be (at most %llu "
                                "bytes are read)"),
                        trlater("%s holds more than %llu bytes, larger than a text may be (at "
                                "most %llu bytes are read)")}
            : failure.content == Content::source
                ? Words{trlater("%s is %llu bytes long, larger than a source to import may be "
                                "(at most %llu bytes are read)"),
                        trlater("%s holds more than %llu bytes, larger than a source to import "
                                "may be (at most %llu bytes are read)")}
                : Words{trlater("%s is %llu bytes long, larger than any book (at most %llu bytes "
                                "are read)"),
                        trlater("%s holds more than %llu bytes, larger than any book (at most "
                                "%llu bytes are read)")};
        // Text and source share one bound. The cast matches %llu, since std::uint64_t may be
        // unsigned long.
        const auto bound = static_cast<unsigned long long>(
            failure.content == Content::book ? maxbookbytes : maxtextbytes);
        // A read that runs past the bound stops at bound + 1 bytes, so that size says only that
        // there is more. For a text the bound is 67108864: a size of 67108865 gets "holds more
        // than", while 67108866 is given as the file's length.
        if (failure.size > bound + 1) {
            return fill(tr(words.length), file, static_cast<unsigned long long>(failure.size),
                        bound);
        }
        return fill(tr(words.more), file, bound, bound);
    }
    case Failure::Kind::readonly:
        return fill(tr("%s is read-only (its permissions do not allow writing it); not replaced"),
                    file);
    case Failure::Kind::danglinglink:
        return fill(tr("%s is a symbolic link to %s, which does not exist"), file,
                    library::quoted(failure.target.string()).c_str());
    case Failure::Kind::memory: return fill(tr("not enough memory for %s"), file);
    // Here target is the file about to be replaced and is named first; file comes second, as the
    // name for the copy.
    case Failure::Kind::keep:
        return fill(tr("cannot keep a copy of %s under the name %s before replacing it: %s; "
                       "nothing was written"),
                    library::quoted(failure.target.string()).c_str(), file,
                    systemerror(failure.error).c_str());
    // Whole seconds, by integer division: 10000 ms gives 10, and a part of a second would be
    // dropped.
    case Failure::Kind::busy:
        return fill(tr("cannot replace %s: another writer has held its folder locked for %d s; "
                       "nothing was written"),
                    file, folderlockmilliseconds / 1000);
    case Failure::Kind::inway:
        return fill(tr("%s is in the way: a save writes a scratch file of that name, and this file "
                       "is not one this program made; move or rename it; nothing was written"),
                    file);
    case Failure::Kind::changed:
        return fill(tr("%s was changed on disk since it was read or written; nothing was written"),
                    file);
    // Goes on to the sentences below, which are built from action and error.
    case Failure::Kind::file: break;
    }
    const std::string why = systemerror(failure.error);
    std::string text;
    switch (failure.action) {
    case Failure::Action::create: text = fill(tr("cannot create %s: %s"), file, why.c_str()); break;
    case Failure::Action::open: text = fill(tr("cannot open %s: %s"), file, why.c_str()); break;
    case Failure::Action::read: text = fill(tr("cannot read %s: %s"), file, why.c_str()); break;
    case Failure::Action::write: text = fill(tr("cannot write %s: %s"), file, why.c_str()); break;
    case Failure::Action::sync:
        text = fill(tr("cannot flush to disk %s: %s"), file, why.c_str());
        break;
    // Worded as replacing because the rename puts a finished temporary file over the target, and
    // the failure names the target.
    case Failure::Action::rename:
        text = fill(tr("cannot replace %s: %s"), file, why.c_str());
        break;
    case Failure::Action::remove: text = fill(tr("cannot delete %s: %s"), file, why.c_str()); break;
    }
    // The finished sentence goes in as an argument, not as the format, so a % in a file name is
    // not taken for a conversion. Only Kind::file gets this far; the other kinds have returned
    // without looking at committed.
    if (failure.committed) {
        text = fill(tr("%s (the book itself was saved)"), text.c_str());
    }
    return text;
}

}  // namespace library
