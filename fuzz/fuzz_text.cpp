// Arbitrary bytes as the text that "opening-book import" reads. An accepted text must build a
// sound tree whose dump reads back into the same tree; a refused one must name a row of the text.

#include "library/book_format.h"
#include "library/book_text.h"

#include "support/tree_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* builder = new library::TreeBuilder;
    static auto* state = new core::EditorState;
    static auto* again = new core::EditorState;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto fault = library::parsetext(text, *builder)) {
        const auto rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (fault->line < 1 || fault->line > rows)
            broken("fault on a row the text does not have");
        if (fault->reason.empty())
            broken("fault without words");
        return 0;
    }
    builder->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty())
        broken(wrong.c_str());
    const std::string first = dump(*state);
    if (library::parsetext(first, *builder))
        broken("a dump was refused");
    builder->install(*again);
    if (dump(*again) != first)
        broken("dump and import changed the book");
    if (again->nodecount != state->nodecount)
        broken("dump and import changed the node count");
    return 0;
}
