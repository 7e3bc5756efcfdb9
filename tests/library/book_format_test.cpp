// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/tree/book_format.h"

#include "support/book_support.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

using library::Bytes;
using library::Move;
using testsupport::Line;

// Packed points number the cells row by row from the bottom-left corner.
TEST(PackedPoint, KnownCellsAndRoundTrip) {
    struct Case {
        int x, y, packed;
    };
    for (const Case c :
         {Case{0, 14, 0}, Case{14, 14, 14}, Case{0, 13, 15}, Case{7, 7, 112}, Case{14, 0, 224}}) {
        EXPECT_EQ(library::packpoint(c.x, c.y), c.packed) << c.x << "," << c.y;
    }
    for (int p = 0; p < 225; ++p) {
        const auto cell = library::unpackpoint(static_cast<std::uint8_t>(p));
        EXPECT_EQ(library::packpoint(cell.x, cell.y), p);
        EXPECT_LT(cell.x, 15);
        EXPECT_LT(cell.y, 15);
    }
}

// The keys of whole files: scrambling zero bytes yields the key sequence itself.
TEST(Scramble, KeyTables) {
    struct Case {
        std::vector<std::uint8_t> keys;
    };
    const std::vector<Case> cases = {
        {{}},
        {{1, 1}},
        {{1, 0, 1}},
        {{1, 2, 1, 2}},
        {{1, 2, 3, 1, 2, 0, 3}},
        {{1, 2, 3, 4, 1, 2, 3, 4}},
        {{1, 2, 3, 4, 1, 2, 3, 0, 4}},
        {{0}},
    };
    for (const Case& c : cases) {
        Bytes bytes(c.keys.size(), 0);
        library::scramble(bytes);
        EXPECT_EQ(bytes, c.keys) << "length " << c.keys.size();
    }
    Bytes big(600, 0);
    library::scramble(big);
    EXPECT_EQ(big[254], 255);  // position 255
    EXPECT_EQ(big[255], 0);    // position 256
    EXPECT_EQ(big[299], 44);   // position 300
    EXPECT_EQ(big[300], 1);    // position 301
    EXPECT_EQ(big[599], 44);   // position 600
}

// The in-place scrambler agrees with the key formula at every position, and is its own inverse.
TEST(Scramble, AgreesWithKeyFormulaAndUndoesItself) {
    std::mt19937 rng(7);
    for (std::size_t length = 0; length < 1100; length += (length < 40 ? 1 : 37)) {
        Bytes zeros(length, 0);
        library::scramble(zeros);
        for (std::size_t i = 1; i <= length; ++i) {
            ASSERT_EQ(zeros[i - 1], library::scramblekey(i, length)) << length << " @" << i;
        }
        Bytes original(length);
        for (auto& b : original) {
            b = static_cast<std::uint8_t>(rng());
        }
        Bytes twice = original;
        library::scramble(twice);
        library::scramble(twice);
        EXPECT_EQ(twice, original);
    }
}

Line line(std::initializer_list<Move> moves) {
    return Line(moves);
}

// The one-line book: the centre with 50, then (8, 6) with 60.
TEST(WriteBook, OneLineExampleByteForByte) {
    core::EditorState state;
    testsupport::enterline(state, line({{7, 7, 50}, {8, 6, 60}}));
    Bytes plain = library::writebook(state);
    const std::uint8_t f = library::fillerbyte;
    EXPECT_EQ(plain, (Bytes{0, 50, 60, f, 2, 112, 128, f}));
    library::scramble(plain);
    EXPECT_EQ(plain, (Bytes{1, 48, 63, static_cast<std::uint8_t>(f ^ 4), 3, 114, 131,
                            static_cast<std::uint8_t>(f ^ 4)}));
}

// A tree without any move is one record of no move.
TEST(WriteBook, EmptyTreeIsOneEmptyRecord) {
    core::EditorState state;
    Bytes plain = library::writebook(state);
    const std::uint8_t f = library::fillerbyte;
    EXPECT_EQ(plain, (Bytes{0, f, 0, f}));
    library::scramble(plain);
    EXPECT_EQ(plain,
              (Bytes{1, static_cast<std::uint8_t>(f ^ 2), 1, static_cast<std::uint8_t>(f ^ 2)}));
}

