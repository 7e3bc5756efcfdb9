// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/book_file.h"

#include "library/tree/book_walk.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <array>
#include <new>
#include <thread>

namespace library {

namespace {

using Action = Failure::Action;

bool missing(const Outcome& failure) {
    return failure && failure->kind == Failure::Kind::file && failure->action == Action::open &&
           failure->error == std::errc::no_such_file_or_directory;
}

Failure damaged(const std::filesystem::path& file, const BookFault& fault) {
    Failure f;
    f.kind = Failure::Kind::damaged;
    f.file = file;
    f.fault = fault;
    return f;
}

// Reads a book's bytes for load, read and inspect: a link that leads nowhere is refused, and for a
// load (which may be followed by a save) the leftovers of killed saves beside the real file are
// cleared on the way. The stamp is taken only when it is asked for.
Outcome readbookbytes(const std::filesystem::path& lib, Buffer& bytes, Stamp* stamp,
                      bool clearleftovers) {
    std::filesystem::path target;
    if (auto failure = resolvetarget(lib, target)) {
        return failure;
    }
    if (clearleftovers) {
        removeleftovers(target);
    }
    return readfile(lib, bytes, stamp);
}

// Reads the notes file beside the book's real file target into found (at most maxtextbytes, as a
// text is read), with its stamp; a missing file is none, and no failure.
void readnotesbytes(const std::filesystem::path& target, NotesFound& found, Stamp& stamp) {
    found = NotesFound{};
    stamp = Stamp{};
    found.file = notesbeside(target);
    found.failure = readfile(found.file, found.bytes, &stamp, maxtextbytes);
    found.exists = !missing(found.failure);
    if (!found.exists) {
        found.failure.reset();
        stamp = Stamp{};
    } else if (found.failure) {
        found.failure->content = Content::text;
    }
}

}  // namespace

Outcome Book::load(core::EditorState& state, NotesFound* notes, NotesReader* reader) {
    try {
        Buffer bytes;
        Stamp stamp;
        Outcome failure = readbookbytes(lib_, bytes, &stamp, true);
        if (missing(failure)) {
            // A missing book is created empty; in a folder where it cannot be, it is still the
            // empty book (remembered as no file), and a save will say why it cannot write it.
            stamp = Stamp{};
            static_cast<void>(createempty(lib_, &stamp));
            failure.reset();
        }
        if (failure) {
            return failure;
        }
        // The notes right after the book's bytes: a save renames the notes first, so these are
        // at least as new. What they hold is read on a thread of its own meanwhile.
        Stamp notestamp;
        std::jthread reading;
        if (notes != nullptr) {
            std::filesystem::path target;
            if (resolvetarget(lib_, target)) {
                target = lib_;
            }
            readnotesbytes(target, *notes, notestamp);
            if (reader != nullptr) {
                reading = std::jthread([reader, notes] { reader->read(*notes); });
            }
        }
        scramble(bytes.span());
        // The plain halves a killed save left behind are never read again.
        const std::filesystem::path dir = lib_.parent_path();
        removescratch(dir / scorehalfname);
        removescratch(dir / movehalfname);
        // The plain book goes to the scratch file where it can (not over a file of that name
        // that is not ours); it is read from memory anyway.
        const std::filesystem::path dec = dir / decname;
        const bool written = !writefile(dec, bytes.span(), Replace::scratch);
        TreeBuilder& builder = stagingbuilder();
        const auto fault = parsebook(bytes.span(), builder);
        if (written) {
            static_cast<void>(removefile(dec));
        }
        if (fault) {
            return damaged(lib_, *fault);
        }
        bytes = Buffer{};  // the file's bytes are done with before the tree's pages are touched
        builder.install(state);
        known_ = stamp;
        if (notes != nullptr) {
            notesknown_.reset();
            if (!notes->failure) {
                notesknown_ = notestamp;
            }
        }
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return memoryfailure(lib_);
    }
}

Outcome Book::read(core::EditorState& state) {
    TreeBuilder& builder = stagingbuilder();
    // The file's bytes are let go inside read, before the tree's pages are touched.
    if (auto failure = read(builder)) {
        return failure;
    }
    builder.install(state);
    return std::nullopt;
}

Outcome Book::read(TreeBuilder& builder) {
    return parse(builder, nullptr);
}

Outcome Book::inspect(int* nodes) {
    TreeBuilder& builder = stagingbuilder();
    Stamp stamp;
    Outcome failure = parse(builder, &stamp);
    if (missing(failure)) {
        stamp = Stamp{};
        failure.reset();
    }
    if (failure) {
        return failure;
    }
    if (nodes != nullptr) {
        *nodes = stamp.exists ? builder.nodecount() : 0;
    }
    known_ = stamp;
    return std::nullopt;
}

// Reads the book into the builder without creating or changing any file; on any failure the
// builder is left empty. The stamp of what was read goes to *stamp when it is given.
Outcome Book::parse(TreeBuilder& builder, Stamp* stamp) {
    try {
        Buffer bytes;
        if (auto failure = readbookbytes(lib_, bytes, stamp, false)) {
            builder.clear();
            return failure;
        }
        scramble(bytes.span());
        if (auto fault = parsebook(bytes.span(), builder)) {
            builder.clear();
            return damaged(lib_, *fault);
        }
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        builder.clear();
        return memoryfailure(lib_);
    }
}

namespace {

// A failure of the book's own file names the book as the user knows it (a link, not its target).
Failure namedfor(Failure failure, const std::filesystem::path& lib) {
    if (failure.kind == Failure::Kind::file || failure.kind == Failure::Kind::notafile ||
        failure.kind == Failure::Kind::busy) {
        failure.file = lib;
    }
    return failure;
}

// The scratch files of a save, in the order it writes them.
constexpr std::array<const char*, 3> scratchnames = {scorehalfname, movehalfname, decname};

std::filesystem::path scratchof(const std::filesystem::path& lib, const char* name) {
    return lib.parent_path() / name;
}

// Whether the file seen at target holds exactly the book read as plain (its bytes
// descrambled): read into into, descrambled and compared.
bool stillholds(const std::filesystem::path& target, const Seen& seen, const Buffer& plain,
                Buffer& into) {
    if (!seen.there || seen.size != plain.size() || readfile(target, into) ||
        into.size() != plain.size()) {
        return false;
    }
    scramble(into.span());
    return std::memcmp(into.data(), plain.data(), plain.size()) == 0;
}

// Whether the file seen at file holds exactly bytes.
bool stillsame(const std::filesystem::path& file, const Seen& seen, const Buffer& bytes) {
    Buffer now;
    return seen.there && seen.size == bytes.size() && !readfile(file, now, nullptr, maxtextbytes) &&
           now.size() == bytes.size() && std::memcmp(now.data(), bytes.data(), bytes.size()) == 0;
}

// Whether the file at target is a sound book: its bytes are read into bytes.
bool soundbook(const std::filesystem::path& target, Buffer& bytes) {
    if (readfile(target, bytes)) {
        return false;
    }
    scramble(bytes.span());
    return !parsebook(bytes.span(), stagingbuilder());
}

std::filesystem::path folderof(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace

Outcome Book::prepare(const std::filesystem::path& target, Buffer& plain, Replacement& book) {
    if (plain.empty()) {
        Failure f;
        f.kind = Failure::Kind::internal;
        f.file = lib_;
        return f;
    }
    const std::size_t t = (plain.size() - 2) / 2;
    const std::span<const std::uint8_t> all = plain.span();
    const std::array<std::span<const std::uint8_t>, 3> parts = {all.subspan(0, t),
                                                                all.subspan(t + 1, t), all};
    scratchwritten_ = {};
    for (std::size_t i = 0; i < scratchnames.size(); ++i) {
        if (auto failure = writefile(scratchof(lib_, scratchnames[i]), parts[i], Replace::scratch)) {
            return failure;
        }
        scratchwritten_[i] = true;
    }
    scramble(plain.span());
    if (auto written = book.write(target, plain.span())) {
        return namedfor(*written, lib_);
    }
    return std::nullopt;
}

Outcome Book::commit(Replacement& book, const std::filesystem::path& target, const Seen& now,
                     bool keep, Why why, bool sound, const FolderLock& lock) {
    Replaced done;
    if (auto failure = book.commit(now, keep, done)) {
        return namedfor(*failure, lib_);
    }
    // The rename (and a kept name) reach the disk only with the folder.
    flushfolder(target);
    locked_ = lock.held();
    if (!done.kept.empty()) {
        kept_ = Kept{done.kept, why, sound};
    }
    known_ = done.stamp;
    return std::nullopt;
}

Outcome Book::commitnotes(const NotesWrite& notes, Replacement& replacement,
                          const std::filesystem::path& file, const Seen& now, bool keep, Why why) {
    std::filesystem::path kept;
    if (notes.what == NotesWrite::What::write) {
        Replaced done;
        if (auto failure = replacement.commit(now, keep, done)) {
            return failure;
        }
        kept = done.kept;
        notesknown_ = done.stamp;
    } else {
        if (auto failure = removeunder(file, now, keep, kept)) {
            return failure;
        }
        notesknown_ = Stamp{};
    }
    if (!kept.empty()) {
        notekept_ = Kept{kept, why};
    }
    return std::nullopt;
}

Outcome Book::finish(Outcome failure) {
    // The scratch files this save wrote are removed; of the others, only those of ours (a killed
    // save's), never a file of that name the user made.
    Outcome cleaned;
    for (std::size_t i = 0; i < scratchnames.size(); ++i) {
        const std::filesystem::path file = scratchof(lib_, scratchnames[i]);
        if (!scratchwritten_[i]) {
            removescratch(file);
        } else if (auto removed = removefile(file); removed && !cleaned) {
            cleaned = removed;
        }
    }
    scratchwritten_ = {};
    if (failure || !cleaned) {
        return failure;
    }
    // The book is in place; only a scratch file is left.
    cleaned->committed = true;
    return cleaned;
}

Outcome Book::save(const core::EditorState& state, Changed changed, const NotesWrite& notes) {
    kept_.reset();
    notekept_.reset();
    try {
        Replaceable found;
        if (auto failure = replaceable(lib_, found)) {
            return failure;
        }
        const bool withnotes = notes.what != NotesWrite::What::leave;
        const std::filesystem::path notesfile = notesbeside(found.target);
        Buffer plain;
        // Empty when the tree cannot be walked, which prepare reports.
        static_cast<void>(writeplain(state, plain));
        Replacement book;
        Replacement notesnew;
        // The notes are written and flushed on a thread of their own while the book is.
        Outcome noteswritten;
        std::jthread writing;
        if (notes.what == NotesWrite::What::write) {
            writing = std::jthread([&] {
                try {
                    noteswritten =
                        notesnew.write(notesfile, notes.make ? notes.make() : notes.bytes);
                } catch (const std::bad_alloc&) {
                    noteswritten = memoryfailure(notesfile);
                }
            });
        }
        Outcome failure = prepare(found.target, plain, book);
        if (writing.joinable()) {
            writing.join();
        }
        if (!failure) {
            failure = noteswritten;
        }
        FolderLock lock;
        if (!failure) {
            if (auto busy = lock.take(folderof(found.target), found.target)) {
                failure = namedfor(*busy, lib_);
            }
        }
        Seen now;
        Seen notesnow;
        if (!failure) {
            failure = lookat(found.target, now);
        }
        if (!failure && withnotes) {
            failure = lookat(notesfile, notesnow);
        }
        if (!failure) {
            // The last look: the book's new bytes are on disk, so their memory holds the file
            // read back, and a look costs no fresh pages.
            const bool stranger =
                now.there && now.size > 0 &&
                (!known_ || !holdsknown(found.target, now, *known_, plain));
            Buffer notesthere;
            const bool notesstranger =
                withnotes && notesnow.there && notesnow.size > 0 &&
                (!notesknown_ || !holdsknown(notesfile, notesnow, *notesknown_, notesthere));
            // Whether what is there is a sound book: one to ask about, or its kept copy one to
            // merge back rather than salvage.
            const bool sound = stranger && known_ && soundbook(found.target, plain);
            if (changed == Changed::stop && (sound || (notesstranger && notesknown_))) {
                Failure f;
                f.kind = Failure::Kind::changed;
                f.file = lib_;
                failure = f;
            } else {
                if (withnotes) {
                    failure = commitnotes(notes, notesnew, notesfile, notesnow,
                                          notesstranger || notes.keep,
                                          !notesstranger ? Why::asked
                                          : notesknown_  ? Why::changed
                                                         : Why::neverread);
                }
                if (!failure) {
                    failure = commit(book, found.target, now, stranger,
                                     known_ ? Why::changed : Why::neverread, sound, lock);
                    if (failure && withnotes) {
                        flushfolder(found.target);  // the notes' rename stands
                    }
                }
            }
        }
        return finish(failure);
    } catch (const std::bad_alloc&) {
        return finish(memoryfailure(lib_));
    }
}

Outcome Book::change(BookChange& change) {
    kept_.reset();
    notekept_.reset();
    try {
        Replaceable found;
        if (auto failure = replaceable(lib_, found)) {
            return failure;
        }
        FolderLock lock;
        if (auto failure = lock.take(folderof(found.target), found.target)) {
            return namedfor(*failure, lib_);
        }
        // The book as it is now, under the lock; its digest only when there is a version to
        // compare it with.
        Buffer bytes;
        Stamp stamp;
        OnDisk now;
        TreeBuilder& tree = stagingbuilder();
        now.failure = readfile(found.target, bytes, known_ ? &stamp : nullptr);
        now.exists = !missing(now.failure);
        const bool read = !now.failure;
        if (!now.exists) {
            now.failure.reset();
        } else if (read) {
            now.kind = sourcekind(bytes.span());
            scramble(bytes.span());
            if (const auto fault = parsebook(bytes.span(), tree)) {
                now.failure = damaged(lib_, *fault);
            }
        } else {
            now.failure = namedfor(*now.failure, lib_);
        }
        if (now.failure || !now.exists) {
            tree.clear();
        }
        now.tree = &tree;
        now.known = known_ && (now.exists ? read && known_->exists && known_->size == stamp.size &&
                                                known_->digest == stamp.digest
                                          : !known_->exists);
        // Its notes, after it, under the same lock.
        const std::filesystem::path notesfile = notesbeside(found.target);
        NotesFound notesfound;
        Stamp notestamp;
        if (change.readsnotes()) {
            readnotesbytes(found.target, notesfound, notestamp);
        }
        notesfound.known = !notesfound.failure && notesknown_ &&
                           notesknown_->exists == notestamp.exists &&
                           notesknown_->size == notestamp.size &&
                           notesknown_->digest == notestamp.digest;
        now.notes = &notesfound;
        Buffer plain;
        NotesWrite notes;
        const Rewrite what = change.rewrite(now, plain, notes);
        const bool withbook = what == Rewrite::write || what == Rewrite::keep;
        const bool withnotes = what != Rewrite::nothing && notes.what != NotesWrite::What::leave;
        if (!withbook && !withnotes) {
            return std::nullopt;
        }
        Replacement book;
        Replacement notesnew;
        Outcome failure = withbook ? prepare(found.target, plain, book) : std::nullopt;
        if (!failure && withnotes && notes.what == NotesWrite::What::write) {
            failure = notesnew.write(notesfile, notes.bytes);
        }
        Seen seen;
        Seen notesseen;
        if (!failure && withbook) {
            failure = lookat(found.target, seen);
        }
        if (!failure && withnotes) {
            failure = lookat(notesfile, notesseen);
        }
        if (!failure && withnotes) {
            // The notes first, so that the book is never newer than its notes; another
            // program's write since the read is kept first, as for the book.
            const bool stranger = notesseen.there && notesseen.size > 0 &&
                                  !(!notesfound.failure && stillsame(notesfile, notesseen,
                                                                     notesfound.bytes));
            failure = commitnotes(notes, notesnew, notesfile, notesseen, stranger || notes.keep,
                                  stranger ? Why::changed : Why::asked);
            if (!failure && !withbook) {
                flushfolder(notesfile);
                locked_ = lock.held();
            }
        }
        if (!failure && withbook) {
            // The last look: another program's write since the read (no writer of ours can
            // have written meanwhile) is kept first. It compares the file with the bytes read
            // rather than their digests: the new book's bytes are on disk, and their memory
            // holds the file read back.
            const bool stranger = seen.there && seen.size > 0 &&
                                  !(read && stillholds(found.target, seen, bytes, plain));
            const bool unsound = now.exists && now.failure.has_value();
            const bool sound = stranger ? soundbook(found.target, plain) : !unsound;
            failure = commit(book, found.target, seen, stranger || what == Rewrite::keep,
                             stranger  ? Why::changed
                             : unsound ? Why::neverread
                                       : Why::asked,
                             sound, lock);
            if (failure && withnotes) {
                flushfolder(found.target);  // the notes' rename stands
            }
        }
        if (!withnotes && change.readsnotes() && !notesfound.failure) {
            notesknown_ = notestamp;  // as read under the lock, and left so
        }
        return withbook ? finish(failure) : failure;
    } catch (const std::bad_alloc&) {
        return finish(memoryfailure(lib_));
    }
}

Outcome scramblefile(const std::filesystem::path& source, const std::filesystem::path& target,
                     Replace replace, Bytes* targetbytes) {
    Bytes local;
    Bytes& bytes = targetbytes != nullptr ? *targetbytes : local;
    Outcome failure = readfile(source, bytes);
    if (missing(failure)) {
        failure = createempty(source);
    }
    if (failure) {
        return failure;
    }
    scramble(bytes);
    return writefile(target, bytes, replace);
}

Outcome loadlib(core::EditorState& state, const std::filesystem::path& lib) {
    Book book(lib);
    return book.load(state);
}

Outcome savelib(const core::EditorState& state, const std::filesystem::path& lib) {
    Book book(lib);
    static_cast<void>(book.inspect());
    return book.save(state);
}

Outcome readbook(const std::filesystem::path& file, core::EditorState& state) {
    Book book(file);
    return book.read(state);
}

Outcome readbook(const std::filesystem::path& file, TreeBuilder& builder) {
    Book book(file);
    return book.read(builder);
}

}  // namespace library
