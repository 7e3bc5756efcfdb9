// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a Piskvork game record for "opening-book import --format psq". A refused
// record must be refused at its first line with the builder left empty. An accepted one must be
// recognised as a record by its bytes (import without --format) and be one line of the book,
// every new move at the given score; every move line must be counted once, as a move of the
// line, the one move that ended it, a move after that, or one past the depth asked for; written
// back as a record the line must read back to the same line; and read with --depth it must give
// the line cut to that depth.

#include "library/exchange/book_export.h"
#include "library/exchange/book_psq.h"
#include "library/exchange/source_kind.h"
#include "library/tree/book_format.h"

#include "support/cut_support.h"
#include "support/tree_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz_psq: %s\n", what);
    std::abort();
}

constexpr std::uint8_t score = 50;

// The line as Piskvork writes a record: the header, then x,y,time with both from 1.
std::string record(const library::Outline& tree) {
    std::string text = "Piskvorky 15x15, 0:0, 0\r\n";
    for (std::int32_t i = 1; i < tree.size(); ++i) {
        const library::Cell cell = library::unpackpoint(tree[i].cell);
        text += std::to_string(cell.x + 1) + "," + std::to_string(cell.y + 1) + ",0\r\n";
    }
    return text + "-1\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* builder = new library::TreeBuilder;
    static auto* again = new library::TreeBuilder;
    static auto* state = new core::EditorState;

    const std::span<const std::uint8_t> bytes(data, size);
    library::PsqRead read;
    if (const auto fault = library::parsepsq(bytes, *builder, score, &read)) {
        if (fault->line != 1)
            broken("a record refused past its first line");
        if (builder->nodecount() != 1)
            broken("a refused record left a tree in the builder");
        if (library::describe(*fault).empty())
            broken("fault without words");
        return 0;
    }
    if (library::sourcekind(bytes) != library::SourceKind::psq)
        broken("a record the read accepted is not recognised as one");
    const std::size_t ends = read.offboard + read.takencell + read.unreadable;
    if (ends > 1)
        broken("the line ended more than once");
    if (read.below > 0 && ends == 0)
        broken("moves after the line counted, but nothing ended it");
    // A move past the depth (a 226th after a full board) is counted as left out.
    if (read.moves != read.entered + ends + read.below + read.fit.beyond)
        broken("a move line not counted once");
    if ((read.unreadable > 0) != (read.unreadableline >= 2) ||
        (read.unreadable > 0) == read.unreadabletext.empty())
        broken("a move that does not read, without its line or text");
    if (read.defaultednodes.size() != read.entered ||
        static_cast<std::size_t>(builder->nodecount() - 1) != read.entered)
        broken("the line's moves not all new at the given score");
    builder->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty())
        broken(wrong.c_str());
    const library::Outline tree = library::outline(*builder);
    for (std::int32_t i = 1; i < tree.size(); ++i) {
        if (tree[i].depth != i || tree[i].score != score)
            broken("not one line at the given score");
    }

    const std::string written = record(tree);
    const std::span<const std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(written.data()),
                                            written.size());
    library::PsqRead back;
    if (library::parsepsq(out, *again, score, &back))
        broken("the line written as a record was refused");
    if (library::linestext(library::outline(*again)) != library::linestext(tree) ||
        back.entered != read.entered || back.moves != read.entered)
        broken("the line written as a record read back otherwise");

    const int depth = size > 0 ? 1 + data[size - 1] % 8 : 1;
    if (library::parsepsq(bytes, *again, score, nullptr, depth))
        broken("a record read whole was refused at a depth");
    if (library::linestext(library::outline(*again)) != testsupport::cuttext(tree, depth))
        broken("--depth did not give the line cut to that depth");
    return 0;
}