// One record per leaf, depth first, children in slot order; the slot order decides which line
// comes first.
TEST(WriteBook, TwoLeafTreeInSlotOrder) {
    const std::uint8_t f = library::fillerbyte;
    const auto f8 = static_cast<std::uint8_t>(f ^ 8);
    {
        core::EditorState state;
        testsupport::enterline(state, line({{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}));
        testsupport::enterline(state, line({{7, 7, 50}, {6, 6, 40}}));
        Bytes plain = library::writebook(state);
        EXPECT_EQ(plain, (Bytes{0, 50, 60, 70, 0, 50, 40, f, 3, 112, 128, 144, 2, 112, 126, f}));
        library::scramble(plain);
        EXPECT_EQ(plain, (Bytes{1, 48, 63, 66, 5, 52, 47, f8, 2, 114, 131, 148, 7, 118, 121, f8}));
    }
    {
        core::EditorState state;
        testsupport::enterline(state, line({{7, 7, 50}, {6, 6, 40}}));
        testsupport::enterline(state, line({{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}));
        EXPECT_EQ(library::writebook(state),
                  (Bytes{0, 50, 40, 0, 50, 60, 70, f, 2, 112, 126, 3, 112, 128, 144, f}));
    }
}

// A staging tree is written as the same bytes as the tree it installs: random books, the empty
// book, a full table, a position of a hundred continuations and lines of a full board.
TEST(WriteBook, StagingTreeWritesWhatItsInstallWrites) {
    std::mt19937 rng(21);
    std::vector<std::vector<testsupport::Line>> books = {{}};
    for (int round = 0; round < 20; ++round) {
        books.push_back(testsupport::randomlines(rng, 1 + static_cast<int>(rng() % 200), 40));
    }
    books.push_back(testsupport::countedlines(core::maxnodes - 1));
    std::vector<testsupport::Line> wide;
    for (int p = 0; p < core::maxchildren; ++p) {
        const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(p));
        wide.push_back({{static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 1}});
    }
    books.push_back(wide);
    testsupport::Line full;
    for (int p = 0; p < library::cellcount; ++p) {
        const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(p));
        full.push_back({static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 9});
    }
    books.push_back({full, testsupport::Line(full.begin(), full.begin() + 100)});
    for (const auto& lines : books) {
        core::EditorState state;
        for (const auto& l : lines) {
            testsupport::enterline(state, l);
        }
        library::TreeBuilder builder;
        ASSERT_FALSE(library::parsebook(library::writebook(state), builder));
        core::EditorState installed;
        builder.install(installed);
        EXPECT_EQ(library::writebook(builder), library::writebook(installed)) << lines.size();
        EXPECT_EQ(library::writebook(builder), library::writebook(state)) << lines.size();
    }
}

// Every first move is saved, not only the root's first child, and children beyond slot 49 too.
TEST(WriteBook, AllRootChildrenAndAllSlotsAreWritten) {
    core::EditorState state;
    std::vector<Line> expected;
    for (int i = 0; i < 60; ++i) {  // 60 continuations of the centre, in cells 0..59
        const auto c = library::unpackpoint(static_cast<std::uint8_t>(i));
        expected.push_back(line({{7, 7, 50},
                                 {static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                                  static_cast<std::uint8_t>(i)}}));
    }
    expected.push_back(line({{3, 3, 20}}));
    expected.push_back(line({{11, 11, 30}, {3, 11, 31}}));
    for (const Line& l : expected) {
        testsupport::enterline(state, l);
    }
    ASSERT_NE(state.movelist[1].next[59], 0);
    EXPECT_EQ(testsupport::linesof(state), expected);

    core::EditorState loaded;
    ASSERT_FALSE(library::loadbook(library::writebook(state), loaded));
    EXPECT_EQ(testsupport::linesof(loaded), expected);
    EXPECT_EQ(loaded.nodecount, state.nodecount);
}

