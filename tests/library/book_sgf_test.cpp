// SPDX-License-Identifier: GPL-3.0-or-later
// SGF trees read into the staging tree and books written as SGF, on files written byte by byte.

#include "library/exchange/book_sgf.h"

#include "library/exchange/book_export.h"
#include "library/exchange/book_text.h"

#include "support/book_support.h"
#include "support/notes_support.h"
#include "support/outline_support.h"
#include "tools/book_shapes.h"
#include "tools/note_shapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

std::span<const std::uint8_t> bytesof(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The dump of the tree an SGF file gives, or the fault's words.
std::string read(const std::string& sgf, library::SgfRead* counts = nullptr, int depth = 225) {
    library::TreeBuilder builder;
    if (const auto fault = library::parsesgf(bytesof(sgf), builder, 50, counts, depth)) {
        return "refused: " + library::describe(*fault);
    }
    return library::linestext(library::outline(builder));
}

// Variations are lines from the node they branch at, in the file's order; scores come from a
// comment that is exactly "score N", else a V[] of 0..255, else the default; escapes are taken
// out of values and a bracket escaped inside one does not end it.
TEST(BookSgf, ReadsVariationsCommentsAndValues) {
    const std::string sgf = "(;FF[4]GM[4]SZ[15]CA[UTF-8]AP[x:1]C[the root\\]s comment]\n"
                            "  ;B[hh]C[score 70]\n"
                            "  (;W[ii]V[60]C[a \\] bracket];B[jj]V[61.0]\n"
                            "   (;W[kk]C[score\\ 9]V[+40])(;W[gg]V[300]))\n"
                            "  (;W[gi]C[score 08];B[fj]V[-5]C[not a score]\n"
                            "   ;W[ej]))\n";
    library::SgfRead counts;
    EXPECT_EQ(read(sgf, &counts), "h8:70 i7:60 j6:61 k5:9\n"
                                  "h8:70 i7:60 j6:61 g9:50\n"
                                  "h8:70 g7:50 f6:50 e6:50\n");
    EXPECT_EQ(counts.trees, 1u);
    EXPECT_EQ(counts.commented, 2u);  // h8, k5 ("score\ 9" unescaped)
    EXPECT_EQ(counts.valued, 2u);     // i7, j6
    EXPECT_EQ(counts.defaulted, 4u);  // g9 (300 is no score), g7 ("score 08"), f6, e6
    EXPECT_EQ(counts.defaultednodes.size(), 4u);
    // The root's comment, i7's, "score 08" and "not a score"; k5's V[] (its comment scored it),
    // g9's V[300] and f6's V[-5].
    EXPECT_EQ(counts.comments, 4u);
    EXPECT_EQ(counts.values, 3u);
}

// The bounds of a score and what a node repeats: V[255] is a score and V[256] none; of two
// comments or two values in one node the first is read and the other counted as not kept.
TEST(BookSgf, ScoreBoundsAndRepeatedProperties) {
    struct Case {
        const char* node;  // the first move's node after ";"
        const char* dump;
        std::size_t comments;
        std::size_t values;
    };
    for (const Case c : {Case{"B[hh]V[255]", "h8:255\n", 0, 0}, Case{"B[hh]V[0]", "h8:0\n", 0, 0},
                         Case{"B[hh]V[256]", "h8:50\n", 0, 1},
                         Case{"B[hh]C[score 70]C[score 60]", "h8:70\n", 1, 0},
                         Case{"B[hh]C[score 70][score 60]", "h8:70\n", 1, 0},
                         Case{"B[hh]V[30]V[40]", "h8:30\n", 0, 1},
                         Case{"B[hh]C[score 70]V[30]V[40]", "h8:70\n", 0, 2}}) {
        library::SgfRead counts;
        EXPECT_EQ(read(std::string("(;GM[4];") + c.node + ")", &counts), c.dump) << c.node;
        EXPECT_EQ(counts.comments, c.comments) << c.node;
        EXPECT_EQ(counts.values, c.values) << c.node;
    }
}

// Points: the first letter the column from the left, the second the row from the top; "aa" is
// the top-left corner, the board's a15 (its column letters A..O run left to right under the
// grid, its row numbers 15..1 top to bottom beside it). Both ways, on the four corners.
TEST(BookSgf, CornersBothWays) {
    struct Case {
        const char* point;
        const char* label;
        int x;  // from the left
        int y;  // from the top
    };
    for (const Case c : {Case{"aa", "a15", 0, 0}, Case{"oa", "o15", 14, 0}, Case{"ao", "a1", 0, 14},
                         Case{"oo", "o1", 14, 14}, Case{"hh", "h8", 7, 7}}) {
        EXPECT_EQ(read(std::string("(;SZ[15];B[") + c.point + "])"), std::string(c.label) + ":50\n")
            << c.point;
        EXPECT_EQ(library::celltext(library::packpoint(c.x, c.y)), c.label);
        const library::Outline book = testsupport::outlineof(std::string(c.label) + ":50\n");
        EXPECT_EQ(library::writesgf(book),
                  std::string("(;FF[4]GM[4]SZ[15]CA[UTF-8];B[") + c.point + "]C[score 50])\n")
            << c.label;
    }
}

// Values are framed by bytes: a CA[] naming the wrong charset, GBK bytes in a comment (one with
// an escaped ']' as its second byte) and bytes that are no UTF-8 change nothing.
TEST(BookSgf, FramesValuesByBytes) {
    const std::string gbk = "\xba\xc3\xc6\xe5";   // GBK for "good move"
    const std::string trail = "\xd5\\]\xb6\xa8";  // a GBK character whose second byte is ']'
    for (const char* charset : {"UTF-8", "GB2312", "ISO-8859-1"}) {
        library::SgfRead counts;
        const std::string sgf = std::string("(;FF[4]CA[") + charset + "]GM[1]SZ[15]C[" + gbk +
                                "];B[hh]C[" + trail + "];W[hi]C[score 55])";
        EXPECT_EQ(read(sgf, &counts), "h8:50 h7:55\n") << charset;
        EXPECT_EQ(counts.comments, 2u) << charset;
    }
}

// FF[3] files: property names with lower-case letters between the capitals; a pass as B[] or
// B[tt]; several game trees in one collection, each from the empty board.
TEST(BookSgf, ReadsOlderFormsAndCollections) {
    EXPECT_EQ(read("(;FF[3]GaMe[4]SiZe[15];Black[hh]Comment[score 40];White[ih])"),
              "h8:40 i8:50\n");
    library::SgfRead counts;
    EXPECT_EQ(read("(;GM[4];B[hh];W[])\n(;GM[4];B[ii];W[tt];B[jj])\n(;B[hh];W[gg])", &counts),
              "h8:50 g9:50\ni7:50\n");
    EXPECT_EQ(counts.trees, 3u);
    EXPECT_EQ(counts.passes, 2u);
    EXPECT_EQ(counts.below, 1u);
}

// A pass, a point off the board, a cell the line holds, the colour not to play, set-up stones
// and a node of two moves end the line there; the nodes below them are counted, not entered,
// and a sibling variation goes on from where it branches. Nodes without a move are passed over.
TEST(BookSgf, LinesEndEarly) {
    struct Case {
        const char* tail;  // after ";B[hh]"
        const char* dump;
        std::size_t library::SgfRead::*counter;
        std::size_t below;
    };
    for (const Case c :
         {Case{";W[];B[ii];W[jj]", "h8:50\n", &library::SgfRead::passes, 2},
          Case{";W[pp];B[ii]", "h8:50\n", &library::SgfRead::offboard, 1},
          Case{";W[ph];B[ii]", "h8:50\n", &library::SgfRead::offboard, 1},  // just off each edge
          Case{";W[hp];B[ii]", "h8:50\n", &library::SgfRead::offboard, 1},
          Case{";W[h]", "h8:50\n", &library::SgfRead::offboard, 0},
          Case{";W[HH]", "h8:50\n", &library::SgfRead::offboard, 0},
          Case{";W[ii];B[hh];W[jj]", "h8:50 i7:50\n", &library::SgfRead::takencell, 1},
          Case{";B[ii]", "h8:50\n", &library::SgfRead::outofturn, 0},
          Case{";W[ii]AB[jj]", "h8:50\n", &library::SgfRead::setup, 0},
          Case{";W[ii]B[jj]", "h8:50\n", &library::SgfRead::setup, 0},
          Case{";W[ii][jj];B[kk]", "h8:50\n", &library::SgfRead::setup, 1},
          Case{"(;W[];B[ii](;W[jj])(;W[kk]))(;W[gg])", "h8:50 g9:50\n", &library::SgfRead::passes,
               3},
          Case{";C[a comment, no move];W[ii]AE[];C[x];B[jj]", "h8:50 i7:50 j6:50\n", nullptr, 0}}) {
        library::SgfRead counts;
        EXPECT_EQ(read(std::string("(;GM[4];B[hh]") + c.tail + ")", &counts), c.dump) << c.tail;
        if (c.counter != nullptr) {
            EXPECT_EQ(counts.*c.counter, 1u) << c.tail;
        }
        EXPECT_EQ(counts.below, c.below) << c.tail;
    }
}

// Another board or another game is refused, naming it, at its property; a file that is not a
// sound collection is refused at the byte where it goes wrong.
TEST(BookSgf, RefusesWithTheBytePosition) {
    struct Case {
        std::string sgf;
        const char* fault;
    };
    const std::vector<Case> cases = {
        {"(;FF[4]GM[1]SZ[19];B[pd])", "byte 13: a board of size 19, not 15 x 15"},
        {"(;SZ[15:13])", "byte 3: a board of size 15:13, not 15 x 15"},
        // A size said twice is read only when both say 15, in either order.
        {"(;SZ[15]SZ[19];B[hh])", "byte 9: a board of size 19, not 15 x 15"},
        {"(;SZ[19]SZ[15];B[hh])", "byte 3: a board of size 19, not 15 x 15"},
        {"(;SZ[15][19];B[hh])", "byte 3: a board of size 19, not 15 x 15"},
        {"(;GM[1];B[hh])", "byte 3: a board of size 19 (GM[1] without SZ[]), not 15 x 15"},
        {"(;GM[2]SZ[15])", "byte 3: GM[2] is not five in a row"},
        {"", "byte 1: the file holds no SGF game tree"},
        {"  \n", "byte 4: the file holds no SGF game tree"},
        {"h8:50", "byte 1: not an SGF file"},
        {"(;B[hh];W[ii]", "byte 14: the file ends inside a game tree (the \"(\" at byte 1"},
        {"(;B[hh](;W[ii])", "byte 16: the file ends inside a game tree (the \"(\" at byte 1"},
        {"(;B[hh];W[i", "byte 10: a value that the file ends in"},
        {"(;C[a \\]", "byte 4: a value that the file ends in"},
        {"(;B[hh]))", "byte 9: a \")\" that closes no game tree"},
        {"(B[hh])", "byte 2: a game tree or variation that does not begin with a node"},
        {"(;B[hh]())", "byte 9: a game tree or variation that does not begin with a node"},
        {"(;B[hh](;W[ii]);W[jj])", "byte 16: a node after the variations"},
        {"(;B[hh];W)", "byte 10: a property without a value"},
        {"(;b[hh])", "byte 3: a property name without a capital letter"},
        {"(;B[hh]]", "byte 8: a byte that begins no node"},
        {"(;B[hh]) x", "byte 10: bytes after the last game tree"},
    };
    for (const Case& c : cases) {
        const std::string got = read(c.sgf);
        EXPECT_EQ(got.find(std::string("refused: ") + c.fault), 0u) << c.sgf << " -> " << got;
    }
    EXPECT_EQ(read("(;SZ[15]SZ[15:15];B[hh])"), "h8:50\n");
    // Old systems' end-of-file byte and padding after the last tree are no fault.
    EXPECT_EQ(read(std::string("(;B[hh])\x1a\0\0", 11)), "h8:50\n");
}

// A collection keeps the trees a book can hold and names the others, each at the property that
// makes it none: another game or board, or stones set up on its root. GM[5] with SZ[15] is five
// in a row. With no tree left the file is refused with the first one's fault; damage anywhere
// still refuses the whole file.
TEST(BookSgf, TreesOfOtherGamesArePassedOver) {
    using Kind = library::SgfFault::Kind;
    struct Skip {
        Kind kind;
        std::size_t position;
        std::string value;
    };
    struct Case {
        std::string sgf;
        const char* dump;  // or the refusal
        std::vector<Skip> skipped;
        bool gm5 = false;
    };
    const std::vector<Case> cases = {
        {"(;GM[5]FF[4]SZ[15];B[hh];W[ii])", "h8:50 i7:50\n", {}, true},
        {"(;GM[5];B[hh])",
         "refused: byte 3: GM[5] is not five in a row (GM[4], or GM[1] or GM[5] with SZ[15])",
         {{Kind::game, 3, "5"}}},
        {"(;GM[5]SZ[19];B[hh])",
         "refused: byte 8: a board of size 19, not 15 x 15",
         {{Kind::boardsize, 8, "19"}}},
        // The sound tree first, then another game; and the other way round.
        {"(;GM[1]SZ[15];B[hh])\n(;GM[1]SZ[19];B[pd];W[dp])",
         "h8:50\n",
         {{Kind::boardsize, 29, "19"}}},
        {"(;GM[1]SZ[19];B[pd];W[dp])(;GM[2];B[aa])(;GM[4];B[hh](;W[ii])(;W[gg]))",
         "h8:50 i7:50\nh8:50 g9:50\n",
         {{Kind::boardsize, 8, "19"}, {Kind::game, 29, "2"}}},
        {"(;GM[1];B[pd])(;SZ[15];B[hh])",
         "h8:50\n",
         {{Kind::boardsize, 3, "19 (GM[1] without SZ[])"}}},
        {"(;GM[2];B[aa])(;SZ[13];B[hh])",
         "refused: byte 3: GM[2] is not five in a row",
         {{Kind::game, 3, "2"}, {Kind::boardsize, 17, "13"}}},
        // Set-up stones on the root: the position has no move order.
        {"(;FF[4]GM[4]SZ[15]AB[hh][ij]AW[ii];W[jj])",
         "refused: byte 19: stones set up on the game tree's root (AB[], AW[]): a book is a move "
         "order from the empty board",
         {{Kind::setup, 19, ""}}},
        {"(;AW[ii]C[a problem];B[hh])(;B[jj])", "j6:50\n", {{Kind::setup, 3, ""}}},
        // An AB[] without a stone sets nothing up, and AE[] on the empty board clears nothing.
        {"(;AB[]AE[hh];B[ii])", "i7:50\n", {}},
        // A later tree cut short refuses the file, however sound the first.
        {"(;B[hh])(;SZ[19];B[pd]",
         "refused: byte 23: the file ends inside a game tree",
         {{Kind::boardsize, 11, "19"}}},
    };
    for (const Case& c : cases) {
        library::SgfRead counts;
        const std::string got = read(c.sgf, &counts);
        EXPECT_EQ(got.find(c.dump), 0u) << c.sgf << " -> " << got;
        ASSERT_EQ(counts.skipped.size(), c.skipped.size()) << c.sgf;
        for (std::size_t i = 0; i < c.skipped.size(); ++i) {
            EXPECT_EQ(counts.skipped[i].kind, c.skipped[i].kind) << c.sgf;
            EXPECT_EQ(counts.skipped[i].position, c.skipped[i].position) << c.sgf;
            EXPECT_EQ(counts.skipped[i].value, c.skipped[i].value) << c.sgf;
        }
        EXPECT_EQ(counts.gm5, c.gm5) << c.sgf;
    }
    // What a tree passed over holds is not counted with what the book did not keep.
    library::SgfRead counts;
    EXPECT_EQ(read("(;SZ[19]C[x];B[pd]C[y]V[3];W[])(;B[hh]C[z])", &counts), "h8:50\n");
    EXPECT_EQ(counts.comments, 1u);
    EXPECT_EQ(counts.values, 0u);
    EXPECT_EQ(counts.passes, 0u);
}

// The rule is read from RU[] on the roots of the trees read: the names files use, in any case,
// and the Gomocup protocol's numbers; a value that names no rule, or trees that name two, leave
// the rule unset and say which value did.
TEST(BookSgf, RuleOfTheRoot) {
    struct Case {
        std::string sgf;
        std::optional<core::Rule> rule;
        const char* ruletext;
        const char* otherrule;
        bool unknown;
    };
    using core::Rule;
    const std::vector<Case> cases = {
        {"(;GM[5]SZ[15]RU[renju];B[hh])", Rule::renju, "renju", "", false},
        {"(;RU[Renju];B[hh])", Rule::renju, "Renju", "", false},
        {"(;RU[4])", Rule::renju, "4", "", false},
        {"(;RU[gomoku])", Rule::freestyle, "gomoku", "", false},
        {"(;RU[Free-style Gomoku])", Rule::freestyle, "Free-style Gomoku", "", false},
        {"(;RU[FREESTYLE])", Rule::freestyle, "FREESTYLE", "", false},
        {"(;RU[0])", Rule::freestyle, "0", "", false},
        {"(;RU[standard])", Rule::standard, "standard", "", false},
        {"(;RU[1])", Rule::standard, "1", "", false},
        {"(;RU[swap2])", std::nullopt, "", "swap2", true},
        {"(;RU[5])", std::nullopt, "", "5", true},
        {"(;RU[renju\\] x])", std::nullopt, "", "renju\\] x", true},
        {"(;RU[])", std::nullopt, "", "", false},
        {"(;)", std::nullopt, "", "", false},
        // Several trees: one rule when all that name one agree.
        {"(;RU[renju];B[hh])(;B[ii])(;RU[RENJU];B[jj])", Rule::renju, "renju", "", false},
        {"(;RU[renju];B[hh])(;RU[freestyle];B[ii])(;RU[x])", std::nullopt, "renju", "freestyle",
         false},
        {"(;RU[caro];B[hh])(;RU[renju];B[ii])", std::nullopt, "", "caro", true},
        // Only a root names the rule, and only the root of a tree read.
        {"(;GM[4];B[hh]RU[renju])", std::nullopt, "", "", false},
        {"(;SZ[19]RU[renju])(;RU[standard];B[hh])", Rule::standard, "standard", "", false},
    };
    for (const Case& c : cases) {
        library::SgfRead counts;
        read(c.sgf, &counts);
        EXPECT_EQ(counts.rule, c.rule) << c.sgf;
        EXPECT_EQ(counts.ruletext, c.ruletext) << c.sgf;
        EXPECT_EQ(counts.otherrule, c.otherrule) << c.sgf;
        EXPECT_EQ(counts.unknownrule, c.unknown) << c.sgf;
    }
}

// Every cut of a sound file is refused at a byte the file has (or one past its end), unless the
// cut falls after the collection's last ')'.
TEST(BookSgf, CutFilesAreRefused) {
    const std::string sgf = "(;GM[4]SZ[15];B[hh]C[score 1](;W[ii]C[\\]])(;W[gg];B[ff]))\n";
    const std::size_t whole = sgf.rfind(')') + 1;
    for (std::size_t n = 0; n < sgf.size(); ++n) {
        library::TreeBuilder builder;
        const auto fault = library::parsesgf(bytesof(sgf.substr(0, n)), builder, 50);
        if (n < whole) {
            ASSERT_TRUE(fault) << n;
            EXPECT_GE(fault->position, 1u) << n;
            EXPECT_LE(fault->position, n + 1) << n;
            EXPECT_EQ(builder.nodecount(), 1) << n;
        } else {
            EXPECT_FALSE(fault) << n;
        }
    }
}

// The export: the root's properties, then the moves in save order, each position's
// continuations as variations, black on odd moves; reading it gives back the same book, and
// exporting that the same bytes.
TEST(BookSgf, ExportReadsBack) {
    const library::Outline book =
        testsupport::outlineof("h8:50 i9:60 j10:255\nh8:50 g7:0\na1:100\no15:3 n14:4 m13:5\n");
    const std::string sgf = library::writesgf(book);
    EXPECT_EQ(sgf, "(;FF[4]GM[4]SZ[15]CA[UTF-8]\n"
                   "(;B[hh]C[score 50]\n"
                   "(;W[ig]C[score 60];B[jf]C[score 255])\n"
                   "(;W[gi]C[score 0]))\n"
                   "(;B[ao]C[score 100])\n"
                   "(;B[oa]C[score 3];W[nb]C[score 4];B[mc]C[score 5]))\n");
    EXPECT_EQ(read(sgf), library::linestext(book));
    EXPECT_EQ(library::writesgf(testsupport::outlineof("")), "(;FF[4]GM[4]SZ[15]CA[UTF-8])\n");
    // The book's rule is said on the root when it is not freestyle, and read back.
    for (const core::Rule rule : {core::Rule::standard, core::Rule::renju}) {
        const std::string ruled = library::writesgf(book, nullptr, rule);
        EXPECT_EQ(ruled, "(;FF[4]GM[4]SZ[15]CA[UTF-8]RU[" + std::string(core::rulename(rule)) +
                             "]" + sgf.substr(sgf.find('\n')));
        library::SgfRead counts;
        EXPECT_EQ(read(ruled, &counts), library::linestext(book));
        EXPECT_EQ(counts.rule, rule);
    }
    EXPECT_EQ(library::writesgf(book, nullptr, core::Rule::freestyle), sgf);
    EXPECT_EQ(read("(;FF[4]GM[4]SZ[15]CA[UTF-8])\n"), "");

    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        core::EditorState state;
        for (const auto& line : testsupport::randomlines(rng, 60, 20)) {
            testsupport::enterline(state, line);
        }
        library::TreeBuilder builder;
        ASSERT_FALSE(library::parsebook(library::writebook(state), builder));
        const library::Outline random = library::outline(builder);
        const std::string text = library::writesgf(random);
        library::TreeBuilder back;
        ASSERT_FALSE(library::parsesgf(bytesof(text), back, 50)) << round;
        core::EditorState again;
        back.install(again);
        EXPECT_EQ(library::writebook(again), library::writebook(state)) << round;
        EXPECT_EQ(library::writesgf(library::outline(back)), text) << round;
    }
}

