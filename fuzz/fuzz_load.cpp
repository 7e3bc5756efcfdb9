// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as "Opening.lib": descramble, parse and build the tree into a state that holds
// the previous input's tree. A refused book must leave that tree as it was; an accepted one must
// be a sound tree that saves and loads back to the same lines and the same bytes. check must
// refuse what loading refuses, at the same byte, and note nothing exactly when the bytes are
// those the save writes.

#include "library/rescue/book_check.h"
#include "library/tree/book_format.h"

#include "support/book_support.h"
#include "support/tree_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Lines = std::vector<testsupport::Line>;
using testsupport::linesof;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz_load: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* state = new core::EditorState;  // kept: each load replaces the last one's tree
    static auto* again = new core::EditorState;
    static auto* builder = new library::TreeBuilder;

    static auto* checked = new library::TreeBuilder;

    std::vector<std::uint8_t> plain(data, data + size);
    library::scramble(plain);
    const Lines before = linesof(*state);
    const int nodesbefore = state->nodecount;
    library::BookNotes notes;
    const auto checkfault = library::checkbook(plain, *checked, notes, 4);
    if (const auto fault = library::parsebook(plain, *builder)) {
        if (!checkfault || checkfault->position != fault->position ||
            checkfault->kind != fault->kind)
            broken("check and load disagree on a fault");
        if (fault->position < 1 || fault->position > size)
            broken("fault position outside the file");
        if (state->nodecount != nodesbefore || linesof(*state) != before)
            broken("refused load changed the tree");
        if (library::describe(*fault).empty())
            broken("fault without words");
        return 0;
    }
    builder->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty())
        broken(wrong.c_str());
    if (state->moveno != 1 || state->curnode != 0)
        broken("load left a position");

    const std::vector<std::uint8_t> saved = library::writebook(*state);
    if (saved.size() < 4 || saved.size() % 2 != 0)
        broken("saved book of a bad length");
    if (checkfault || checked->nodecount() != state->nodecount)
        broken("check did not read the book loading read");
    if ((notes.total == 0) != (plain == saved))
        broken("check's notes and the save's bytes disagree");
    std::size_t counted = 0;
    for (const std::size_t n : notes.counts)
        counted += n;
    if (counted != notes.total || notes.first.size() != std::min<std::size_t>(notes.total, 4))
        broken("notes miscounted");
    for (const library::BookNote& note : notes.first) {
        if (note.position > size || library::describe(note).empty())
            broken("a note outside the file or without words");
    }
    if (library::parsebook(saved, *builder))
        broken("a saved book was refused");
    builder->install(*again);
    if (linesof(*again) != linesof(*state))
        broken("save and load changed the lines");
    if (again->nodecount != state->nodecount)
        broken("save and load changed the node count");
    if (library::writebook(*again) != saved)
        broken("a second save wrote other bytes");
    return 0;
}
