// SPDX-License-Identifier: GPL-3.0-or-later
// What check notes in a sound book: every place where the file differs from what a save of its
// tree writes, found from what loading reads past or does not use.

#include "library/rescue/book_check.h"

#include "support/book_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using library::BookNote;
using library::BookNotes;
using library::Bytes;
using testsupport::Line;
using testsupport::plainbook;

const library::Move h8{7, 7, 50};
const library::Move i9{8, 6, 60};
const library::Move j10{9, 5, 70};
const library::Move g9{6, 6, 40};
const library::Move a1{0, 14, 10};

library::Move scored(library::Move m, std::uint8_t score) {
    m.score = score;
    return m;
}

BookNotes notesof(const Bytes& plain, std::size_t limit = 100) {
    library::TreeBuilder builder;
    BookNotes notes;
    const auto fault = library::checkbook(plain, builder, notes, limit);
    EXPECT_FALSE(fault) << library::describe(*fault);
    return notes;
}

std::vector<std::string> described(const BookNotes& notes) {
    std::vector<std::string> texts;
    for (const BookNote& note : notes.first) {
        texts.push_back(library::describe(note));
    }
    return texts;
}

// Each kind of difference on a small book, with its byte position and what it is; a book as a
// save writes it has no note.
TEST(CheckBook, NotesEachDifferenceFromASave) {
    struct Case {
        const char* name;
        Bytes plain;
        std::vector<std::string> notes;
    };
    // Two lines as a save writes them: records at bytes 1 and 5 of a half of 8.
    const Bytes saved = plainbook({{h8, i9, j10}, {h8, g9}});
    auto edited = [&](std::size_t position, std::uint8_t value) {
        Bytes b = saved;
        b[position - 1] = value;
        return b;
    };
    Bytes odd = saved;
    odd.push_back(9);
    const std::vector<Case> cases = {
        {"as a save writes it", saved, {}},
        {"the empty book as a save writes it", Bytes{0, 0, 0, 0}, {}},
        {"a record-start byte",
         edited(5, 5),
         {"byte 5: the score half's record-start byte of record 2 is 5; a save writes 0"}},
        {"the score of a shared move",
         edited(6, 60),
         {"byte 6: record 2 gives move 1 (h8) the score 60; the tree keeps 50 from record 1"}},
        {"a shared move's score in a record that is not the next",
         plainbook({{h8, i9}, {h8, j10}, {scored(h8, 1), g9}}),
         {"byte 8: record 3 gives move 1 (h8) the score 1; the tree keeps 50 from record 1"}},
        {"the filler bytes",
         [&] {
             Bytes b = edited(8, 255);
             b[15] = 1;
             return b;
         }(),
         {"byte 8: the score half's filler byte is 255; a save writes 0",
          "byte 16: the move half's filler byte is 1; a save writes 0"}},
        {"an odd length",
         odd,
         {"byte 17: the file's length is odd: a save writes no byte after the move half's filler, "
          "and this one is 9"}},
        {"a line repeated",
         plainbook({{h8, i9}, {h8, g9}, {h8, scored(i9, 61)}}),
         {"byte 7: record 3 repeats the line of record 1 and adds no move; a save writes it once",
          "byte 9: record 3 gives move 2 (i9) the score 61; the tree keeps 60 from record 1"}},
        {"a line inside an earlier one",
         plainbook({{h8, i9, j10}, {h8, i9}}),
         {"byte 5: record 2 adds no move: its line is the beginning of the line of record 1, "
          "which a save writes alone"}},
        {"a line a later record continues",
         plainbook({{h8, i9}, {h8, i9, j10}}),
         {"byte 1: record 1 ends inside a line that record 2 continues; a save writes only the "
          "longer line"}},
        {"lines out of save order",
         plainbook({{h8, i9}, {a1}, {h8, g9}}),
         {"byte 4: record 2 is out of the order a save writes: its line is line 3 of dump"}},
        {"a record of no move in a book with lines",
         plainbook({{}, {h8}}),
         {"byte 1: record 1 holds no move; a save writes such a record only for the empty book"}},
        {"two records of no move in the empty book",
         plainbook({{}, {}}),
         {"byte 2: record 2 holds no move, as record 1 does; a save writes at most one such "
          "record, for the empty book"}},
        {"no record",
         Bytes{0, 0},
         {"byte 1: the file of 2 bytes holds no record; a save of the empty book writes 4 bytes: "
          "a record of no move and the two filler bytes"}},
        {"no byte",
         Bytes{},
         {"the file is empty; a save of the empty book writes 4 bytes: a record of no move and "
          "the two filler bytes"}},
        {"the same wrong score for a shared move in two records in a row",
         plainbook({{h8, i9}, {scored(h8, 60), j10}, {scored(h8, 60), g9}}),
         {"byte 5: record 2 gives move 1 (h8) the score 60; the tree keeps 50 from record 1",
          "byte 8: record 3 gives move 1 (h8) the score 60; the tree keeps 50 from record 1"}},
        {"a record's own note found at the end, before its first byte's",
         [] {
             Bytes b = plainbook({{h8, i9}, {h8, i9, j10}});
             b[0] = 7;
             return b;
         }(),
         {"byte 1: record 1 ends inside a line that record 2 continues; a save writes only the "
          "longer line",
          "byte 1: the score half's record-start byte of record 1 is 7; a save writes 0"}},
        {"a repeated record's own first byte, after the record",
         [] {
             Bytes b = plainbook({{h8}, {h8}});
             b[2] = 7;
             return b;
         }(),
         {"byte 3: record 2 repeats the line of record 1 and adds no move; a save writes it once",
          "byte 3: the score half's record-start byte of record 2 is 7; a save writes 0"}},
    };
    for (const Case& c : cases) {
        const BookNotes notes = notesof(c.plain);
        EXPECT_EQ(described(notes), c.notes) << c.name;
        EXPECT_EQ(notes.total, c.notes.size()) << c.name;
    }
}

