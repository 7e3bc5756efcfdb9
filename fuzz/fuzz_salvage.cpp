// Arbitrary bytes as a damaged "Opening.lib" to salvage, into a builder that holds the previous
// input's tree. Whatever the bytes, the tree must be sound and save as a book that loads, and
// every position the report names must lie in the file; a file that loads must salvage to exactly
// the tree loading gives, with nothing reported dropped or skipped but bytes after the book; a
// file that does not load keeps no line unless a half length was borne out.

#include "library/book_format.h"
#include "library/book_salvage.h"

#include "support/tree_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz_salvage: %s\n", what);
    std::abort();
}

void checkreport(const library::SalvageReport& report, std::size_t size) {
    using library::SkippedRange;
    if (report.length != size || report.half >= size + (size == 0 ? 1 : 0) ||
        report.movedfrom > size || (report.moved != 0 && report.movedfrom == 0)) {
        broken("report of another length or half");
    }
    for (const std::size_t half : report.alsohalves) {
        if (half == 0 || half >= size || half == report.half) {
            broken("another half length outside the file");
        }
    }
    if (report.drops.size() != std::min(report.dropcount, report.listlimit) ||
        report.skipped.size() != std::min(report.skipcount, report.listlimit)) {
        broken("report lists what it does not count");
    }
    for (const auto& drop : report.drops) {
        if (drop.position < 1 || drop.position > size || drop.at > size || drop.next > size ||
            drop.record < 1 || drop.kept < 0 || drop.kept > 225 ||
            (drop.kind == library::SalvageDrop::Kind::fault &&
             (drop.fault.position < 1 || drop.fault.position > size))) {
            broken("drop outside the file");
        }
        if (library::describe(drop).empty()) {
            broken("drop without words");
        }
    }
    for (const auto& range : report.skipped) {
        if (range.first < 1 || range.first > range.last || range.last > size ||
            range.movefirst > range.movelast || range.movelast > size) {
            broken("skipped range outside the file");
        }
        if (range.kind == SkippedRange::Kind::trailing && range.first != 2 * report.half + 1) {
            broken("trailing bytes that do not follow the move half");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* state = new core::EditorState;
    static auto* loaded = new core::EditorState;
    static auto* builder = new library::TreeBuilder;

    const library::SalvageReport report = library::salvagebook({data, size}, *builder);
    builder->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty()) {
        broken(wrong.c_str());
    }
    checkreport(report, size);

    const std::vector<std::uint8_t> saved = library::writebook(*state);
    if (library::parsebook(saved, *builder)) {
        broken("the salvaged tree saves as a book that does not load");
    }

    std::vector<std::uint8_t> plain(data, data + size);
    library::scramble(plain);
    if (!library::parsebook(plain, *builder)) {  // a book that loads
        builder->install(*loaded);
        if (library::writebook(*loaded) != saved) {
            broken("a book that loads salvaged to another tree");
        }
        if (!report.loaded || report.dropcount != 0 || report.halfrecovered ||
            report.half != size / 2 || report.skipcount != (size % 2 == 1 ? 1u : 0u)) {
            broken("a book that loads reported damage");
        }
    } else if (report.loaded) {
        broken("a book that does not load reported as loaded");
    } else if (report.half == 0 && state->nodecount != 1) {
        broken("lines kept with no half length borne out");
    }
    return 0;
}
