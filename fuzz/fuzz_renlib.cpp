// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a RenLib library for "opening-book import --format renlib". A refused library
// must be refused at a byte of the file (or the one past its end) with the builder left empty, and
// the check of the library's bytes alone must refuse it the same way unless only the tables were
// too small. An accepted one must be recognised as a library by its bytes (import without
// --format) and build a sound tree whose export reads back into the same tree and the same
// bytes, every score taken from its comment.

#include "library/exchange/book_export.h"
#include "library/tree/book_format.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/source_kind.h"

#include "support/tree_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz_renlib: %s\n", what);
    std::abort();
}

bool tablestoosmall(const library::RenlibFault& fault) {
    return fault.kind == library::RenlibFault::Kind::toomanycontinuations ||
           fault.kind == library::RenlibFault::Kind::toomanyrecords;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* builder = new library::TreeBuilder;
    static auto* again = new library::TreeBuilder;
    static auto* state = new core::EditorState;

    const std::span<const std::uint8_t> bytes(data, size);
    library::RenlibRead read;
    const auto fault = library::parserenlib(bytes, *builder, 50, &read);
    const auto checked = library::checkrenlib(bytes);
    if (fault) {
        if (fault->position < 1 || fault->position > size + 1)
            broken("fault position outside the file");
        if (builder->nodecount() != 1)
            broken("a refused library left a tree in the builder");
        if (tablestoosmall(*fault)) {
            if (checked)
                broken("the check refused a library only the tables could not hold");
        } else if (!checked || checked->kind != fault->kind ||
                   checked->position != fault->position) {
            broken("the check and the read refused differently");
        }
        if (library::describe(*fault).empty())
            broken("fault without words");
        return 0;
    }
    if (checked)
        broken("the check refused a library the read accepted");
    if (library::sourcekind(bytes) != library::SourceKind::renlib)
        broken("a library the read accepted is not recognised as one");
    if (read.scored + read.defaulted != static_cast<std::size_t>(builder->nodecount() - 1))
        broken("new moves not counted");
    builder->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty())
        broken(wrong.c_str());

    const library::Bytes lib = library::writerenlib(library::outline(*builder));
    library::RenlibRead back;
    if (library::parserenlib(lib, *again, 0, &back))
        broken("an export was refused");
    if (back.scored != static_cast<std::size_t>(builder->nodecount() - 1))
        broken("a score of the export was not read back");
    if (again->nodecount() != builder->nodecount())
        broken("export and import changed the node count");
    if (library::writerenlib(library::outline(*again)) != lib)
        broken("export and import changed the tree");
    if (!library::isrenlibexport(lib))
        broken("an export is not taken for an earlier export");

    // With notes: the same tree, and an export that carries them reads back to them.
    static auto* notes = new library::Notes;
    static auto* notesback = new library::Notes;
    if (library::parserenlib(bytes, *again, 50, nullptr, core::maxmoves, notes) ||
        library::writerenlib(library::outline(*again)) != lib)
        broken("notes changed the tree");
    const library::Bytes noted = library::writerenlib(library::outline(*builder), notes);
    library::RenlibRead notedread;
    if (library::parserenlib(noted, *again, 0, &notedread, core::maxmoves, notesback))
        broken("an export with notes was refused");
    if (*notesback != *notes || notedread.comments + notedread.boardtexts != 0)
        broken("an export did not give back its notes");
    if (library::writerenlib(library::outline(*again), notesback) != noted)
        broken("export and import with notes changed the library");
    return 0;
}
