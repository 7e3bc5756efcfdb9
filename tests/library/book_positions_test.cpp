// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_positions.h"

#include "support/outline_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::ordersof;
using testsupport::outlineof;
using Groups = std::vector<std::vector<std::string>>;

// The groups as move orders without scores.
Groups groupsof(const std::string& text, bool symmetric) {
    const library::Outline tree = outlineof(text);
    const library::Transpositions found = library::transpositions(tree, symmetric);
    Groups groups;
    for (std::size_t g = 0; g < found.groups(); ++g) {
        const auto group = found.group(g);
        groups.push_back(ordersof(tree, std::vector<std::int32_t>(group.begin(), group.end())));
    }
    return groups;
}

// Symmetry s swaps x and y when s & 4, then mirrors x when s & 1 and y when s & 2.
TEST(Symmetry, MapsCellsAsDocumented) {
    const std::array<library::Cell, 8> images = {
        {{1, 2}, {13, 2}, {1, 12}, {13, 12}, {2, 1}, {12, 1}, {2, 13}, {12, 13}}};
    for (int s = 0; s < library::symmetries; ++s) {
        EXPECT_EQ(library::unpackpoint(library::transform(s, library::packpoint(1, 2))),
                  images[static_cast<std::size_t>(s)])
            << "symmetry " << s;
        std::vector<bool> hit(library::cellcount, false);
        for (int p = 0; p < library::cellcount; ++p) {
            hit[library::transform(s, static_cast<std::uint8_t>(p))] = true;
        }
        EXPECT_EQ(std::count(hit.begin(), hit.end(), true), library::cellcount) << s;
    }
    EXPECT_EQ(library::transform(5, library::packpoint(7, 7)), library::packpoint(7, 7));
}

// A position is the black stones and the white stones: the same cells in other colours are
// another position; nodes inside lines count as much as lines' ends.
TEST(Transpositions, ByMoveOrder) {
    struct Case {
        const char* name;
        const char* book;
        Groups plain;
    };
    const std::vector<Case> cases = {
        {"two orders", "h8:1 i9:1 j10:1\nj10:1 i9:1 h8:1\n", {{"h8 i9 j10", "j10 i9 h8"}}},
        {"other colours", "h8:1 i9:1\ni9:1 h8:1\nh8:1 i9:1 j10:1\ni9:1 h8:1 j10:1\n", {}},
        {"inside lines",
         "h8:1 i9:1 j10:1 k11:1\nj10:1 i9:1 h8:1 g7:1\n",
         {{"h8 i9 j10", "j10 i9 h8"}}},
        {"other depths", "h8:1 i9:1\nh8:1 i9:1 j10:1\n", {}},
        {"four orders in save order, blocks by their first row",
         "a1:1 b1:1 c1:1 d1:1\n"
         "a1:1 d1:1 c1:1 b1:1\n"
         "h8:1 i9:1 j10:1\n"
         "c1:1 b1:1 a1:1 d1:1\n"
         "c1:1 d1:1 a1:1 b1:1\n"
         "j10:1 i9:1 h8:1\n",
         {{"a1 b1 c1", "c1 b1 a1"},
          {"a1 b1 c1 d1", "a1 d1 c1 b1", "c1 b1 a1 d1", "c1 d1 a1 b1"},
          {"a1 d1 c1", "c1 d1 a1"},
          {"h8 i9 j10", "j10 i9 h8"}}},
        {"three first moves, other lines between",
         "a1:1 b1:1 c1:1 d1:1 e1:1 f1:1\n"
         "h8:1 i9:1\n"
         "c1:1 d1:1 e1:1 f1:1 a1:1 b1:1 g1:1\n"
         "c1:1 h8:1\n"
         "e1:1 f1:1 a1:1 b1:1 c1:1 d1:1\n",
         {{"a1 b1 c1 d1 e1 f1", "c1 d1 e1 f1 a1 b1", "e1 f1 a1 b1 c1 d1"}}},
        {"mirror images are not transpositions", "h8:1 i9:1\nh8:1 g9:1\n", {}},
        {"the empty book", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(groupsof(c.book, false), c.plain) << c.name;
    }
}

// The position black b3 c5, white e2 (its own image under no symmetry) and its image under each of
// the 8 symmetries, the black stones in the other order (so no earlier position is an image of
// the other line's): one position with --symmetric; without, only the identity's image is the
// same position.
TEST(Transpositions, ByEachSymmetry) {
    const std::vector<std::string> images = {
        "c5:1 e2:1 b3:1", "m5:1 k2:1 n3:1", "c11:1 e14:1 b13:1", "m11:1 k14:1 n13:1",
        "e3:1 b5:1 c2:1", "k3:1 n5:1 m2:1", "e13:1 b11:1 c14:1", "k13:1 n11:1 m14:1",
    };
    for (std::size_t s = 0; s < images.size(); ++s) {
        const std::string book = "b3:1 e2:1 c5:1\n" + images[s] + "\n";
        const Groups expected = {{"b3 e2 c5", ordersof(outlineof(book), {6})[0]}};
        EXPECT_EQ(groupsof(book, true), expected) << "image " << s;
        EXPECT_EQ(groupsof(book, false), s == 0 ? expected : Groups{}) << "image " << s;
    }
    // The image's cells with other colours are no image of the position.
    EXPECT_EQ(groupsof("b3:1 e2:1 c5:1\nk2:1 n3:1 m5:1\n", true), Groups{});
    EXPECT_EQ(groupsof("h8:1 i9:1\ni9:1 h8:1\n", true), Groups{});
}

// --- The same found from scratch, for random books full of transpositions and images. ---

// Symmetry s on a cell, computed from the coordinates.
library::Cell imageof(int s, library::Cell c) {
    if ((s & 4) != 0) {
        std::swap(c.x, c.y);
    }
    if ((s & 1) != 0) {
        c.x = 14 - c.x;
    }
    if ((s & 2) != 0) {
        c.y = 14 - c.y;
    }
    return c;
}

using Position = std::pair<std::vector<int>, std::vector<int>>;  // sorted black, white cells

Position positionof(const std::vector<library::Cell>& cells, int s) {
    Position p;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const library::Cell c = imageof(s, cells[i]);
        (i % 2 == 0 ? p.first : p.second).push_back(c.y * 15 + c.x);
    }
    std::sort(p.first.begin(), p.first.end());
    std::sort(p.second.begin(), p.second.end());
    return p;
}

