// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_diff.h"

#include "library/exchange/book_text.h"
#include "support/outline_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The differences as the tool prints them, without its "(+N below)": "- h8 i9 +2", "+ g9",
// "~ h8: 50 -> 55".
std::vector<std::string> differences(const std::string& a, const std::string& b) {
    // Kept by name because the indices in each difference point into these two outlines, and a row
    // needs the path, score and subtree end found there.
    const library::Outline ta = testsupport::outlineof(a);
    const library::Outline tb = testsupport::outlineof(b);
    std::vector<std::string> rows;
    for (const library::Difference& d : library::difference(ta, tb)) {
        switch (d.kind) {
        case library::Difference::Kind::onlya:
            // The end index is one past the subtree's last move, so subtracting the move's own
            // index and 1 leaves the moves below it: h8 over i9, j10 and g9 ends 4 after itself,
            // giving +3.
            rows.push_back("- " + testsupport::ordersof(ta, {d.a})[0] + " +" +
                           std::to_string(ta[d.a].end - d.a - 1));
            break;
        case library::Difference::Kind::onlyb:
            rows.push_back("+ " + testsupport::ordersof(tb, {d.b})[0] + " +" +
                           std::to_string(tb[d.b].end - d.b - 1));
            break;
        case library::Difference::Kind::rescored:
            // A re-scored move has an index in each outline, and both must lead to the same path,
            // since the row prints only A's.
            EXPECT_EQ(testsupport::ordersof(ta, {d.a}), testsupport::ordersof(tb, {d.b}));
            rows.push_back("~ " + testsupport::ordersof(ta, {d.a})[0] + ": " +
                           std::to_string(ta[d.a].score) + " -> " + std::to_string(tb[d.b].score));
            break;
        }
    }
    // Rows stay in the order the differences came, unsorted, so the cases below pin that order
    // too.
    return rows;
}

TEST(Difference, MoveOrderByMoveOrder) {
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        std::vector<std::string> rows;
    };
    // Five moves: h8 is shared by the first two lines, and the last line's i9 is a separate
    // top-level move, not the i9 under h8. Hence removing everything gives two rows, h8 +3 and i9
    // +0.
    const char* book = "h8:50 i9:60 j10:70\nh8:50 g9:40\ni9:10\n";
    const std::vector<Case> cases = {
        {"identical", book, book, {}},
        {"both empty", "", "", {}},
        {"children in another order", book, "i9:10\nh8:50 g9:40\nh8:50 i9:60 j10:70\n", {}},
        {"a line added",
         book,
         "h8:50 i9:60 j10:70 k11:1\nh8:50 g9:40\ni9:10\n",
         {"+ h8 i9 j10 k11 +0"}},
        {"a subtree only in B, listed once",
         book,
         "h8:50 i9:60 j10:70\nh8:50 g9:40\ni9:10\n"
         "a1:1 b1:1 c1:1\na1:1 b2:1\n",
         {"+ a1 +3"}},
        {"a subtree removed", book, "h8:50 g9:40\ni9:10\n", {"- h8 i9 +1"}},
        {"everything removed", book, "", {"- h8 +3", "- i9 +0"}},
        {"re-scored",
         book,
         "h8:55 i9:60 j10:71\nh8:55 g9:40\ni9:10\n",
         {"~ h8: 50 -> 55", "~ h8 i9 j10: 70 -> 71"}},
        // Under a move in both, A's continuations in A's order, then B's own in B's order.
        {"rows in save order",
         "h8:1 i9:1\nh8:1 g9:1\nh8:1 f9:1\nk3:1\n",
         "h8:2 e9:1\nh8:2 g9:1 g10:1\nh8:2 d9:1\n",
         {"~ h8: 1 -> 2", "- h8 i9 +0", "+ h8 g9 g10 +0", "- h8 f9 +0", "+ h8 e9 +0", "+ h8 d9 +0",
          "- k3 +0"}},
    };
    for (const Case& c : cases) {
        // Compares whole lists, so a missing, extra or misplaced row fails the case, and the
        // remaining cases still run.
        EXPECT_EQ(differences(c.a, c.b), c.rows) << c.name;
    }
}

}  // namespace
