// SPDX-License-Identifier: GPL-3.0-or-later
// The tree's shape tells exactly whether a save would write another book: for random books and
// edits of every kind, two trees have the same shape precisely when they save the same bytes.

#include "core/history.h"
#include "core/tree_walk.h"
#include "library/tree/book_format.h"

#include "support/book_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using core::EditorState;

// The moves the root leads to, found the way a save walks them.
std::vector<std::int32_t> attached(const EditorState& state) {
    // The root itself is never put in the result, so callers that pick from it always change a
    // real move. Nodes are recorded when their parent is taken off the stack: with children 1 and
    // 2 under the root, the list begins 1, 2, then goes on with the children of 2.
    std::vector<std::int32_t> nodes;
    std::vector<std::int32_t> pending{0};
    while (!pending.empty()) {
        const std::int32_t n = pending.back();
        pending.pop_back();
        for (const std::int32_t k : state.movelist[static_cast<std::size_t>(n)].next) {
            // A zero slot is empty, and used slots may have gaps between them, so the scan goes
            // through the whole array and doesn't stop at the first zero.
            if (k != 0) {
                nodes.push_back(k);
                pending.push_back(k);
            }
        }
    }
    return nodes;
}

core::movenode& rec(EditorState& state, std::int32_t node) {
    return state.movelist[static_cast<std::size_t>(node)];
}

// A node with at least two children, or -1.
std::int32_t withsiblings(const EditorState& state, std::mt19937& rng) {
    std::vector<std::int32_t> found;
    for (const std::int32_t n : attached(state)) {
        const auto& slots = state.movelist[static_cast<std::size_t>(n)].next;
        if (std::count_if(slots.begin(), slots.end(), [](std::int32_t k) { return k != 0; }) > 1)
            found.push_back(n);
    }
    // The check for an empty list also keeps the modulus from dividing by zero.
    return found.empty() ? -1 : found[rng() % found.size()];
}

struct Edit {
    std::string what;
    // What the byte comparison with the unedited book must give. The test checks this against real
    // saves before it relies on the edit.
    bool savesthesame;
    std::function<bool(EditorState&, std::mt19937&)> apply;  // false: not applicable to this tree
};

const std::vector<Edit>& edits() {
    static const std::vector<Edit> all = {
        {"another score for a move", false,
         [](EditorState& s, std::mt19937& rng) {
             // Not empty here: the random books have at least one line, and each line at least one
             // move.
             const auto nodes = attached(s);
             auto& n = rec(s, nodes[rng() % nodes.size()]);
             // Adds 1 to 200 modulo 256, so the score can't come back to its old value: 250 plus
             // 10 gives 4.
             n.score = static_cast<std::uint8_t>(n.score + 1 + rng() % 200);
             return true;
         }},
        {"a score for the empty board", true,
         [](EditorState& s, std::mt19937&) {
             rec(s, 0).score = static_cast<std::uint8_t>(rec(s, 0).score + 7);
             return true;
         }},
        {"a move detached", false,
         [](EditorState& s, std::mt19937& rng) {
             const auto nodes = attached(s);
             const std::int32_t n = nodes[rng() % nodes.size()];
             // Only the parent's link is cleared. The record and nodecount stay as they were, and
             // the whole subtree becomes unreachable from the root.
             for (auto& k : rec(s, rec(s, n).parent).next)
                 if (k == n)
                     k = 0;
             return true;
         }},
        {"a move detached and taken back", true,
         [](EditorState& s, std::mt19937& rng) {
             const auto nodes = attached(s);
             std::int32_t n = nodes[rng() % nodes.size()];
             // The board shows the move's line, as when the delete button is pressed.
             std::vector<std::int32_t> line;
             // Climbs from the move to the root, inserting at the front so that the line ends up
             // in playing order.
             for (std::int32_t k = n; k != 0; k = rec(s, k).parent)
                 line.insert(line.begin(), k);
             // movehist counts moves from 1, as in enterline: a line of three moves fills entries
             // 1 to 3 and moveno becomes 3.
             for (std::size_t i = 0; i < line.size(); ++i)
                 s.movehist[i + 1] = {rec(s, line[i]).x, rec(s, line[i]).y};
             s.moveno = static_cast<std::int16_t>(line.size());
             s.curnode = n;
             core::History history;
             // Called while the move is still in the tree, before delmovelist removes it, so that
             // undo can bring it back.
             history.deleting(s);
             s.delmovelist();
             return history.undo(s, nullptr) == core::Step::done;
         }},
        {"a new move", false,
         [](EditorState& s, std::mt19937&) {
             const std::int32_t leaf = [&] {
                 for (const std::int32_t n : attached(s)) {
                     const auto& slots = rec(s, n).next;
                     if (std::all_of(slots.begin(), slots.end(), [](auto k) { return k == 0; }))
                         return n;
                 }
                 return std::int32_t{0};
             }();
             // nodecount is the index of the next free record, which is reset before use so that
             // its links start empty.
             const std::int32_t k = s.nodecount++;
             rec(s, k) = core::movenode{};
             rec(s, k).parent = leaf;
             rec(s, k).x = 14;  // the random lines keep to the corner region
             rec(s, k).y = 14;
             rec(s, leaf).next[0] = k;
             return true;
         }},
        {"two continuations trade slots", false,
         [](EditorState& s, std::mt19937& rng) {
             const std::int32_t n = withsiblings(s, rng);
             if (n < 0)
                 return false;
             auto& slots = rec(s, n).next;
             // Both searches succeed because withsiblings promised two children. Slots 5, 0, 8
             // become 8, 0, 5.
             auto first = std::find_if(slots.begin(), slots.end(), [](auto k) { return k != 0; });
             auto second = std::find_if(first + 1, slots.end(), [](auto k) { return k != 0; });
             std::swap(*first, *second);
             return true;
         }},
        {"continuations move to other slots in the same order", true,
         [](EditorState& s, std::mt19937& rng) {
             const std::int32_t n = withsiblings(s, rng);
             if (n < 0)
                 return false;
             auto& slots = rec(s, n).next;
             std::vector<std::int32_t> children;
             for (auto& k : slots) {
                 if (k != 0)
                     children.push_back(k);
                 k = 0;
             }
             // Packs the children against the end of the array: two of them take the last two
             // slots, first one first.
             for (std::size_t i = 0; i < children.size(); ++i)
                 slots[core::maxchildren - children.size() + i] = children[i];
             return true;
         }},
    };
    return all;
}

