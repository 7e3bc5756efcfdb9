// SPDX-License-Identifier: GPL-3.0-or-later
// Walks of the tree: the lines through a move and the move of a stone on the board.

#include "core/editor_state.h"
#include "core/history.h"
#include "core/tree_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Line = std::vector<std::pair<int, int>>;

class TreeWalkTest : public ::testing::Test {
protected:
    // h8 with three replies (i9 leading on to j10 and k11 as two lines, g9, i7), and d4 alone.
    void SetUp() override {
        for (const Line& line : {Line{{7, 7}, {8, 6}, {9, 5}}, Line{{7, 7}, {8, 6}, {10, 4}},
                                 Line{{7, 7}, {6, 6}}, Line{{7, 7}, {8, 8}}, Line{{3, 11}}}) {
            enter(line);
            toempty();
        }
    }
    // Plays the line from the current position, as the board does.
    void enter(const Line& line) {
        for (const auto& [x, y] : line) {
            state->movehist[static_cast<std::size_t>(state->moveno)] = {
                static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
            state->board[x][y] = static_cast<std::uint8_t>(state->moveno);
            state->addmovelistex(50);
            ++state->moveno;
        }
    }
    void toempty() {
        for (auto& column : state->board)
            column.fill(0);
        state->movehist.fill({});
        state->moveno = 1;
        state->curnode = 0;
    }
    std::int32_t child(std::int32_t node, int x, int y) const {
        return core::childat(*state, node, x, y);
    }

    std::unique_ptr<core::EditorState> state = std::make_unique<core::EditorState>();
};

TEST_F(TreeWalkTest, LinesThroughCountTheLeavesBelow) {
    const std::int32_t h8 = child(0, 7, 7);
    const std::int32_t i9 = child(h8, 8, 6);
    EXPECT_EQ(core::linesthrough(*state, h8), 4);
    EXPECT_EQ(core::linesthrough(*state, i9), 2);
    EXPECT_EQ(core::linesthrough(*state, child(i9, 9, 5)), 1);  // a leaf is one line
    EXPECT_EQ(core::linesthrough(*state, child(0, 3, 11)), 1);
    EXPECT_EQ(core::linesthrough(*state, 0), 5);
}

// The moves a delete takes out: the move and every move below it, wherever in the slots.
TEST_F(TreeWalkTest, MovesBelowCountTheSubtree) {
    const std::int32_t h8 = child(0, 7, 7);
    const std::int32_t i9 = child(h8, 8, 6);
    EXPECT_EQ(core::movesbelow(*state, h8), 6);
    EXPECT_EQ(core::movesbelow(*state, i9), 3);
    EXPECT_EQ(core::movesbelow(*state, child(i9, 9, 5)), 1);
    EXPECT_EQ(core::movesbelow(*state, 0), 8);  // the root is no move of the book, but counted
    // A move in the last slot, after holes.
    auto& next = state->movelist[static_cast<std::size_t>(i9)].next;
    std::swap(next[0], next[core::maxchildren - 1]);
    EXPECT_EQ(core::movesbelow(*state, i9), 3);
}

// A deleted move leaves a hole in its parent's slots: the children after it still count, and the
// detached subtree, whose records keep their links, no longer does.
TEST_F(TreeWalkTest, LinesThroughSkipHolesAndDetachedMoves) {
    const std::int32_t h8 = child(0, 7, 7);
    enter({{7, 7}, {8, 6}});
    core::History history;
    --state->moveno;  // the last stone off the board, as the delete button does first
    state->board[8][6] = 0;
    state->movehist[static_cast<std::size_t>(state->moveno)] = {};
    history.deleting(*state);
    state->delmovelist();  // i9, in h8's first slot
    ASSERT_EQ(state->movelist[static_cast<std::size_t>(h8)].next[0], 0);
    EXPECT_EQ(child(h8, 8, 6), -1);
    EXPECT_NE(child(h8, 6, 6), -1);  // behind the hole
    EXPECT_EQ(core::linesthrough(*state, h8), 2);
    EXPECT_EQ(core::linesthrough(*state, 0), 3);

    ASSERT_EQ(history.undo(*state, nullptr), core::Step::done);
    EXPECT_EQ(core::linesthrough(*state, h8), 4);
}

// Stone k is the ancestor of the current move at depth k; numbers not on the board have none.
TEST_F(TreeWalkTest, NodeOfStone) {
    enter({{7, 7}, {8, 6}, {10, 4}});
    const std::int32_t h8 = child(0, 7, 7);
    const std::int32_t i9 = child(h8, 8, 6);
    EXPECT_EQ(core::nodeofstone(*state, 1), h8);
    EXPECT_EQ(core::nodeofstone(*state, 2), i9);
    EXPECT_EQ(core::nodeofstone(*state, 3), child(i9, 10, 4));
    EXPECT_EQ(core::nodeofstone(*state, 3), state->curnode);
    for (const int none : {0, 4, -1, 226})
        EXPECT_EQ(core::nodeofstone(*state, none), -1) << none;
    toempty();
    EXPECT_EQ(core::nodeofstone(*state, 1), -1);
}

// A full table: record p's children are records 100p + 1 to 100p + 100, so records 0 to 299 have
// children (299 only 99 of them) and the 29 700 others are leaves. Every record is visited once.
TEST_F(TreeWalkTest, LinesThroughAFullTable) {
    state = std::make_unique<core::EditorState>();
    for (std::int32_t k = 1; k < core::maxnodes; ++k) {
        const std::int32_t parent = (k - 1) / core::maxchildren;
        const int slot = (k - 1) % core::maxchildren;
        core::movenode& c = state->movelist[static_cast<std::size_t>(k)];
        c.parent = parent;
        c.x = static_cast<std::uint8_t>(slot % 15);
        c.y = static_cast<std::uint8_t>(slot / 15);
        state->movelist[static_cast<std::size_t>(parent)].next[static_cast<std::size_t>(slot)] = k;
    }
    state->nodecount = core::maxnodes;
    EXPECT_EQ(core::linesthrough(*state, 0), 29700);
    EXPECT_EQ(core::linesthrough(*state, 1), 100 * 100);
    EXPECT_EQ(core::linesthrough(*state, 2), 98 * 100 + 99 + 1);  // 201..298, 299, and leaf 300
    EXPECT_EQ(core::linesthrough(*state, 3), 100);
}

// The shape tells lines from siblings: trees whose moves come in the same order with the same
// scores but hang at other depths save other books, and their shapes differ.
TEST(TreeShape, DepthIsPartOfTheShape) {
    const std::vector<std::vector<Line>> trees = {
        {{{7, 7}, {8, 6}}},                             // h8 i9 as one line
        {{{7, 7}}, {{8, 6}}},                           // h8 and i9 as two first moves
        {{{7, 7}, {8, 6}, {9, 5}}, {{7, 7}, {10, 4}}},  // k11 a second reply to h8
        {{{7, 7}, {8, 6}, {9, 5}, {10, 4}}},            // k11 at the end of the line
    };
    std::vector<core::TreeShape> shapes;
    for (const auto& lines : trees) {
        auto state = std::make_unique<core::EditorState>();
        for (const Line& line : lines) {
            for (const auto& [x, y] : line) {
                state->movehist[static_cast<std::size_t>(state->moveno)] = {
                    static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
                state->addmovelistex(50);
                ++state->moveno;
            }
            state->moveno = 1;
            state->curnode = 0;
        }
        core::treeshape(*state, shapes.emplace_back());
    }
    EXPECT_NE(shapes[0], shapes[1]);
    EXPECT_NE(shapes[2], shapes[3]);
    EXPECT_EQ(shapes[0].size(), shapes[1].size());
    EXPECT_EQ(shapes[2].size(), shapes[3].size());
}

}  // namespace