// --depth keeps the first moves of every line and counts the rest; a tree over the tables is
// refused at the node that found no room, with the depth at which it fits.
TEST(BookSgf, DepthAndTrees) {
    library::SgfRead counts;
    EXPECT_EQ(read("(;B[hh];W[ii](;B[jj];W[kk])(;B[gg]))", &counts, 2), "h8:50 i7:50\n");
    EXPECT_EQ(counts.fit.beyond, 3u);

    // 40 first moves, 40 replies each, 40 third moves under each reply: 65 640 nodes.
    std::string sgf = "(;GM[4]SZ[15]";
    auto point = [](int i) {
        return std::string{static_cast<char>('a' + i % 15), static_cast<char>('a' + i / 15)};
    };
    for (int a = 0; a < 40; ++a) {
        sgf += "(;B[" + point(a) + "]";
        for (int b = 40; b < 80; ++b) {
            sgf += "(;W[" + point(b) + "]";
            for (int c = 80; c < 120; ++c) {
                sgf += "(;B[" + point(c) + "])";
            }
            sgf += ")";
        }
        sgf += ")";
    }
    sgf += ")";
    library::TreeBuilder builder;
    const auto fault = library::parsesgf(bytesof(sgf), builder, 50, &counts);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, library::SgfFault::Kind::toomanyrecords);
    EXPECT_EQ(counts.fit.depth, 2);
    EXPECT_EQ(counts.fit.nodes, 1 + 40 + 1600);
    EXPECT_EQ(sgf.substr(fault->position - 1, 7), ";B[nf])");  // the 30 000th node
    EXPECT_EQ(builder.nodecount(), 1);
    ASSERT_FALSE(library::parsesgf(bytesof(sgf), builder, 50, &counts, 2));
    EXPECT_EQ(builder.nodecount(), 1641);
    EXPECT_EQ(counts.fit.beyond, 64000u);
}

}  // namespace

