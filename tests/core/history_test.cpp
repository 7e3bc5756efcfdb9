// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of every change of the book: new moves, stored scores and deletes, alone and
// mixed; what the board shows afterwards; and a history that no longer matches the tree.

#include "core/editor_state.h"
#include "core/history.h"
#include "core/tree_walk.h"

#include "support/score_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using core::Step;

using Recorder = testsupport::ScoreRecorder;

// Cells as the board labels them: column a..o from the left, row 1..15 from the bottom.
std::string name(int x, int y) {
    return std::string(1, static_cast<char>('a' + x)) + std::to_string(15 - y);
}
std::pair<int, int> cell(const std::string& text) {
    return {text[0] - 'a', 15 - std::stoi(text.substr(1))};
}
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

class HistoryTest : public ::testing::Test {
public:
    // The book every test starts from, lines in slot order.
    const std::vector<std::string> original = {
        "h8:50 i9:60 j10:70", "h8:50 g9:65", "h8:50 i7:55", "d4:40", "l12:45",
    };

    void SetUp() override {
        for (const std::string& line : original) {
            empty();
            for (const std::string& move : words(line)) {
                const auto colon = move.find(':');
                play(move.substr(0, colon), std::stoi(move.substr(colon + 1)), false);
            }
        }
        empty();
        history.clear();
        shown.calls.clear();
    }

    void empty() {
        for (auto& column : state.board) {
            column.fill(0);
        }
        state.movehist.fill({});
        state.moveno = 1;
        state.curnode = 0;
    }
    // Places the next stone the way the board does and enters it into the tree; a move new to
    // the tree is noted in the history.
    void play(const std::string& at, int value = 11, bool show = true) {
        const auto [x, y] = cell(at);
        state.movehist[static_cast<std::size_t>(state.moveno)] = {static_cast<std::uint8_t>(x),
                                                                  static_cast<std::uint8_t>(y)};
        state.board[x][y] = static_cast<std::uint8_t>(state.moveno);
        const std::int32_t records = state.nodecount;
        if (show) {
            state.addmovelist(value);
        } else {
            state.addmovelistex(value);
        }
        if (state.nodecount != records) {
            history.entered(state);
        }
        ++state.moveno;
    }
    // A line played as Ctrl+V plays it: one step, its first new move noted, the rest below it.
    void paste(const std::string& line) {
        empty();
        bool noted = false;
        for (const std::string& at : words(line)) {
            const auto [x, y] = cell(at);
            state.movehist[static_cast<std::size_t>(state.moveno)] = {static_cast<std::uint8_t>(x),
                                                                      static_cast<std::uint8_t>(y)};
            state.board[x][y] = static_cast<std::uint8_t>(state.moveno);
            const std::int32_t records = state.nodecount;
            state.addmovelist(11);
            if (state.nodecount != records && !noted) {
                history.entered(state);
                noted = true;
            }
            ++state.moveno;
        }
    }
    // "修改当前着法评分" on the current move.
    void store(int score) {
        core::movenode& node = state.movelist[static_cast<std::size_t>(state.curnode)];
        history.scored(state.curnode, node.score, score);
        node.score = static_cast<std::uint8_t>(score);
    }
    // From the empty board along a line of cells, following or creating.
    void go(const std::string& line) {
        empty();
        for (const std::string& at : words(line)) {
            play(at);
        }
    }
    // "删除当前点" on the last stone of the line: the stone comes off, the move is detached.
    void remove(const std::string& line) {
        go(line);
        history.deleting(state);
        --state.moveno;
        const auto h = state.movehist[static_cast<std::size_t>(state.moveno)];
        state.board[h.x][h.y] = 0;
        state.movehist[static_cast<std::size_t>(state.moveno)] = {};
        state.delmovelist();
    }
    Step undo() { return history.undo(state, &shown); }
    Step redo() { return history.redo(state, &shown); }
    core::TreeShape shape() const {
        core::TreeShape out;
        core::treeshape(state, out);
        return out;
    }

