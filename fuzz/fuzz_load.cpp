// Arbitrary bytes as "Opening.lib": descramble, parse and build the tree into a state that holds
// the previous input's tree. A refused book must leave that tree as it was; an accepted one must
// be a sound tree that saves and loads back to the same lines and the same bytes.

#include "library/book_format.h"

#include "support/book_support.h"
#include "support/tree_check.h"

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

    std::vector<std::uint8_t> plain(data, data + size);
    library::scramble(plain);
    const Lines before = linesof(*state);
    const int nodesbefore = state->nodecount;
    if (const auto fault = library::parsebook(plain, *builder)) {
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
