// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a notes file. A refused one must be refused at a row and column of the text,
// with words, and leave no notes; an accepted one must be written back to a text that reads to
// the same notes and is written again to the same bytes, on the empty book and on a book whose
// moves are some of the notes' move orders.

#include "library/notes/notes_file.h"
#include "library/tree/book_outline.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz_notes: %s\n", what);
    std::abort();
}

// The notes written for book and read back, twice over.
void roundtrip(const library::Notes& notes, const library::Outline& book) {
    static auto* back = new library::Notes;
    const std::string text = library::writenotes(notes, book);
    if (library::parsenotes(text, *back))
        broken("a written notes file was refused");
    if (*back != notes)
        broken("notes written and read back changed");
    if (library::writenotes(*back, book) != text)
        broken("notes written twice gave other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* notes = new library::Notes;
    static auto* builder = new library::TreeBuilder;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto fault = library::parsenotes(text, *notes)) {
        const auto rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (fault->line < 1 || fault->line > rows || fault->column < 1 || fault->column > size + 1)
            broken("fault outside the text");
        if (library::describe(*fault).empty())
            broken("fault without words");
        if (!notes->empty())
            broken("a refused text left notes");
        return 0;
    }
    builder->clear();
    roundtrip(*notes, library::outline(*builder));
    // A book of every note's move order, entered in the order of the map (not sorted).
    for (const auto& [order, note] : *notes) {
        builder->beginline();
        for (const char cell : order) {
            builder->entermove(static_cast<std::uint8_t>(cell), 50);
        }
        builder->endline();
    }
    roundtrip(*notes, library::outline(*builder));
    return 0;
}