// Loading merges lines that share their first moves; the first record's scores hold, children
// stand in order of first mention, without holes.
TEST(LoadBook, MergesLinesAndKeepsFirstScores) {
    core::EditorState state;
    const Bytes plain = testsupport::plainbook({
        line({{7, 7, 50}, {8, 6, 60}}),
        line({{7, 7, 99}, {8, 6, 98}}),                    // same line, other scores: ignored
        line({}),                                          // count 0: adds nothing
        line({{7, 7, 1}, {6, 6, 40}}), line({{7, 7, 1}}),  // a beginning of lines already read
    });
    ASSERT_FALSE(library::loadbook(plain, state));
    EXPECT_EQ(state.nodecount, 4);
    const auto& root = state.movelist[0];
    EXPECT_EQ(root.next[0], 1);
    EXPECT_EQ(root.next[1], 0);
    const auto& centre = state.movelist[1];
    EXPECT_EQ(centre.x, 7);
    EXPECT_EQ(centre.y, 7);
    EXPECT_EQ(centre.score, 50);
    EXPECT_EQ(centre.next[0], 2);
    EXPECT_EQ(centre.next[1], 3);
    EXPECT_EQ(state.movelist[2].score, 60);
    EXPECT_EQ(state.movelist[2].parent, 1);
    EXPECT_EQ(state.movelist[3].x, 6);
    EXPECT_EQ(state.movelist[3].score, 40);
}

// The staging builder produces exactly the records that entering every stored line with
// addmovelistex would, for books in any record order.
TEST(LoadBook, SameTreeAsEnteringEveryLine) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 30; ++round) {
        std::vector<Line> lines = testsupport::randomlines(rng, 1 + round * 7, 1 + round % 40);
        std::shuffle(lines.begin(), lines.end(), rng);
        core::EditorState replayed;
        for (const Line& l : lines) {
            testsupport::enterline(replayed, l);
        }
        core::EditorState loaded;
        ASSERT_FALSE(library::loadbook(testsupport::plainbook(lines), loaded));
        ASSERT_EQ(loaded.nodecount, replayed.nodecount);
        for (int i = 0; i < loaded.nodecount; ++i) {
            const auto& a = loaded.movelist[static_cast<std::size_t>(i)];
            const auto& b = replayed.movelist[static_cast<std::size_t>(i)];
            ASSERT_EQ(a.x, b.x) << i;
            ASSERT_EQ(a.y, b.y) << i;
            ASSERT_EQ(a.score, b.score) << i;
            ASSERT_EQ(a.parent, b.parent) << i;
            ASSERT_EQ(a.next, b.next) << i;
        }
    }
}

// Saving and loading again gives the same lines in the same order, holes closed, any score byte
// carried through; a second save writes the same bytes.
TEST(LoadBook, RoundTripKeepsLinesAndOrder) {
    std::mt19937 rng(99);
    core::EditorState state;
    for (const Line& l : testsupport::randomlines(rng, 300, 30)) {
        testsupport::enterline(state, l);
    }
    // Detach a few moves to leave holes in child lists.
    for (int i = 1; i < state.nodecount; i += 17) {
        auto& parent = state.movelist[static_cast<std::size_t>(state.movelist[i].parent)];
        for (auto& slot : parent.next) {
            if (slot == i) {
                slot = 0;
            }
        }
    }
    const auto lines = testsupport::linesof(state);
    const Bytes first = library::writebook(state);
    core::EditorState loaded;
    ASSERT_FALSE(library::loadbook(first, loaded));
    EXPECT_EQ(testsupport::linesof(loaded), lines);
    EXPECT_EQ(library::writebook(loaded), first);
    for (int i = 0; i < loaded.nodecount; ++i) {  // no holes after a load
        const auto& next = loaded.movelist[static_cast<std::size_t>(i)].next;
        const auto firstempty = std::find(next.begin(), next.end(), 0);
        EXPECT_TRUE(std::all_of(firstempty, next.end(), [](int k) { return k == 0; })) << i;
    }
}

