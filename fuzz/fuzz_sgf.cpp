// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an SGF file for "opening-book import --format sgf". A refused file must be
// refused at a byte of the file (or the one past its end) with the builder left empty. An
// accepted one must build a sound tree whose export reads back into the same tree and the same
// bytes, every score taken from its comment; and reading it with --depth must give its tree cut
// to that depth.

#include "library/exchange/book_export.h"
#include "library/tree/book_format.h"
#include "library/exchange/book_sgf.h"

#include "support/cut_support.h"
#include "support/tree_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz_sgf: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* builder = new library::TreeBuilder;
    static auto* again = new library::TreeBuilder;
    static auto* state = new core::EditorState;

    const std::span<const std::uint8_t> bytes(data, size);
    library::SgfRead read;
    if (const auto fault = library::parsesgf(bytes, *builder, 50, &read)) {
        if (fault->position < 1 || fault->position > size + 1)
            broken("fault position outside the file");
        if (builder->nodecount() != 1)
            broken("a refused file left a tree in the builder");
        if (library::describe(*fault).empty())
            broken("fault without words");
        return 0;
    }
    if (read.commented + read.valued + read.defaulted !=
        static_cast<std::size_t>(builder->nodecount() - 1))
        broken("new moves not counted");
    if (read.defaultednodes.size() != read.defaulted)
        broken("default scores not noted");
    builder->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty())
        broken(wrong.c_str());
    const library::Outline tree = library::outline(*builder);

    const std::string sgf = library::writesgf(tree);
    const std::span<const std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(sgf.data()),
                                            sgf.size());
    library::SgfRead back;
    if (library::parsesgf(out, *again, 0, &back))
        broken("an export was refused");
    if (back.commented != static_cast<std::size_t>(builder->nodecount() - 1))
        broken("a score of the export was not read back");
    if (library::writesgf(library::outline(*again)) != sgf)
        broken("export and import changed the tree");

    // With notes: the same tree, and an export that carries them reads back to them.
    static auto* notes = new library::Notes;
    static auto* notesback = new library::Notes;
    if (library::parsesgf(bytes, *again, 50, nullptr, core::maxmoves, notes) ||
        library::writesgf(library::outline(*again)) != sgf)
        broken("notes changed the tree");
    const std::string noted = library::writesgf(tree, notes);
    const std::span<const std::uint8_t> notedbytes(
        reinterpret_cast<const std::uint8_t*>(noted.data()), noted.size());
    library::SgfRead notedread;
    if (library::parsesgf(notedbytes, *again, 0, &notedread, core::maxmoves, notesback))
        broken("an export with notes was refused");
    if (*notesback != *notes || notedread.comments + notedread.labels != 0)
        broken("an export did not give back its notes");
    if (library::writesgf(library::outline(*again), notesback) != noted)
        broken("export and import with notes changed the file");

    const int depth = size > 0 ? 1 + data[size - 1] % 8 : 1;
    library::SgfRead cut;
    if (library::parsesgf(bytes, *again, 50, &cut, depth))
        broken("a file read whole was refused at a depth");
    if (library::linestext(library::outline(*again)) != testsupport::cuttext(tree, depth))
        broken("--depth did not give the tree cut to that depth");
    return 0;
}
