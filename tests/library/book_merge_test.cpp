// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_merge.h"

#include "support/book_support.h"
#include "support/outline_support.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

struct Merged {
    std::vector<std::string> lines;      // the merged tree as dump rows
    std::vector<std::string> conflicts;  // "<book>: <move order with kept scores> <other score>"
    std::optional<library::MergeFault> fault;
};

Merged merge(const std::vector<std::string>& books) {
    Merged result;
    library::TreeBuilder merged;
    std::vector<library::MergeConflict> conflicts;
    for (std::size_t k = 0; k < books.size() && !result.fault; ++k) {
        result.fault = library::mergeinto(merged, testsupport::outlineof(books[k]), k, conflicts);
    }
    std::vector<std::int32_t> index;
    const library::Outline tree = library::outline(merged, &index);
    for (std::int32_t i = 1; i < tree.size(); ++i) {
        if (tree.leaf(i)) {
            result.lines.push_back(testsupport::ordersof(tree, {i}, true)[0]);
        }
    }
    for (const library::MergeConflict& c : conflicts) {
        result.conflicts.push_back(
            std::to_string(c.book) + ": " +
            testsupport::ordersof(tree, {index[static_cast<std::size_t>(c.node)]}, true)[0] + " " +
            std::to_string(c.other));
    }
    return result;
}

// Books enter in the order given; a move already there is followed and keeps its first score, and
// each such move of a later book with another score is a conflict.
TEST(Merge, OrderAndFirstScore) {
    struct Case {
        const char* name;
        std::vector<std::string> books;
        std::vector<std::string> lines;
        std::vector<std::string> conflicts;
    };
    const std::vector<Case> cases = {
        {"one book", {"h8:50 i9:60\nh8:50 g9:40\n"}, {"h8:50 i9:60", "h8:50 g9:40"}, {}},
        {"disjoint books, in their order",
         {"h8:50\n", "a1:1\n", "o15:2\n"},
         {"h8:50", "a1:1", "o15:2"},
         {}},
        {"a later book extends and branches",
         {"h8:50 i9:60\n", "h8:50 i9:60 j10:70\nh8:50 g9:40\n"},
         {"h8:50 i9:60 j10:70", "h8:50 g9:40"},
         {}},
        {"the first score is kept",
         {"h8:50 i9:60\n", "h8:55 i9:60 j10:1\n", "h8:56 i9:61\n"},
         {"h8:50 i9:60 j10:1"},
         {"1: h8:50 55", "2: h8:50 56", "2: h8:50 i9:60 61"}},
        {"new children after the old ones",
         {"h8:1 i9:1\n", "h8:1 g9:1\nh8:1 i9:1\n"},
         {"h8:1 i9:1", "h8:1 g9:1"},
         {}},
        {"an empty book changes nothing", {"", "h8:1\n", ""}, {"h8:1"}, {}},
    };
    for (const Case& c : cases) {
        const Merged m = merge(c.books);
        EXPECT_FALSE(m.fault) << c.name;
        EXPECT_EQ(m.lines, c.lines) << c.name;
        EXPECT_EQ(m.conflicts, c.conflicts) << c.name;
    }
}

// Merging is loading the books' lines one after another: the same tree as importing their dumps
// one after the other, for random books.
TEST(Merge, IsLoadingTheLinesInTurn) {
    std::mt19937 rng(3);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> books;
        std::string all;
        for (int k = 0; k < 3; ++k) {
            core::EditorState state;
            for (const testsupport::Line& line : testsupport::randomlines(rng, 10, 8)) {
                testsupport::enterline(state, line);
            }
            std::string text;
            for (const testsupport::Line& line : testsupport::linesof(state)) {
                text += library::formatline(line) + "\n";
            }
            books.push_back(text);
            all += text;
        }
        const Merged m = merge(books);
        ASSERT_FALSE(m.fault);
        const library::Outline expected = testsupport::outlineof(all);
        std::vector<std::string> lines;
        for (std::int32_t i = 1; i < expected.size(); ++i) {
            if (expected.leaf(i)) {
                lines.push_back(testsupport::ordersof(expected, {i}, true)[0]);
            }
        }
        ASSERT_EQ(m.lines, lines) << all;
    }
}

