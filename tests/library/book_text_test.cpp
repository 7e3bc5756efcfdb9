#include "library/book_text.h"

#include "support/book_support.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Line;

// Moves are written with the board's labels: column letter from the left, row from the bottom.
TEST(BookText, FormatsMovesWithBoardLabels) {
    EXPECT_EQ(library::formatline(Line{{7, 7, 50}, {8, 6, 60}}), "h8:50 i9:60");
    EXPECT_EQ(library::formatline(Line{{0, 14, 0}, {14, 0, 255}}), "a1:0 o15:255");
    EXPECT_EQ(library::formatline(Line{}), "");
}

// The tables for output of many moves agree with formatmove on every cell and score.
TEST(BookText, LabelTablesAgreeWithFormatMove) {
    for (int p = 0; p < library::cellcount; ++p) {
        const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(p));
        for (int score = 0; score < 256; ++score) {
            const library::Move move{static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                                     static_cast<std::uint8_t>(score)};
            ASSERT_EQ(std::string(library::celltext(static_cast<std::uint8_t>(p))) + ":" +
                          std::string(library::scoretext(static_cast<std::uint8_t>(score))),
                      library::formatmove(move));
        }
    }
}

// Letters in any case, runs of blanks, comments and empty rows; lines enter as loading does.
TEST(BookText, ReadsLinesLikeLoading) {
    library::TreeBuilder builder;
    const auto fault = library::parsetext(
        "# my book\n\n  H8:50   i9:60\r\n\th8:99 g9:40\n   # indented comment\nh8:1\n", builder);
    ASSERT_FALSE(fault) << fault->reason;
    core::EditorState state;
    builder.install(state);
    EXPECT_EQ(testsupport::linesof(state),
              (std::vector<Line>{{{7, 7, 50}, {8, 6, 60}}, {{7, 7, 50}, {6, 6, 40}}}));
}

// Rows that are not lines of moves are refused with their row number.
TEST(BookText, RefusesMalformedRows) {
    struct Case {
        const char* text;
        std::size_t line;
        const char* reason;  // a part of the reason
    };
    std::string longline;
    for (int p = 0; p < 226; ++p) {
        longline += std::string(1, static_cast<char>('a' + p % 15)) +
                    std::to_string(1 + (p / 15) % 15) + ":1 ";
    }
    std::string wide;  // 101 continuations of h8
    for (int p = 0; p < 102; ++p) {
        if (p == 112)
            continue;
        wide += "h8:1 " + std::string(1, static_cast<char>('a' + p % 15)) +
                std::to_string(1 + p / 15) + ":1\n";
    }
    const std::vector<Case> cases = {
        {"h8:50\np8:1\n", 2, "bad cell"},
        {"h0:1", 1, "bad cell"},
        {"h16:1", 1, "bad cell"},
        {"h08:1", 1, "bad cell"},
        {"8h:1", 1, "bad cell"},
        {"h8:256", 1, "bad score"},
        {"h8:-1", 1, "bad score"},
        {"h8:", 1, "bad score"},
        {"h8:50 i9:1 h8:3", 1, "used twice"},
        {longline.c_str(), 1, "more than 225"},
        {wide.c_str(), 101, "100 continuations"},
    };
    for (const Case& c : cases) {
        library::TreeBuilder builder;
        const auto fault = library::parsetext(c.text, builder);
        ASSERT_TRUE(fault) << c.text;
        EXPECT_EQ(fault->line, c.line) << c.text;
        EXPECT_NE(fault->reason.find(c.reason), std::string::npos)
            << c.text << ": " << fault->reason;
    }
}

// A position's cells: any case, any blanks, scores allowed and ignored; a cell twice is refused.
TEST(BookText, ReadsCells) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> cells;
        const char* reason;  // a part of the reason, or nullptr when the text reads
    };
    const std::vector<Case> cases = {
        {"h8 i9 j10", {112, 128, 144}, nullptr}, {"  H8\ti9:60  j10:0 ", {112, 128, 144}, nullptr},
        {"a1 o15", {0, 224}, nullptr},           {"", {}, nullptr},
        {"h8 p9", {}, "bad cell in \"p9\""},     {"h8:x", {}, "bad score"},
        {"h8 i9 H8", {}, "named twice"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> cells;
        const auto reason = library::parsecells(c.text, cells);
        if (c.reason == nullptr) {
            EXPECT_FALSE(reason) << c.text << ": " << *reason;
            EXPECT_EQ(cells, c.cells) << c.text;
        } else {
            ASSERT_TRUE(reason) << c.text;
            EXPECT_NE(reason->find(c.reason), std::string::npos) << c.text << ": " << *reason;
        }
    }
}

}  // namespace
