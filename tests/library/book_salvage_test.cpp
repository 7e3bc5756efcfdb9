// Salvaging damaged books: sound books read exactly as loading reads them; each kind of damage
// on a small book, with the lines kept and the positions reported; cut, extended and flipped
// random books.

#include "library/rescue/book_salvage.h"

#include "support/book_support.h"
#include "support/tree_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using library::Bytes;
using testsupport::Line;

struct Salvaged {
    library::SalvageReport report;
    std::vector<Line> lines;
    Bytes book;  // the salvaged tree as a save writes it
    std::vector<std::string> drops;
    std::vector<std::string> skipped;
};

// Salvages a file as it lies on disk, installs the tree and checks it is sound; the tree is
// written back as a save writes it when asked. The builder and the state are kept from call to
// call, so every salvage starts from the previous one's tree.
Salvaged salvage(const Bytes& file, bool writeback = true) {
    static core::EditorState state;
    static library::TreeBuilder builder;
    Salvaged out;
    out.report = library::salvagebook(file, builder);
    builder.install(state);
    EXPECT_EQ(testsupport::checktree(state), "");
    out.lines = testsupport::linesof(state);
    if (writeback) {
        out.book = library::writebook(state);
    }
    for (const auto& drop : out.report.drops) {
        out.drops.push_back(library::describe(drop));
    }
    for (const auto& range : out.report.skipped) {
        out.skipped.push_back(library::describe(range));
    }
    return out;
}

// What loading makes of a file: its tree as a save writes it, or nothing when it is refused.
std::optional<Bytes> loaded(const Bytes& file) {
    static core::EditorState state;
    Bytes plain = file;
    library::scramble(plain);
    if (library::loadbook(plain, state)) {
        return std::nullopt;
    }
    return library::writebook(state);
}

Bytes scrambled(Bytes plain) {
    library::scramble(plain);
    return plain;
}

// Sets the byte at a 1-based position to the plain value v, keyed for the file's length.
void setplain(Bytes& file, std::size_t position, int v) {
    file[position - 1] = static_cast<std::uint8_t>(v ^ library::scramblekey(position, file.size()));
}

Line prefix(const Line& line, std::size_t moves) {
    return {line.begin(), line.begin() + static_cast<std::ptrdiff_t>(moves)};
}

// Five records laid out as a save writes them; half length 18, 36 bytes. Record starts in the
// score half 1, 6, 10, 13, 16; their counts at 19, 24, 28, 31, 34.
const std::vector<Line> small = {
    {{7, 7, 50}, {8, 6, 60}, {9, 5, 70}, {6, 8, 90}},
    {{7, 7, 50}, {8, 6, 60}, {10, 4, 20}},
    {{7, 7, 50}, {6, 6, 40}},
    {{3, 3, 100}, {4, 4, 1}},
    {{12, 12, 9}},
};

Bytes smallbook() {
    return scrambled(testsupport::plainbook(small));
}

// A book that loads is read exactly as loading reads it, with every record counted and nothing
// reported: saved books, books in any record order, with other filler bytes or with other
// leading score bytes, the empty file.
TEST(SalvageSound, SameTreeAsLoading) {
    core::EditorState state;
    for (const Line& l : small) {
        testsupport::enterline(state, l);
    }
    ASSERT_EQ(library::writebook(state), testsupport::plainbook(small));  // the small book is saved
    struct Book {
        Bytes file;
        std::size_t records;
        std::size_t unmarked;
    };
    std::vector<Book> books = {
        {smallbook(), 5, 0}, {{}, 0, 0}, {scrambled(testsupport::plainbook({Line{}})), 1, 0}};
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
        const Salvaged s = salvage(file);
        EXPECT_EQ(s.book, *expected) << "book " << i;
        EXPECT_TRUE(s.report.clean()) << "book " << i;
        EXPECT_EQ(s.report.records, books[i].records) << "book " << i;
        EXPECT_EQ(s.report.unmarked, books[i].unmarked) << "book " << i;
        EXPECT_EQ(s.report.half, file.size() / 2) << "book " << i;
        EXPECT_EQ(s.report.length, file.size());
    }
    EXPECT_EQ(salvage(smallbook()).lines, small);
}

