// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor_state.h"

#include "support/score_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::EditorState;
using core::Room;

using Recorder = testsupport::ScoreRecorder;

class TreeTest : public ::testing::Test {
protected:
    // Plays a stone the way move entry does: history entry, tree, then the next number.
    void play(int x, int y, int value, bool show = true) {
        state.movehist[static_cast<std::size_t>(state.moveno)] = {static_cast<std::uint8_t>(x),
                                                                  static_cast<std::uint8_t>(y)};
        state.board[x][y] = static_cast<std::uint8_t>(state.moveno);
        if (show) {
            state.addmovelist(value);
        } else {
            state.addmovelistex(value);
        }
        ++state.moveno;
    }
    // Takes the last stone off the board the way take-back does, before the tree procedure.
    void unplay() {
        --state.moveno;
        const auto h = state.movehist[static_cast<std::size_t>(state.moveno)];
        state.board[h.x][h.y] = 0;
        state.movehist[static_cast<std::size_t>(state.moveno)] = {};
    }
    const core::movenode& node(int i) const { return state.movelist[static_cast<std::size_t>(i)]; }

    Recorder shown;
    EditorState state{&shown};
};

// A new editor: root alone, empty board, pointer cell 0 until the pointer moves.
TEST_F(TreeTest, NewStateIsEmpty) {
    EXPECT_EQ(state.nodecount, 1);
    EXPECT_EQ(state.curnode, 0);
    EXPECT_EQ(state.moveno, 1);
    EXPECT_EQ(state.curx, 0);
    EXPECT_EQ(state.cury, 0);
    for (int i = 0; i < core::maxnodes; i += 997) {
        EXPECT_EQ(node(i).next[99], 0);
        EXPECT_EQ(node(i).parent, 0);
    }
}

// A new move goes into the next free slot, links its parent, takes the value as its score, and
// sets only the bar (the text is not touched when a node is created).
TEST_F(TreeTest, NewMoveIsCreatedAfterItsSiblings) {
    play(7, 7, 50);
    unplay();
    state.backmovelist();
    play(8, 8, 51);
    unplay();
    state.backmovelist();
    play(6, 6, 52);
    unplay();
    state.backmovelist();
    shown.calls.clear();

    play(9, 9, 73);
    EXPECT_EQ(node(0).next[3], state.curnode);
    EXPECT_EQ(state.curnode, 4);
    EXPECT_EQ(state.nodecount, 5);
    EXPECT_EQ(node(4).parent, 0);
    EXPECT_EQ(node(4).x, 9);
    EXPECT_EQ(node(4).y, 9);
    EXPECT_EQ(node(4).score, 73);
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"bar 73"}));
}

// Entering a move the node already has follows it and shows its stored score, bar first, then
// text; the value passed is not used and no record is taken.
TEST_F(TreeTest, ExistingMoveIsFollowedWithItsStoredScore) {
    play(7, 7, 50);
    play(8, 6, 60);
    unplay();
    state.backmovelist();
    shown.calls.clear();

    play(8, 6, 99);
    EXPECT_EQ(state.curnode, 2);
    EXPECT_EQ(state.nodecount, 3);
    EXPECT_EQ(node(2).score, 60);
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"bar 60", "text 60"}));
}

// The loading variant builds the same tree and never touches the display.
TEST_F(TreeTest, AddmovelistexShowsNothing) {
    play(7, 7, 50, false);
    play(8, 6, 60, false);
    state.moveno = 1;
    state.curnode = 0;
    play(7, 7, 10, false);  // follows
    EXPECT_EQ(state.curnode, 1);
    EXPECT_EQ(node(1).score, 50);
    EXPECT_TRUE(shown.calls.empty());
}

