// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file with a half length: a sound book read exactly as loading reads it; damage that
// keeps the file's length and damage that changes it, with the lines kept and what is reported;
// flipped counts across a random book.

#include "salvage/salvage_support.h"

#include "tools/book_shapes.h"

#include <gtest/gtest.h>

namespace {

using namespace salvagetest;

// A book that loads is read exactly as loading reads it, with every record counted and nothing
// reported: saved books, books in any record order, with other filler bytes or with other
// leading score bytes, the empty file.
TEST(SalvageSound, SameTreeAsLoading) {
    struct Sound {
        Bytes file;
        std::size_t records;
        std::size_t unmarked;
    };
    std::vector<Sound> books = {
        {sixteen().file, 16, 0}, {{}, 0, 0}, {scrambled(testsupport::plainbook({Line{}})), 1, 0}};
    std::mt19937 rng(31);
    for (int round = 0; round < 6; ++round) {
        std::vector<Line> lines = testsupport::randomlines(rng, 40 + 250 * round, 1 + 8 * round);
        std::shuffle(lines.begin(), lines.end(), rng);
        Bytes plain = testsupport::plainbook(lines, static_cast<std::uint8_t>(round * 40));
        const bool othermeans = round % 2 == 1;  // record starts carry other bytes than 0
        for (std::size_t p = 1, n = plain.size() / 2; othermeans && p < n;
             p += plain[n + p - 1] + 1u) {
            plain[p - 1] = static_cast<std::uint8_t>(rng() % 255 + 1);
        }
        books.push_back({scrambled(plain), lines.size(), othermeans ? lines.size() : 0});
    }
    for (std::size_t i = 0; i < books.size(); ++i) {
        const Bytes& file = books[i].file;
        const auto expected = loaded(file);
        ASSERT_TRUE(expected) << "book " << i;
        static core::EditorState state;
        const Salvaged s = salvage(file);
        EXPECT_TRUE(s.report.loaded) << "book " << i;
        EXPECT_TRUE(s.report.clean()) << "book " << i;
        EXPECT_EQ(s.report.records, books[i].records) << "book " << i;
        EXPECT_EQ(s.report.unmarked, books[i].unmarked) << "book " << i;
        EXPECT_EQ(s.report.half, file.size() / 2) << "book " << i;
        library::TreeBuilder builder;
        library::salvagebook(file, builder);
        builder.install(state);
        EXPECT_EQ(library::writebook(state), *expected) << "book " << i;
    }
    EXPECT_EQ(salvage(sixteen().file).lines, sixteen().lines);
}

// Damage that keeps the file's length, in record 8 of the sixteen: the record is dropped with the
// three before it (the damage may have begun there unseen; their lines and the damaged record's
// sound first moves go to the unsure book), and reading goes on where records frame again, in
// the order a save writes them; zeroed bytes cost only the records they touch. A count that lands on a later record takes in
// the record between. A small book whose middle is zeroed, both ends of its records lost, keeps
// nothing: its few records in between cannot bear out the half length.
TEST(SalvageDamage, InPlace) {
    const Book book = sixteen();
    const std::vector<std::string> nearby = {
        "record 5 at byte 99: read soundly, but it lies just before damaged bytes, which may "
        "begin inside it; its line is in the unsure book or among the lines kept",
        "record 6 at byte 103: read soundly, but it lies just before damaged bytes, which may "
        "begin inside it; its line is in the unsure book or among the lines kept",
        "record 7 at byte 107: read soundly, but it lies just before damaged bytes, which may "
        "begin inside it; its line is in the unsure book or among the lines kept"};
    auto with = [&](std::string last) {
        std::vector<std::string> drops = nearby;
        drops.push_back("record 8 at byte 112: " + last);
        return drops;
    };
    const std::string skipped8 = "bytes 36..39 and 113..116: no run of records frames here";
    check(book,
          {
              {"a bad point",
               [](Bytes& f) { setplain(f, 114, 240); },
               {{1, 4}, {9, 16}},
               with("packed point 240 at byte 114 is not a board cell; reading went on at byte "
                    "117; its first move is in the unsure book or among the lines kept"),
               {skipped8},
               77},
              {"a repeated cell",
               [](Bytes& f) { setplain(f, 115, library::packpoint(7, 7)); },
               {{1, 4}, {9, 16}},
               with("move 3 at byte 115 puts a second stone on a cell the line has used; "
                    "reading went on at byte 117; its first 2 moves are in the unsure book or among the lines kept"),
               {skipped8},
               77},
              {"a count above 225",
               [](Bytes& f) { f[111] ^= 0xFF; },
               {{1, 4}, {9, 16}},
               with("it counts 251 moves, more than the 225 a board holds; reading went on at "
                    "byte 117; not kept"),
               {skipped8},
               77},
              {"a count too large",
               [](Bytes& f) { setplain(f, 112, 9); },
               {{1, 4}, {10, 16}},
               with("move 6 at byte 118 puts a second stone on a cell the line has used; "
                    "reading went on at byte 122; its first 5 moves are in the unsure book or among the lines kept"),
               {"bytes 36..44 and 113..121: no run of records frames here"},
               77},
              {"a count too small",
               [](Bytes& f) { setplain(f, 112, 2); },
               {{1, 4}, {9, 16}},
               with("its count of 2 moves leads to byte 38, where the score half marks no "
                    "record; reading went on at byte 117; not kept"),
               {skipped8},
               77},
              {"records 8 and 9 zeroed",
               [](Bytes& f) { std::fill(f.begin() + 113, f.begin() + 122, 0); },
               {{1, 7}, {11, 16}},
               {"record 8 at byte 112: the file is zeroed at byte 114; reading went on at byte 126; "
                "its first move is in the unsure book or among the lines kept"},
               {"bytes 36..48 and 113..125: no run of records frames here"},
               77},
              {"the middle zeroed",
               [](Bytes& f) { std::fill(f.begin() + 70, f.begin() + 86, 0); },
               {},
               {},
               {"bytes 1..154: no run of records frames here"},
               0},
          });
}

// Damage that changes the file's length, in record 131 of the larger book: the half length is
// found from the records before it, and those are kept but for the three just before the
// damage; appended bytes cost nothing. With bytes put in or taken out, the rest of the file reads
// with one half moved by as many, from where the chains from every place past the damage meet,
// past the bytes where the damaged record stopped reading as a record (here the record right
// after it). Taken out of the score half, the file ends as a longer book would, and its first
// records are contested too; and the damaged record's count leads into the next record, which
// may then hold bytes from before the damage: it is in the unsure book.
TEST(SalvageDamage, LengthChanged) {
    const Book book = larger();
    ASSERT_EQ(book.lines.size(), 261u);
    ASSERT_EQ(book.half, 2659u);
    const std::size_t p = book.starts[130];  // record 131
    const std::size_t count = book.half + p;
    struct Lengthened {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::vector<std::pair<int, int>> kept;
        std::size_t half;
        std::ptrdiff_t moved;
        bool movedscores;
        std::vector<int> unsure;  // lines of the book the unsure book holds, among others
    };
    std::mt19937 rng(5);
    const std::vector<Lengthened> cases = {
        {"cut inside", [&](Bytes& f) { f.resize(count + 2); }, {{1, 127}}, 2659, 0, false, {}},
        {"cut at a record's end",
         [&](Bytes& f) { f.resize(count - 1); },
         {{1, 127}},
         2659,
         0,
         false,
         {}},
        {"bytes appended",
         [&](Bytes& f) {
             for (int i = 0; i < 100; ++i) {
                 f.push_back(static_cast<std::uint8_t>(rng()));
             }
         },
         {{1, 261}},
         2659,
         0,
         false,
         {}},
        {"bytes put in the move half",
         [&](Bytes& f) {
             f.insert(f.begin() + static_cast<std::ptrdiff_t>(count + 1), {7, 8, 9, 10, 11});
         },
         {{1, 127}, {132, 261}},
         2659,
         5,
         false,
         {}},
        {"bytes taken out of the move half",
         [&](Bytes& f) {
             f.erase(f.begin() + static_cast<std::ptrdiff_t>(count + 1),
                     f.begin() + static_cast<std::ptrdiff_t>(count + 6));
         },
         {{1, 127}, {132, 261}},
         2659,
         -5,
         false,
         {}},
        {"bytes put in the score half",
         [&](Bytes& f) {
             f.insert(f.begin() + static_cast<std::ptrdiff_t>(p + 1), {7, 8, 9, 10, 11});
         },
         {{1, 127}, {132, 261}},
         2664,
         5,
         true,
         {}},
        {"bytes taken out of the score half",
         [&](Bytes& f) {
             f.erase(f.begin() + static_cast<std::ptrdiff_t>(p + 1),
                     f.begin() + static_cast<std::ptrdiff_t>(p + 6));
         },
         {{5, 127}, {133, 261}},
         2654,
         -5,
         true,
         {132}},
    };
    for (const Lengthened& k : cases) {
        Bytes file = book.file;
        k.damage(file);
        ASSERT_FALSE(loaded(file)) << k.name;
        const Salvaged s = salvage(file);
        EXPECT_EQ(s.lines, numbered(book, k.kept)) << k.name;
        EXPECT_EQ(s.report.half, k.half) << k.name;
        EXPECT_TRUE(s.report.halfrecovered) << k.name;
        EXPECT_FALSE(s.report.bylength) << k.name;
        EXPECT_EQ(s.report.moved, k.moved) << k.name;
        EXPECT_EQ(s.report.movedscores, k.movedscores) << k.name;
        EXPECT_TRUE(s.report.alsohalves.empty()) << k.name;
        for (const int l : k.unsure) {
            const Line& line = book.lines[static_cast<std::size_t>(l - 1)];
            EXPECT_NE(std::find(s.unsure.begin(), s.unsure.end(), line), s.unsure.end())
                << k.name << ": line " << l;
        }
    }
}


// Each flipped count of a random book of 1 648 records costs that record and the three before
// it, and nothing else, but where nothing before it vouches for where reading goes on (the
// first record) or the end of the half lies within a record's reach (then a chain from inside
// the damaged record may land on the end by chance, and nothing after it is read); nothing is
// kept that is not one of the book's lines.
TEST(SalvageRandomBook, FlippedCountCostsItsRecordAndThreeBefore) {
    const Book book = saved(grown(2718, 2600));
    ASSERT_EQ(book.starts.size(), 1648u);
    for (std::size_t r = 0; r < book.starts.size(); r += 23) {
        Bytes damaged = book.file;
        damaged[book.half + book.starts[r] - 1] ^= 0xFF;
        ASSERT_FALSE(loaded(damaged)) << "record " << r + 1;
        const Salvaged s = salvage(damaged);
        std::vector<Line> expected;
        const bool atanend = r == 0 || book.starts[r] + core::maxmoves + 2 >= book.half;
        for (std::size_t i = 0; i < book.lines.size(); ++i) {
            if ((i > r || i + 3 < r) &&
                (!atanend ||
                 std::find(s.lines.begin(), s.lines.end(), book.lines[i]) != s.lines.end())) {
                expected.push_back(book.lines[i]);
            }
        }
        EXPECT_EQ(s.lines, expected) << "record " << r + 1;
        EXPECT_GE(s.lines.size() + (atanend ? 30 : 0), book.lines.size() - 4) << "record " << r;
        EXPECT_TRUE(s.report.bylength);
        ASSERT_FALSE(s.report.drops.empty());
        EXPECT_EQ(s.report.drops.back().position, book.half + book.starts[r]);
    }
}


// Eight zeroed bytes among the moves of a record of ten moves or more, in a random book whose
// lines begin apart (the next record seldom shares a first move with the last one taken): the
// zeros are where the damage is, so the records before are kept, and the damaged record's count,
// which no zero touches, says where the next one begins; each costs its record alone. Before,
// reading went on only past every place within a record's reach where records frame, and a 0
// score inside a record after the hole begins such a place.
TEST(SalvageRandomBook, ZeroedMovesCostTheirRecordAlone) {
    std::mt19937 rng(97);
    const Book book = saved(testsupport::randomlines(rng, 400, 24));
    ASSERT_GT(book.starts.size(), 200u);
    int damaged = 0;
    for (std::size_t r = 1; r + 1 < book.starts.size(); ++r) {
        Bytes file = book.file;
        if (book.lines[r].size() < 10) {
            continue;
        }
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(book.half + book.starts[r] + 1), 8,
                    0);
        if (loaded(file)) {
            continue;  // the zeros read as moves a line can hold
        }
        ++damaged;
        const Salvaged s = salvage(file);
        std::vector<Line> expected = book.lines;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(r));
        EXPECT_EQ(s.lines, saved(expected).lines) << "record " << r + 1;
    }
    EXPECT_GT(damaged, 40);
}

}  // namespace