// What the tables cannot hold is a fault naming the later book's move.
TEST(Merge, CapacityIsRefused) {
    // 60 continuations of h8 in each book: 120 together.
    std::string first;
    std::string second;
    const std::uint8_t centre = library::packpoint(7, 7);
    for (int p = 0, taken = 0; taken < 120; ++p) {
        if (p != centre) {
            (taken++ < 60 ? first : second) +=
                "h8:1 " + std::string(library::celltext(static_cast<std::uint8_t>(p))) + ":1\n";
        }
    }
    const Merged wide = merge({first, second});
    ASSERT_TRUE(wide.fault);
    EXPECT_EQ(wide.fault->book, 1u);
    EXPECT_EQ(wide.fault->status, library::TreeBuilder::Status::toomanycontinuations);

    std::string many;  // 29 999 nodes with the root, then one more, then one too many
    for (const testsupport::Line& line : testsupport::countedlines(core::maxnodes - 2)) {
        many += library::formatline(line) + "\n";
    }
    EXPECT_FALSE(merge({many, "o15:1\n"}).fault);
    const Merged full = merge({many, "o15:1\n", "o14:1\n"});
    ASSERT_TRUE(full.fault);
    EXPECT_EQ(full.fault->book, 2u);
    EXPECT_EQ(full.fault->status, library::TreeBuilder::Status::toomanyrecords);
}

// The editor's tree, every record in use, field by field.
struct Records {
    std::vector<std::array<std::int32_t, core::maxchildren + 4>> records;
    int nodecount;
    bool operator==(const Records&) const = default;
};
Records recordsof(const core::EditorState& state) {
    Records r{{}, state.nodecount};
    for (std::int32_t n = 0; n < core::maxnodes; ++n) {
        const core::movenode& m = state.movelist[static_cast<std::size_t>(n)];
        std::array<std::int32_t, core::maxchildren + 4> fields{m.x, m.y, m.score, m.parent};
        std::copy(m.next.begin(), m.next.end(), fields.begin() + 4);
        r.records.push_back(fields);
    }
    return r;
}

// What a book holds that the tree lacks: its lines not in the tree to their last move (a line
// the tree goes on from is in it), and its moves the tree holds with another score.
TEST(Merge, WhatABookHoldsThatTheTreeLacks) {
    core::EditorState state;
    testsupport::enterline(state, {{7, 7, 50}, {8, 6, 60}, {9, 5, 70}});
    testsupport::enterline(state, {{7, 7, 50}, {6, 8, 40}});
    struct Case {
        const char* book;
        int lines;
        std::size_t scores;
    };
    for (const Case& c : std::vector<Case>{
             {"h8:50 i9:60 j10:70\nh8:50 g7:40\n", 0, 0},
             {"h8:50 i9:60\n", 0, 0},
             {"h8:50 i9:61\n", 0, 1},
             {"h8:50 i9:60 j10:70 k11:1\nh8:50 g7:40 f6:2\na1:3\n", 3, 0},
             {"h8:51 i9:60 a1:1\nh8:51 i9:60 b1:1\n", 2, 1},
             {"c3:1 d4:2\n", 1, 0},  // two moves the tree lacks, one line
             {"", 0, 0},
         }) {
        SCOPED_TRACE(c.book);
        const library::Lacking lacks = library::lacking(state, testsupport::outlineof(c.book));
        EXPECT_EQ(lacks.lines, c.lines);
        EXPECT_EQ(lacks.scores, c.scores);
    }
}

