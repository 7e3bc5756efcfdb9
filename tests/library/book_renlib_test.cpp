// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/book_renlib.h"

#include "library/exchange/book_export.h"
#include "library/exchange/book_text.h"
#include "library/tree/book_format.h"
#include "support/notes_support.h"
#include "support/outline_support.h"
#include "support/renlib_support.h"
#include "tools/book_shapes.h"
#include "tools/note_shapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Library;
using testsupport::renlibcellof;
namespace flag = testsupport::renlibflag;
using Kind = library::RenlibFault::Kind;

std::uint8_t packedof(const char* label) {
    std::vector<std::uint8_t> cells;
    EXPECT_FALSE(library::parsecells(label, cells)) << label;
    return cells.at(0);
}

struct Read {
    std::string lines;  // the tree as dump prints it
    int nodes = 0;
    library::RenlibRead read;
    std::optional<library::RenlibFault> fault;
};

Read readlib(const std::vector<std::uint8_t>& bytes, std::uint8_t score = 50) {
    Read r;
    library::TreeBuilder builder;
    r.fault = library::parserenlib(bytes, builder, score, &r.read);
    r.lines = library::linestext(library::outline(builder));
    r.nodes = builder.nodecount();
    return r;
}

// The cell bytes run row by row from the top-left corner, 16 to a row with column 0 unused; the
// centre is 0x78. No cell, column 0 and row 16 are not board moves.
TEST(RenlibCells, BothWays) {
    struct Case {
        const char* label;
        std::uint8_t cell;
    };
    for (const Case c : {Case{"h8", 0x78}, Case{"a15", 0x01}, Case{"o15", 0x0F}, Case{"a1", 0xE1},
                         Case{"o1", 0xEF}, Case{"i9", 0x69}, Case{"b14", 0x12}}) {
        EXPECT_EQ(library::renlibcell(packedof(c.label)), c.cell) << c.label;
        EXPECT_EQ(library::renlibpoint(c.cell), packedof(c.label)) << c.label;
        EXPECT_EQ(renlibcellof(c.label), c.cell) << c.label;
    }
    for (const int off : {0x00, 0x10, 0x20, 0xE0, 0xF0, 0xF1, 0xF8, 0xFF}) {
        EXPECT_FALSE(library::renlibpoint(static_cast<std::uint8_t>(off))) << off;
    }
    int cells = 0;
    for (int b = 0; b < 256; ++b) {
        if (const auto point = library::renlibpoint(static_cast<std::uint8_t>(b))) {
            ++cells;
            EXPECT_EQ(library::renlibcell(*point), b);
        }
    }
    EXPECT_EQ(cells, 225);
}

// The score's comment is exactly "score N"; anything else is no score.
TEST(RenlibScoreComment, Form) {
    struct Case {
        const char* comment;
        int score;  // -1: not the form
    };
    for (const Case c :
         {Case{"score 50", 50}, Case{"score 0", 0}, Case{"score 255", 255}, Case{"score 7", 7},
          Case{"score 256", -1}, Case{"score 050", -1}, Case{"score 00", -1}, Case{"Score 50", -1},
          Case{"score  50", -1}, Case{"score 50 ", -1}, Case{"score ", -1}, Case{"score -1", -1},
          Case{"score 5x", -1}, Case{"50", -1}, Case{"", -1}, Case{"score 1000", -1}}) {
        const auto score = library::commentscore(c.comment);
        EXPECT_EQ(score ? *score : -1, c.score) << '"' << c.comment << '"';
    }
    for (int v = 0; v < 256; ++v) {
        const auto score = static_cast<std::uint8_t>(v);
        EXPECT_EQ(library::commentscore(library::scorecomment(score)), score);
    }
}