// Records far from save order are reported as the fewest records that stand elsewhere: one line
// moved to the front of ten is one note, not nine.
TEST(CheckBook, OrderNotesTheFewestRecordsOutOfPlace) {
    std::vector<Line> lines;
    for (std::uint8_t x = 0; x < 10; ++x) {
        lines.push_back({{x, 0, 1}});
    }
    std::rotate(lines.begin(), lines.begin() + 9, lines.end());  // the last first
    // The tree's first move is now the last line's, so the other nine are in order after it.
    EXPECT_EQ(notesof(plainbook(lines)).total, 0u);

    std::vector<Line> moved = {{h8, i9}, {h8, g9}, {h8, j10}, {a1}, {h8, scored(a1, 1)}};
    std::swap(moved[1], moved[3]);  // a1 second: the first moves are still h8, then a1
    const BookNotes notes = notesof(plainbook(moved));
    ASSERT_EQ(notes.total, 1u) << testing::PrintToString(described(notes));
    EXPECT_EQ(notes.first[0].kind, BookNote::Kind::order);
    EXPECT_EQ(notes.first[0].record, 2u);
    EXPECT_EQ(notes.first[0].line, 5u);  // a save writes a1 after every line through h8
}

// Millions of differences are all counted, by kind, and only the first ones kept.
TEST(CheckBook, BoundedByTheLimit) {
    std::vector<Line> lines(5000, Line{h8, i9});
    lines.push_back({g9});
    Bytes plain = plainbook(lines);
    plain[0] = 1;
    const BookNotes notes = notesof(plain, 3);
    EXPECT_EQ(notes.total, 5000u);
    EXPECT_EQ(notes.counts[static_cast<std::size_t>(BookNote::Kind::repeated)], 4999u);
    EXPECT_EQ(notes.counts[static_cast<std::size_t>(BookNote::Kind::recordstart)], 1u);
    ASSERT_EQ(notes.first.size(), 3u);
    EXPECT_EQ(notes.first[0].kind, BookNote::Kind::recordstart);
    EXPECT_EQ(notes.first[1].position, 4u);
    EXPECT_EQ(notes.lines, 2);
    EXPECT_EQ(library::describe(BookNote::Kind::repeated, 4999), "4999 records that add no move");
    EXPECT_EQ(library::describe(BookNote::Kind::sharedscore, 1),
              "1 score of a move the tree already holds");
}

