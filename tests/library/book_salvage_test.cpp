// SPDX-License-Identifier: GPL-3.0-or-later
// Salvaging damaged books: sound books read exactly as loading reads them; each kind of damage on
// a small book and on a larger one, with the lines kept and what is reported; the tables' limits;
// flipped counts across a random book; the choice between two half lengths equally borne out;
// files that hold no book.

#include "library/rescue/book_salvage.h"

#include "support/book_support.h"
#include "support/tree_check.h"
#include "tools/book_shapes.h"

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
    std::vector<std::string> drops;
    std::vector<std::string> skipped;
};

// Salvages a file as it lies on disk, installs the tree and checks it is sound. The builder and
// the state are kept from call to call, so every salvage starts from the previous one's tree.
Salvaged salvage(const Bytes& file) {
    static core::EditorState state;
    static library::TreeBuilder builder;
    Salvaged out;
    out.report = library::salvagebook(file, builder);
    builder.install(state);
    EXPECT_EQ(testsupport::checktree(state), "");
    out.lines = testsupport::linesof(state);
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

// A line written as the tool writes it: "h8:50 i9:55".
Line line(const std::string& text) {
    Line l;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string move = text.substr(at, end - at);
        const std::size_t colon = move.find(':');
        const int x = move[0] - 'a';
        const int y = core::boardsize - std::stoi(move.substr(1, colon - 1));
        l.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                     static_cast<std::uint8_t>(std::stoi(move.substr(colon + 1)))});
        at = end + 1;
    }
    return l;
}

// A book as a save writes it, with its lines in file order (one record each).
struct Book {
    std::vector<Line> lines;
    Bytes file;  // scrambled
    std::size_t half = 0;
    std::vector<std::size_t> starts;  // score-half position of each record
};

Book saved(const std::vector<Line>& lines) {
    static core::EditorState state;
    library::TreeBuilder empty;
    empty.install(state);
    for (const Line& l : lines) {
        testsupport::enterline(state, l);
    }
    Book book;
    const Bytes plain = library::writebook(state);
    book.lines = testsupport::linesof(state);
    book.file = scrambled(plain);
    book.half = plain.size() / 2;
    for (std::size_t p = 1; p < book.half; p += plain[book.half + p - 1] + 1u) {
        book.starts.push_back(p);
    }
    return book;
}

// The book's lines by number (1-based), for readable expectations: {1, 4} and {9, 16} are lines
// 1 to 4 and 9 to 16.
std::vector<Line> numbered(const Book& book, std::vector<std::pair<int, int>> spans) {
    if (spans.empty()) {
        return {Line{}};  // the empty tree: one line of no move
    }
    std::vector<Line> lines;
    for (const auto& [first, last] : spans) {
        for (int i = first; i <= last; ++i) {
            lines.push_back(book.lines[static_cast<std::size_t>(i - 1)]);
        }
    }
    return lines;
}

// Sixteen lines from the centre as a book holds them; 154 bytes, half length 77. Records start
// in the score half at 1, 6, 11, 17, 22, 26, 30, 35 (record 8, count at byte 112), 40, 45, 49,
// 55, 59, 64, 68, 72.
Book sixteen() {
    return saved({
        line("h8:50 i9:55 j10:60 g7:40"),
        line("h8:50 i9:55 j10:60 k11:45"),
        line("h8:50 i9:55 g9:52 f10:48 e11:47"),
        line("h8:50 i9:55 g9:52 h10:51"),
        line("h8:50 i9:55 h10:53"),
        line("h8:50 g9:48 f10:52"),
        line("h8:50 g9:48 i7:46 j6:44"),
        line("h8:50 g9:48 i7:46 g7:43"),
        line("h8:50 h9:50 h10:49 h11:51"),
        line("h8:50 h9:50 g10:47"),
        line("h8:50 i8:54 j8:56 k8:58 l8:61"),
        line("h8:50 i8:54 i9:57"),
        line("h8:50 i7:49 j6:50 k5:52"),
        line("h8:50 i7:49 g9:46"),
        line("h8:50 g8:51 f8:53"),
        line("h8:50 g8:51 g9:49 f10:50"),
    });
}