// The tree's two flags: without "no child" the next node is a child; "a sibling follows" is
// answered by the next "no child", after which the sibling comes. The root may be there (3.4) or
// not (3.0, no header); a library of one node needs no flag at all.
TEST(RenlibRead, TreeFlags) {
    using namespace flag;
    struct Case {
        const char* name;
        Library lib;
        const char* lines;
    };
    const std::vector<Case> cases = {
        {"3.4: the root, then the first moves as siblings",
         Library()
             .header()
             .root()
             .node("h8", sibling | comment)
             .text("score 60")
             .node("i9", leaf)
             .node("a1", leaf),
         "h8:60 i9:50\na1:50\n"},
        {"a branch answered by the leaf below it",
         Library()
             .header()
             .root()
             .node("h8", 0)
             .node("i9", sibling)
             .node("j10", sibling | leaf)
             .node("k11", leaf)
             .node("g7", leaf),
         "h8:50 i9:50 j10:50\nh8:50 i9:50 k11:50\nh8:50 g7:50\n"},
        {"3.0: no root, the first move first",
         Library().header(3, 0).node("h8", 0).node("i9", leaf), "h8:50 i9:50\n"},
        {"no header: the centre's node is the first byte",
         Library().node("h8", 0).node("i9", sibling | leaf).node("g7", leaf),
         "h8:50 i9:50\nh8:50 g7:50\n"},
        {"a first move other than the centre under a 3.4 root",
         Library().header().root().node("a1", leaf), "a1:50\n"},
        {"the header alone: the empty library", Library().header(), ""},
        {"the root alone, as RenLib writes the empty library", Library().header().root(), ""},
        {"a lone first move without the leaf flag", Library().header(3, 0).node("h8", 0),
         "h8:50\n"},
        {"a sibling on a cell already there is followed and keeps the first score",
         Library()
             .header()
             .root()
             .node("h8", sibling | leaf | comment)
             .text("score 60")
             .node("h8", comment)
             .text("score 70")
             .node("i9", leaf),
         "h8:60 i9:50\n"},
    };
    for (const Case& c : cases) {
        const Read r = readlib(c.lib.bytes);
        ASSERT_FALSE(r.fault) << c.name << ": " << library::describe(*r.fault);
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_FALSE(library::checkrenlib(c.lib.bytes)) << c.name;
    }
}

// A new move takes its score from a comment in the score form, else the default. Every other
// comment (the root's, an old comment, one with a multi-line part), every mark and start mark and
// every board text is counted as dropped.
TEST(RenlibRead, CommentsMarksAndBoardTexts) {
    using namespace flag;
    const Library lib = Library()
                            .header()
                            .node(std::uint8_t{0}, comment)
                            .text("A library of openings")
                            .node("h8", comment)
                            .text("score 77")
                            .node("i9", comment | mark)
                            .text("score 5\x08and more")
                            .node("j10", oldcomment | start)
                            .raw({'s', 'c', 'o', 'r' | 0x80})
                            .node("k11", extension | mark)
                            .raw({0x00, 0x01})
                            .text("A")
                            .node("l12", comment | leaf)
                            .text("");
    const Read r = readlib(lib.bytes, 9);
    ASSERT_FALSE(r.fault) << library::describe(*r.fault);
    EXPECT_EQ(r.lines, "h8:77 i9:9 j10:9 k11:9 l12:9\n");
    EXPECT_EQ(r.read.scored, 1u);
    EXPECT_EQ(r.read.defaulted, 4u);
    EXPECT_EQ(r.read.comments, 3u);  // the root's, i9's with its second part, j10's old one
    EXPECT_EQ(r.read.marks, 3u);
    EXPECT_EQ(r.read.boardtexts, 1u);
    EXPECT_EQ(r.read.major, 3);
    EXPECT_EQ(r.read.minor, 4);
}

// A pass, a cell off the board, a cell the line already holds and an entry that is no move each
// end their line: the line is entered up to the move before, nothing below them is, and their
// siblings are read as usual.
TEST(RenlibRead, MovesThatEndTheirLine) {
    using namespace flag;
    const Library lib = Library()
                            .header()
                            .root()
                            .node("h8", 0)
                            .node("i9", sibling)
                            .node(std::uint8_t{0}, sibling)  // a pass with two moves below
                            .node("j10", sibling | leaf)
                            .node("k11", leaf)
                            .node(std::uint8_t{0x10}, sibling | leaf)  // column 0
                            .node(std::uint8_t{0xF3}, sibling | leaf)  // row 16
                            .node("h8", sibling)                       // h8 is on the line already
                            .node("l12", leaf)
                            .node("g9", nomove | extension | sibling | leaf)
                            .raw({0x00, 0x01})
                            .text("a")
                            .node("m13", leaf)
                            .node("g7", 0)
                            .node(std::uint8_t{0}, leaf);  // g7's only continuation is a pass
    const Read r = readlib(lib.bytes);
    ASSERT_FALSE(r.fault) << library::describe(*r.fault);
    EXPECT_EQ(r.lines, "h8:50 i9:50 m13:50\nh8:50 g7:50\n");
    EXPECT_EQ(r.nodes, 5);
    EXPECT_EQ(r.read.passes, 2u);
    EXPECT_EQ(r.read.offboard, 2u);
    EXPECT_EQ(r.read.takencell, 1u);
    EXPECT_EQ(r.read.nomove, 1u);
    EXPECT_EQ(r.read.below, 3u);
    EXPECT_EQ(r.read.boardtexts, 1u);
}