    // The record a line of cells leads to from the root, or -1.
    int nodeat(const std::string& line) const {
        int n = 0;
        for (const std::string& at : words(line)) {
            const auto [x, y] = cell(at);
            int found = -1;
            for (const std::int32_t k : state.movelist[static_cast<std::size_t>(n)].next) {
                const core::movenode& c = state.movelist[static_cast<std::size_t>(k)];
                if (k != 0 && c.x == x && c.y == y) {
                    found = k;
                }
            }
            if (found < 0) {
                return -1;
            }
            n = found;
        }
        return n;
    }
    // A node's child slots in order up to the last one in use, "-" for an empty slot.
    std::string slots(int n) const {
        const auto& next = state.movelist[static_cast<std::size_t>(n)].next;
        int last = core::maxchildren - 1;
        while (last >= 0 && next[static_cast<std::size_t>(last)] == 0) {
            --last;
        }
        std::string out;
        for (int j = 0; j <= last; ++j) {
            const std::int32_t k = next[static_cast<std::size_t>(j)];
            const core::movenode& c = state.movelist[static_cast<std::size_t>(k)];
            out += (j > 0 ? " " : "") + (k == 0 ? std::string("-") : name(c.x, c.y));
        }
        return out;
    }
    // Every line of the attached tree with its scores, in slot order.
    std::vector<std::string> book() const {
        std::vector<std::string> lines;
        std::function<void(int, const std::string&)> walk = [&](int n, const std::string& line) {
            bool leaf = true;
            for (const std::int32_t k : state.movelist[static_cast<std::size_t>(n)].next) {
                if (k == 0) {
                    continue;
                }
                leaf = false;
                const core::movenode& c = state.movelist[static_cast<std::size_t>(k)];
                walk(k, line + (line.empty() ? "" : " ") + name(c.x, c.y) + ":" +
                            std::to_string(c.score));
            }
            if (leaf && n != 0) {
                lines.push_back(line);
            }
        };
        walk(0, "");
        return lines;
    }
    // The stones on the board in move order, checked against the board array.
    std::string position() const {
        std::string out;
        for (int k = 1; k < state.moveno; ++k) {
            const auto h = state.movehist[static_cast<std::size_t>(k)];
            EXPECT_EQ(state.board[h.x][h.y], k) << "stone " << k;
            out += (k > 1 ? " " : "") + name(h.x, h.y);
        }
        int stones = 0;
        for (const auto& column : state.board) {
            for (const std::uint8_t n : column) {
                stones += n != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(stones, state.moveno - 1);
        return out;
    }
    // Enters new moves under the line, never on the cells of avoid, until its last move has no
    // free child slot.
    void fill(const std::string& line, const std::string& avoid) {
        const int parent = nodeat(line);
        const auto& next = state.movelist[static_cast<std::size_t>(parent)].next;
        const std::vector<std::string> skip = words(line + " " + avoid);
        for (int c = 0; c < 225 && std::count(next.begin(), next.end(), 0) > 0; ++c) {
            const std::string at = name(c % 15, c / 15);
            if (std::find(skip.begin(), skip.end(), at) == skip.end()) {
                go(line + " " + at);
            }
        }
    }
    // The cells of a line written with scores.
    static std::string cellsof(const std::string& line) {
        std::string out;
        for (const std::string& m : words(line)) {
            out += (out.empty() ? "" : " ") + m.substr(0, m.find(':'));
        }
        return out;
    }

    Recorder shown;
    core::EditorState state{&shown};
    core::History history;
};

// What one change leaves, undone and redone: the tree slot for slot as before, then as after,
// and the board on the move concerned each time, its score shown bar first.
struct Case {
    const char* name;
    std::function<void(HistoryTest&)> prepare;  // before the change, not noted
    std::function<void(HistoryTest&)> change;
    const char* undone;  // the stones on the board after the undo
    const char* redone;  // and after the redo
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}
std::string casename(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

void nothing(HistoryTest&) {}

class OneChange : public HistoryTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OneChange, UndoneAndRedone) {
    const Case& c = GetParam();
    c.prepare(*this);
    history.clear();
    const std::vector<std::string> read = book();
    // The tree's shape and the root's score, which no book holds but the history undoes too.
    const auto tree = [&] { return std::pair(shape(), int{state.movelist[0].score}); };
    const auto before = tree();
    c.change(*this);
    const auto after = tree();
    ASSERT_NE(after, before);
    ASSERT_EQ(history.undoable(), 1u);
    go("l12");  // the board elsewhere: the step brings it to the move concerned
    shown.calls.clear();

    ASSERT_EQ(undo(), Step::done);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(book(), read);
    EXPECT_EQ(position(), c.undone);
    EXPECT_EQ(state.curnode, nodeat(c.undone));
    const auto scoreof = [&] {
        return std::to_string(state.movelist[static_cast<std::size_t>(state.curnode)].score);
    };
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"bar " + scoreof(), "text " + scoreof()}));
    EXPECT_EQ(history.undoable(), 0u);
    EXPECT_EQ(history.redoable(), 1u);

    go("d4");
    shown.calls.clear();
    ASSERT_EQ(redo(), Step::done);
    EXPECT_EQ(tree(), after);
    EXPECT_EQ(position(), c.redone);
    EXPECT_EQ(state.curnode, nodeat(c.redone));
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"bar " + scoreof(), "text " + scoreof()}));
    EXPECT_EQ(redo(), Step::nothing);
    ASSERT_EQ(undo(), Step::done);
    EXPECT_EQ(tree(), before);
}