// Lines from the centre, each branching from an earlier one at a random move, of 2 to 13 moves
// with scores 0 to 100, from a seed. Cornered, every line ends in the corner a1 (cell 0): then
// every record holds a move byte that reads 0.
std::vector<Line> grown(unsigned seed, int count, int cornered = 0) {
    constexpr library::Cell corner{0, core::boardsize - 1};
    std::mt19937 rng(seed);
    std::vector<Line> made;
    for (int l = 0; l < count; ++l) {
        Line next;
        if (made.empty()) {
            next.push_back({7, 7, 50});
        } else {
            const Line& base = made[rng() % made.size()];
            const bool ends =
                cornered != 0 && base.back().x == corner.x && base.back().y == corner.y;
            const std::size_t branch = base.size() - (ends ? 1 : 0);
            next.assign(base.begin(),
                        base.begin() + 1 + static_cast<std::ptrdiff_t>(rng() % branch));
        }
        const bool ends = cornered != 0 && l % cornered == 0;
        const std::size_t length = 2 + rng() % 12 - (ends ? 1 : 0);
        std::vector<bool> used(library::cellcount);
        used[library::packpoint(corner.x, corner.y)] = cornered != 0;
        for (const auto& m : next) {
            used[library::packpoint(m.x, m.y)] = true;
        }
        while (next.size() < length) {
            const int x = static_cast<int>(rng() % 15);
            const int y = static_cast<int>(rng() % 15);
            if (!used[library::packpoint(x, y)]) {
                used[library::packpoint(x, y)] = true;
                next.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                static_cast<std::uint8_t>(rng() % 101)});
            }
        }
        if (ends) {
            next.push_back({corner.x, corner.y, static_cast<std::uint8_t>(rng() % 101)});
        }
        made.push_back(next);
    }
    return made;
}

// A larger book: 261 lines, 5318 bytes, half length 2659.
Book larger() {
    return saved(grown(2024, 400));
}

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

struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::vector<std::pair<int, int>> kept;  // the book's lines kept, by number
    std::vector<std::string> drops;
    std::vector<std::string> skipped;
    std::size_t half;
};

void check(const Book& book, const std::vector<Case>& cases) {
    for (const Case& k : cases) {
        Bytes file = book.file;
        k.damage(file);
        ASSERT_FALSE(loaded(file)) << k.name;
        const Salvaged s = salvage(file);
        EXPECT_EQ(s.lines, numbered(book, k.kept)) << k.name;
        EXPECT_EQ(s.drops, k.drops) << k.name;
        EXPECT_EQ(s.skipped, k.skipped) << k.name;
        EXPECT_EQ(s.report.half, k.half) << k.name;
        EXPECT_FALSE(s.report.loaded) << k.name;
        EXPECT_EQ(s.report.dropcount, k.drops.size()) << k.name;
        EXPECT_EQ(s.report.skipcount, k.skipped.size()) << k.name;
        EXPECT_EQ(s.report.length, file.size()) << k.name;
    }
}