// Versions 3.0 to 3.4 are read; any other is refused at its byte.
TEST(RenlibRead, Versions) {
    struct Case {
        int major;
        int minor;
        std::size_t position;  // 0: read
    };
    for (const Case c :
         {Case{3, 0, 0}, Case{3, 1, 0}, Case{3, 2, 0}, Case{3, 3, 0}, Case{3, 4, 0}, Case{3, 5, 10},
          Case{2, 9, 9}, Case{4, 0, 9}, Case{0, 0, 9}, Case{3, 255, 10}}) {
        const Library lib = Library().header(c.major, c.minor).root().node("h8", flag::leaf);
        const Read r = readlib(lib.bytes);
        const std::string name = std::to_string(c.major) + "." + std::to_string(c.minor);
        if (c.position == 0) {
            EXPECT_FALSE(r.fault) << name;
            EXPECT_EQ(r.lines, "h8:50\n") << name;
        } else {
            ASSERT_TRUE(r.fault) << name;
            EXPECT_EQ(r.fault->kind, Kind::badversion) << name;
            EXPECT_EQ(r.fault->position, c.position) << name;
            EXPECT_NE(library::describe(*r.fault).find("3.0 to 3.4"), std::string::npos);
        }
    }
}

// Every kind of damage is refused at its byte, by the read and by the check alike, and the
// builder is left empty.
TEST(RenlibRead, DamageIsRefusedWithItsPosition) {
    using namespace flag;
    struct Case {
        const char* name;
        Library lib;
        Kind kind;
        std::size_t position;
    };
    Library deep = Library().header().root();
    for (int d = 1; d <= 226; ++d) {
        deep.node(std::uint8_t{0}, 0);  // passes, each below the one before
    }
    Library longcomment = Library().header().root().node("h8", comment | leaf);
    longcomment.bytes.insert(longcomment.bytes.end(), library::renlibmaxtext + 1, 'x');
    longcomment.text("");
    Library misspelt = Library().header();
    misspelt.bytes[4] = 'l';
    Library filler = Library().header().root();
    filler.bytes[14] = 0;
    const std::vector<Case> cases = {
        {"an empty file", Library(), Kind::empty, 1},
        {"neither the header nor the centre", Library().node(0x77, leaf), Kind::badheader, 1},
        {"the header misspelt", misspelt, Kind::badheader, 5},
        {"the header cut short", Library().raw({0xFF, 'R', 'e'}), Kind::badheader, 4},
        {"the header's filler not 0xFF", filler, Kind::badheader, 15},
        {"a node of one byte", Library().header().root().raw({0x78}), Kind::nodecut, 23},
        {"the extension bytes missing", Library().header().root().node("h8", extension | leaf),
         Kind::nodecut, 23},
        {"extension flags RenLib does not define",
         Library().header().root().node("h8", extension | leaf).raw({0x00, 0x02}),
         Kind::unknownflags, 26},
        {"both comment flags", Library().header().root().node("h8", comment | oldcomment),
         Kind::twocomments, 24},
        {"a comment the file ends in",
         Library().header().root().node("h8", comment | leaf).raw({'s', 'c'}), Kind::unterminated,
         25},
        {"a comment's pad byte missing",
         Library().header().root().node("h8", comment | leaf).raw({'s', 'c', 0}),
         Kind::unterminated, 25},
        {"a board text the file ends in",
         Library().header().root().node("h8", extension | leaf).raw({0x00, 0x01, 'A'}),
         Kind::unterminated, 27},
        {"an old comment without its closing byte",
         Library().header().root().node("h8", oldcomment | leaf).raw({'a', 'b'}),
         Kind::unterminated, 25},
        {"a comment longer than the bound", longcomment, Kind::longtext, 25},
        {"a line deeper than 225 moves", deep, Kind::toodeep, 20 + 2 + 225 * 2 + 1},
        {"the root with a sibling", Library().header().node(std::uint8_t{0}, sibling),
         Kind::rootsibling, 22},
        {"a node after the last leaf", Library().header().root().node("h8", leaf).node("i9", leaf),
         Kind::afterend, 25},
        {"a sibling promised and never written",
         Library().header().root().node("h8", sibling | leaf), Kind::open, 25},
        {"a child promised and never written",
         Library().header().root().node("h8", 0).node("i9", sibling | leaf).node("g7", 0),
         Kind::open, 29},
    };
    for (const Case& c : cases) {
        library::TreeBuilder builder;
        const auto fault = library::parserenlib(c.lib.bytes, builder, 50);
        ASSERT_TRUE(fault) << c.name;
        EXPECT_EQ(fault->kind, c.kind) << c.name << ": " << library::describe(*fault);
        EXPECT_EQ(fault->position, c.position) << c.name << ": " << library::describe(*fault);
        EXPECT_EQ(builder.nodecount(), 1) << c.name;
        const auto checked = library::checkrenlib(c.lib.bytes);
        ASSERT_TRUE(checked) << c.name;
        EXPECT_EQ(checked->kind, c.kind) << c.name;
        EXPECT_EQ(checked->position, c.position) << c.name;
        // The words name the byte.
        EXPECT_TRUE(library::describe(*fault).starts_with("byte " + std::to_string(c.position)))
            << library::describe(*fault);
    }
}

