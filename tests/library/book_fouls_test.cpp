// SPDX-License-Identifier: GPL-3.0-or-later
// Black's moves onto renju's forbidden points in a book, each judged on its own line.

#include "library/analysis/book_fouls.h"

#include "support/outline_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each move is judged on the stones of its own line: i8 is a double three after i11 but not
// after i12 (a sibling line before it, whose stones the walk must take off), white may play it, and
// a line that goes on past a foul is judged on. Every node agrees with its move judged on its line
// alone.
TEST(BookFouls, EachMoveOnItsOwnLine) {
    const library::Outline tree = testsupport::outlineof("h8 a1 j8 a2 i10 a3 i12 a5 i8\n"
                                                         "h8 a1 j8 a2 i10 a3 i11 a5 i8 o15 g8\n"
                                                         "h8 a1 j8 a2 i10 a3 i11 i8\n"
                                                         "a1 h8 b1 h9 c1 h10 e1 h11 f1 h13 d1\n");
    const std::vector<core::Forbidden> found = library::fouls(tree, core::Rule::renju);
    ASSERT_EQ(found.size(), static_cast<std::size_t>(tree.size()));
    std::vector<std::string> foul;
    library::OrderText order(tree, false);
    for (std::int32_t n = 0; n < tree.size(); ++n) {
        const core::Forbidden why = found[static_cast<std::size_t>(n)];
        if (why != core::Forbidden::no) {
            foul.emplace_back(order.of(n));
        }
        // The same move judged on the stones of its line alone, put down afresh.
        std::vector<std::uint8_t> cells;
        for (std::int32_t at = n; at != 0; at = tree[at].parent) {
            cells.insert(cells.begin(), tree[at].cell);
        }
        core::Forbidden alone = core::Forbidden::no;
        if (cells.size() % 2 == 1) {
            core::Stones before;
            for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
                const library::Cell c = library::unpackpoint(cells[i]);
                before.put(c.x, c.y, i % 2 == 0 ? core::Stone::black : core::Stone::white);
            }
            const library::Cell last = library::unpackpoint(cells.back());
            alone = core::forbiddenat(before, last.x, last.y);
        }
        EXPECT_EQ(why, alone) << order.of(n);
    }
    EXPECT_EQ(foul, (std::vector<std::string>{"h8 a1 j8 a2 i10 a3 i11 a5 i8",
                                              "a1 h8 b1 h9 c1 h10 e1 h11 f1 h13 d1"}));
    EXPECT_EQ(found[static_cast<std::size_t>(tree.size() - 1)], core::Forbidden::overline);

    for (const core::Rule other : {core::Rule::freestyle, core::Rule::standard}) {
        const std::vector<core::Forbidden> none = library::fouls(tree, other);
        EXPECT_EQ(none, std::vector<core::Forbidden>(found.size(), core::Forbidden::no));
    }
}

}  // namespace