INSTANTIATE_TEST_SUITE_P(
    History, OneChange,
    ::testing::Values(
        // A new move goes out of the tree: the board shows the position it was entered in.
        Case{"NewMove", nothing, [](HistoryTest& f) { f.go("h8 i9 k11"); }, "h8 i9", "h8 i9 k11"},
        Case{"NewFirstMove", nothing, [](HistoryTest& f) { f.go("a1"); }, "", "a1"},
        Case{"NewMoveInAHole", [](HistoryTest& f) { f.remove("h8 g9"); },
             [](HistoryTest& f) { f.go("h8 a1"); },  // into g9's empty slot
             "h8", "h8 a1"},
        Case{"Score", nothing,
             [](HistoryTest& f) {
                 f.go("h8 g9");
                 f.store(90);
             },
             "h8 g9", "h8 g9"},
        // The empty board's score is no move's; it is a change all the same.
        Case{"RootScore", nothing,
             [](HistoryTest& f) {
                 f.empty();
                 f.store(7);
             },
             "", ""},
        Case{"Delete", nothing, [](HistoryTest& f) { f.remove("h8 i9"); }, "h8 i9", "h8"},
        Case{"DeleteOfAFirstMoveWithItsSubtree", nothing, [](HistoryTest& f) { f.remove("h8"); },
             "h8", ""}),
    casename);

// Storing the score a move has is no change, and following the book enters nothing.
TEST_F(HistoryTest, NoChangeNoStep) {
    go("h8 i9 j10");
    store(70);
    EXPECT_EQ(history.undoable(), 0u);
    shown.calls.clear();
    EXPECT_EQ(undo(), Step::nothing);
    EXPECT_EQ(redo(), Step::nothing);
    EXPECT_TRUE(shown.calls.empty());
    EXPECT_EQ(position(), "h8 i9 j10");
}

// A changed note is a step the caller takes itself: undone and redone, the tree stays slot for
// slot as it is (its move's siblings and its parent's other moves too) and the board shows the
// move it belongs to.
TEST_F(HistoryTest, ANotedStepLeavesTheTree) {
    go("h8 i9");
    history.noted(state, 7);
    const auto tree = shape();
    const std::vector<std::string> read = book();
    go("l12");
    ASSERT_EQ(history.nextundo(), core::Change::noted);
    EXPECT_EQ(history.undotag(), 7u);
    ASSERT_EQ(undo(), Step::done);
    EXPECT_EQ(shape(), tree);
    EXPECT_EQ(book(), read);
    EXPECT_EQ(position(), "h8 i9");
    go("d4");
    ASSERT_EQ(redo(), Step::done);
    EXPECT_EQ(shape(), tree);
    EXPECT_EQ(position(), "h8 i9");
}