// A sound library larger than the tables is refused at the move that does not fit, though it is
// a sound library.
TEST(RenlibRead, OverCapacity) {
    using namespace flag;
    std::vector<std::uint8_t> cells;
    for (int b = 0; b < 256; ++b) {
        if (library::renlibpoint(static_cast<std::uint8_t>(b))) {
            cells.push_back(static_cast<std::uint8_t>(b));
        }
    }
    // 101 first moves.
    Library wide = Library().header().root();
    for (int i = 0; i <= 100; ++i) {
        wide.node(cells[static_cast<std::size_t>(i)], i < 100 ? sibling | leaf : leaf);
    }
    // 100 first moves, 10 replies to each, 30 answers to each reply: 31 100 moves.
    Library large = Library().header().root();
    for (int a = 0; a < 100; ++a) {
        large.node(cells[static_cast<std::size_t>(a)], a < 99 ? sibling : 0);
        for (int b = 0; b < 10; ++b) {
            large.node(cells[static_cast<std::size_t>(100 + b)], b < 9 ? sibling : 0);
            for (int c = 0; c < 30; ++c) {
                large.node(cells[static_cast<std::size_t>(120 + c)],
                           c < 29 ? sibling | leaf : leaf);
            }
        }
    }
    // The refusal also says at which depth the library fits, and at that depth it is read.
    struct Case {
        const char* name;
        const Library& lib;
        Kind kind;
        std::size_t position;
        int fits;
        int nodes;  // at that depth
    };
    for (const Case c :
         {Case{"101 first moves", wide, Kind::toomanycontinuations, 20 + 2 + 200 + 1, 0, 1},
          Case{"31 100 moves", large, Kind::toomanyrecords, 20 + 2 + (core::maxnodes - 1) * 2 + 1,
               2, 1 + 100 + 1000}}) {
        library::TreeBuilder builder;
        library::RenlibRead read;
        const auto fault = library::parserenlib(c.lib.bytes, builder, 50, &read);
        ASSERT_TRUE(fault) << c.name;
        EXPECT_EQ(fault->kind, c.kind) << c.name << ": " << library::describe(*fault);
        EXPECT_EQ(fault->position, c.position) << c.name;
        EXPECT_EQ(builder.nodecount(), 1) << c.name;
        EXPECT_FALSE(library::checkrenlib(c.lib.bytes)) << c.name;
        EXPECT_TRUE(read.fit.cut) << c.name;
        EXPECT_EQ(read.fit.depth, c.fits) << c.name;
        EXPECT_EQ(read.fit.nodes, c.nodes) << c.name;
        if (c.fits > 0) {
            ASSERT_FALSE(library::parserenlib(c.lib.bytes, builder, 50, &read, c.fits)) << c.name;
            EXPECT_EQ(builder.nodecount(), c.nodes) << c.name;
            EXPECT_EQ(read.fit.beyond, 30000u) << c.name;
            EXPECT_EQ(read.scored + read.defaulted, static_cast<std::size_t>(c.nodes - 1));
        }
    }
}

