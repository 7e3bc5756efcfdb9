// SPDX-License-Identifier: GPL-3.0-or-later
// Sources larger than the tables: the depth at which they fit, found in one pass, against a
// count of the whole source's tree; and the tree kept at that depth.

#include "library/exchange/source_tree.h"

#include "library/exchange/book_export.h"
#include "library/tree/book_outline.h"

#include "support/book_support.h"
#include "support/outline_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Source = std::vector<std::vector<library::Move>>;

// The whole source's tree without the tables' limits, as a trie: for each depth the nodes at it,
// and the most continuations of a position at it.
struct Trie {
    struct Node {
        std::uint8_t cell;
        std::vector<std::size_t> children;
    };
    std::vector<Node> nodes{Node{0, {}}};
    std::vector<int> depthof{0};

    explicit Trie(const Source& source) {
        for (const auto& line : source) {
            std::size_t at = 0;
            for (const library::Move& m : line) {
                const std::uint8_t cell = library::packpoint(m.x, m.y);
                std::size_t next = 0;
                for (const std::size_t c : nodes[at].children) {
                    if (nodes[c].cell == cell) {
                        next = c;
                    }
                }
                if (next == 0) {
                    next = nodes.size();
                    nodes.push_back(Node{cell, {}});
                    depthof.push_back(depthof[at] + 1);
                    nodes[at].children.push_back(next);
                }
                at = next;
            }
        }
    }
    // The largest depth at which the tree fits 30 000 nodes and 100 continuations a position.
    [[nodiscard]] int fitting() const {
        int best = 0;
        for (int d = 1; d <= core::maxmoves; ++d) {
            std::size_t count = 0;
            std::size_t widest = 0;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                count += depthof[i] <= d ? 1 : 0;
                if (depthof[i] < d) {
                    widest = std::max(widest, nodes[i].children.size());
                }
            }
            if (count > core::maxnodes || widest > core::maxchildren) {
                break;
            }
            best = d;
        }
        return best;
    }
};

// Enters the source into a SourceTree asking for depth; the builder gets the tree.
library::SourceFit enter(const Source& source, library::TreeBuilder& builder, int depth) {
    library::SourceTree tree(builder, depth);
    for (const auto& line : source) {
        tree.beginline();
        for (const library::Move& m : line) {
            tree.entermove(library::packpoint(m.x, m.y), m.score);
        }
        tree.endline();
    }
    return tree.fit();
}

// The dump of the source's lines cut to their first depth moves, entered afresh.
std::string truncated(const Source& source, int depth) {
    library::TreeBuilder builder;
    for (const auto& line : source) {
        builder.beginline();
        for (std::size_t i = 0; i < line.size() && static_cast<int>(i) < depth; ++i) {
            EXPECT_EQ(builder.entermove(library::packpoint(line[i].x, line[i].y), line[i].score),
                      library::TreeBuilder::Status::ok);
        }
        builder.endline();
    }
    return library::linestext(library::outline(builder));
}

// A source of random lines in one corner, some of them with a hundred and one replies to one
// position, larger than the tables.
Source largesource(std::mt19937& rng, bool wide) {
    Source source = testsupport::randomlines(rng, 5000, 30);
    if (wide) {
        // 101 continuations after three moves, in the middle of the source.
        const std::vector<library::Move> stem = {{12, 2, 5}, {13, 3, 5}, {14, 4, 5}};
        Source fan;
        for (int p = 0; fan.size() < 101; ++p) {
            const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(p));
            if (c.x < 12) {
                auto line = stem;
                line.push_back({static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 7});
                fan.push_back(line);
            }
        }
        source.insert(source.begin() + 1000, fan.begin(), fan.end());
    }
    return source;
}

// One pass finds the largest depth at which the whole source fits, and the tree left is the
// source cut to that depth; asking for that depth fits, one more does not.
TEST(SourceTree, FindsTheDepthThatFitsInOnePass) {
    std::mt19937 rng(17);
    for (const bool wide : {false, true}) {
        const Source source = largesource(rng, wide);
        const Trie trie(source);
        ASSERT_GT(trie.nodes.size(), static_cast<std::size_t>(core::maxnodes)) << wide;
        const int expected = trie.fitting();
        ASSERT_GT(expected, 2) << wide;

        library::TreeBuilder builder;
        const library::SourceFit fit = enter(source, builder, core::maxmoves);
        EXPECT_TRUE(fit.cut) << wide;
        EXPECT_EQ(fit.depth, expected) << wide;
        EXPECT_EQ(fit.nodes, builder.nodecount()) << wide;
        EXPECT_EQ(library::linestext(library::outline(builder)), truncated(source, expected))
            << wide;
        if (wide) {
            EXPECT_EQ(fit.why, library::TreeBuilder::Status::toomanycontinuations);
        }

        library::TreeBuilder atdepth;
        const library::SourceFit fits = enter(source, atdepth, expected);
        EXPECT_FALSE(fits.cut) << wide;
        EXPECT_EQ(library::linestext(library::outline(atdepth)), truncated(source, expected));
        library::TreeBuilder deeper;
        const library::SourceFit over = enter(source, deeper, expected + 1);
        EXPECT_TRUE(over.cut) << wide;
        EXPECT_EQ(over.depth, expected) << wide;
    }
}

