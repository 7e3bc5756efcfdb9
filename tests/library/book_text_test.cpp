// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/book_text.h"

#include "library/exchange/book_export.h"

#include "support/book_support.h"
#include "support/notes_support.h"
#include "support/outline_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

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

// A move without a score takes the default and is noted as such; one with a score keeps it, also
// in a row that mixes both; a move the tree already holds keeps its first score.
TEST(BookText, MovesWithoutScoresTakeTheDefault) {
    library::TreeBuilder builder;
    library::TextRead read;
    const library::TextOptions options{7, 225};
    ASSERT_FALSE(
        library::parsetext("h8 i9:60 j10\nh8:99 g9\nH8 i9 J10 k11:1\n", builder, options, &read));
    EXPECT_EQ(library::linestext(library::outline(builder)), "h8:7 i9:60 j10:7 k11:1\nh8:7 g9:7\n");
    EXPECT_EQ(read.scored, 2u);
    EXPECT_EQ(read.defaultednodes, (std::vector<std::int32_t>{1, 3, 4}));
}

// Rows that begin with the bytes of the row before take its moves from there: the tree is the
// one the rows give read one by one, whatever they share (a move's beginning, its score, blanks,
// case, a comment row between).
TEST(BookText, RowsSharingTheirBeginningReadAsAlone) {
    std::mt19937 rng(11);
    const std::vector<std::string> cells = {"h8", "i9", "j10", "H8", "g7", "a1", "o15", "k11"};
    const std::vector<std::string> scores = {":5", ":50", ":51", "", ":0", ":255"};
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> rows;
        for (int r = 0; r < 12; ++r) {
            std::string row;
            if (!rows.empty() && rng() % 3 != 0) {
                const std::string& base = rows[rng() % rows.size()];
                row = base.substr(0, rng() % (base.size() + 1));
            }
            for (int m = static_cast<int>(rng() % 4); m > 0; --m) {
                row += std::string(1 + rng() % 2, rng() % 5 == 0 ? '\t' : ' ');
                row += cells[rng() % cells.size()] + scores[rng() % scores.size()];
            }
            rows.push_back(rng() % 9 == 0 ? "# " + row : row + (rng() % 4 == 0 ? "\r" : ""));
        }
        std::string text;
        for (const std::string& row : rows) {
            text += row + "\n";
        }
        library::TreeBuilder builder;
        const auto fault = library::parsetext(text, builder);
        // Row by row, each parsed on its own (its one line a chain of nodes) and entered as
        // loading enters lines.
        library::TreeBuilder alone;
        std::optional<library::TextFault> first;
        for (std::size_t r = 0; r < rows.size() && !first; ++r) {
            library::TreeBuilder one;
            if (auto f = library::parsetext(rows[r], one)) {
                first = library::TextFault{r + 1, f->reason};
                break;
            }
            alone.beginline();
            for (std::int32_t n = one.firstchild(0); n != 0; n = one.firstchild(n)) {
                ASSERT_EQ(alone.entermove(one.cellof(n), one.scoreof(n)),
                          library::TreeBuilder::Status::ok);
            }
            alone.endline();
        }
        ASSERT_EQ(fault.has_value(), first.has_value()) << text;
        if (fault) {
            EXPECT_EQ(fault->line, first->line) << text;
            EXPECT_EQ(fault->reason, first->reason) << text;
            continue;
        }
        EXPECT_EQ(library::linestext(library::outline(builder)),
                  library::linestext(library::outline(alone)))
            << text;
    }
}

// --depth keeps the first moves of every row and counts the moves left out.
TEST(BookText, Depth) {
    library::TreeBuilder builder;
    library::TextRead read;
    ASSERT_FALSE(
        library::parsetext("h8 i9 j10 k11\nh8 i9 j10 k11\nh8 g7 f6\n", builder, {50, 2}, &read));
    EXPECT_EQ(library::linestext(library::outline(builder)), "h8:50 i9:50\nh8:50 g7:50\n");
    EXPECT_EQ(read.fit.beyond, 3u);
    EXPECT_FALSE(read.fit.cut);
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

// A text may carry its notes after its lines, as the notes file holds them: from the first row
// that is a move order in brackets or the settings, read the same with or without notes asked
// for; rows of moves after them are refused, and a fault in them names its row of the whole text.
TEST(BookText, NotesAfterTheLines) {
    const library::Outline book = testsupport::outlineof("h8:50 i9:60\nh8:50 g7:40\n");
    library::Notes notes = testsupport::notesof({{"h8 g7", "a comment", {{"a1", "A"}}}});
    notes.settings.rule = library::Rule::renju;
    const std::string text = library::linestext(book) + library::writenotes(notes, book);
    library::TreeBuilder builder;
    library::TextRead read;
    library::Notes back;
    ASSERT_FALSE(library::parsetext(text, builder, {}, &read, &back));
    EXPECT_EQ(library::linestext(library::outline(builder)), library::linestext(book));
    EXPECT_EQ(back, notes);
    EXPECT_EQ(read.notes, 1u);
    ASSERT_FALSE(library::parsetext(text, builder, {}, &read));
    EXPECT_EQ(read.notes, 1u);
    for (const char* start : {"[]\n> x\n", "  [h8]\n> x\n", "settings\n[h8]\n> x\n"}) {
        EXPECT_FALSE(
            library::parsetext(std::string("h8:50\n") + start, builder, {}, nullptr, &back))
            << start;
        EXPECT_EQ(library::linestext(library::outline(builder)), "h8:50\n") << start;
    }
    struct Case {
        const char* text;
        std::size_t line;
        const char* reason;
    };
    for (const Case c : {Case{"h8:50\n[h8]\ni9:60\n", 3,
                              "column 1: a row that is none of [MOVES], > COMMENT, @ CELL TEXT, "
                              "settings or # remark"},
                         Case{"h8:50\n\n# notes\n[h8]\n@ a1\n", 5,
                              "column 5: a label without a text (@ CELL TEXT)"},
                         Case{"settings rule=caro\nh8:50\n", 1,
                              "column 15: rule=caro is not freestyle, standard or renju"}}) {
        const auto fault = library::parsetext(c.text, builder, {}, nullptr, &back);
        ASSERT_TRUE(fault) << c.text;
        EXPECT_EQ(fault->line, c.line) << c.text;
        EXPECT_EQ(fault->reason, c.reason) << c.text;
    }
}

}  // namespace
