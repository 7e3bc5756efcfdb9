// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/tree/book_outline.h"

#include "library/analysis/book_stats.h"
#include "library/tree/book_walk.h"
#include "support/book_support.h"
#include "support/outline_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::Line;

// The outline walks the tree as a save does: its leaves, in index order, are the lines walklines
// gives for the installed tree, and every node's move order (asked in any order) is its path.
TEST(Outline, AgreesWithTheSaveWalkOnRandomBooks) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        core::EditorState state;
        for (const Line& line : testsupport::randomlines(rng, 1 + round * 3, 12)) {
            testsupport::enterline(state, line);
        }
        library::TreeBuilder builder;
        ASSERT_FALSE(library::parsebook(library::writebook(state), builder));
        const library::Outline tree = library::outline(builder);
        ASSERT_EQ(tree.size(), state.nodecount);

        std::vector<std::string> leaves;
        std::vector<std::int32_t> nodes;
        for (std::int32_t i = 0; i < tree.size(); ++i) {
            nodes.push_back(i);
            if (tree.leaf(i) && i != 0) {
                leaves.push_back(testsupport::ordersof(tree, {i}, true)[0]);
            }
            // The subtree is the run up to end, and a child's parent is the node above it.
            for (std::int32_t c = tree.firstchild(i); c != 0; c = tree.nextsibling(c)) {
                ASSERT_EQ(tree[c].parent, i);
                ASSERT_EQ(tree[c].depth, tree[i].depth + 1);
                ASSERT_LE(tree[c].end, tree[i].end);
            }
        }
        std::vector<std::string> saved;
        for (const Line& line : testsupport::linesof(state)) {
            if (!line.empty()) {
                saved.push_back(library::formatline(line));
            }
        }
        EXPECT_EQ(leaves, saved);

        // Asked out of order, the move orders are still the paths.
        std::shuffle(nodes.begin(), nodes.end(), rng);
        const std::vector<std::string> shuffled = testsupport::ordersof(tree, nodes, true);
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            std::vector<library::Move> path;
            for (std::int32_t n = nodes[k]; n != 0; n = tree[n].parent) {
                const library::Cell c = library::unpackpoint(tree[n].cell);
                path.insert(path.begin(), {static_cast<std::uint8_t>(c.x),
                                           static_cast<std::uint8_t>(c.y), tree[n].score});
            }
            ASSERT_EQ(shuffled[k], library::formatline(path));
        }
    }
}

TEST(OrderText, WithoutScoresAndTheRoot) {
    const library::Outline tree = testsupport::outlineof("h8:50 i9:60 j10:70\nh8:1 g9:40\n");
    EXPECT_EQ(testsupport::ordersof(tree, {3, 0, 4, 1}),
              (std::vector<std::string>{"h8 i9 j10", "", "h8 g9", "h8"}));
}

// The figures of a small book, every one of them.
TEST(BookStats, SmallBook) {
    const library::Outline tree = testsupport::outlineof("h8:50 i9:60 j10:70\n"
                                                         "h8:50 g9:40\n"
                                                         "j10:70 i9:60 h8:55 k11:100\n"
                                                         "a1:200\n"
                                                         "h8:50 g9:40 g10:0 g11:1\n");
    const library::BookStats s = library::bookstats(tree);
    EXPECT_EQ(s.nodes, 12);
    EXPECT_EQ(s.lines, 4);  // h8 g9 is the start of a longer line, not a line
    EXPECT_EQ(s.moves, 3 + 4 + 4 + 1);
    EXPECT_EQ(s.deepest, 4);  // the first of the two lines of four moves in save order
    EXPECT_EQ(testsupport::ordersof(tree, {s.deepestnode})[0], "h8 g9 g10 g11");
    EXPECT_EQ(s.deepestline, 2);
    EXPECT_EQ(s.widest, 3);
    EXPECT_EQ(s.widestnode, 0);
    EXPECT_EQ(s.lengths[1], 1);
    EXPECT_EQ(s.lengths[3], 1);
    EXPECT_EQ(s.lengths[4], 2);
    EXPECT_EQ(s.scores[50], 1);  // the second h8:50 is the same move
    EXPECT_EQ(s.scores[60], 2);
    EXPECT_EQ(s.scores[70], 2);
    EXPECT_EQ(s.scores[200], 1);
    EXPECT_EQ(s.positions, 1u);  // h8 i9 j10 and j10 i9 h8
    EXPECT_EQ(s.orders, 2u);
    EXPECT_EQ(s.symmetricpositions, 2u);  // also h8 i9 and h8 g9, mirror images
    EXPECT_EQ(s.symmetricorders, 4u);

    const library::BookStats empty = library::bookstats(testsupport::outlineof(""));
    EXPECT_EQ(empty.nodes, 1);
    EXPECT_EQ(empty.lines, 0);
    EXPECT_EQ(empty.deepestnode, 0);
    EXPECT_EQ(empty.widest, 0);
}

}  // namespace
