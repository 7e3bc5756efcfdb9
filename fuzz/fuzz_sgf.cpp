// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an SGF file for "opening-book import --format sgf". A refused file must be
// refused at a byte of the file (or the one past its end) with the builder left empty. An
// accepted one must be recognised as SGF by its bytes (import without --format) and build a
// sound tree whose export reads back into the same tree, the same rule and the same bytes, every
// score taken from its comment; read with notes it must give the same tree, and an export that
// carries the notes must read back to them; and reading it with --depth must give its tree cut
// to that depth. Trees passed over are named at a byte of the file.

#include "library/exchange/book_export.h"
#include "library/tree/book_format.h"
#include "library/exchange/book_sgf.h"
#include "library/exchange/source_kind.h"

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
    if (library::sourcekind(bytes) != library::SourceKind::sgf)
        broken("an accepted file is not recognised as SGF");
    if (read.commented + read.valued + read.defaulted !=
        static_cast<std::size_t>(builder->nodecount() - 1))
        broken("new moves not counted");
    if (read.defaultednodes.size() != read.defaulted)
        broken("default scores not noted");
    builder->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty())
        broken(wrong.c_str());
    const library::Outline tree = library::outline(*builder);

    for (const library::SgfFault& skipped : read.skipped) {
        if (skipped.position < 1 || skipped.position > size)
            broken("a tree passed over at a byte outside the file");
    }
    if (read.rule.has_value() != (!read.ruletext.empty() && read.otherrule.empty()))
        broken("a rule taken without the value that named it, or beside one that named another");

    // The export says the rule read (freestyle, the default, by saying none).
    const core::Rule rule = read.rule.value_or(core::Rule::freestyle);
    const std::string sgf = library::writesgf(tree, nullptr, rule);
    const std::span<const std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(sgf.data()),
                                            sgf.size());
    library::SgfRead back;
    if (library::parsesgf(out, *again, 0, &back))
        broken("an export was refused");
    if (back.commented != static_cast<std::size_t>(builder->nodecount() - 1))
        broken("a score of the export was not read back");
    if (back.rule.value_or(core::Rule::freestyle) != rule ||
        back.rule.has_value() != (rule != core::Rule::freestyle))
        broken("the export's rule did not read back");
    if (library::writesgf(library::outline(*again), nullptr, rule) != sgf)
        broken("export and import changed the tree");

    // With notes: the same tree, and an export that carries them reads back to them.
    static auto* notes = new library::Notes;
    static auto* notesback = new library::Notes;
    if (library::parsesgf(bytes, *again, 50, nullptr, core::maxmoves, notes) ||
        library::writesgf(library::outline(*again), nullptr, rule) != sgf)
        broken("notes changed the tree");
    const std::string noted = library::writesgf(tree, notes, rule);
    const std::span<const std::uint8_t> notedbytes(
        reinterpret_cast<const std::uint8_t*>(noted.data()), noted.size());
    library::SgfRead notedread;
    if (library::parsesgf(notedbytes, *again, 0, &notedread, core::maxmoves, notesback))
        broken("an export with notes was refused");
    if (*notesback != *notes || notedread.comments + notedread.labels != 0)
        broken("an export did not give back its notes");
    if (library::writesgf(library::outline(*again), notesback, rule) != noted)
        broken("export and import with notes changed the file");

    const int depth = size > 0 ? 1 + data[size - 1] % 8 : 1;
    library::SgfRead cut;
    if (library::parsesgf(bytes, *again, 50, &cut, depth))
        broken("a file read whole was refused at a depth");
    if (library::linestext(library::outline(*again)) != testsupport::cuttext(tree, depth))
        broken("--depth did not give the tree cut to that depth");
    return 0;
}