// Each kind of damage on the small book: the lines kept, what is reported dropped, cut short or
// skipped, and the half length the file was read with.
TEST(SalvageDamage, SmallBookTable) {
    const Line& a = small[0];
    const Line& b = small[1];
    const Line& c = small[2];
    const Line& d = small[3];
    const Line& e = small[4];
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::vector<Line> lines;
        std::vector<std::string> drops;
        std::vector<std::string> skipped;
        std::size_t half = 18;
        bool recovered = false;
    };
    auto cut = [](std::size_t length) { return [=](Bytes& f) { f.resize(length); }; };
    auto append = [](std::size_t count) {
        return [=](Bytes& f) { f.insert(f.end(), count, std::uint8_t{0x5A}); };
    };
    const std::vector<Case> cases = {
        {"bad point in the middle of a record",
         [](Bytes& f) { setplain(f, 22, 240); },
         {b, c, d, e},
         {"record 1 at byte 19: packed point 240 at byte 22 is not a board cell; its first 2 "
          "moves kept"},
         {}},
        {"repeated cell",
         [](Bytes& f) { setplain(f, 23, library::packpoint(7, 7)); },
         {prefix(a, 3), b, c, d, e},
         {"record 1 at byte 19: move 4 at byte 23 puts a second stone on a cell the line has "
          "used; its first 3 moves kept"},
         {}},
        {"count byte flipped above 225",
         [](Bytes& f) { f[23] ^= 0xFF; },
         {a, b, c, d, e},
         {"record 2 at byte 24: it counts 252 moves, more than the 225 a board holds; the next "
          "record begins at byte 28; its first 3 moves kept"},
         {}},
        {"count too large, taking in the next record",
         [](Bytes& f) { setplain(f, 19, 9); },
         {a, b, c, d, e},
         {"record 1 at byte 19: its count of 9 moves leads to byte 11, where the score half marks "
          "no record; "
          "the next record begins at byte 24; its first 4 moves kept"},
         {}},
        {"count too small",
         [](Bytes& f) { setplain(f, 19, 2); },
         {a, b, c, d, e},
         {"record 1 at byte 19: its count of 2 moves leads to byte 4, where the score half marks "
          "no record; "
          "the next record begins at byte 24; its first 4 moves kept"},
         {}},
        // Record 3's moves run on soundly through record 4's bytes, so record 3's count may be the
        // wrong one and record 4 no record at all: nothing of it is kept.
        {"count runs past the end of its half",
         [](Bytes& f) { setplain(f, 31, 5); },
         {a, b, c, e},
         {"record 4 at byte 31: its 5 moves run past the end of its half; the next record "
          "begins at byte 34; none of its moves kept"},
         {}},
        {"leading 0 flipped: loads as it is",
         [](Bytes& f) { setplain(f, 10, 0xFF); },
         {a, b, c, d, e},
         {},
         {}},
        {"leading 0 flipped and a bad point",
         [](Bytes& f) {
             setplain(f, 10, 0xFF);
             setplain(f, 35, 240);
         },
         {a, b, c, d},
         {"record 5 at byte 34: packed point 240 at byte 35 is not a board cell; none of its "
          "moves kept"},
         {}},
        {"zeroed block across a record and the next count",
         [](Bytes& f) { std::fill(f.begin() + 24, f.begin() + 32, 0); },
         {a, e},
         {"record 2 at byte 24: the file is zeroed from byte 25 on; none of its moves kept",
          "record 3 at byte 28: its move count is zeroed; the next record begins at byte 34; "
          "none of its moves kept"},
         {"bytes 13..15 and 31..33: no record could be framed here"}},
        {"zeroed block in the score half: loads, with other scores",
         [](Bytes& f) { std::fill(f.begin() + 1, f.begin() + 5, 0); },
         {{{7, 7, 2}, {8, 6, 3}, {9, 5, 4}, {6, 8, 5}},
          {{7, 7, 2}, {8, 6, 3}, {10, 4, 20}},
          {{7, 7, 2}, {6, 6, 40}},
          d,
          e},
         {},
         {}},
        {"cut inside the move filler (odd length)", cut(35), {a, b, c, d, e}, {}, {}, 18, true},
        {"cut inside the last record",
         cut(34),
         {a, b, c, d},
         {"record 5 at byte 34: the file ends at byte 34, inside the record; none of its moves "
          "kept"},
         {},
         18,
         true},
        {"cut after a record's count",
         cut(31),
         {a, b, c},
         {"record 4 at byte 31: the file ends at byte 31, inside the record; none of its moves "
          "kept"},
         {"bytes 16..17: records whose moves lie beyond the end of the file"},
         18,
         true},
        {"cut at the end of a record",
         cut(30),
         {a, b, c},
         {},
         {"bytes 13..17: records whose moves lie beyond the end of the file"},
         18,
         true},
        {"cut, and the count before the cut leading to no record",
         [](Bytes& f) {
             setplain(f, 28, 3);
             f.resize(30);
         },
         {a, b},
         {"record 3 at byte 28: its count of 3 moves leads to byte 14, where the score half marks "
          "no record; none of its moves kept"},
         {"bytes 11..12 and 29..30: no record could be framed here",
          "bytes 13..17: records whose moves lie beyond the end of the file"},
         18,
         true},
        {"cut after the second record's count",
         cut(24),
         {a},
         {"record 2 at byte 24: the file ends at byte 24, inside the record; none of its moves "
          "kept"},
         {"bytes 10..17: records whose moves lie beyond the end of the file"},
         18,
         true},
        // Fewer than two records left: too little to tell the half length from chance.
        {"cut inside the first record",
         cut(21),
         {{}},
         {},
         {"bytes 1..21: no record could be framed here"},
         0},
        {"cut at the end of the score half",
         cut(18),
         {{}},
         {},
         {"bytes 1..18: no record could be framed here"},
         0},
        {"one byte appended: loads as it is",
         append(1),
         {a, b, c, d, e},
         {},
         {"byte 37: past the end of the move half, not part of the book"}},
        {"five bytes appended",
         append(5),
         {a, b, c, d, e},
         {},
         {"bytes 37..41: past the end of the move half, not part of the book"},
         18,
         true},
        {"six bytes appended",
         append(6),
         {a, b, c, d, e},
         {},
         {"bytes 37..42: past the end of the move half, not part of the book"},
         18,
         true},
        {"one byte",
         [](Bytes& f) { f.assign(1, 0x42); },
         {{}},
         {},
         {"byte 1: no record could be framed here"},
         0},
        {"empty file", [](Bytes& f) { f.clear(); }, {{}}, {}, {}, 0},
    };
    for (const Case& k : cases) {
        Bytes file = smallbook();
        k.damage(file);
        const Salvaged s = salvage(file);
        EXPECT_EQ(s.lines, k.lines) << k.name;
        EXPECT_EQ(s.drops, k.drops) << k.name;
        EXPECT_EQ(s.skipped, k.skipped) << k.name;
        EXPECT_EQ(s.report.half, k.half) << k.name;
        EXPECT_EQ(s.report.halfrecovered, k.recovered) << k.name;
        EXPECT_EQ(s.report.dropcount, k.drops.size()) << k.name;
        EXPECT_EQ(s.report.skipcount, k.skipped.size()) << k.name;
        EXPECT_EQ(s.report.length, file.size()) << k.name;
        if (const auto expected = loaded(file)) {  // a file that loads salvages to the same tree
            EXPECT_EQ(s.book, *expected) << k.name;
        }
    }
}

