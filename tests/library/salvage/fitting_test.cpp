// SPDX-License-Identifier: GPL-3.0-or-later
// Fitting what was read into the tables: records that as read would overfill a position or the
// node table are cut back to what other records bear out.

#include "salvage/salvage_support.h"

#include "tools/book_shapes.h"

#include <gtest/gtest.h>

namespace {

using namespace salvagetest;

// The records as read do not fit the tables, which a saved book always does: a damage framed
// unseen and made a node. With 101 continuations of a position, the records alone in their
// continuation keep only their moves up to it (any of them may be the damage), and the records
// next to the first of them go too; with more than 30 000 nodes, every record keeps only the moves
// another record shares.
TEST(SalvageDamage, TablesFull) {
    auto move = [](int cell, int score) {
        const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(cell));
        return library::Move{static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                             static_cast<std::uint8_t>(score)};
    };
    std::vector<Line> crowded;
    for (int a = 0; a < 101; ++a) {
        crowded.push_back({move(a, 10), move(224, 20)});
        if (a < 50) {
            crowded.push_back({move(a, 10), move(223, 30)});
        }
    }
    const Salvaged s = salvage(scrambled(testsupport::plainbook(crowded)));
    // First moves 0 to 47 with both their lines and 48 with its first: the three records
    // before 50, the first alone, go with it.
    EXPECT_EQ(s.lines, std::vector<Line>(crowded.begin(), crowded.begin() + 97));
    ASSERT_EQ(s.drops.size(), 54u);
    EXPECT_EQ(s.drops[2], "record 100 at byte 752: read soundly, but it lies just before damaged "
                          "bytes, which may begin inside it; its line is in the unsure book or among the lines kept");
    EXPECT_EQ(s.drops[3], "record 101 at byte 755: as read, the position after its first 0 "
                          "moves has more continuations than the 100 a save can write, so one of "
                          "them is damage that framed; no other record goes on from there as it "
                          "does; its line is in the unsure book or among the lines kept");

    // A full tree, one of whose moves is changed to a cell that makes a node more.
    static core::EditorState state;
    library::TreeBuilder empty;
    empty.install(state);
    shapes::randombook(state, core::maxnodes, 9, 12);
    ASSERT_EQ(state.nodecount, core::maxnodes);
    const Bytes plain = library::writebook(state);
    const std::size_t n = plain.size() / 2;
    library::TreeBuilder book;
    ASSERT_FALSE(library::parsebook(plain, book));
    Bytes file = scrambled(plain);
    // Record 2's last move becomes a cell no line uses there: a new leaf instead of a shared one
    // would not add a node, so take the first record whose last move another record shares.
    std::size_t at = 0;
    for (std::size_t p = 1, previous = 0; p < n && at == 0; p += plain[n + p - 1] + 1u) {
        if (previous != 0 && plain[n + p - 1] >= 2 && plain[n + previous - 1] > plain[n + p - 1]) {
            at = n + p + 1;  // its first move, shared with the line before it
        }
        previous = p;
    }
    ASSERT_NE(at, 0u);
    for (int cell = 0; cell < library::cellcount; ++cell) {
        setplain(file, at, cell);
        if (const auto fault =
                [&] {
                    Bytes check = file;
                    library::scramble(check);
                    return library::parsebook(check, book);
                }();
            fault && fault->kind == library::BookFault::Kind::toomanyrecords) {
            break;
        }
    }
    const Salvaged over = salvage(file);
    ASSERT_GT(over.report.dropcount, 0u);
    // Every line kept is a beginning of the book's (nothing invented), and the tables hold it.
    library::TreeBuilder original;
    ASSERT_FALSE(library::parsebook(plain, original));
    std::set<std::vector<int>> beginnings;
    for (const Line& l : testsupport::linesof(state)) {
        std::vector<int> key;
        for (const auto& m : l) {
            key.insert(key.end(), {m.x, m.y, m.score});
            beginnings.insert(key);
        }
    }
    for (const Line& l : over.lines) {
        std::vector<int> key;
        for (const auto& m : l) {
            key.insert(key.end(), {m.x, m.y, m.score});
        }
        EXPECT_TRUE(beginnings.count(key)) << "a line the book does not have";
    }
    EXPECT_EQ(over.drops.front().find("as read, the book needs more tree nodes than the 30000 a "
                                      "save can write"),
              over.drops.front().find("as read"));
}


}  // namespace

#include "library/rescue/salvage/fitting.h"

namespace {

using library::TreeBuilder;

TreeBuilder treeof(const std::vector<std::string>& lines) {
    TreeBuilder tree;
    for (const std::string& text : lines) {
        const Line l = line(text);
        tree.beginline();
        for (const auto& m : l) {
            EXPECT_EQ(tree.entermove(library::packpoint(m.x, m.y), m.score),
                      TreeBuilder::Status::ok);
        }
        tree.endline();
    }
    return tree;
}

std::vector<Line> linesoftree(const TreeBuilder& tree) {
    static core::EditorState state;
    tree.install(state);
    return testsupport::linesof(state);
}

// Of trees read with half lengths borne out alike, a move is kept only where every tree holds
// it with the same score (a score that differs is damage in one of them, and what lies below it
// goes too); the unsure book holds the lines read that the kept tree does not, moves and scores.
TEST(SalvageFit, WhatTheReadingsHoldAlikeAndWhatIsLeft) {
    const TreeBuilder a = treeof({"h8:50 i9:60 j10:70", "h8:50 i9:60 k11:20", "h8:50 g9:40"});
    const TreeBuilder b = treeof({"h8:50 i9:60 j10:75", "h8:50 i9:60 k11:20", "h8:50 g9:40"});
    const TreeBuilder c = treeof({"h8:50 i9:60 j10:70", "h8:50 g9:41 f10:30"});
    struct Case {
        const char* name;
        std::vector<const TreeBuilder*> trees;
        std::vector<std::string> alike;
    };
    const std::vector<Case> cases = {
        {"one tree", {&a}, {"h8:50 i9:60 j10:70", "h8:50 i9:60 k11:20", "h8:50 g9:40"}},
        {"a score differs at a leaf", {&a, &b}, {"h8:50 i9:60 k11:20", "h8:50 g9:40"}},
        {"the other way round", {&b, &a}, {"h8:50 i9:60 k11:20", "h8:50 g9:40"}},
        {"a score differs inside", {&a, &c}, {"h8:50 i9:60 j10:70"}},
        {"three trees", {&a, &b, &c}, {"h8:50 i9:60"}},
    };
    for (const Case& k : cases) {
        TreeBuilder out;
        library::salvage::intersect(k.trees, out);
        std::vector<Line> expected;
        for (const std::string& l : k.alike) {
            expected.push_back(line(l));
        }
        EXPECT_EQ(linesoftree(out), expected) << k.name;
    }

    TreeBuilder kept = treeof({"h8:50 i9:60 k11:20", "h8:50 g9:40"});
    TreeBuilder left;
    library::salvage::besides(c, kept, left);
    EXPECT_EQ(linesoftree(left), (std::vector<Line>{line("h8:50 i9:60 j10:70"),
                                                    line("h8:50 g9:41 f10:30")}));
    library::salvage::besides(a, kept, left);
    EXPECT_EQ(linesoftree(left), std::vector<Line>{line("h8:50 i9:60 j10:70")});
}

}  // namespace
