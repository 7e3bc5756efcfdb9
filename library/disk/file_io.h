// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The file system under the book: reading a file whole without blocking on what is not a file,
// replacing a file durably (a temporary file beside it, flushed, renamed over it), keeping the
// old file under a new name first when asked, following a symbolic link to the file it names, and
// removing the hidden temporary files that killed saves left behind. Files are read and written
// whole, never a system call per byte. Every failure comes back as a Failure; nothing here shows
// or logs anything.

#include "library/disk/failure.h"
#include "library/tree/book_bytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace library {

// One version of a file on disk, enough to tell whether the file there now holds the same
// bytes: whether there was a file, its size and a digest of its bytes. Times are no evidence:
// a copy of the same bytes changes them, and `touch -r` puts them back after a change.
struct Stamp {
    bool exists = false;  // false: there was no file of that name
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
};

// The type of a file from the mode bits stat reports.
FileType filetypeof(std::uint32_t mode);

// A fast 64-bit digest of bytes, to notice that a file's contents changed (not a secure hash).
std::uint64_t digest(std::span<const std::uint8_t> bytes);

// Reads a regular file whole. It is opened without waiting (a FIFO never blocks), links are
// followed, and anything but a regular file, or a file larger than maxbytes, is refused before a
// byte is read. A missing file is a failure here (action open, "no such file"). The stamp of what
// was read goes to *stamp when it is given.
Outcome readfile(const std::filesystem::path& file, Bytes& out, Stamp* stamp = nullptr,
                 std::uint64_t maxbytes = maxbookbytes);
Outcome readfile(const std::filesystem::path& file, Buffer& out, Stamp* stamp = nullptr,
                 std::uint64_t maxbytes = maxbookbytes);

// Creates file empty where no file of that name is (never through a link, never replacing one)
// with the usual permissions; its stamp goes to *stamp when it is given.
Outcome createempty(const std::filesystem::path& file, Stamp* stamp = nullptr);

// Reads what a descriptor gives until its end (a file, a pipe, a terminal), at most maxbytes;
// name is what a failure calls it.
Outcome readall(int fd, const std::filesystem::path& name, Bytes& out,
                std::uint64_t maxbytes = maxbookbytes);

// How a written file reaches the disk: scratch files are simply written (0600, and marked as
// this program's own: see isscratch); durable ones replace their target atomically, as
// replacefile does.
enum class Replace { scratch, durable };

// Makes file a new file holding bytes. A durable one replaces an existing file of that name; a
// scratch file replaces only a scratch file of ours, and anything else of that name (the user's
// own "Opening.dec", a link, a folder) is left alone and reported as Kind::inway.
Outcome writefile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                  Replace replace);
// Deletes a file; a file that is not there is no error.
Outcome removefile(const std::filesystem::path& file);

// Whether file is a scratch file this program wrote (one a killed save or load may have left):
// a regular file with the sticky bit, which means nothing on a regular file and which no one
// else gives one. Where the file system keeps no such bit (FAT), no file is, and a leftover of a
// killed save stays until the user removes it.
bool isscratch(const std::filesystem::path& file);
// Deletes file when it is a scratch file of ours; anything else, or nothing, is left as it is.
void removescratch(const std::filesystem::path& file);

// The file a book's name stands for: the name itself, or, when it is a symbolic link, the file
// the link leads to (every link on the way followed). A link that leads nowhere is refused.
Outcome resolvetarget(const std::filesystem::path& name, std::filesystem::path& target);

// What a replacement of the file at `name` finds there: the file the name stands for (a link
// followed), whether it exists and its size.
struct Replaceable {
    std::filesystem::path target;
    bool exists = false;
    std::uint64_t size = 0;
};
// Looks at the file a replacement would replace, before anything is written: a link that leads
// nowhere, something that is not a regular file, or a file whose permission bits do not let the
// user write it is refused (the failures name `name`); the leftovers of killed saves beside the
// real file are removed on the way.
Outcome replaceable(const std::filesystem::path& name, Replaceable& found);

// Whether the user may write an existing file by its permission bits. For root, which the
// kernel lets write anything, a file without any write bit counts as read-only.
bool maywrite(const std::filesystem::path& file);

// What a replacement does with the file it finds at its target, looked at right before the
// new file is renamed over it (see replacefile). An empty file, or none, is never kept: it
// holds nothing that could be lost.
struct Guard {
    enum class Keep {
        never,        // replace whatever is there (a file of the program's own, e.g. a scratch)
        unlessknown,  // keep it unless it holds exactly the bytes of `known`
        always,       // keep whatever is there
    };
    Keep keep = Keep::never;
    // The version the caller last read or wrote (unlessknown); none: nothing was read, so any
    // file there is kept.
    std::optional<Stamp> known;
};

// What a replacement did besides writing the file.
struct Replaced {
    std::filesystem::path kept;  // the name the old file was kept under; empty when none
    bool changed = false;        // kept under unlessknown: the file was not the known version
    // The folder's lock was held from the last look at the file to the rename. False where
    // locks do not work (some network file systems): the look alone guarded the rename.
    bool locked = true;
    Stamp stamp;  // of the new file
};

