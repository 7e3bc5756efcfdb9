// Taking back "删除当前点": where a detached move goes back, when it cannot, and what the board
// shows afterwards.

#include "core/delete_history.h"
#include "core/editor_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using core::Undelete;

class Recorder : public core::ScoreDisplay {
public:
    void setBarValue(int value) override { calls.push_back("bar " + std::to_string(value)); }
    void setText(const std::string& text) override { calls.push_back("text " + text); }
    std::vector<std::string> calls;
};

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

class DeleteHistoryTest : public ::testing::Test {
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
    // Places the next stone the way the board does and enters it into the tree.
    void play(const std::string& at, int value = 11, bool show = true) {
        const auto [x, y] = cell(at);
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
        history.remember(state);
        --state.moveno;
        const auto h = state.movehist[static_cast<std::size_t>(state.moveno)];
        state.board[h.x][h.y] = 0;
        state.movehist[static_cast<std::size_t>(state.moveno)] = {};
        state.delmovelist();
    }
    Undelete undo() { return history.undo(state, &shown); }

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
    core::DeleteHistory history;
};

struct Case {
    const char* name;
    const char* deleted;                                // the line whose last move is deleted
    std::function<void(DeleteHistoryTest&)> meanwhile;  // what happens before the take-back
    Undelete result;
    const char* parentslots;  // the parent's first slots afterwards
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}
std::string casename(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

class TakeBack : public DeleteHistoryTest, public ::testing::WithParamInterface<Case> {};

// One delete, something done meanwhile, one take-back. A restored move is back with everything
// below it and becomes the current move; a refused one changes nothing and is forgotten.
TEST_P(TakeBack, OneDelete) {
    const Case& c = GetParam();
    const int node = nodeat(c.deleted);
    const std::string deleted = c.deleted;
    const auto space = deleted.rfind(' ');
    const int parent = nodeat(space == std::string::npos ? "" : deleted.substr(0, space));
    remove(c.deleted);
    c.meanwhile(*this);
    const std::vector<std::string> before = book();
    const auto moveno = state.moveno;
    const auto curnode = state.curnode;
    const std::string shownbefore = position();
    shown.calls.clear();

    EXPECT_EQ(undo(), c.result);
    EXPECT_EQ(slots(parent).substr(0, std::string(c.parentslots).size()), c.parentslots);
    EXPECT_TRUE(history.empty());
    if (c.result == Undelete::restored) {
        EXPECT_EQ(state.curnode, node);
        EXPECT_EQ(nodeat(c.deleted), node);
        EXPECT_EQ(position(), c.deleted);
        EXPECT_EQ(state.moveno, static_cast<int>(words(c.deleted).size()) + 1);
        const std::string score =
            std::to_string(state.movelist[static_cast<std::size_t>(node)].score);
        EXPECT_EQ(shown.calls, (std::vector<std::string>{"bar " + score, "text " + score}));
        // Every original line through the move is back as it was.
        const std::vector<std::string> now = book();
        for (const std::string& line : original) {
            if ((cellsof(line) + " ").rfind(std::string(c.deleted) + " ", 0) == 0) {
                EXPECT_NE(std::find(now.begin(), now.end(), line), now.end()) << line;
            }
        }
    } else {
        EXPECT_EQ(book(), before);
        EXPECT_EQ(state.moveno, moveno);
        EXPECT_EQ(state.curnode, curnode);
        EXPECT_EQ(position(), shownbefore);
        EXPECT_TRUE(shown.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    DeleteHistory, TakeBack,
    ::testing::Values(
        Case{"IntoItsEmptySlot", "h8 i9", [](DeleteHistoryTest&) {}, Undelete::restored,
             "i9 g9 i7"},
        Case{"FirstMoveIntoItsEmptySlot", "d4", [](DeleteHistoryTest&) {}, Undelete::restored,
             "h8 d4 l12"},
        // Another move took the slot: it and the later children move up to the first free slot.
        Case{"SlotTakenByAnotherMove", "h8 i9", [](DeleteHistoryTest& f) { f.go("h8 f10"); },
             Undelete::restored, "i9 f10 g9 i7"},
        // Only a slot below is free: the children between move down instead, order kept.
        Case{"SlotTakenAndOnlyASlotBelowFree", "h8 g9",
             [](DeleteHistoryTest& f) {
                 f.fill("h8", "g9");
                 const int h8 = f.nodeat("h8");
                 f.state.movelist[static_cast<std::size_t>(h8)].next[0] = 0;  // i9 gone
             },
             Undelete::restored, "g9 a15 i7 b15"},
        Case{"SameCellPlayedAgain", "h8 i9", [](DeleteHistoryTest& f) { f.go("h8 i9"); },
             Undelete::samecell, "i9 g9 i7"},
        Case{"ParentFull", "h8 g9", [](DeleteHistoryTest& f) { f.fill("h8", "g9"); },
             Undelete::noslot, "i9 a15 i7 b15"}),
    casename);

// Another move on the cell is found in whichever slot it took; the delete before it then comes
// back into its own slot, moving that move up.
TEST_F(DeleteHistoryTest, SameCellFoundInAnySlot) {
    remove("h8 g9");
    remove("h8 i7");
    go("h8 i7");  // into the lowest free slot, g9's
    EXPECT_EQ(slots(nodeat("h8")), "i9 i7");
    EXPECT_EQ(undo(), Undelete::samecell);
    EXPECT_EQ(slots(nodeat("h8")), "i9 i7");
    EXPECT_EQ(undo(), Undelete::restored);
    EXPECT_EQ(slots(nodeat("h8")), "i9 g9 i7");
    EXPECT_EQ(position(), "h8 g9");
}

// Deletes in different parts of the tree come back last first, each as the current move, and
// leave the tree slot for slot as it was.
TEST_F(DeleteHistoryTest, SeveralDeletesComeBackInReverseOrder) {
    const std::string rootslots = slots(0);
    const std::string h8slots = slots(nodeat("h8"));
    remove("h8 i9 j10");
    remove("d4");
    remove("h8 g9");
    EXPECT_EQ(slots(0), "h8 - l12");
    EXPECT_EQ(slots(nodeat("h8")), "i9 - i7");

    for (const std::string line : {"h8 g9", "d4", "h8 i9 j10"}) {
        ASSERT_EQ(undo(), Undelete::restored) << line;
        EXPECT_EQ(position(), line);
        EXPECT_EQ(state.curnode, nodeat(line));
    }
    EXPECT_EQ(book(), original);
    EXPECT_EQ(slots(0), rootslots);
    EXPECT_EQ(slots(nodeat("h8")), h8slots);

    shown.calls.clear();
    EXPECT_EQ(undo(), Undelete::nothing);
    EXPECT_EQ(position(), "h8 i9 j10");
    EXPECT_TRUE(shown.calls.empty());
}

// A child deleted before its parent: the parent comes back without it, then the child comes back
// under the parent.
TEST_F(DeleteHistoryTest, ChildThenParent) {
    remove("h8 i9 j10");
    remove("h8 i9");
    EXPECT_EQ(undo(), Undelete::restored);
    EXPECT_EQ(position(), "h8 i9");
    EXPECT_EQ(slots(nodeat("h8 i9")), "");
    EXPECT_EQ(undo(), Undelete::restored);
    EXPECT_EQ(position(), "h8 i9 j10");
    EXPECT_EQ(state.movelist[static_cast<std::size_t>(state.curnode)].score, 70);
    EXPECT_EQ(book(), original);
}

// A parent deleted with its subtree comes back with it whole, scores and child order included.
TEST_F(DeleteHistoryTest, SubtreeComesBackWhole) {
    remove("h8");
    EXPECT_EQ(book(), (std::vector<std::string>{"d4:40", "l12:45"}));
    EXPECT_EQ(undo(), Undelete::restored);
    EXPECT_EQ(position(), "h8");
    EXPECT_EQ(book(), original);
    EXPECT_EQ(shown.calls.back(), "text 50");
}

// A refused take-back is forgotten, so the next goes on to the delete before it; a move whose
// parent stays detached cannot come back, as nothing would lead to it from the empty board.
TEST_F(DeleteHistoryTest, RefusedTakeBackIsForgotten) {
    remove("h8 i9 j10");
    remove("h8 i9");
    go("h8 i9");  // i9 again: a new move with no continuations
    const std::vector<std::string> now = book();
    EXPECT_EQ(undo(), Undelete::samecell);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(undo(), Undelete::linegone);
    EXPECT_EQ(undo(), Undelete::nothing);
    EXPECT_EQ(book(), now);
    EXPECT_EQ(position(), "h8 i9");
}

}  // namespace