std::vector<std::uint8_t> exported(const std::string& text) {
    library::TreeBuilder builder;
    EXPECT_FALSE(library::parsetext(text, builder)) << text;
    return library::writerenlib(library::outline(builder));
}

// The bytes an export writes: a 3.4 header, the root alone for the empty book; the first moves as
// siblings under the root, each move's flags saying whether a sibling follows and whether it has
// a child, its score's comment padded to an even length.
TEST(RenlibWrite, ExactBytes) {
    using namespace flag;
    const Library empty = Library().header().root();
    EXPECT_EQ(exported(""), empty.bytes);

    const Library two = Library()
                            .header()
                            .root()
                            .node("h8", sibling | comment)
                            .text("score 50")
                            .node("i9", leaf | comment)
                            .text("score 7")
                            .node("a1", leaf | comment)
                            .text("score 255");
    const std::string book = "h8:50 i9:7\na1:255\n";
    EXPECT_EQ(exported(book), two.bytes);
    const Read back = readlib(two.bytes);
    EXPECT_EQ(back.lines, book);
    EXPECT_EQ(back.read.scored, 3u);
}

// The tree of a state, as the staging builder holds it after a load.
void builderof(const core::EditorState& state, library::TreeBuilder& builder) {
    ASSERT_FALSE(library::parsebook(library::writebook(state), builder));
}

// book -> RenLib -> book gives the same book, byte for byte once saved: the same lines, scores
// and order of continuations, on generated books up to the largest the tables allow.
TEST(RenlibRoundTrip, GeneratedBooks) {
    struct Case {
        const char* name;
        void (*make)(core::EditorState&);
    };
    const Case cases[] = {
        {"max 1000", [](core::EditorState& s) { shapes::maxbook(s, 1000, 1); }},
        {"deep 3000", [](core::EditorState& s) { shapes::deepbook(s, 3000, 2); }},
        {"random 5000", [](core::EditorState& s) { shapes::randombook(s, 5000, 3); }},
        {"max 30000, the largest", [](core::EditorState& s) { shapes::maxbook(s, 30000, 1); }},
    };
    for (const Case& c : cases) {
        auto state = std::make_unique<core::EditorState>();
        c.make(*state);
        library::TreeBuilder builder;
        builderof(*state, builder);
        const library::Bytes lib = library::writerenlib(library::outline(builder));
        library::RenlibRead read;
        ASSERT_FALSE(library::parserenlib(lib, builder, 0, &read)) << c.name;
        EXPECT_EQ(read.scored, static_cast<std::size_t>(state->nodecount - 1)) << c.name;
        EXPECT_EQ(read.comments + read.marks + read.boardtexts + read.passes + read.below, 0u);
        auto again = std::make_unique<core::EditorState>();
        builder.install(*again);
        EXPECT_EQ(library::writebook(*again), library::writebook(*state)) << c.name;
        EXPECT_TRUE(library::isrenlibexport(lib)) << c.name;
    }
}

// RenLib -> book -> RenLib -> book keeps the lines: what the book does not keep goes on the first
// import, and from then on the library and the book carry the same tree.
TEST(RenlibRoundTrip, LibraryThroughTheBook) {
    using namespace flag;
    const Library lib = Library()
                            .header(3, 0)
                            .node("h8", comment | mark)
                            .text("main line\x08with notes")
                            .node("i9", sibling)
                            .node("j10", sibling | leaf | comment)
                            .text("score 90")
                            .node(std::uint8_t{0}, leaf)  // a pass
                            .node("g7", sibling | extension)
                            .raw({0x00, 0x01})
                            .text("B")
                            .node("f6", leaf)
                            .node("g9", leaf);
    const Read first = readlib(lib.bytes);
    ASSERT_FALSE(first.fault) << library::describe(*first.fault);
    EXPECT_EQ(first.lines, "h8:50 i9:50 j10:90\nh8:50 g7:50 f6:50\nh8:50 g9:50\n");
    EXPECT_FALSE(library::isrenlibexport(lib.bytes));

    library::TreeBuilder builder;
    ASSERT_FALSE(library::parserenlib(lib.bytes, builder, 50));
    const library::Bytes once = library::writerenlib(library::outline(builder));
    EXPECT_TRUE(library::isrenlibexport(once));
    const Read second = readlib(once);
    ASSERT_FALSE(second.fault);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(second.read.comments + second.read.marks + second.read.boardtexts, 0u);
    ASSERT_FALSE(library::parserenlib(once, builder, 0));
    EXPECT_EQ(library::writerenlib(library::outline(builder)), once);
}