// Damage that keeps the file's length, in record 8 of the sixteen: the record is dropped with the
// three before it (the damage may have begun there unseen), and reading goes on where records
// frame again, in the order a save writes them. A count that lands on a later record takes in
// the record between. A small book whose middle is zeroed, both ends of its records lost, keeps
// nothing: its few records in between cannot bear out the half length.
TEST(SalvageDamage, InPlace) {
    const Book book = sixteen();
    const std::vector<std::string> nearby = {
        "record 5 at byte 99: read soundly, but it lies just before damaged bytes, which may "
        "begin inside it; not kept",
        "record 6 at byte 103: read soundly, but it lies just before damaged bytes, which may "
        "begin inside it; not kept",
        "record 7 at byte 107: read soundly, but it lies just before damaged bytes, which may "
        "begin inside it; not kept"};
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
                    "117; not kept"),
               {skipped8},
               77},
              {"a repeated cell",
               [](Bytes& f) { setplain(f, 115, library::packpoint(7, 7)); },
               {{1, 4}, {9, 16}},
               with("move 3 at byte 115 puts a second stone on a cell the line has used; "
                    "reading went on at byte 117; not kept"),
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
                    "reading went on at byte 122; not kept"),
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
               {{1, 4}, {11, 16}},
               with("the file is zeroed at byte 114; reading went on at byte 126; not kept"),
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
// with one half moved by as many, from where the chains from every place past the damage meet
// (here the record right after it); taken out of the score half, the file ends as a longer book
// would, and its first records are contested too.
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
    };
    std::mt19937 rng(5);
    const std::vector<Lengthened> cases = {
        {"cut inside", [&](Bytes& f) { f.resize(count + 2); }, {{1, 127}}, 2659, 0, false},
        {"cut at a record's end",
         [&](Bytes& f) { f.resize(count - 1); },
         {{1, 127}},
         2659,
         0,
         false},
        {"bytes appended",
         [&](Bytes& f) {
             for (int i = 0; i < 100; ++i) {
                 f.push_back(static_cast<std::uint8_t>(rng()));
             }
         },
         {{1, 261}},
         2659,
         0,
         false},
        {"bytes put in the move half",
         [&](Bytes& f) {
             f.insert(f.begin() + static_cast<std::ptrdiff_t>(count + 1), {7, 8, 9, 10, 11});
         },
         {{1, 127}, {132, 261}},
         2659,
         5,
         false},
        {"bytes taken out of the move half",
         [&](Bytes& f) {
             f.erase(f.begin() + static_cast<std::ptrdiff_t>(count + 1),
                     f.begin() + static_cast<std::ptrdiff_t>(count + 6));
         },
         {{1, 127}, {132, 261}},
         2659,
         -5,
         false},
        {"bytes put in the score half",
         [&](Bytes& f) {
             f.insert(f.begin() + static_cast<std::ptrdiff_t>(p + 1), {7, 8, 9, 10, 11});
         },
         {{1, 127}, {132, 261}},
         2664,
         5,
         true},
        {"bytes taken out of the score half",
         [&](Bytes& f) {
             f.erase(f.begin() + static_cast<std::ptrdiff_t>(p + 1),
                     f.begin() + static_cast<std::ptrdiff_t>(p + 6));
         },
         {{5, 127}, {132, 261}},
         2654,
         -5,
         true},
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
    }
}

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
                          "bytes, which may begin inside it; not kept");
    EXPECT_EQ(s.drops[3], "record 101 at byte 755: as read, the position after its first 0 "
                          "moves has more continuations than the 100 a save can write, so one of "
                          "them is damage that framed; no other record goes on from there as it "
                          "does; not kept");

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

// Each flipped count of a random book of 1 648 records costs that record and the three before
// it, and nothing else; nothing is kept that is not one of the book's lines.
TEST(SalvageRandomBook, FlippedCountCostsItsRecordAndThreeBefore) {
    const Book book = saved(grown(2718, 2600));
    ASSERT_EQ(book.starts.size(), 1648u);
    for (std::size_t r = 0; r < book.starts.size(); r += 23) {
        Bytes damaged = book.file;
        damaged[book.half + book.starts[r] - 1] ^= 0xFF;
        ASSERT_FALSE(loaded(damaged)) << "record " << r + 1;
        const Salvaged s = salvage(damaged);
        std::vector<Line> expected;
        for (std::size_t i = 0; i < book.lines.size(); ++i) {
            if (i > r || i + 3 < r) {
                expected.push_back(book.lines[i]);
            }
        }
        EXPECT_EQ(s.lines, expected) << "record " << r + 1;
        EXPECT_TRUE(s.report.bylength);
        ASSERT_FALSE(s.report.drops.empty());
        EXPECT_EQ(s.report.drops.back().position, book.half + book.starts[r]);
    }
}