// Stepping back shows the parent's score; from the first move that is the root's (0 here).
TEST_F(TreeTest, BackmovelistShowsParentScore) {
    play(7, 7, 50);
    play(8, 6, 60);
    shown.calls.clear();
    unplay();
    state.backmovelist();
    EXPECT_EQ(state.curnode, 1);
    unplay();
    state.backmovelist();
    EXPECT_EQ(state.curnode, 0);
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"bar 50", "text 50", "bar 0", "text 0"}));
}

// Detaching empties only the slot that held the move; the record keeps everything and
// nodecount stays.
TEST_F(TreeTest, DelmovelistDetachesWithoutCompacting) {
    for (int x : {1, 2, 3}) {
        play(x, 0, 10 * x);
        unplay();
        state.backmovelist();
    }
    play(2, 0, 0);  // follows the child in slot 1
    play(5, 5, 44);
    unplay();
    state.backmovelist();
    shown.calls.clear();
    unplay();
    state.delmovelist();

    EXPECT_EQ(state.curnode, 0);
    EXPECT_EQ(node(0).next[0], 1);
    EXPECT_EQ(node(0).next[1], 0);
    EXPECT_EQ(node(0).next[2], 3);
    EXPECT_EQ(state.nodecount, 5);
    EXPECT_EQ(node(2).x, 2);
    EXPECT_EQ(node(2).score, 20);
    EXPECT_EQ(node(2).parent, 0);
    EXPECT_EQ(node(2).next[0], 4);
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"bar 0", "text 0"}));
}

// A hole left by detaching does not hide the children above it, and a new move fills the hole:
// no second node for the same cell is ever made.
TEST_F(TreeTest, HoleDoesNotHideLaterSiblings) {
    for (int x : {1, 2, 3}) {
        play(x, 0, 10 * x);
        unplay();
        state.backmovelist();
    }
    play(2, 0, 0);
    unplay();
    state.delmovelist();

    play(3, 0, 77);  // the child in slot 2
    EXPECT_EQ(state.curnode, 3);
    EXPECT_EQ(node(3).score, 30);
    unplay();
    state.backmovelist();

    play(2, 0, 66);  // re-entering the detached move: a new node, in the hole
    EXPECT_EQ(state.curnode, 4);
    EXPECT_EQ(node(0).next[1], 4);
    EXPECT_EQ(node(4).score, 66);
    EXPECT_EQ(state.nodecount, 5);
}

// The 51st child goes into slot 50 and is found again; the 101st has no slot and changes
// nothing.
TEST_F(TreeTest, ChildSlotsFillUpToTheirLimit) {
    for (int i = 0; i < core::maxchildren; ++i) {
        ASSERT_EQ(state.roomfor(i % 15, i / 15), Room::create);
        play(i % 15, i / 15, 1);
        unplay();
        state.backmovelist();
    }
    EXPECT_EQ(node(0).next[50], 51);
    play(50 % 15, 50 / 15, 9);
    EXPECT_EQ(state.curnode, 51);
    unplay();
    state.backmovelist();

    EXPECT_EQ(state.roomfor(14, 14), Room::nochildslot);
    EXPECT_EQ(state.roomfor(0, 0), Room::follow);
    shown.calls.clear();
    state.movehist[1] = {14, 14};
    state.addmovelist(5);
    EXPECT_EQ(state.curnode, 0);
    EXPECT_EQ(state.nodecount, 101);
    EXPECT_TRUE(shown.calls.empty());
}

// With every record in use a new move is refused and nothing changes; following still works.
TEST_F(TreeTest, FullTableRefusesNewNodes) {
    play(7, 7, 50);
    unplay();
    state.backmovelist();
    state.nodecount = core::maxnodes;
    EXPECT_EQ(state.roomfor(7, 7), Room::follow);
    EXPECT_EQ(state.roomfor(8, 8), Room::norecord);
    state.movehist[1] = {8, 8};
    state.addmovelistex(5);
    EXPECT_EQ(state.curnode, 0);
    EXPECT_EQ(node(0).next[1], 0);
    EXPECT_EQ(state.nodecount, core::maxnodes);
}

}  // namespace