// A load releases every record the old tree used, all 100 child slots of each, and leaves the
// empty board; the pointer cell is not touched.
TEST(LoadBook, ClearsEverySlotOfReleasedRecords) {
    core::EditorState state;
    for (int i = 0; i < 80; ++i) {
        const auto c = library::unpackpoint(static_cast<std::uint8_t>(i == 7 ? 224 : i));
        testsupport::enterline(
            state,
            line({{7, 0, 1}, {static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 2}}));
    }
    state.board[3][3] = 1;
    state.movehist[1] = {3, 3};
    state.moveno = 2;
    state.curnode = 5;
    state.curx = 4;
    state.cury = -1;
    ASSERT_FALSE(library::loadbook(testsupport::plainbook({line({{7, 7, 50}})}), state));
    EXPECT_EQ(state.nodecount, 2);
    for (int i = 0; i < core::maxnodes; ++i) {
        const auto& r = state.movelist[static_cast<std::size_t>(i)];
        const int expectedfirst = i == 0 ? 1 : 0;
        ASSERT_EQ(r.next[0], expectedfirst) << i;
        ASSERT_TRUE(std::all_of(r.next.begin() + 1, r.next.end(), [](int k) { return k == 0; }))
            << i;
        if (i >= 2) {
            ASSERT_EQ(r.x + r.y + r.score + r.parent, 0) << i;
        }
    }
    EXPECT_EQ(state.board[3][3], 0);
    EXPECT_EQ(state.movehist[1].x, 0);
    EXPECT_EQ(state.moveno, 1);
    EXPECT_EQ(state.curnode, 0);
    EXPECT_EQ(state.curx, 4);
    EXPECT_EQ(state.cury, -1);
}

// Odd lengths are read as the layout says: the last byte is never read. Lengths 0, 2 and 3 are
// the empty book.
TEST(LoadBook, OddLengthsAndEmptyFiles) {
    for (std::size_t length : {0u, 2u, 3u}) {
        core::EditorState state;
        EXPECT_FALSE(library::loadbook(Bytes(length, 0), state)) << length;
        EXPECT_EQ(state.nodecount, 1);
    }
    Bytes plain = testsupport::plainbook({line({{7, 7, 50}, {8, 6, 60}})});
    plain.push_back(0xEE);  // 9 bytes: N is still 4
    core::EditorState state;
    EXPECT_FALSE(library::loadbook(plain, state));
    EXPECT_EQ(state.nodecount, 3);
}