namespace {

using salvagetest::compare;
using salvagetest::leaves;

// A book as a save writes it, scrambled, with its tree as loading reads it.
struct Generated {
    Bytes file;
    library::TreeBuilder tree;
};

Generated generated(const std::function<void(core::EditorState&)>& make) {
    static core::EditorState state;
    library::TreeBuilder empty;
    empty.install(state);
    make(state);
    Generated g;
    Bytes plain = library::writebook(state);
    EXPECT_FALSE(library::parsebook(plain, g.tree));
    g.file = scrambled(plain);
    return g;
}

// The records of a book none of whose bytes lie in first..last (0-based file offsets).
int untouched(const Bytes& scrambledfile, std::size_t first, std::size_t last) {
    Bytes plain = scrambledfile;
    library::scramble(plain);
    const std::size_t n = plain.size() / 2;
    int count = 0;
    for (std::size_t p = 1; p < n; p += plain[n + p - 1] + 1u) {
        const std::size_t moves = plain[n + p - 1];
        const bool touched = (p - 1 <= last && p - 1 + moves >= first) ||
                             (n + p - 1 <= last && n + p - 1 + moves >= first);
        count += touched ? 0 : 1;
    }
    return count;
}

// A hole costs the records it touches and nothing else: the largest book with 64 bytes zeroed in
// its move half keeps at least 27 700 of its 27 829 lines, and with 4 KiB zeroed near its sixth
// megabyte, 99 % of the records the hole does not touch; every line kept is the book's. A random
// book of 40 lines with a bad point in its 21st record keeps the other 39.
TEST(SalvageHole, CostsOnlyTheRecordsItTouches) {
    const Generated largest =
        generated([](core::EditorState& s) { shapes::maxbook(s, core::maxnodes, 1); });
    ASSERT_EQ(leaves(largest.tree), 27829);
    struct Hole {
        std::size_t at;  // 0-based
        std::size_t length;
        int least;  // lines kept at least
    };
    const std::vector<Hole> holes = {
        {7372800, 64, 27700},
        {6000000, 4096, 0},
    };
    library::TreeBuilder kept;
    for (const Hole& hole : holes) {
        Bytes file = largest.file;
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(hole.at), hole.length, 0);
        library::salvagebook(file, kept);
        const auto m = compare(kept, largest.tree);
        EXPECT_EQ(m.wrong, 0) << hole.length << " bytes at " << hole.at;
        const int sound = untouched(largest.file, hole.at, hole.at + hole.length - 1);
        EXPECT_GE(leaves(kept), std::max(hole.least, (99 * sound + 99) / 100))
            << hole.length << " bytes at " << hole.at << ", records untouched " << sound;
    }

    // The smallest random book of 40 lines, its 21st record's middle move made no cell.
    Generated forty;
    for (int nodes = 40; leaves(forty.tree) != 40; ++nodes) {
        forty = generated([&](core::EditorState& s) { shapes::randombook(s, nodes, 7); });
    }
    Bytes plain = forty.file;
    library::scramble(plain);
    const std::size_t n = plain.size() / 2;
    std::size_t p = 1;
    for (int record = 1; record < 21; ++record) {
        p += plain[n + p - 1] + 1u;
    }
    const std::size_t bad = n + p + (plain[n + p - 1] + 1u) / 2;  // 1-based
    Bytes file = forty.file;
    setplain(file, bad, 240);
    library::TreeBuilder unsure;
    library::salvagebook(file, kept, &unsure);
    EXPECT_EQ(compare(kept, forty.tree).wrong, 0);
    // The three records before the damaged one are sound, but a damage elsewhere than in a
    // zeroed stretch may have begun unseen in them: they are in the unsure book, with the
    // damaged record's first moves.
    EXPECT_EQ(leaves(kept), 36);
    EXPECT_EQ(compare(unsure, forty.tree).wrong, 0);
    EXPECT_EQ(leaves(kept) + leaves(unsure), 40);
}

}  // namespace