// A damaged book is refused as loading refuses it, with nothing noted.
TEST(CheckBook, DamagedBookIsTheLoadsFault) {
    Bytes plain = plainbook({{h8, i9}});
    plain[0] = 9;  // a record-start byte, which alone would be a note
    plain[4] = 3;  // the count runs into the filler
    library::TreeBuilder builder;
    BookNotes notes;
    const auto fault = library::checkbook(plain, builder, notes, 10);
    ASSERT_TRUE(fault);
    library::TreeBuilder loaded;
    const auto loadfault = library::parsebook(plain, loaded);
    ASSERT_TRUE(loadfault);
    EXPECT_EQ(fault->position, loadfault->position);
    EXPECT_EQ(notes.total, 0u);
    EXPECT_TRUE(notes.first.empty());
}

// On random books changed in the ways loading ignores, the notes are empty exactly when the file
// is what a save of its tree writes, and the tree is the one loading builds.
TEST(CheckBook, NoNoteExactlyWhenTheFileIsTheSave) {
    std::mt19937 rng(11);
    int noted = 0;
    int clean = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<Line> lines =
            testsupport::randomlines(rng, 1 + static_cast<int>(rng() % 30), 8);
        core::EditorState state;
        for (const Line& l : lines) {
            testsupport::enterline(state, l);
        }
        // Records as a save writes them, then changes that keep the tree.
        std::vector<Line> records = testsupport::linesof(state);
        if (records.size() == 1 && records[0].empty()) {
            records.clear();
        }
        const int changes = static_cast<int>(rng() % 3);
        for (int c = 0; c < changes && !records.empty(); ++c) {
            const std::size_t r = rng() % records.size();
            switch (rng() % 5) {
            case 0:
                records.insert(records.begin() + static_cast<std::ptrdiff_t>(r), records[r]);
                break;
            case 1:  // a beginning of a line, after it
                records.insert(records.begin() + static_cast<std::ptrdiff_t>(r) + 1,
                               Line(records[r].begin(),
                                    records[r].begin() + static_cast<std::ptrdiff_t>(
                                                             rng() % (records[r].size() + 1))));
                break;
            case 2: std::swap(records[r], records[rng() % records.size()]); break;
            case 3:  // another score for a move that an earlier record brings
                if (r > 0 && !records[r].empty() && !records[r - 1].empty() &&
                    records[r][0] == records[r - 1][0]) {
                    records[r][0].score = static_cast<std::uint8_t>(rng());
                }
                break;
            default: records.insert(records.begin() + static_cast<std::ptrdiff_t>(r), Line{});
            }
        }
        if (records.empty() && rng() % 2 == 0) {
            records.push_back({});
        }
        Bytes plain = plainbook(records, rng() % 4 == 0 ? static_cast<std::uint8_t>(rng()) : 0);
        if (rng() % 6 == 0) {
            plain[rng() % (plain.size() / 2)] ^= static_cast<std::uint8_t>(rng() % 2);
        }
        if (rng() % 8 == 0) {
            plain.push_back(static_cast<std::uint8_t>(rng()));
        }

        library::TreeBuilder builder;
        BookNotes notes;
        const auto fault = library::checkbook(plain, builder, notes, 5);
        if (fault) {
            continue;  // a flipped byte that was a count or a point
        }
        library::TreeBuilder loaded;
        ASSERT_FALSE(library::parsebook(plain, loaded));
        core::EditorState tree;
        builder.install(tree);
        core::EditorState reference;
        loaded.install(reference);
        ASSERT_EQ(testsupport::linesof(tree), testsupport::linesof(reference)) << round;
        const bool same = plain == library::writebook(tree);
        ASSERT_EQ(notes.total == 0, same)
            << "round " << round << ": " << testing::PrintToString(described(notes));
        std::size_t sum = 0;
        for (const std::size_t n : notes.counts) {
            sum += n;
        }
        ASSERT_EQ(sum, notes.total) << round;
        ASSERT_EQ(notes.first.size(), std::min<std::size_t>(5, notes.total)) << round;
        ASSERT_TRUE(std::is_sorted(
            notes.first.begin(), notes.first.end(),
            [](const BookNote& a, const BookNote& b) { return a.position < b.position; }))
            << round;
        for (const BookNote& note : notes.first) {
            ASSERT_LE(note.position, plain.size()) << round;
        }
        (same ? clean : noted) += 1;
    }
    EXPECT_GT(noted, 50);  // both outcomes were tried
    EXPECT_GT(clean, 50);
}

}  // namespace