// Only what an export writes counts as an earlier export: a text is one when it is exactly
// dump's form, a library when it is exactly what the export of its tree writes.
TEST(Export, EarlierExports) {
    auto bytes = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    EXPECT_TRUE(library::istextexport(bytes("h8:50 i9:60\nh8:50 g9:7\n")));
    EXPECT_TRUE(library::istextexport(bytes("")));
    for (const char* text : {"# my notes\nh8:50\n", "H8:50\n", "h8:50  i9:60\n", "h8:50",
                             "h8:50\nh8:50 i9:60\n", "h8:050\n", "not a book\n"}) {
        EXPECT_FALSE(library::istextexport(bytes(text))) << text;
    }
    const std::vector<std::uint8_t> lib = exported("h8:50 i9:60\n");
    EXPECT_TRUE(library::isrenlibexport(lib));
    std::vector<std::uint8_t> rescored = lib;
    rescored[rescored.size() - 4] = '1';  // "score 10": still an export
    EXPECT_TRUE(library::isrenlibexport(rescored));
    std::vector<std::uint8_t> notes = lib;
    notes[notes.size() - 10] = 'S';  // "Score 60": a comment of RenLib's own
    EXPECT_FALSE(library::isrenlibexport(notes));
    EXPECT_FALSE(library::isrenlibexport(bytes("h8:50\n")));
}

}  // namespace