// A long mixed run of changes (new moves, scores, deletes, in random places) undone step by step
// passes back through every tree it went through, slot for slot, to the book read; redone, it
// passes through them again to the last.
TEST_F(HistoryTest, MixedChangesUndoneAndRedoneThroughEveryTree) {
    std::mt19937 rng(19);
    std::vector<core::TreeShape> trees{shape()};
    std::vector<std::string> lines;
    for (const std::string& line : original) {
        lines.push_back(cellsof(line));
    }
    for (int i = 0; i < 300; ++i) {
        const std::string& line = lines[rng() % lines.size()];
        std::vector<std::string> cells = words(line);
        const std::size_t depth = rng() % cells.size() + 1;
        cells.resize(depth);
        std::string at;
        for (const std::string& c : cells) {
            at += (at.empty() ? "" : " ") + c;
        }
        switch (rng() % 3) {
        case 0: {  // a new move under that position, on a cell its line does not hold
            go(at);
            std::string next;
            do {
                next = name(static_cast<int>(rng() % 15), static_cast<int>(rng() % 15));
            } while (std::find(cells.begin(), cells.end(), next) != cells.end());
            play(next);
            lines.push_back(at + " " + next);
            break;
        }
        case 1:
            go(at);
            store(static_cast<int>(rng() % 101));
            break;
        default:
            if (nodeat(at) < 0) {
                continue;
            }
            remove(at);
            break;
        }
        if (shape() != trees.back()) {
            trees.push_back(shape());
        }
        // Lines whose moves are gone are chosen no more.
        std::erase_if(lines, [&](const std::string& l) { return nodeat(l) < 0; });
        if (lines.empty()) {
            lines.push_back("a1");
            go("a1");
            trees.push_back(shape());
        }
    }
    // Every step changed the tree.
    ASSERT_EQ(trees.size(), history.undoable() + 1);
    ASSERT_GT(trees.size(), 200u);
    for (std::size_t at = trees.size() - 1; at > 0; --at) {
        ASSERT_EQ(undo(), Step::done);
        ASSERT_TRUE(shape() == trees[at - 1]) << "undo to tree " << at - 1;
    }
    EXPECT_EQ(book(), original);
    EXPECT_EQ(undo(), Step::nothing);
    for (std::size_t at = 1; at < trees.size(); ++at) {
        ASSERT_EQ(redo(), Step::done);
        ASSERT_TRUE(shape() == trees[at]) << "redo to tree " << at;
    }
    EXPECT_EQ(redo(), Step::nothing);
}

// A change after an undo drops what was undone: it cannot be redone over the new tree.
TEST_F(HistoryTest, NewChangeDropsTheUndone) {
    go("h8 i9 k11");
    go("h8 i9 k11 a1");
    remove("d4");
    ASSERT_EQ(undo(), Step::done);
    ASSERT_EQ(undo(), Step::done);
    EXPECT_EQ(history.redoable(), 2u);
    go("h8 g9");
    store(12);
    EXPECT_EQ(history.redoable(), 0u);
    EXPECT_EQ(redo(), Step::nothing);
    EXPECT_EQ(undo(), Step::done);  // the score
    EXPECT_EQ(undo(), Step::done);  // k11
    EXPECT_EQ(book(), original);
    EXPECT_EQ(undo(), Step::nothing);
}

// Deletes in different parts of the tree come back last first, each as the current move, the
// tree slot for slot as it was; a child deleted before its parent comes back under it.
TEST_F(HistoryTest, DeletesComeBackInReverseOrder) {
    const core::TreeShape read = shape();
    remove("h8 i9 j10");
    remove("d4");
    remove("h8 g9");
    remove("h8 i9");
    EXPECT_EQ(slots(0), "h8 - l12");
    EXPECT_EQ(slots(nodeat("h8")), "- - i7");
    for (const std::string line : {"h8 i9", "h8 g9", "d4", "h8 i9 j10"}) {
        ASSERT_EQ(undo(), Step::done) << line;
        EXPECT_EQ(position(), line);
    }
    EXPECT_EQ(shape(), read);
    EXPECT_EQ(state.movelist[static_cast<std::size_t>(state.curnode)].score, 70);
}

// A step that finds the tree otherwise than it left it (the tables changed behind the history's
// back) changes nothing, not the board either, and ends the history.
struct Meddle {
    const char* name;
    std::function<void(HistoryTest&)> change;  // a recorded change
    std::function<void(HistoryTest&)> meddle;  // then an unrecorded one
    bool redo;                                 // the change undone first, then redone
};
void PrintTo(const Meddle& m, std::ostream* out) {
    *out << m.name;
}

class StaleStep : public HistoryTest, public ::testing::WithParamInterface<Meddle> {
public:
    std::int32_t& slot(const std::string& line, int j) {
        return state.movelist[static_cast<std::size_t>(nodeat(line))]
            .next[static_cast<std::size_t>(j)];
    }
};