// Two half lengths borne out alike: the score half of a book followed by two copies of its move
// half, far apart, one with the last move of record 100 changed. Which copy is the book's cannot
// be told: the report is of the shorter half length and names the other, and only the lines
// both read alike are kept, record 100's line without its last move. The records just before
// where the chain stops are dropped with it (see Walk).
TEST(SalvageHalf, TwoEquallyGood) {
    // The move copies must frame as few 0s as a move half does, yet put a 0 often enough in the
    // longer reading's score half past its chain (see Candidates::scorelike): every eighth line
    // made ends in the corner, cell 0.
    const Book book = saved(grown(2024, 400, 8));
    const std::size_t n = book.half;
    const std::size_t records = book.starts.size();
    ASSERT_EQ(records, 279u);
    // Multiples of 256, where the keys of the move half repeat, far apart.
    const std::size_t first = (n / 256 + 2) * 256;
    const std::size_t second = first + (n / 256 + 2) * 256;
    Bytes file(second + n + 300, 0);
    // Filler around the copies: not 0 as the score half reads it but for a 0 every 100 bytes,
    // so that it reads like a score half that goes on.
    for (std::size_t pos = 1; pos <= file.size(); ++pos) {
        file[pos - 1] = static_cast<std::uint8_t>((pos % 100 == 0 ? 0 : 0x55) ^ (pos & 0xFF));
    }
    std::copy(book.file.begin(), book.file.begin() + static_cast<std::ptrdiff_t>(n), file.begin());
    for (const std::size_t at : {first, second}) {
        std::copy(book.file.begin() + static_cast<std::ptrdiff_t>(n), book.file.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const std::size_t changed = 99;  // record 100
    const Line& last = book.lines[changed];
    const std::size_t at = book.starts[changed + 1] - 1;  // its last move's byte in the half
    const auto was = library::packpoint(last.back().x, last.back().y);
    std::uint8_t now = 0;
    while (now == was || std::any_of(last.begin(), last.end(), [&](const auto& m) {
               return library::packpoint(m.x, m.y) == now;
           })) {
        ++now;
    }
    file[second + at - 1] ^= static_cast<std::uint8_t>(was ^ now);

    const std::vector<Line> whole(book.lines.begin(),
                                  book.lines.begin() + static_cast<std::ptrdiff_t>(records - 3));
    std::vector<Line> alike = whole;
    alike[changed].pop_back();
    ASSERT_NE(saved(alike).lines, saved(whole).lines);

    const Salvaged s = salvage(file);
    EXPECT_EQ(s.report.half, first);
    EXPECT_EQ(s.report.alsohalves, std::vector<std::size_t>{second});
    EXPECT_EQ(s.lines, saved(alike).lines);
}

// A file in which no half length is borne out holds nothing that can be read: noise, zeros, a
// byte, the score half of a book alone, a sound book's first record alone.
TEST(SalvageHalf, NoBookInTheBytes) {
    std::mt19937 rng(77);
    std::vector<std::pair<std::string, Bytes>> files;
    for (const std::size_t size : {64u, 5000u, 100000u}) {
        Bytes noise(size);
        for (auto& b : noise) {
            b = static_cast<std::uint8_t>(rng());
        }
        files.emplace_back(std::to_string(size) + " random bytes", noise);
    }
    files.emplace_back("5000 zeros", Bytes(5000, 0));
    files.emplace_back("5000 bytes 0xFF", Bytes(5000, 0xFF));
    files.emplace_back("one byte", Bytes(1, 0x42));
    const Book book = larger();
    files.emplace_back(
        "the score half alone",
        Bytes(book.file.begin(), book.file.begin() + static_cast<std::ptrdiff_t>(book.half)));
    files.emplace_back(
        "the first record's bytes alone",
        Bytes(book.file.begin(),
              book.file.begin() + static_cast<std::ptrdiff_t>(book.half + book.starts[1])));
    for (const auto& [name, file] : files) {
        ASSERT_FALSE(loaded(file)) << name;
        const Salvaged s = salvage(file);
        EXPECT_EQ(s.lines, std::vector<Line>{Line{}}) << name;
        EXPECT_EQ(s.report.half, 0u) << name;
        EXPECT_FALSE(s.report.loaded) << name;
        const std::string all =
            file.size() == 1 ? "byte 1" : "bytes 1.." + std::to_string(file.size());
        EXPECT_EQ(s.skipped, std::vector<std::string>{all + ": no run of records frames here"})
            << name;
    }
}

}  // namespace