namespace {

// A library with the texts players leave: a comment on the root, comments of one and of several
// lines (GBK), one ending in a score line, board texts on moves and on entries that are no move,
// and texts where the book has no move for them (below a pass, a second one on a move).
Library notedlibrary() {
    using namespace flag;
    return Library()
        .header()
        .node(std::uint8_t{0}, comment)
        .text("root note")
        .node("h8", comment | extension | sibling)
        .raw({0x00, 0x01})
        .text("centre\x08multi\r\nline")
        .text("A")
        .node("i9", comment | sibling)
        .text("good\x08score 70")
        .node("j10", comment | extension | leaf)
        .raw({0x00, 0x01})
        .text("\xba\xda\xca\xa4")  // GBK
        .text("C")
        .node("g9", nomove | extension | sibling | leaf)
        .raw({0x00, 0x01})
        .text("B")
        .node(std::uint8_t{0}, comment | sibling)  // a pass, with a move below it
        .text("on a pass")
        .node("k11", comment | leaf)
        .text("below a pass")
        .node("g7", extension | mark | leaf)
        .raw({0x00, 0x01})
        .text("\xba\xda\xff")  // GBK, then a byte GB18030 does not have
        .node("h8", comment | leaf)
        .text("a second h8");
}

std::string dumpof(const library::TreeBuilder& builder) {
    return library::linestext(library::outline(builder));
}

// Import keeps a library's comments on the moves they are on (the root's on the empty board, a
// comment's parts as its lines, a score line taken out), and its board texts as labels of the
// position they are shown in; the tree is the same with notes or without, and what is not kept
// is counted.
TEST(RenlibNotes, ImportKeepsCommentsAndBoardTexts) {
    const Library lib = notedlibrary();
    library::TreeBuilder builder;
    library::RenlibRead read;
    library::Notes notes;
    ASSERT_FALSE(library::parserenlib(lib.bytes, builder, 50, &read, core::maxmoves, &notes));
    EXPECT_EQ(dumpof(builder), "h8:50 i9:70 j10:50\nh8:50 g7:50\n");
    EXPECT_EQ(notes,
              testsupport::notesof({
                  {"", "root note", {{"h8", "A"}}},
                  {"h8", "centre\nmulti\nline", {{"g9", "B"}, {"g7", "\xe9\xbb\x91\xef\xbf\xbd"}}},
                  {"h8 i9", "good", {{"j10", "C"}}},
                  {"h8 i9 j10", "黑胜", {}},
              }));
    EXPECT_EQ(read.notecomments, 4u);
    EXPECT_EQ(read.notelabels, 4u);
    EXPECT_EQ(read.replaced, 1u);  // g7's label
    EXPECT_EQ(read.comments, 3u);  // the pass's, the one below it, the second h8's
    EXPECT_EQ(read.boardtexts, 0u);
    EXPECT_EQ(read.marks, 1u);
    EXPECT_EQ(read.scored, 1u);

    library::TreeBuilder without;
    library::RenlibRead plain;
    ASSERT_FALSE(library::parserenlib(lib.bytes, without, 50, &plain));
    EXPECT_EQ(dumpof(without), dumpof(builder));
    EXPECT_EQ(plain.scored, read.scored);
    EXPECT_EQ(plain.notecomments + plain.notelabels, 0u);
    EXPECT_EQ(plain.comments, 7u);
    EXPECT_EQ(plain.boardtexts, 4u);

    // --depth 1: the texts of the first moves and of the empty board stay, those below go, j10's
    // board text with them (its position is after i9).
    ASSERT_FALSE(library::parserenlib(lib.bytes, builder, 50, &read, 1, &notes));
    EXPECT_EQ(read.boardtexts, 1u);
    EXPECT_EQ(notes,
              testsupport::notesof({
                  {"", "root note", {{"h8", "A"}}},
                  {"h8", "centre\nmulti\nline", {{"g9", "B"}, {"g7", "\xe9\xbb\x91\xef\xbf\xbd"}}},
              }));
    // A refused library leaves no notes.
    Library cut = lib;
    cut.bytes.resize(cut.bytes.size() - 3);
    EXPECT_TRUE(library::parserenlib(cut.bytes, builder, 50, &read, core::maxmoves, &notes));
    EXPECT_EQ(notes, library::Notes{});
}

// The score is the whole comment in the score form or its last line (the one-line part before
// byte 8, or a line of the multi-line part); the rest is the comment.
TEST(RenlibNotes, ScoreAsTheLastLine) {
    struct Case {
        const char* comment;
        int score;  // -1: none
        const char* rest;
    };
    for (const Case c :
         {Case{"score 50", 50, ""}, Case{"good\nscore 70", 70, "good"},
          Case{"a\nb\nscore 0", 0, "a\nb"}, Case{"a\n\nscore 9", 9, "a\n"},
          Case{"\nscore 9", 9, ""}, Case{"score 5\nscore 50", 50, "score 5"},
          Case{"score 5\nmore", -1, "score 5\nmore"}, Case{"a\nscore 050", -1, "a\nscore 050"},
          Case{"a score 5", -1, "a score 5"}, Case{"a\nscore 5 ", -1, "a\nscore 5 "}}) {
        std::string_view rest;
        const auto score = library::scoreline(c.comment, rest);
        EXPECT_EQ(score ? *score : -1, c.score) << c.comment;
        EXPECT_EQ(rest, c.rest) << c.comment;
    }
}

// The export's bytes with notes: the root's comment; a move's comment, its lines as the one-line
// part and CR LF lines after byte 8, the score line last; a label on a continuation as that move's
// board text, any other as an entry that is no move after the position's continuations (the flags
// of the moves around it saying so).
TEST(RenlibNotes, ExportExactBytes) {
    using namespace flag;
    const library::Outline book = testsupport::outlineof("h8:50 i9:7\na1:255\n");
    const library::Notes notes = testsupport::notesof({
        {"", "R", {{"h8", "A"}, {"b2", "B"}}},
        {"h8", "c1\nc2", {{"i9", "C"}, {"j10", "D"}}},
        {"h8 i9", "", {{"k11", "E"}}},
        {"h8 i9 l12", "not in the book", {}},
    });
    const Library expected = Library()
                                 .header()
                                 .node(std::uint8_t{0}, comment)
                                 .text("R")
                                 .node("h8", comment | sibling | extension)
                                 .raw({0x00, 0x01})
                                 .text("c1\x08"
                                       "c2\r\nscore 50")
                                 .text("A")
                                 .node("i9", comment | sibling | extension)
                                 .raw({0x00, 0x01})
                                 .text("score 7")
                                 .text("C")
                                 .node("k11", nomove | leaf | extension)
                                 .raw({0x00, 0x01})
                                 .text("E")
                                 .node("j10", nomove | leaf | extension)
                                 .raw({0x00, 0x01})
                                 .text("D")
                                 .node("a1", comment | sibling | leaf)
                                 .text("score 255")
                                 .node("b2", nomove | leaf | extension)
                                 .raw({0x00, 0x01})
                                 .text("B");
    const library::Bytes lib = library::writerenlib(book, &notes);
    EXPECT_EQ(lib, expected.bytes);
    library::TreeBuilder builder;
    library::Notes back;
    library::RenlibRead read;
    ASSERT_FALSE(library::parserenlib(lib, builder, 0, &read, core::maxmoves, &back));
    EXPECT_EQ(dumpof(builder), library::linestext(book));
    EXPECT_EQ(read.scored, 3u);
    EXPECT_EQ(back, testsupport::inbookonly(notes, book));
    // Without notes, or with none, the export is what it always was.
    EXPECT_EQ(library::writerenlib(book, nullptr), library::writerenlib(book));
    const library::Notes none;
    EXPECT_EQ(library::writerenlib(book, &none), library::writerenlib(book));
    EXPECT_TRUE(library::isrenlibexport(library::writerenlib(book, &none)));
}

// library -> book and notes -> library: the same tree, the same notes, and, byte for byte, the
// same comment before the score line and the same board texts on the same nodes (a reader of
// the bytes alone, not ours, says so); only a byte no charset reads (g7's) comes back as the
// GB18030 of U+FFFD.
TEST(RenlibNotes, LibraryThroughTheBookKeepsItsTexts) {
    const Library lib = notedlibrary();
    library::TreeBuilder builder;
    library::Notes notes;
    ASSERT_FALSE(library::parserenlib(lib.bytes, builder, 50, nullptr, core::maxmoves, &notes));
    const library::Outline book = library::outline(builder);
    const library::Bytes again = library::writerenlib(book, &notes);

    library::TreeBuilder second;
    library::Notes secondnotes;
    ASSERT_FALSE(library::parserenlib(again, second, 50, nullptr, core::maxmoves, &secondnotes));
    EXPECT_EQ(dumpof(second), dumpof(builder));
    EXPECT_EQ(secondnotes, notes);
    EXPECT_EQ(library::writerenlib(library::outline(second), &secondnotes), again);

    const auto before = testsupport::textsof(lib.bytes);
    const auto after = testsupport::textsof(again);
    const auto h8 = std::string(1, static_cast<char>(renlibcellof("h8")));
    const auto i9 = h8 + static_cast<char>(renlibcellof("i9"));
    const auto j10 = i9 + static_cast<char>(renlibcellof("j10"));
    const auto g9 = h8 + static_cast<char>(renlibcellof("g9"));
    using testsupport::NodeTexts;
    EXPECT_EQ(after.at(""), before.at(""));
    EXPECT_EQ(after.at(h8), (NodeTexts{before.at(h8).comment + "\r\nscore 50", "A"}));
    EXPECT_EQ(after.at(i9), before.at(i9));  // "good", byte 8, "score 70"
    EXPECT_EQ(after.at(j10), (NodeTexts{before.at(j10).comment + "\x08score 50", "C"}));
    EXPECT_EQ(after.at(g9), before.at(g9));
}

// Random books with random notes: the export carries every note of the book's moves (and none of
// a move order it does not hold), and reads back to the same tree and notes, then the same bytes.
TEST(RenlibNotes, RandomBooksAndNotesRoundTrip) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        auto state = std::make_unique<core::EditorState>();
        shapes::randombook(*state, 300 * static_cast<int>(seed), seed, 12);
        library::TreeBuilder builder;
        builderof(*state, builder);
        const library::Outline book = library::outline(builder);
        const library::Notes notes =
            shapes::randomnotes(book, 40 * static_cast<int>(seed), seed, true);
        const library::Bytes lib = library::writerenlib(book, &notes);
        library::TreeBuilder back;
        library::Notes backnotes;
        library::RenlibRead read;
        ASSERT_FALSE(library::parserenlib(lib, back, 0, &read, core::maxmoves, &backnotes)) << seed;
        EXPECT_EQ(dumpof(back), library::linestext(book)) << seed;
        EXPECT_EQ(backnotes, testsupport::inbookonly(notes, book)) << seed;
        EXPECT_EQ(read.comments + read.boardtexts + read.replaced, 0u) << seed;
        EXPECT_EQ(library::writerenlib(library::outline(back), &backnotes), lib) << seed;
    }
}

}  // namespace