// The tables' limits cut a record short like a bad move, and the walk goes on: the 101st
// continuation of a position, and a node beyond the 30 000 the tables hold.
TEST(SalvageDamage, TableLimits) {
    auto move = [](int cell, int score) {
        const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(cell));
        return library::Move{static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                             static_cast<std::uint8_t>(score)};
    };
    std::vector<Line> lines;
    for (int cell = 0; cell < 101; ++cell) {
        lines.push_back({move(cell, 1), move(224, 2)});
    }
    Salvaged s = salvage(scrambled(testsupport::plainbook(lines)));
    EXPECT_EQ(s.lines, std::vector<Line>(lines.begin(), lines.begin() + 100));
    EXPECT_EQ(s.drops, std::vector<std::string>{"record 101 at byte 605: move 1 at byte 606 would "
                                                "be continuation 101 of its position; none of its "
                                                "moves kept"});

    const std::vector<Line> full = testsupport::countedlines(core::maxnodes - 1);
    std::vector<Line> over = full;
    over.push_back({full.back()[0], move(224, 7)});  // a new node under a known first move
    over.push_back(full[5]);                         // only known nodes: still read
    const Bytes plain = testsupport::plainbook(over);
    std::size_t p = 1;
    for (const Line& l : full) {
        p += l.size() + 1;
    }
    const std::size_t count = plain.size() / 2 + p;
    s = salvage(scrambled(plain));
    EXPECT_EQ(s.book, loaded(scrambled(testsupport::plainbook(full))));
    EXPECT_EQ(s.drops, std::vector<std::string>{
                           "record " + std::to_string(full.size() + 1) + " at byte " +
                           std::to_string(count) + ": move 2 at byte " + std::to_string(count + 2) +
                           " needs a tree node beyond the 30000 the tables hold; its first move "
                           "kept"});
    EXPECT_EQ(s.report.records, full.size() + 1);
}

// A random book of a few thousand lines, its lines in file order (one record each) and the
// score-half position of every record.
struct RandomBook {
    std::vector<Line> lines;
    std::vector<std::size_t> starts;
    Bytes plain;
    std::size_t half = 0;
};

RandomBook randombook(unsigned seed) {
    std::mt19937 rng(seed);
    core::EditorState state;
    for (const Line& l : testsupport::randomlines(rng, 3000, 20)) {
        testsupport::enterline(state, l);
    }
    RandomBook book;
    book.plain = library::writebook(state);
    book.lines = testsupport::linesof(state);
    book.half = book.plain.size() / 2;
    for (std::size_t p = 1; p < book.half; p += book.plain[book.half + p - 1] + 1u) {
        book.starts.push_back(p);
    }
    return book;
}

