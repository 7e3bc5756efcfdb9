// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a damaged "Opening.lib" to salvage, into a builder that holds the previous
// input's tree. Whatever the bytes, the tree must be sound and save as a book that loads, and
// every position the report names must lie in the file; a file that loads must salvage to exactly
// the tree loading gives, with nothing reported dropped or skipped but bytes after the book; a
// file that does not load keeps no line unless a half length was borne out.
//
// The same bytes also damage one of a few books of different shapes: they name the book, a
// stretch of it and the bytes that replace the stretch (a flipped byte, bytes put in, taken out,
// zeroed or cut off are all such replacements). When loading refuses the result, every line
// salvaged from it into OUT must be the beginning of one of the book's lines, scores included.
// The unsure book beside it must be a sound tree too, hold no line OUT holds, and be empty for a
// book that loads; what it holds may be damage.

#include "library/tree/book_format.h"
#include "library/rescue/book_salvage.h"

#include "support/tree_check.h"
#include "tools/book_shapes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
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

// The books damaged, as a save writes them (scrambled), with their trees.
struct Book {
    std::vector<std::uint8_t> file;
    library::TreeBuilder tree;
};

std::vector<Book>& books() {
    static auto* made = [] {
        auto* all = new std::vector<Book>(6);
        auto* state = new core::EditorState;
        const library::TreeBuilder empty;
        for (std::size_t i = 0; i < all->size(); ++i) {
            empty.install(*state);
            const auto seed = static_cast<unsigned>(i + 1);
            switch (i) {
            case 0: shapes::randombook(*state, 60, seed); break;
            case 1: shapes::randombook(*state, 400, seed, 3); break;  // short records
            case 2: shapes::randombook(*state, 300, seed, 1); break;  // one new move a line
            case 3: shapes::deepbook(*state, 200, seed); break;
            case 4: shapes::maxbook(*state, 300, seed); break;
            default: shapes::randombook(*state, 2000, seed, 12); break;
            }
            Book& book = (*all)[i];
            std::vector<std::uint8_t> plain = library::writebook(*state);
            if (library::parsebook(plain, book.tree)) {
                broken("a generated book does not load");
            }
            library::scramble(plain);
            book.file = std::move(plain);
        }
        delete state;
        return all;
    }();
    return *made;
}

// Whether every line of `kept` is the beginning of a line of `book`, scores included.
bool within(const library::TreeBuilder& kept, const library::TreeBuilder& book) {
    std::vector<std::pair<std::int32_t, std::int32_t>> stack{{0, 0}};
    while (!stack.empty()) {
        const auto [k, b] = stack.back();
        stack.pop_back();
        for (std::int32_t c = kept.firstchild(k); c != 0; c = kept.nextsibling(c)) {
            std::int32_t match = book.firstchild(b);
            while (match != 0 && book.cellof(match) != kept.cellof(c)) {
                match = book.nextsibling(match);
            }
            if (match == 0 || book.scoreof(match) != kept.scoreof(c)) {
                return false;
            }
            stack.emplace_back(c, match);
        }
    }
    return true;
}

// Damages a book as the bytes say, at random as a disk or a copy would: byte 0 picks the book,
// bytes 1-2 where the stretch begins, bytes 3-4 how long it is (up to 3 bytes, or with the top
// bits of byte 3 set, any length), byte 5 what replaces it: its first byte flipped (by byte 6,
// 0 read as 1), zeros, or bytes at random (as many as bytes 6-7 say, up to 1023, from a seed in
// bytes 8-11). Bytes that a fuzzer writes itself could be records of another book, read as
// soundly as the book's own: the book's bytes are only ever replaced by such damage. A damaged
// file that loading refuses must salvage to lines of the book.
void damage(const std::uint8_t* data, std::size_t size, library::TreeBuilder& builder) {
    if (size < 12) {
        return;
    }
    const Book& book = books()[data[0] % books().size()];
    const std::size_t length = book.file.size();
    const std::size_t at = (std::size_t{data[1]} << 8 | data[2]) % length;
    std::size_t taken = data[3] < 192 ? std::min<std::size_t>(data[3] % 4, length - at)
                                      : (std::size_t{data[3]} << 8 | data[4]) % (length - at + 1);
    std::vector<std::uint8_t> bytes;
    switch (data[5] % 3) {
    case 0:  // one byte flipped
        taken = std::max<std::size_t>(taken, 1);
        bytes.assign(book.file.begin() + static_cast<std::ptrdiff_t>(at),
                     book.file.begin() + static_cast<std::ptrdiff_t>(at + taken));
        bytes.front() ^= static_cast<std::uint8_t>(data[6] == 0 ? 1 : data[6]);
        break;
    case 1: bytes.assign(taken, 0); break;  // zeroed
    default: {                              // bytes at random in place of the stretch
        bytes.resize((std::size_t{data[6]} << 8 | data[7]) % 1024);
        std::mt19937 rng(static_cast<std::uint32_t>(data[8]) << 24 | data[9] << 16 | data[10] << 8 |
                         data[11]);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(rng());
        }
    }
    }
    std::vector<std::uint8_t> file(book.file.begin(),
                                   book.file.begin() + static_cast<std::ptrdiff_t>(at));
    file.insert(file.end(), bytes.begin(), bytes.end());
    file.insert(file.end(), book.file.begin() + static_cast<std::ptrdiff_t>(at + taken),
                book.file.end());
    std::vector<std::uint8_t> plain = file;
    library::scramble(plain);
    if (!library::parsebook(plain, builder)) {
        return;  // still loads: not salvage's to read
    }
    static auto* unsure = new library::TreeBuilder;
    const library::SalvageReport report = library::salvagebook(file, builder, unsure);
    checkreport(report, file.size());
    if (!within(builder, book.tree)) {
        broken("a damaged book salvaged to a line it does not hold");
    }
    if (unsure->nodecount() > 1 && within(*unsure, builder)) {
        broken("the unsure book holds only lines the salvaged book holds");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* state = new core::EditorState;
    static auto* loaded = new core::EditorState;
    static auto* builder = new library::TreeBuilder;
    static auto* unsure = new library::TreeBuilder;

    const library::SalvageReport report = library::salvagebook({data, size}, *builder, unsure);
    unsure->install(*state);
    if (const std::string wrong = testsupport::checktree(*state); !wrong.empty()) {
        broken(("the unsure book: " + wrong).c_str());
    }
    const int unsurenodes = unsure->nodecount();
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
        if (!report.loaded || report.dropcount != 0 || report.halfrecovered || unsurenodes != 1 ||
            report.half != size / 2 || report.skipcount != (size % 2 == 1 ? 1u : 0u)) {
            broken("a book that loads reported damage");
        }
    } else if (report.loaded) {
        broken("a book that does not load reported as loaded");
    } else if (report.half == 0 && state->nodecount != 1) {
        broken("lines kept with no half length borne out");
    }

    damage(data, size, *builder);
    return 0;
}
