// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the half length: two equally borne out, files in which none is, and half the length
// borne out by the file's length and filler bytes alone.

#include "salvage/salvage_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace salvagetest;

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


// Half the length, borne out by the file's length and both filler bytes, but whose first record
// does not frame: with 1 024 bytes taken out of the score half of a book of alike records
// (NAME.lib beside NAME.sound.lib) it reads the book askew, one record's scores with another's
// moves, and none of it goes to OUT; a random book with its first count flipped is read as the
// book it is, less that record.
TEST(SalvageHalf, ByTheFillersAloneWhenTheFirstRecordDoesNotFrame) {
    const std::string base = std::string(SALVAGE_INVENTED_FOLDER) + "/framesout-seed1-book4462";
    Bytes flipped = saved(grown(2718, 300)).file;
    flipped[flipped.size() / 2] ^= 0x5A;  // the first record's count
    struct Sealed {
        const char* name;
        Bytes file;
        bool askew;
    };
    const std::vector<Sealed> cases = {
        {"1024 bytes taken out", testsupport::readbytes(base + ".lib"), true},
        {"the first count flipped", flipped, false},
    };
    for (const Sealed& k : cases) {
        ASSERT_FALSE(loaded(k.file)) << k.name;
        const Salvaged s = salvage(k.file);
        EXPECT_EQ(s.report.half, k.file.size() / 2) << k.name;
        EXPECT_TRUE(s.report.bylength) << k.name;
        EXPECT_EQ(s.report.askew, k.askew) << k.name;
        EXPECT_EQ(s.lines.front().empty(), k.askew) << k.name;
        if (k.askew) {
            EXPECT_FALSE(s.unsure.front().empty()) << k.name;
        }
    }
}

}  // namespace