// graft enters a book's lines into the editor's tree after the tree's own without moving what
// the tree held: a move already there keeps its score (another score is a conflict), a new one
// goes after its siblings, so a hole a delete left stays for its undo, and into the lowest hole
// only when the last slot is taken; the moves found in the tree are listed. ungraft leaves every
// record as it was; a graft the tables cannot hold changes nothing.
TEST(Merge, GraftIntoTheEditorsTree) {
    core::EditorState state;
    testsupport::enterline(state, {{7, 7, 50}, {8, 6, 60}});
    testsupport::enterline(state, {{7, 7, 50}, {6, 8, 40}});
    testsupport::enterline(state, {{7, 7, 50}, {9, 5, 30}});
    state.movelist[1].next[1] = 0;  // g7 deleted: a hole in slot 1
    state.curnode = 3;
    const Records before = recordsof(state);
    library::Grafted grafted;
    std::size_t conflicts = 0;
    ASSERT_FALSE(library::graft(state, testsupport::outlineof("h8:70 k11:5\na1:1\n"), grafted,
                                conflicts));
    EXPECT_EQ(conflicts, 1u);
    EXPECT_EQ(grafted.first, 5);
    // h8 alone was found in the tree: the tree's record of it.
    EXPECT_EQ(grafted.followed, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(state.nodecount, 7);
    EXPECT_EQ(state.curnode, 3);
    EXPECT_EQ(state.movelist[1].next[1], 0);  // the hole stays
    EXPECT_EQ(state.movelist[1].next[3], 5);  // k11 after j10
    EXPECT_EQ(state.movelist[0].next[1], 6);  // a1 after h8
    EXPECT_EQ(state.movelist[1].score, 50);
    EXPECT_EQ(state.movelist[5].parent, 1);
    EXPECT_EQ(state.movelist[5].score, 5);
    library::ungraft(state, grafted);
    EXPECT_EQ(recordsof(state), before);

    // The last slot taken: the lowest hole.
    core::EditorState full;
    for (int p = 0, taken = 0; taken < core::maxchildren; ++p) {
        if (p != library::packpoint(7, 7)) {
            const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(p));
            testsupport::enterline(full, {{7, 7, 1},
                                          {static_cast<std::uint8_t>(c.x),
                                           static_cast<std::uint8_t>(c.y), 1}});
            ++taken;
        }
    }
    full.movelist[1].next[5] = 0;
    const Records hole = recordsof(full);
    ASSERT_FALSE(library::graft(full, testsupport::outlineof("h8:1 o15:2\n"), grafted, conflicts));
    EXPECT_EQ(library::unpackpoint(library::packpoint(14, 0)),
              (library::Cell{full.movelist[static_cast<std::size_t>(full.movelist[1].next[5])].x,
                             full.movelist[static_cast<std::size_t>(full.movelist[1].next[5])].y}));
    library::ungraft(full, grafted);
    EXPECT_EQ(recordsof(full), hole);

    // No slot left, or no record: nothing changes.
    ASSERT_FALSE(library::graft(full, testsupport::outlineof("h8:1 o15:2\n"), grafted, conflicts));
    const Records nohole = recordsof(full);
    const auto fault = library::graft(full, testsupport::outlineof("a1:3\nh8:1 o14:2\n"),
                                      grafted, conflicts);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->status, library::TreeBuilder::Status::toomanycontinuations);
    EXPECT_EQ(fault->node, 3);
    EXPECT_EQ(recordsof(full), nohole);
    core::EditorState packed;
    for (const testsupport::Line& line : testsupport::countedlines(core::maxnodes - 1)) {
        testsupport::enterline(packed, line);
    }
    ASSERT_EQ(packed.nodecount, core::maxnodes);
    const Records atcapacity = recordsof(packed);
    const auto norecord =
        library::graft(packed, testsupport::outlineof("o15:1\n"), grafted, conflicts);
    ASSERT_TRUE(norecord);
    EXPECT_EQ(norecord->status, library::TreeBuilder::Status::toomanyrecords);
    EXPECT_EQ(recordsof(packed), atcapacity);
}

}  // namespace
