// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the text that "opening-book import" reads. An accepted text must build a
// sound tree whose dump reads back into the same tree, the tree its rows give when each is read
// on its own (rows that begin like the row before are not read again move by move), and with
// --depth that tree cut to the depth, and be recognised as a text by its bytes (import without
// --format); a refused one must name a row of the text, the first row that is refused on its
// own. The notes after the lines are what the notes file's reader makes of them: its fault, or
// notes it writes back to the same text.

#include "library/exchange/book_export.h"
#include "library/tree/book_format.h"
#include "library/exchange/book_text.h"
#include "library/exchange/source_kind.h"
#include "library/notes/notes_file.h"

#include "support/cut_support.h"
#include "support/tree_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz_text: %s\n", what);
    std::abort();
}

std::string dump(const core::EditorState& state) {
    std::string text;
    library::walklines(state, [&](const library::LineView& line) {
        text += library::formatline(line.moves);
        text += '\n';
    });
    return text;
}

// The tree of the text's rows, each parsed alone (one line, a chain of nodes) and entered as
// loading enters lines, up to the row that begins its notes (the rest to notes); or the first row
// refused alone.
std::optional<std::size_t> rowbyrow(std::string_view text, library::TreeBuilder& tree,
                                    std::string_view& notes, std::size_t& notesrow) {
    notes = {};
    tree.clear();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    library::TreeBuilder one;
    std::size_t row = 0;
    while (!text.empty()) {
        ++row;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const std::size_t blanks = std::min(line.find_first_not_of(" \t\r\v\f"), line.size());
        if (library::notesbegin(line.substr(blanks))) {
            notes = text;
            notesrow = row;
            return std::nullopt;
        }
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // A blank first: a byte-order mark is skipped only at the start of the whole text.
        if (library::parsetext(" " + std::string(line), one)) {
            return row;
        }
        tree.beginline();
        for (std::int32_t n = one.firstchild(0); n != 0; n = one.firstchild(n)) {
            if (tree.entermove(one.cellof(n), one.scoreof(n)) != library::TreeBuilder::Status::ok)
                return row;
        }
        tree.endline();
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* builder = new library::TreeBuilder;
    static auto* alone = new library::TreeBuilder;
    static auto* state = new core::EditorState;
    static auto* again = new core::EditorState;

    static auto* notes = new library::Notes;
    static auto* notesalone = new library::Notes;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view notestext;
    std::size_t notesrow = 0;
    std::optional<std::size_t> refusedrow = rowbyrow(text, *alone, notestext, notesrow);
    const auto notesfault =
        refusedrow ? std::nullopt : library::parsenotes(notestext, *notesalone, notesrow);
    if (notesfault) {
        refusedrow = notesfault->line;
    }
    if (const auto fault = library::parsetext(text, *builder, {}, nullptr, notes)) {
        const auto rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (fault->line < 1 || fault->line > rows)
            broken("fault on a row the text does not have");
        if (fault->reason.empty())
            broken("fault without words");
        if (refusedrow != fault->line)
            broken("a row refused that is not the first refused on its own");
        return 0;
    }
    if (refusedrow)
        broken("a text accepted whose row is refused on its own");
    if (*notes != *notesalone)
        broken("the notes after the lines are not what the notes file's reader makes of them");
    const std::string written = library::writenotes(*notes, library::outline(*builder));
    if (library::parsenotes(written, *notesalone) || *notesalone != *notes ||
        library::writenotes(*notesalone, library::outline(*builder)) != written)
        broken("notes written and read again changed");
    // The empty file is the empty book, which the empty text reads as too.
    if (library::sourcekind({data, size}) !=
        (size == 0 ? library::SourceKind::book : library::SourceKind::text))
        broken("an accepted text is not recognised as one");
    builder->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty())
        broken(wrong.c_str());
    const std::string first = dump(*state);
    const library::Outline tree = library::outline(*builder);
    if (library::linestext(tree) != library::linestext(library::outline(*alone)))
        broken("the rows read together and alone gave other trees");
    if (library::parsetext(first, *builder))
        broken("a dump was refused");
    builder->install(*again);
    if (dump(*again) != first)
        broken("dump and import changed the book");
    if (again->nodecount != state->nodecount)
        broken("dump and import changed the node count");

    const int depth = size > 0 ? 1 + data[size - 1] % 8 : 1;
    if (library::parsetext(text, *builder, {50, depth}))
        broken("a text read whole was refused at a depth");
    if (library::linestext(library::outline(*builder)) != testsupport::cuttext(tree, depth))
        broken("--depth did not give the tree cut to that depth");
    return 0;
}