TEST(TreeShape, EqualExactlyWhenTheSavedBytesAre) {
    std::mt19937 rng(20240611);
    int applied = 0;
    for (int book = 0; book < 40; ++book) {
        const auto lines = testsupport::randomlines(rng, 1 + static_cast<int>(rng() % 30), 12);
        auto original = std::make_unique<EditorState>();
        for (const auto& line : lines)
            testsupport::enterline(*original, line);
        core::TreeShape before;
        core::treeshape(*original, before);
        const library::Bytes saved = library::writebook(*original);
        for (const Edit& edit : edits()) {
            // Each edit gets a fresh tree from the same lines, so edits don't add up and before
            // and saved stay valid for all of them.
            auto edited = std::make_unique<EditorState>();
            for (const auto& line : lines)
                testsupport::enterline(*edited, line);
            if (!edit.apply(*edited, rng))
                continue;
            ++applied;
            core::TreeShape after;
            core::treeshape(*edited, after);
            const bool samebytes = library::writebook(*edited) == saved;
            EXPECT_EQ(samebytes, edit.savesthesame) << edit.what << ", book " << book;
            // Compared with the measured bytes, not with the table, so a wrong table entry and a
            // wrong shape fail separately.
            EXPECT_EQ(after == before, samebytes) << edit.what << ", book " << book;
        }
    }
    // Two of the seven edits need siblings. If the other five apply to all 40 books they give 200,
    // so passing 200 takes at least one sibling edit as well.
    EXPECT_GT(applied, 40 * 5);  // most books have a position with two continuations
}

// The empty tree has an empty shape, and a load of a saved tree gives the shape it was saved from.
TEST(TreeShape, EmptyTreeAndLoadedBook) {
    auto state = std::make_unique<EditorState>();
    core::TreeShape shape;
    core::treeshape(*state, shape);
    EXPECT_TRUE(shape.empty());

    std::mt19937 rng(7);
    for (const auto& line : testsupport::randomlines(rng, 25, 20))
        testsupport::enterline(*state, line);
    core::treeshape(*state, shape);
    auto loaded = std::make_unique<EditorState>();
    // A load that succeeds returns a value that tests false.
    ASSERT_FALSE(library::loadbook(library::writebook(*state), *loaded));
    core::TreeShape reloaded;
    core::treeshape(*loaded, reloaded);
    EXPECT_EQ(reloaded, shape);
    // One entry per move: nodecount includes the root, so a single line of three moves gives 4
    // records and a shape of 3. This holds because nothing was detached from this tree.
    EXPECT_EQ(shape.size(), static_cast<std::size_t>(state->nodecount - 1));
}

}  // namespace