// Replaces target (already resolved, see resolvetarget) with bytes: a temporary file beside it,
// 0600 while it is written, then given the old file's permissions, access ACL and owner (where
// allowed; the umask's permissions for a new file), flushed, and renamed over the old one; the
// directory is flushed after. Right before the rename, under an exclusive lock on the folder
// that every writer of this program takes for that moment, the file there is looked at once
// more and kept under a new name beside it (see keptname) as the guard says; so a change that
// another of our writers made at any time before is never lost, and one made by another program
// is lost only if it lands within that last moment. On failure the old file is as it was, and
// neither the temporary file nor the kept name is left.
Outcome replacefile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                    const Guard& guard = {}, Replaced* result = nullptr);

// replacefile in its steps, for a writer that holds the folder's lock itself, for longer than
// the last look (a read-modify-write of the book, which reads the book under it), or across the
// replacement of more than one file of the folder.

// The exclusive lock on a folder that every writer of this program holds at least from its last
// look at a file there to the rename that replaces it. A flock on the folder itself: nothing is
// created, and the lock goes with the process however it ends (or with release).
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Waits while another writer holds it, up to folderlockmilliseconds (then Kind::busy, naming
    // file). Where the folder cannot be opened or its file system does not lock, nothing is held
    // and the caller goes on (held() is false).
    Outcome take(const std::filesystem::path& dir, const std::filesystem::path& file);
    void release();
    [[nodiscard]] bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// The file at a target as a look finds it: whether a regular file is there, and what a
// replacement passes on from it.
struct Seen {
    bool there = false;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;  // the permission bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
// Looks at target (already resolved); something there that is not a regular file is refused
// (Kind::notafile).
Outcome lookat(const std::filesystem::path& target, Seen& seen);

// Whether the file seen at target holds exactly the known version's bytes. Its bytes are read
// into `into` (whose memory may be reused: a buffer the caller is done with costs no fresh
// pages), where a caller that wants them finds them afterwards.
bool holdsknown(const std::filesystem::path& target, const Seen& seen, const Stamp& known,
                Buffer& into);

// A new version of a file, written beside it and flushed, and renamed over it only by commit:
// otherwise the temporary file is removed when the replacement ends.
class Replacement {
public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    // Writes bytes to a new hidden temporary file beside target (already resolved), 0600 and
    // locked while it is written, with the owner of the file there now, and flushes it.
    Outcome write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
    // With the folder's lock held, right after a look at the target (now): gives the new file
    // that file's permissions, access ACL and owner, keeps that file first when keep (an empty
    // one is never kept), and renames the new file over it. The folder is flushed by the caller
    // (flushfolder), once for every file it replaced. done gets the kept name and the new stamp.
    Outcome commit(const Seen& now, bool keep, Replaced& done);

private:
    void giveowner(std::uint32_t owner, std::uint32_t group);
    Failure failed(Failure::Action action);

    std::filesystem::path target_;
    std::filesystem::path temp_;  // empty once renamed (or never made)
    int fd_ = -1;
    Seen first_;  // the file there when the writing began
    Stamp stamp_;
};

// With the folder's lock held, right after a look at target (now): takes the file there away,
// keeping it first under a kept name when keep (an empty one is never kept); kept gets that
// name, or stays empty. The folder is flushed by the caller. Nothing there is no failure.
Outcome removeunder(const std::filesystem::path& target, const Seen& now, bool keep,
                    std::filesystem::path& kept);

// Flushes the folder of file, so that renames and kept names there reach the disk.
void flushfolder(const std::filesystem::path& file);

// The file saved beside a book with it, its notes (library/notes/notes_file.h says what they
// hold): the name of the book's real file and this.
inline constexpr std::string_view notessuffix = ".notes";
std::filesystem::path notesbeside(const std::filesystem::path& target);


// A hidden name beside target that no other writer uses: ".<name>.<pid>.<n>.<try>.tmp", with
// the process id and a counter. Where the folder's limit on a name's length (255 bytes on most
// file systems) leaves no room, target's name is cut in it (at a character's end).
// removeleftovers recognises exactly these names.
std::filesystem::path temporaryname(const std::filesystem::path& target, unsigned attempt);

// A name beside target for a copy of it: target's name, "." word "-" and the local date and time
// ("Opening.lib.kept-2026-12-22-103205"), so it sorts next to the book. Where the folder's limit
// on a name's length leaves no room for it and a ".1000" after it, target's name is cut in it
// (at a character's end); the date and time stay whole.
std::filesystem::path stampedname(const std::filesystem::path& target, std::string_view word,
                                  std::int64_t unixseconds);

// The first name under which a copy of target is kept: stampedname with "kept"; a second copy
// in the same second gets ".2" appended, and so on.
std::filesystem::path keptname(const std::filesystem::path& target, std::int64_t unixseconds);

// Removes the hidden temporary files that saves of target (and of the notes beside it) left in its
// folder when they were killed: only names of the form ".<name>.<pid>.<n>.<try>.tmp" whose
// process has ended and that no one holds locked; where the file system cannot lock them, only those untouched for
// leftoverminutes. Never any other file. Failures are ignored: the leftovers only cost space.
void removeleftovers(const std::filesystem::path& target);
inline constexpr int leftoverminutes = 10;

}  // namespace library