Groups bruteforce(const library::Outline& tree, bool symmetric) {
    std::map<Position, std::vector<std::int32_t>> byposition;
    for (std::int32_t i = 1; i < tree.size(); ++i) {
        std::vector<library::Cell> cells;
        for (std::int32_t n = i; n != 0; n = tree[n].parent) {
            cells.insert(cells.begin(), library::unpackpoint(tree[n].cell));
        }
        Position key = positionof(cells, 0);
        for (int s = 1; symmetric && s < 8; ++s) {
            key = std::min(key, positionof(cells, s));
        }
        byposition[key].push_back(i);
    }
    std::vector<std::vector<std::int32_t>> groups;
    for (const auto& [key, nodes] : byposition) {
        if (nodes.size() >= 2) {
            groups.push_back(nodes);
        }
    }
    std::sort(groups.begin(), groups.end());
    Groups orders;
    for (const auto& g : groups) {
        orders.push_back(ordersof(tree, g));
    }
    return orders;
}

// Lines that are orders of a few cells of a small region, and images of earlier lines.
std::string randombook(std::mt19937& rng) {
    std::vector<std::vector<library::Cell>> lines;
    std::string text;
    const int count = 5 + static_cast<int>(rng() % 60);
    for (int l = 0; l < count; ++l) {
        std::vector<library::Cell> line;
        if (!lines.empty() && rng() % 3 == 0) {
            const int s = static_cast<int>(rng() % 8);
            for (const library::Cell c : lines[rng() % lines.size()]) {
                line.push_back(imageof(s, c));
            }
        } else {
            const int length = 1 + static_cast<int>(rng() % 6);
            while (static_cast<int>(line.size()) < length) {
                const library::Cell c{static_cast<int>(4 + rng() % 4),
                                      static_cast<int>(4 + rng() % 4)};
                if (std::find(line.begin(), line.end(), c) == line.end()) {
                    line.push_back(c);
                }
            }
        }
        if (rng() % 2 == 0 && line.size() >= 3) {
            std::swap(line[0], line[2]);  // the same position by another order
        }
        lines.push_back(line);
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += std::string(i ? " " : "") + static_cast<char>('a' + line[i].x) +
                    std::to_string(15 - line[i].y) + ":1";
        }
        text += "\n";
    }
    return text;
}

TEST(Transpositions, AgreeWithPositionsComputedFromScratch) {
    std::mt19937 rng(5);
    std::size_t groups = 0;
    for (int round = 0; round < 200; ++round) {
        const std::string text = randombook(rng);
        const library::Outline tree = outlineof(text);
        for (const bool symmetric : {false, true}) {
            const Groups expected = bruteforce(tree, symmetric);
            ASSERT_EQ(groupsof(text, symmetric), expected) << symmetric << "\n" << text;
            groups += expected.size();
        }
    }
    EXPECT_GT(groups, 1000u);  // the books are full of them
}

std::vector<std::string> found(const std::string& book, const char* moves, bool symmetric) {
    const library::Outline tree = outlineof(book);
    std::vector<std::uint8_t> cells;
    EXPECT_FALSE(library::parsecells(moves, cells)) << moves;
    return ordersof(tree, library::findposition(tree, library::stonesof(cells), symmetric));
}

// A position given in any order is found however the book reached it, in save order; with
// --symmetric also its images; other colours never.
TEST(FindPosition, WithAndWithoutSymmetry) {
    const std::string book = "h8:50 i9:60 j10:70 k11:70\n"
                             "j10:1 i9:2 h8:3\n"
                             "h8:50 g9:40 f10:30\n"
                             "i9:1 h8:1 j10:1\n"
                             "f10:5 g9:5 h8:5 a1:5\n";
    struct Case {
        const char* moves;
        bool symmetric;
        std::vector<std::string> orders;
    };
    const std::vector<Case> cases = {
        {"j10 i9 h8", false, {"h8 i9 j10", "j10 i9 h8"}},
        {"H8 i9:99 J10", false, {"h8 i9 j10", "j10 i9 h8"}},
        {"h8 i9 j10", true, {"h8 i9 j10", "h8 g9 f10", "j10 i9 h8", "f10 g9 h8"}},
        {"i9 h8 j10", false, {"i9 h8 j10"}},
        {"h8 i9", false, {"h8 i9"}},
        {"h8 i9", true, {"h8 i9", "h8 g9"}},
        {"h8 i9 j10 k11", false, {"h8 i9 j10 k11"}},
        {"h8 i9 j10 a1", false, {}},
        {"a2", true, {}},
        {"o15 a1", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found(book, c.moves, c.symmetric), c.orders) << c.moves << " " << c.symmetric;
    }
}

}  // namespace