// The tree of lines entered as loading enters them, as a save writes it.
Bytes treeof(const std::vector<Line>& lines) {
    core::EditorState state;
    for (const Line& l : lines) {
        testsupport::enterline(state, l);
    }
    return library::writebook(state);
}

std::vector<int> keyof(const Line& line) {
    std::vector<int> key;
    for (const auto& m : line) {
        key.insert(key.end(), {m.x, m.y, m.score});
    }
    return key;
}

// Each flipped count byte costs at most its own record: every other record is kept whole, and
// nothing is kept that is not the beginning of a line of the book. One record in 23.
TEST(SalvageRandomBook, FlippedCountCostsAtMostItsRecord) {
    const RandomBook book = randombook(2718);
    ASSERT_GT(book.lines.size(), 2000u);
    std::set<std::vector<int>> beginnings;
    for (const Line& l : book.lines) {
        for (std::size_t k = 0; k <= l.size(); ++k) {
            beginnings.insert(keyof(prefix(l, k)));
        }
    }
    const Bytes file = scrambled(book.plain);
    for (std::size_t r = 0; r < book.lines.size(); r += 23) {
        const std::size_t count = book.half + book.starts[r];
        Bytes damaged = file;
        damaged[count - 1] ^= 0xFF;
        ASSERT_FALSE(loaded(damaged)) << "record " << r + 1;
        const Salvaged s = salvage(damaged, false);
        std::set<std::vector<int>> kept;
        for (const Line& l : s.lines) {
            kept.insert(keyof(l));
            EXPECT_TRUE(beginnings.count(keyof(l)))
                << "record " << r + 1 << ": a line of no record";
        }
        for (std::size_t i = 0; i < book.lines.size(); ++i) {
            EXPECT_TRUE(i == r || kept.count(keyof(book.lines[i])))
                << "record " << r + 1 << " cost record " << i + 1;
        }
        ASSERT_EQ(s.report.dropcount, 1u) << "record " << r + 1;
        EXPECT_EQ(s.report.drops[0].position, count);
        EXPECT_EQ(s.report.drops[0].record, r + 1);
        EXPECT_EQ(s.report.records, book.lines.size() - 1);
        EXPECT_EQ(s.report.skipcount, 0u) << "record " << r + 1;
    }
}

// Cut anywhere in the move half, a book keeps every record whose bytes are all in the file and
// the moves there are of the one the cut runs through; with bytes appended, it keeps them all.
TEST(SalvageRandomBook, CutShortOrWithBytesAppended) {
    const RandomBook book = randombook(1414);
    const Bytes file = scrambled(book.plain);
    const std::size_t n = book.half;
    for (int step = 1; step <= 9; ++step) {
        const std::size_t length = n + (n * static_cast<std::size_t>(step)) / 10 + (step % 2);
        std::vector<Line> present;
        std::size_t cut = 0;
        for (std::size_t r = 0; r < book.lines.size(); ++r) {
            const std::size_t countpos = n + book.starts[r];
            if (countpos + book.lines[r].size() <= length) {
                present.push_back(book.lines[r]);
            } else if (countpos <= length) {
                present.push_back(prefix(book.lines[r], length - countpos));
                cut = countpos;
            }
        }
        const Salvaged s =
            salvage(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_EQ(s.book, treeof(present)) << "cut at " << length;
        EXPECT_EQ(s.report.half, n) << "cut at " << length;
        EXPECT_TRUE(s.report.halfrecovered);
        EXPECT_EQ(s.report.dropcount, cut != 0 ? 1u : 0u) << "cut at " << length;
        if (cut != 0 && !s.report.drops.empty()) {
            EXPECT_EQ(s.report.drops[0].position, cut);
        }
    }
    std::mt19937 rng(5);
    for (const std::size_t extra : {1u, 2u, 255u, 1000u}) {
        Bytes longer = file;
        for (std::size_t i = 0; i < extra; ++i) {
            longer.push_back(static_cast<std::uint8_t>(rng()));
        }
        const Salvaged s = salvage(longer);
        EXPECT_EQ(s.lines, book.lines) << extra << " bytes appended";
        EXPECT_EQ(s.report.half, n);
        EXPECT_EQ(s.report.dropcount, 0u);
        ASSERT_EQ(s.skipped.size(), 1u);
        EXPECT_EQ(s.report.skipped[0].first, 2 * n + 1);
        EXPECT_EQ(s.report.skipped[0].last, longer.size());
    }
}

}  // namespace
