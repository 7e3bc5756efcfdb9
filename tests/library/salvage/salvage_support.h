// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the salvage tests share: salvaging a file and reading back its tree and report, what
// loading makes of a file, books written from lines in the tool's words, and the two books most
// cases damage (sixteen lines, and 261).

#include "library/rescue/book_salvage.h"

#include "support/book_support.h"
#include "support/tree_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace salvagetest {

using library::Bytes;
using testsupport::Line;

using testsupport::Line;

struct Salvaged {
    library::SalvageReport report;
    std::vector<Line> lines;
    std::vector<Line> unsure;  // the unsure book's lines
    std::vector<std::string> drops;
    std::vector<std::string> skipped;
};

// Salvages a file as it lies on disk, installs the tree and checks it is sound. The builder and
// the state are kept from call to call, so every salvage starts from the previous one's tree.
inline Salvaged salvage(const Bytes& file) {
    static core::EditorState state;
    static library::TreeBuilder builder;
    static library::TreeBuilder unsure;
    Salvaged out;
    out.report = library::salvagebook(file, builder, &unsure);
    unsure.install(state);
    EXPECT_EQ(testsupport::checktree(state), "");
    out.unsure = testsupport::linesof(state);
    builder.install(state);
    EXPECT_EQ(testsupport::checktree(state), "");
    out.lines = testsupport::linesof(state);
    for (const auto& drop : out.report.drops) {
        out.drops.push_back(library::describe(drop));
    }
    for (const auto& range : out.report.skipped) {
        out.skipped.push_back(library::describe(range));
    }
    return out;
}

// What loading makes of a file: its tree as a save writes it, or nothing when it is refused.
inline std::optional<Bytes> loaded(const Bytes& file) {
    static core::EditorState state;
    Bytes plain = file;
    library::scramble(plain);
    if (library::loadbook(plain, state)) {
        return std::nullopt;
    }
    return library::writebook(state);
}

inline Bytes scrambled(Bytes plain) {
    library::scramble(plain);
    return plain;
}

// Sets the byte at a 1-based position to the plain value v, keyed for the file's length.
inline void setplain(Bytes& file, std::size_t position, int v) {
    file[position - 1] = static_cast<std::uint8_t>(v ^ library::scramblekey(position, file.size()));
}

// A line written as the tool writes it: "h8:50 i9:55".
inline Line line(const std::string& text) {
    Line l;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string move = text.substr(at, end - at);
        const std::size_t colon = move.find(':');
        const int x = move[0] - 'a';
        const int y = core::boardsize - std::stoi(move.substr(1, colon - 1));
        l.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                     static_cast<std::uint8_t>(std::stoi(move.substr(colon + 1)))});
        at = end + 1;
    }
    return l;
}

// A book as a save writes it, with its lines in file order (one record each).
struct Book {
    std::vector<Line> lines;
    Bytes file;  // scrambled
    std::size_t half = 0;
    std::vector<std::size_t> starts;  // score-half position of each record
};

inline Book saved(const std::vector<Line>& lines) {
    static core::EditorState state;
    library::TreeBuilder empty;
    empty.install(state);
    for (const Line& l : lines) {
        testsupport::enterline(state, l);
    }
    Book book;
    const Bytes plain = library::writebook(state);
    book.lines = testsupport::linesof(state);
    book.file = scrambled(plain);
    book.half = plain.size() / 2;
    for (std::size_t p = 1; p < book.half; p += plain[book.half + p - 1] + 1u) {
        book.starts.push_back(p);
    }
    return book;
}

// The book's lines by number (1-based), for readable expectations: {1, 4} and {9, 16} are lines
// 1 to 4 and 9 to 16.
inline std::vector<Line> numbered(const Book& book, std::vector<std::pair<int, int>> spans) {
    if (spans.empty()) {
        return {Line{}};  // the empty tree: one line of no move
    }
    std::vector<Line> lines;
    for (const auto& [first, last] : spans) {
        for (int i = first; i <= last; ++i) {
            lines.push_back(book.lines[static_cast<std::size_t>(i - 1)]);
        }
    }
    return lines;
}

// Sixteen lines from the centre as a book holds them; 154 bytes, half length 77. Records start
// in the score half at 1, 6, 11, 17, 22, 26, 30, 35 (record 8, count at byte 112), 40, 45, 49,
// 55, 59, 64, 68, 72.
inline Book sixteen() {
    return saved({
        line("h8:50 i9:55 j10:60 g7:40"),
        line("h8:50 i9:55 j10:60 k11:45"),
        line("h8:50 i9:55 g9:52 f10:48 e11:47"),
        line("h8:50 i9:55 g9:52 h10:51"),
        line("h8:50 i9:55 h10:53"),
        line("h8:50 g9:48 f10:52"),
        line("h8:50 g9:48 i7:46 j6:44"),
        line("h8:50 g9:48 i7:46 g7:43"),
        line("h8:50 h9:50 h10:49 h11:51"),
        line("h8:50 h9:50 g10:47"),
        line("h8:50 i8:54 j8:56 k8:58 l8:61"),
        line("h8:50 i8:54 i9:57"),
        line("h8:50 i7:49 j6:50 k5:52"),
        line("h8:50 i7:49 g9:46"),
        line("h8:50 g8:51 f8:53"),
        line("h8:50 g8:51 g9:49 f10:50"),
    });
}

