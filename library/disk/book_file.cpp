// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/book_file.h"

#include "library/tree/book_walk.h"

#include <cerrno>
#include <sys/stat.h>

#include <array>
#include <new>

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

}  // namespace

Outcome Book::load(core::EditorState& state) {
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

Outcome Book::save(const core::EditorState& state) {
    try {
        return saveplain(writebook(state));
    } catch (const std::bad_alloc&) {
        kept_.reset();
        return memoryfailure(lib_);
    }
}

Outcome Book::save(const TreeBuilder& tree) {
    try {
        return saveplain(writebook(tree));
    } catch (const std::bad_alloc&) {
        kept_.reset();
        return memoryfailure(lib_);
    }
}

Outcome Book::saveplain(Bytes plain) {
    kept_.reset();
    const std::filesystem::path dir = lib_.parent_path();
    const std::filesystem::path scorehalf = dir / scorehalfname;
    const std::filesystem::path movehalf = dir / movehalfname;
    const std::filesystem::path dec = dir / decname;
    // The scratch files this save wrote are removed; of the others, only those of ours (a killed
    // save's), never a file of that name the user made.
    std::array<bool, 3> written{};
    auto cleanup = [&]() -> Outcome {
        Outcome first;
        const std::array<const std::filesystem::path*, 3> files = {&scorehalf, &movehalf, &dec};
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!written[i]) {
                removescratch(*files[i]);
            } else if (auto failure = removefile(*files[i]); failure && !first) {
                first = failure;
            }
        }
        return first;
    };
    try {
        Replaceable found;
        if (auto failure = replaceable(lib_, found)) {
            return failure;
        }
        Guard guard;
        guard.keep = keepnext_ ? Guard::Keep::always : Guard::Keep::unlessknown;
        guard.known = known_;

        if (plain.empty()) {
            Failure f;
            f.kind = Failure::Kind::internal;
            f.file = lib_;
            return f;
        }
        const std::size_t t = (plain.size() - 2) / 2;
        const std::span<const std::uint8_t> all(plain);
        Outcome failure = writefile(scorehalf, all.subspan(0, t), Replace::scratch);
        written[0] = !failure;
        if (!failure) {
            failure = writefile(movehalf, all.subspan(t + 1, t), Replace::scratch);
            written[1] = !failure;
        }
        if (!failure) {
            failure = writefile(dec, all, Replace::scratch);
            written[2] = !failure;
        }
        Replaced done;
        if (!failure) {
            scramble(plain);
            failure = replacefile(found.target, plain, guard, &done);
            if (failure &&
                (failure->kind == Failure::Kind::file || failure->kind == Failure::Kind::notafile ||
                 failure->kind == Failure::Kind::busy)) {
                failure->file = lib_;
            }
        }
        const Outcome cleaned = cleanup();
        if (failure) {
            return failure;
        }
        keepnext_ = false;
        locked_ = done.locked;
        if (!done.kept.empty()) {
            const Why why = done.changed ? Why::changed : !known_ ? Why::neverread : Why::asked;
            kept_ = Kept{done.kept, why};
        }
        known_ = done.stamp;
        if (cleaned) {
            Failure f = *cleaned;
            f.committed = true;
            return f;
        }
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        cleanup();
        return memoryfailure(lib_);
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