// The position that had no room is named by its moves; a source whose first moves alone are too
// many fits at no depth.
TEST(SourceTree, NamesWhatRanOut) {
    Source fan;
    for (int p = 0; p < 101; ++p) {
        const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(p + 1));
        fan.push_back(
            {{7, 7, 50}, {static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 50}});
    }
    library::TreeBuilder builder;
    library::SourceFit fit = enter(fan, builder, core::maxmoves);
    EXPECT_TRUE(fit.cut);
    EXPECT_EQ(fit.depth, 1);
    EXPECT_EQ(fit.whyline, (std::vector<std::uint8_t>{library::packpoint(7, 7)}));
    EXPECT_EQ(fit.nodes, 2);

    Source firsts;
    for (int p = 0; p < 101; ++p) {
        const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(p));
        firsts.push_back({{static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 50}});
    }
    fit = enter(firsts, builder, core::maxmoves);
    EXPECT_TRUE(fit.cut);
    EXPECT_EQ(fit.depth, 0);
    EXPECT_TRUE(fit.whyline.empty());
    EXPECT_EQ(builder.nodecount(), 1);
}

// Moves deeper than the depth asked are left out and counted once each as read; new moves at
// a default score are noted, those the source scored are counted.
TEST(SourceTree, LeavesOutWhatIsDeeperAndNotesDefaults) {
    library::TreeBuilder builder;
    library::SourceTree tree(builder, 2);
    using Entered = library::SourceTree::Entered;
    const std::vector<std::vector<std::pair<std::uint8_t, bool>>> lines = {
        {{112, true}, {113, false}, {114, true}, {115, true}},  // two left out
        {{112, false}, {113, true}, {114, true}},               // follows; one left out
        {{112, true}, {100, false}},                            // a new default
    };
    std::vector<std::vector<Entered>> got;
    for (const auto& line : lines) {
        tree.beginline();
        got.emplace_back();
        for (const auto& [cell, chosen] : line) {
            got.back().push_back(tree.entermove(cell, 9, chosen));
        }
        tree.endline();
    }
    EXPECT_EQ(got, (std::vector<std::vector<Entered>>{
                       {Entered::fresh, Entered::fresh, Entered::beyond, Entered::beyond},
                       {Entered::followed, Entered::followed, Entered::beyond},
                       {Entered::followed, Entered::fresh}}));
    EXPECT_EQ(tree.scored(), 1u);
    EXPECT_EQ(tree.unchosen(), (std::vector<std::int32_t>{2, 3}));
    const library::SourceFit& fit = tree.fit();
    EXPECT_FALSE(fit.cut);
    EXPECT_EQ(fit.beyond, 3u);
    EXPECT_EQ(fit.depth, 2);
}

// Cutting keeps the order of every position's continuations, the scores, and a builder that
// goes on entering lines as loading does.
TEST(SourceTree, CutKeepsOrderAndGoesOn) {
    const std::string text = "h8:1 i9:2 j10:3 k11:4\nh8:1 g7:5 f6:6\nc3:7 d4:8\nh8:1 i9:2 a1:9\n";
    library::TreeBuilder builder;
    ASSERT_FALSE(library::parsetext(text, builder));
    std::vector<std::int32_t> renumber;
    builder.cutbelow(2, &renumber);
    EXPECT_EQ(library::linestext(library::outline(builder)), "h8:1 i9:2\nh8:1 g7:5\nc3:7 d4:8\n");
    EXPECT_EQ(builder.nodecount(), 6);
    EXPECT_EQ(std::count(renumber.begin(), renumber.end(), -1), 4);
    builder.beginline();
    ASSERT_EQ(builder.entermove(library::packpoint(7, 7), 0), library::TreeBuilder::Status::ok);
    ASSERT_EQ(builder.entermove(library::packpoint(6, 9), 0), library::TreeBuilder::Status::ok);
    ASSERT_EQ(builder.entermove(library::packpoint(7, 7), 0),
              library::TreeBuilder::Status::samecell);
    builder.endline();
    EXPECT_EQ(library::linestext(library::outline(builder)),
              "h8:1 i9:2\nh8:1 g7:5\nh8:1 g6:0\nc3:7 d4:8\n");
}

}  // namespace
