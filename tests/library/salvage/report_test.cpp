// SPDX-License-Identifier: GPL-3.0-or-later
// What the report says: each drop's words where the damage is told apart from a cut, and the list
// of drops past its limit.

#include "salvage/salvage_support.h"

#include "support/salvage_books.h"

#include <gtest/gtest.h>

namespace {

using namespace salvagetest;

// A file cut inside a record says so; one whose last byte is a move that is no cell says that,
// for the byte is there.
TEST(SalvageReport, ACutIsToldFromABadLastMove) {
    const Book book = larger();
    const std::size_t record = 130;  // 0-based
    const std::size_t count = book.lines[record].size();
    ASSERT_GE(count, 3u);
    // The file ends at the record's second move, in the move half.
    const std::size_t end = book.half + book.starts[record] + 2;
    struct Case {
        const char* name;
        bool bad;
        std::string drop;
    };
    const std::vector<Case> cases = {
        {"cut", false, "the file ends at byte " + std::to_string(end) + ", inside the record"},
        {"its last byte no cell", true,
         "packed point 240 at byte " + std::to_string(end) + " is not a board cell"},
    };
    for (const Case& k : cases) {
        Bytes file(book.file.begin(), book.file.begin() + static_cast<std::ptrdiff_t>(end));
        if (k.bad) {
            file.back() = static_cast<std::uint8_t>(240 ^ ((end - book.half) & 0xFF));
        }
        const Salvaged s = salvage(file);
        ASSERT_EQ(s.report.half, book.half) << k.name;
        ASSERT_FALSE(s.drops.empty()) << k.name;
        const std::string& last = s.drops.back();
        EXPECT_NE(last.find("record " + std::to_string(record + 1) + " at byte "),
                  std::string::npos)
            << k.name << ": " << last;
        EXPECT_NE(last.find(k.drop), std::string::npos) << k.name << ": " << last;
    }
}

// Every eighth record of the largest book with its count flipped, 3 477 damages: reading goes on
// after every one of them, a record's reach on at the most (damages closer together than the
// chains that must meet there are long kept it from meeting them, so it went on only past the
// next damage, or much further), each costing its record and the three before it. The report
// lists the first 10 000 drops in record order and counts them all.
TEST(SalvageReport, EveryDamageOfManyListedToTheLimit) {
    const testsupport::Flipped flipped = testsupport::largestflipped();
    library::TreeBuilder book;
    ASSERT_FALSE(library::parsebook(flipped.plain, book));
    const std::size_t damages = flipped.damages;
    ASSERT_EQ(damages, 3477u);
    library::TreeBuilder kept;
    const library::SalvageReport report = library::salvagebook(flipped.file, kept);
    EXPECT_EQ(compare(kept, book).wrong, 0);
    EXPECT_EQ(report.skipcount, damages);
    EXPECT_EQ(report.dropcount, 4 * damages);
    ASSERT_EQ(report.drops.size(), library::SalvageReport::listlimit);
    EXPECT_TRUE(std::is_sorted(report.drops.begin(), report.drops.end(),
                               [](const auto& a, const auto& b) { return a.record < b.record; }));
    // The records read: those the damages do not touch, but for the two after each damage that a
    // chain read askew (from a 0 score inside the damaged record, beside the book's records)
    // keeps from being vouched for.
    EXPECT_EQ(report.records, 7780u);
}

}  // namespace