namespace {

// The tree and notes an SGF file gives.
struct Noted {
    std::string dump;
    library::Notes notes;
    library::SgfRead counts;
};
Noted readnoted(const std::string& sgf) {
    Noted r;
    library::TreeBuilder builder;
    const auto fault =
        library::parsesgf(bytesof(sgf), builder, 50, &r.counts, core::maxmoves, &r.notes);
    EXPECT_FALSE(fault) << library::describe(*fault);
    r.dump = library::linestext(library::outline(builder));
    return r;
}

// Import keeps C[] (less its score line) on the move of its node, the root's on the empty board
// and a moveless node's on the move before it; LB[] on the position its node shows. Escapes are
// taken out; the first of two comments on a move is kept, and a label off the board is not.
TEST(SgfNotes, ImportKeepsCommentsAndLabels) {
    const std::string sgf =
        "(;FF[4]GM[4]SZ[15]CA[UTF-8]C[root comment]LB[hh:A][aa:corner]\n"
        " ;B[hh]C[centre\\\nstill line one\r\nsecond line]LB[ii:x\\:y][gg:\\]]\n"
        " (;W[ii]C[good move\nscore 70];B[jj]C[score 60])\n"
        " (;W[gg]C[a]V[40];C[after white]LB[kk:K];B[kk]LB[pp:off][]))\n";
    const Noted r = readnoted(sgf);
    EXPECT_EQ(r.dump, "h8:50 i7:70 j6:60\nh8:50 g9:40 k5:50\n");
    EXPECT_EQ(r.notes,
              testsupport::notesof({
                  {"", "root comment", {{"h8", "A"}, {"a15", "corner"}}},
                  {"h8", "centrestill line one\nsecond line", {{"i7", "x:y"}, {"g9", "]"}}},
                  {"h8 i7", "good move", {}},
                  {"h8 g9", "a", {{"k5", "K"}}},
              }));
    EXPECT_EQ(r.counts.notecomments, 4u);
    EXPECT_EQ(r.counts.notelabels, 5u);
    EXPECT_EQ(r.counts.comments, 1u);  // "after white": g9 has its own
    EXPECT_EQ(r.counts.labels, 2u);    // pp is off the board, [] no label
    EXPECT_FALSE(r.counts.gb18030);
    EXPECT_EQ(r.counts.commented, 2u);
    EXPECT_EQ(r.counts.valued, 1u);

    // --depth 1: what is on the empty board and on h8 stays; the rest is counted.
    library::TreeBuilder builder;
    library::SgfRead cut;
    library::Notes notes;
    ASSERT_FALSE(library::parsesgf(bytesof(sgf), builder, 50, &cut, 1, &notes));
    EXPECT_EQ(notes, testsupport::notesof({
                         {"", "root comment", {{"h8", "A"}, {"a15", "corner"}}},
                         {"h8", "centrestill line one\nsecond line", {{"i7", "x:y"}, {"g9", "]"}}},
                     }));
    EXPECT_EQ(cut.comments, 3u);
    EXPECT_EQ(cut.labels, 3u);

    // The same tree without notes, everything counted as not kept.
    library::SgfRead plain;
    EXPECT_EQ(read(sgf, &plain), r.dump);
    EXPECT_EQ(plain.comments, 5u);
    EXPECT_EQ(plain.labels, 7u);
    EXPECT_EQ(plain.notecomments + plain.notelabels, 0u);
}

// The texts of a file are UTF-8 when every one of them is, else GB18030 (the CA[] aside): a GBK
// character that is also UTF-8 ("胜", CA A4, is UTF-8's U+02A4) is read as GBK in a GBK file;
// a byte neither reads is U+FFFD, counted.
TEST(SgfNotes, CharsetOfTheWholeFile) {
    const std::string gbk = "\xba\xda\xca\xa4";  // 黑胜
    const Noted gbkfile = readnoted("(;CA[UTF-8];B[hh]C[" + gbk + "];W[ii]LB[aa:\xca\xa4])");
    EXPECT_TRUE(gbkfile.counts.gb18030);
    EXPECT_EQ(gbkfile.notes,
              testsupport::notesof({{"h8", "黑胜", {}}, {"h8 i7", "", {{"a15", "胜"}}}}));
    const Noted utf8file = readnoted("(;CA[GB2312];B[hh]C[黑胜];W[ii]LB[aa:\xca\xa4])");
    EXPECT_FALSE(utf8file.counts.gb18030);
    EXPECT_EQ(utf8file.notes,
              testsupport::notesof({{"h8", "黑胜", {}}, {"h8 i7", "", {{"a15", "ʤ"}}}}));
    const Noted broken = readnoted("(;B[hh]C[" + gbk + "\xff])");
    EXPECT_EQ(broken.notes, testsupport::notesof({{"h8", "黑胜\uFFFD", {}}}));
    EXPECT_EQ(broken.counts.replaced, 1u);
}

// The export with notes: the empty board's comment and labels on the root, a move's comment
// before its score line, labels as LB[] by cell with ']', '\' and ':' escaped.
TEST(SgfNotes, ExportExact) {
    const library::Outline book = testsupport::outlineof("h8:50 i9:60\nh8:50 a1:0\n");
    const library::Notes notes = testsupport::notesof({
        {"", "root", {{"a15", "corner"}}},
        {"h8", "two\nlines ] \\", {{"i9", "a:b"}, {"o1", "]\\"}}},
        {"h8 a1", "", {{"b2", "B"}}},
        {"h8 a1 b2", "not in the book", {}},
    });
    const std::string sgf = library::writesgf(book, &notes);
    EXPECT_EQ(sgf, "(;FF[4]GM[4]SZ[15]CA[UTF-8]C[root]LB[aa:corner]"
                   ";B[hh]C[two\nlines \\] \\\\\nscore 50]LB[oo:\\]\\\\][ig:a\\:b]\n"
                   "(;W[ig]C[score 60])\n"
                   "(;W[ao]C[score 0]LB[bn:B]))\n");
    const Noted back = readnoted(sgf);
    EXPECT_EQ(back.dump, library::linestext(book));
    EXPECT_EQ(back.notes, testsupport::inbookonly(notes, book));
    EXPECT_EQ(library::writesgf(book, nullptr), library::writesgf(book));
}

// Notes in a collection: a tree passed over (another game, stones set up on its root) gives none
// and counts none, while a GM[5] tree's root, whose AE clears nothing, keeps its comment and
// labels on the empty board. The export says the rule before the root's notes, and both read
// back.
TEST(SgfNotes, TreesPassedOverGiveNone) {
    const Noted r = readnoted("(;GM[1]SZ[19]C[go root]LB[aa:A];B[pd]C[go move])\n"
                              "(;GM[5]SZ[15]AE[hh]C[renju root]LB[hh:R];B[hh]C[first\nscore 70]"
                              ";W[ii]LB[jj:J])\n"
                              "(;AB[hh]C[set up];W[ii]C[after])\n");
    EXPECT_EQ(r.dump, "h8:70 i7:50\n");
    const library::Notes expected = testsupport::notesof({
        {"", "renju root", {{"h8", "R"}}},
        {"h8", "first", {}},
        {"h8 i7", "", {{"j6", "J"}}},
    });
    EXPECT_EQ(r.notes, expected);
    EXPECT_EQ(r.counts.skipped.size(), 2u);
    EXPECT_TRUE(r.counts.gm5);
    EXPECT_EQ(r.counts.notecomments, 2u);
    EXPECT_EQ(r.counts.notelabels, 2u);
    EXPECT_EQ(r.counts.comments + r.counts.labels, 0u);

    const library::Outline book = testsupport::outlineof(r.dump);
    const std::string sgf = library::writesgf(book, &expected, core::Rule::renju);
    EXPECT_TRUE(sgf.starts_with("(;FF[4]GM[4]SZ[15]CA[UTF-8]RU[renju]C[renju root]LB[hh:R];B[hh]"))
        << sgf;
    const Noted back = readnoted(sgf);
    EXPECT_EQ(back.dump, r.dump);
    // The rule RU[] names comes back with the notes, as the book's.
    library::Notes ruled = expected;
    ruled.settings.rule = core::Rule::renju;
    EXPECT_EQ(back.notes, ruled);
    EXPECT_EQ(back.counts.rule, core::Rule::renju);
}

// Random books with random notes: SGF -> book and notes -> SGF gives back every comment and label
// of the book's moves, and the same text.
TEST(SgfNotes, RandomBooksAndNotesRoundTrip) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        auto state = std::make_unique<core::EditorState>();
        shapes::randombook(*state, 300 * static_cast<int>(seed), seed, 12);
        library::TreeBuilder builder;
        ASSERT_FALSE(library::parsebook(library::writebook(*state), builder));
        const library::Outline book = library::outline(builder);
        const library::Notes notes =
            shapes::randomnotes(book, 40 * static_cast<int>(seed), seed, true);
        const std::string sgf = library::writesgf(book, &notes);
        const Noted back = readnoted(sgf);
        EXPECT_EQ(back.dump, library::linestext(book)) << seed;
        EXPECT_EQ(back.notes, testsupport::inbookonly(notes, book)) << seed;
        EXPECT_EQ(back.counts.comments + back.counts.labels + back.counts.replaced, 0u) << seed;
        library::TreeBuilder again;
        ASSERT_FALSE(library::parsesgf(bytesof(sgf), again, 50));
        EXPECT_EQ(library::writesgf(library::outline(again), &back.notes), sgf) << seed;
    }
}

}  // namespace