// Lines from the centre, each branching from an earlier one at a random move, of 2 to 13 moves
// with scores 0 to 100, from a seed. Cornered, every line ends in the corner a1 (cell 0): then
// every record holds a move byte that reads 0.
inline std::vector<Line> grown(unsigned seed, int count, int cornered = 0) {
    constexpr library::Cell corner{0, core::boardsize - 1};
    std::mt19937 rng(seed);
    std::vector<Line> made;
    for (int l = 0; l < count; ++l) {
        Line next;
        if (made.empty()) {
            next.push_back({7, 7, 50});
        } else {
            const Line& base = made[rng() % made.size()];
            const bool ends =
                cornered != 0 && base.back().x == corner.x && base.back().y == corner.y;
            const std::size_t branch = base.size() - (ends ? 1 : 0);
            next.assign(base.begin(),
                        base.begin() + 1 + static_cast<std::ptrdiff_t>(rng() % branch));
        }
        const bool ends = cornered != 0 && l % cornered == 0;
        const std::size_t length = 2 + rng() % 12 - (ends ? 1 : 0);
        std::vector<bool> used(library::cellcount);
        used[library::packpoint(corner.x, corner.y)] = cornered != 0;
        for (const auto& m : next) {
            used[library::packpoint(m.x, m.y)] = true;
        }
        while (next.size() < length) {
            const int x = static_cast<int>(rng() % 15);
            const int y = static_cast<int>(rng() % 15);
            if (!used[library::packpoint(x, y)]) {
                used[library::packpoint(x, y)] = true;
                next.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                static_cast<std::uint8_t>(rng() % 101)});
            }
        }
        if (ends) {
            next.push_back({corner.x, corner.y, static_cast<std::uint8_t>(rng() % 101)});
        }
        made.push_back(next);
    }
    return made;
}

// A larger book: 261 lines, 5318 bytes, half length 2659.
inline Book larger() {
    return saved(grown(2024, 400));
}

struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::vector<std::pair<int, int>> kept;  // the book's lines kept, by number
    std::vector<std::string> drops;
    std::vector<std::string> skipped;
    std::size_t half;
};

inline void check(const Book& book, const std::vector<Case>& cases) {
    for (const Case& k : cases) {
        Bytes file = book.file;
        k.damage(file);
        ASSERT_FALSE(loaded(file)) << k.name;
        const Salvaged s = salvage(file);
        EXPECT_EQ(s.lines, numbered(book, k.kept)) << k.name;
        EXPECT_EQ(s.drops, k.drops) << k.name;
        EXPECT_EQ(s.skipped, k.skipped) << k.name;
        EXPECT_EQ(s.report.half, k.half) << k.name;
        EXPECT_FALSE(s.report.loaded) << k.name;
        EXPECT_EQ(s.report.dropcount, k.drops.size()) << k.name;
        EXPECT_EQ(s.report.skipcount, k.skipped.size()) << k.name;
        EXPECT_EQ(s.report.length, file.size()) << k.name;
    }
}

// How the nodes of `kept` stand against `book`: found where book has a node on the same cell with
// the same score, or not (with everything below them). No wrong node exactly when every line of
// kept is the beginning of a line of book.
struct Match {
    int found = 0;
    int wrong = 0;
};

inline Match compare(const library::TreeBuilder& kept, const library::TreeBuilder& book) {
    Match m;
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
                ++m.wrong;
            } else {
                ++m.found;
                stack.emplace_back(c, match);
            }
        }
    }
    return m;
}

// Adds every line of `from` to `to`, as loading adds lines.
inline void addlines(const library::TreeBuilder& from, library::TreeBuilder& to) {
    std::vector<std::pair<std::int32_t, int>> stack{{0, 0}};  // node, its depth
    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> scores;
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        cells.resize(static_cast<std::size_t>(depth));
        scores.resize(static_cast<std::size_t>(depth));
        if (node != 0) {
            cells.push_back(from.cellof(node));
            scores.push_back(from.scoreof(node));
        }
        if (from.firstchild(node) == 0 && node != 0) {
            to.beginline();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (to.entermove(cells[i], scores[i]) != library::TreeBuilder::Status::ok) {
                    break;
                }
            }
            to.endline();
        }
        std::vector<std::int32_t> children;
        for (std::int32_t c = from.firstchild(node); c != 0; c = from.nextsibling(c)) {
            children.push_back(c);
        }
        for (auto c = children.rbegin(); c != children.rend(); ++c) {
            stack.emplace_back(*c, static_cast<int>(cells.size()));
        }
    }
}

// The lines (leaves) of a tree; the empty tree has none.
inline int leaves(const library::TreeBuilder& tree) {
    int count = 0;
    for (std::int32_t node = 1; node < tree.nodecount(); ++node) {
        count += tree.firstchild(node) == 0 ? 1 : 0;
    }
    return count;
}

}  // namespace salvagetest