TEST_P(StaleStep, ChangesNothing) {
    const Meddle& m = GetParam();
    m.change(*this);
    if (m.redo) {
        ASSERT_EQ(undo(), Step::done);
    }
    m.meddle(*this);
    go("l12");
    const core::TreeShape meddled = shape();
    shown.calls.clear();
    EXPECT_EQ(m.redo ? redo() : undo(), Step::stale);
    EXPECT_EQ(shape(), meddled);
    EXPECT_EQ(position(), "l12");
    EXPECT_TRUE(shown.calls.empty());
    EXPECT_EQ(history.undoable() + history.redoable(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    History, StaleStep,
    ::testing::Values(
        Meddle{"DeletedMovesSlotTaken", [](HistoryTest& f) { f.remove("h8 g9"); },
               [](HistoryTest& f) { static_cast<StaleStep&>(f).slot("h8", 1) = f.nodeat("d4"); },
               false},
        Meddle{"NewMoveDetached", [](HistoryTest& f) { f.go("h8 a1"); },
               [](HistoryTest& f) { static_cast<StaleStep&>(f).slot("h8", 3) = 0; }, false},
        Meddle{"ScoreChanged",
               [](HistoryTest& f) {
                   f.go("d4");
                   f.store(3);
               },
               [](HistoryTest& f) {
                   f.state.movelist[static_cast<std::size_t>(f.nodeat("d4"))].score = 4;
               },
               false},
        Meddle{"LineAboveCut", [](HistoryTest& f) { f.go("h8 i9 j10 a1"); },
               [](HistoryTest& f) { static_cast<StaleStep&>(f).slot("h8", 0) = 0; }, false},
        Meddle{"UndoneDeleteDetachedAgain", [](HistoryTest& f) { f.remove("h8 i7"); },
               [](HistoryTest& f) { static_cast<StaleStep&>(f).slot("h8", 2) = 0; }, true}),
    [](const ::testing::TestParamInfo<Meddle>& param) { return std::string(param.param.name); });

}  // namespace

// After the merge at a save brought the lines of the book on disk into the tree, a step that
// would take a move that book holds out of the tree would take the other side's work with it (and
// the next save would drop it): such a step is stale, and the tree keeps every line. A step whose
// move the book on disk lacks is undone and redone as before.
struct Merge {
    const char* name;
    std::function<void(HistoryTest&)> change;  // recorded before the merge
    std::vector<std::string> disk;             // the lines of the book on disk
    bool redo;                                 // the step taken next is a redo
    Step step;
};
void PrintTo(const Merge& m, std::ostream* out) {
    *out << m.name;
}

class MergedStep : public HistoryTest, public ::testing::WithParamInterface<Merge> {
public:
    // What the merge does to the tables: the disk's lines entered behind the history's back,
    // new moves in fresh records, and the records it found already in the tree told to the
    // history.
    void merge(const std::vector<std::string>& disk) {
        std::vector<std::int32_t> held;
        for (const std::string& line : disk) {
            empty();
            for (const std::string& at : words(line)) {
                const std::int32_t records = state.nodecount;
                const auto [x, y] = cell(at);
                state.movehist[static_cast<std::size_t>(state.moveno)] = {
                    static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
                state.board[x][y] = static_cast<std::uint8_t>(state.moveno);
                state.addmovelistex(33);
                if (state.nodecount == records) {
                    held.push_back(state.curnode);
                }
                ++state.moveno;
            }
        }
        history.shared(held);
        go("l12");
    }
};

TEST_P(MergedStep, TakesNoLineOfTheBookOnDisk) {
    const Merge& m = GetParam();
    m.change(*this);
    merge(m.disk);
    const core::TreeShape merged = shape();
    shown.calls.clear();
    ASSERT_EQ(m.redo ? redo() : undo(), m.step);
    if (m.step == Step::stale) {
        EXPECT_EQ(shape(), merged);
        EXPECT_EQ(position(), "l12");
        EXPECT_TRUE(shown.calls.empty());
        EXPECT_EQ(history.undoable() + history.redoable(), 0u);
    }
    // Whatever the step did, every line the disk held is in the tree.
    for (const std::string& line : m.disk) {
        EXPECT_GE(nodeat(line), 0) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    History, MergedStep,
    ::testing::Values(
        // Both sides added a1, the other with a line below it.
        Merge{"NewMoveWithTheirLineBelow",
              [](HistoryTest& f) { f.go("h8 a1"); },
              {"h8 a1 b2"},
              false,
              Step::stale},
        // Both added the same move and nothing more.
        Merge{"NewMoveTheyAddedToo",
              [](HistoryTest& f) { f.go("h8 a1"); },
              {"h8 a1"},
              false,
              Step::stale},
        // A pasted line is one step: its first new move is the one the disk holds.
        Merge{"PastedLineTheyHold",
              [](HistoryTest& f) { f.paste("d4 a1 b2"); },
              {"d4 a1"},
              false,
              Step::stale},
        Merge{"PastedLineTheyLack",
              [](HistoryTest& f) { f.paste("d4 a1 b2"); },
              {"d4 c3"},
              false,
              Step::done},
        // A delete undone, then a merge of a book that holds the move: redoing the delete would
        // drop it.
        Merge{"DeleteRedoneOverTheirMove",
              [](HistoryTest& f) {
                  f.remove("h8 i7");
                  ASSERT_EQ(f.history.undo(f.state, nullptr), Step::done);
              },
              {"h8 i7 c3"},
              true,
              Step::stale},
        // The disk holds only the line above the new move: undone as before.
        Merge{"NewMoveTheyLack",
              [](HistoryTest& f) { f.go("h8 a1"); },
              {"h8 i9 c3"},
              false,
              Step::done},
        // A new move undone before the merge was not in the tree the merge saw, and the disk
        // lacks it: redone as before.
        Merge{"NewMoveUndoneThenMerged",
              [](HistoryTest& f) {
                  f.go("h8 a1");
                  ASSERT_EQ(f.history.undo(f.state, nullptr), Step::done);
              },
              {"h8 i9"},
              true,
              Step::done}),
    [](const ::testing::TestParamInfo<Merge>& param) { return std::string(param.param.name); });

// A change made after the merge is the user's own: deleting a move the disk holds, undone and
// redone, works as any delete.
TEST_F(HistoryTest, ChangesAfterAMergeAreTheUsers) {
    go("h8 a1");
    history.shared({nodeat("h8"), nodeat("h8 a1")});
    remove("h8 a1");
    ASSERT_EQ(undo(), Step::done);
    EXPECT_GE(nodeat("h8 a1"), 0);
    ASSERT_EQ(redo(), Step::done);
    EXPECT_LT(nodeat("h8 a1"), 0);
}

// The lines of another book added as one change (an added file, work left aside taken back):
// one undo takes all of them out, one redo puts them back, and a history that no longer
// matches one of them changes none of them.
TEST_F(HistoryTest, LinesAddedTogetherAreOneStep) {
    go("h8 c3");
    const core::TreeShape before = shape();
    // As graft adds "h8 k11 l12" and "a1 b2": new moves under h8 and the root, and below them.
    std::vector<std::pair<std::int32_t, int>> slots;
    const auto add = [&](const std::string& line) {
        empty();
        bool first = true;
        for (const std::string& at : words(line)) {
            const std::int32_t parent = state.curnode;
            const std::int32_t records = state.nodecount;
            const auto [x, y] = cell(at);
            state.movehist[static_cast<std::size_t>(state.moveno)] = {static_cast<std::uint8_t>(x),
                                                                      static_cast<std::uint8_t>(y)};
            state.board[x][y] = static_cast<std::uint8_t>(state.moveno);
            state.addmovelistex(20);
            ++state.moveno;
            if (state.nodecount != records && first) {
                const auto& next = state.movelist[static_cast<std::size_t>(parent)].next;
                slots.emplace_back(
                    parent, static_cast<int>(std::find(next.begin(), next.end(), state.curnode) -
                                             next.begin()));
                first = false;
            }
        }
    };
    add("h8 k11 l12");
    add("a1 b2");
    history.grafted(state, slots);
    const core::TreeShape after = shape();
    ASSERT_EQ(history.undoable(), 2u);  // the move c3 and the added lines
    go("d4");

    ASSERT_EQ(undo(), Step::done);
    EXPECT_EQ(shape(), before);
    EXPECT_EQ(position(), "h8");  // where the first added line left the tree
    EXPECT_EQ(history.undoable(), 1u);
    ASSERT_EQ(redo(), Step::done);
    EXPECT_EQ(shape(), after);
    EXPECT_EQ(position(), "h8");
    EXPECT_EQ(redo(), Step::nothing);

    // a1's slot taken behind the history's back: neither line comes out.
    ASSERT_EQ(undo(), Step::done);
    state.movelist[0].next[static_cast<std::size_t>(slots[1].second)] = nodeat("d4");
    const core::TreeShape meddled = shape();
    EXPECT_EQ(redo(), Step::stale);
    EXPECT_EQ(shape(), meddled);
    EXPECT_LT(nodeat("h8 k11"), 0);
}