// Every class of damage is refused with its kind and byte position, described with the record
// and move it is in, and the state that was there before stays exactly as it was.
TEST(LoadBook, DamagedBooksAreRefusedWithTheStateUntouched) {
    using Kind = library::BookFault::Kind;
    struct Case {
        const char* name;
        Bytes plain;
        Kind kind;
        std::size_t position;
        std::string description;
    };
    const Bytes good = testsupport::plainbook({line({{7, 7, 50}, {8, 6, 60}})});  // N = 4
    std::vector<Case> cases;
    cases.push_back({"one byte", Bytes{7}, Kind::onebyte, 1,
                     "byte 1: a book file of a single byte is not a book"});
    {
        Bytes b = good;
        b[4] = 226;  // count at N + 1
        cases.push_back({"count above 225", b, Kind::countabove225, 5,
                         "byte 5 (record 1): the record counts 226 moves, more than the 225 a "
                         "board holds"});
    }
    {
        Bytes b = good;
        b[6] = 225;  // second packed point, position N + 1 + 2: the last byte read
        cases.push_back({"packed point 225", b, Kind::badpoint, 7,
                         "byte 7 (record 1, move 2): packed point 225 is not a board cell"});
    }
    {
        Bytes b = good;
        b[5] = 230;  // the first packed point
        cases.push_back({"a first move off the board", b, Kind::badpoint, 6,
                         "byte 6 (record 1, move 1): packed point 230 is not a board cell"});
    }
    {
        Bytes b = good;
        b[4] = 3;  // a count that reaches the filler
        cases.push_back({"runs into filler", b, Kind::runsintofiller, 5,
                         "byte 5 (record 1): the record of 3 moves runs past the end of its half"});
    }
    {
        // The second record follows the first one's two moves, then puts a stone on the centre,
        // which the shared part already holds.
        const Bytes b = testsupport::plainbook(
            {line({{7, 7, 50}, {8, 6, 60}, {9, 5, 1}}), line({{7, 7, 50}, {8, 6, 60}, {7, 7, 2}})});
        // N = 9; the second record's count is at N + 5, its third move at N + 8
        cases.push_back({"same cell as a shared move", b, Kind::samecell, 17,
                         "byte 17 (record 2, move 3): the line puts a second stone on a cell it "
                         "has already used"});
    }
    {
        Bytes b = good;
        b[4] = 200;  // a count that runs far past the half
        cases.push_back({"runs past the half", b, Kind::runsintofiller, 5,
                         "byte 5 (record 1): the record of 200 moves runs past the end of its "
                         "half"});
    }
    {
        Bytes b = good;
        b[6] = 112;  // the second move on the centre again
        cases.push_back({"same cell twice", b, Kind::samecell, 7,
                         "byte 7 (record 1, move 2): the line puts a second stone on a cell it "
                         "has already used"});
    }
    {
        // N = 6: record 1 at 1 and 7, record 2 at 3 and 9, its second move at 11.
        const Bytes b =
            testsupport::plainbook({line({{0, 14, 9}}), line({{7, 7, 50}, {7, 7, 60}})});
        cases.push_back({"same cell in the second record", b, Kind::samecell, 11,
                         "byte 11 (record 2, move 2): the line puts a second stone on a cell it "
                         "has already used"});
    }
    {
        std::vector<Line> lines;  // 101 continuations of the centre
        for (int p = 0; p <= 101; ++p) {
            if (p == 112)
                continue;
            const auto c = library::unpackpoint(static_cast<std::uint8_t>(p));
            lines.push_back(line(
                {{7, 7, 1}, {static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 2}}));
        }
        const Bytes b = testsupport::plainbook(lines);
        const std::size_t n = b.size() / 2;
        // the 101st continuation is record 101, its second move at N + 3 * 100 + 3
        cases.push_back({"101 continuations", b, Kind::toomanycontinuations, n + 303,
                         "byte " + std::to_string(n + 303) +
                             " (record 101, move 2): the position has more than 100 "
                             "continuations"});
    }
    {
        const Bytes b = testsupport::plainbook(testsupport::countedlines(core::maxnodes));
        // the last record is the one too many; its last move is the file's last but one byte
        cases.push_back({"more than 30000 records", b, Kind::toomanyrecords, b.size() - 1,
                         "byte " + std::to_string(b.size() - 1) +
                             " (record 30000, move 3): the book needs more than 30000 tree "
                             "nodes"});
    }

    std::mt19937 rng(5);
    for (const Case& c : cases) {
        core::EditorState state;
        for (const Line& l : testsupport::randomlines(rng, 50, 10)) {
            testsupport::enterline(state, l);
        }
        state.board[1][2] = 1;
        state.movehist[1] = {1, 2};
        state.moveno = 2;
        state.curnode = state.movelist[0].next[0];
        const auto before = testsupport::linesof(state);
        const int nodes = state.nodecount;
        const auto fault = library::loadbook(c.plain, state);
        ASSERT_TRUE(fault) << c.name;
        EXPECT_EQ(fault->kind, c.kind) << c.name;
        EXPECT_EQ(fault->position, c.position) << c.name;
        EXPECT_EQ(library::describe(*fault), c.description) << c.name;
        EXPECT_EQ(state.nodecount, nodes) << c.name;
        EXPECT_EQ(testsupport::linesof(state), before) << c.name;
        EXPECT_EQ(state.board[1][2], 1) << c.name;
        EXPECT_EQ(state.moveno, 2) << c.name;
        EXPECT_EQ(state.curnode, state.movelist[0].next[0]) << c.name;
    }
}

// Exactly 30 000 records, and exactly 100 continuations of one position, still fit.
TEST(LoadBook, TablesCanBeFilledToTheLast) {
    core::EditorState state;
    const auto fault = library::loadbook(
        testsupport::plainbook(testsupport::countedlines(core::maxnodes - 1)), state);
    ASSERT_FALSE(fault) << library::describe(*fault);
    EXPECT_EQ(state.nodecount, core::maxnodes);

    std::vector<Line> lines;
    for (int p = 0; p < 100; ++p) {
        const auto c = library::unpackpoint(static_cast<std::uint8_t>(p));
        lines.push_back(
            line({{static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 1}}));
    }
    ASSERT_FALSE(library::loadbook(testsupport::plainbook(lines), state));
    EXPECT_EQ(state.nodecount, 101);
    EXPECT_NE(state.movelist[0].next[99], 0);
}

}  // namespace
