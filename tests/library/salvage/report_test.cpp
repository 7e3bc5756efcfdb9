// SPDX-License-Identifier: GPL-3.0-or-later
// What the report says: each drop's words where the damage is told apart from a cut.

#include "salvage/salvage_support.h"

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

}  // namespace
