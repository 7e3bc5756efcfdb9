// SPDX-License-Identifier: GPL-3.0-or-later
// Piskvork's game records read as one line of the book.

#include "library/exchange/book_psq.h"

#include "library/exchange/book_export.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The dump of the line a record gives, or the fault's words.
std::string read(const std::string& psq, library::PsqRead* counts = nullptr, int depth = 225) {
    library::TreeBuilder builder;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(psq.data());
    if (const auto fault = library::parsepsq({bytes, psq.size()}, builder, 40, counts, depth)) {
        return "refused: " + library::describe(*fault);
    }
    return library::linestext(library::outline(builder));
}

// A record as Piskvork writes it (Windows line ends, the players' names and the result code
// after the moves, as in Gomocup's archives the rule after them): the moves in order, x the
// column from the left and y the row from the top, both from 1; the time column may be missing.
TEST(BookPsq, ReadsAGame) {
    library::PsqRead counts;
    EXPECT_EQ(read("Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n9,7,0\r\n1,1,3120\r\n15,15\r\n"
                   "pbrain-a.zip\r\npbrain-b.zip\r\n-1\r\n1,Renju\r\n",
                   &counts),
              "h8:40 i9:40 a15:40 o1:40\n");
    EXPECT_EQ(counts.moves, 4u);
    EXPECT_EQ(counts.entered, 4u);
    EXPECT_EQ(counts.defaultednodes.size(), 4u);
    // Blanks about the numbers, empty lines between moves, no line end after the last line.
    EXPECT_EQ(read("Piskvorky 15x15,11:11,1\n 8 , 8 ,0\n\n1,15"), "h8:40 a1:40\n");
    // A record of no move is the empty book.
    EXPECT_EQ(read("Piskvorky 15x15, 0:0, 0\n-1\n"), "");
}

// A move line whose numbers do not read (a sign makes a number off the board; a decimal point
// or a letter makes no move) ends the line there, counted with its line and text, whether moves
// follow it or not; the lines after the moves that are not shaped like one (the players, the
// result, the rule "1,Renju") end the moves without a word.
TEST(BookPsq, MoveLinesThatDoNotRead) {
    struct Case {
        const char* moves;  // after "8,8,0\n"
        const char* dump;
        std::size_t offboard;
        std::size_t unreadable;
        std::size_t below;
        const char* text;  // the line that ended the game's line, when it did not read
    };
    for (const Case c : {Case{"-1,8,0\n9,9,0\n", "h8:40\n", 1, 0, 1, ""},
                         Case{"+9,9\n", "h8:40 i7:40\n", 0, 0, 0, ""},
                         Case{"8.0,8,0\n9,9,0\n", "h8:40\n", 0, 1, 1, "8.0,8,0"},
                         Case{"x,9,0\n", "h8:40\n", 0, 1, 0, "x,9,0"},
                         Case{"9,x,0\n", "h8:40\n", 0, 1, 0, "9,x,0"},
                         Case{" 9 , 9 , 1.5 \r\n7,7\n", "h8:40\n", 0, 1, 1, "9 , 9 , 1.5"},
                         Case{"pbrain-a.zip\n-1\n1,Renju\n", "h8:40\n", 0, 0, 0, ""},
                         Case{"1,Freestyle\n9,9,0\n", "h8:40\n", 0, 0, 0, ""}}) {
        library::PsqRead counts;
        EXPECT_EQ(read(std::string("Piskvorky 15x15, 1:1, 0\n8,8,0\n") + c.moves, &counts), c.dump)
            << c.moves;
        EXPECT_EQ(counts.offboard, c.offboard) << c.moves;
        EXPECT_EQ(counts.unreadable, c.unreadable) << c.moves;
        EXPECT_EQ(counts.below, c.below) << c.moves;
        EXPECT_EQ(counts.unreadabletext, c.text) << c.moves;
        EXPECT_EQ(counts.unreadableline, c.unreadable > 0 ? 3u : 0u) << c.moves;
    }
}

// A move off the board or on a cell the game holds ends the line; the moves after it are
// counted. --depth keeps the first moves.
TEST(BookPsq, LinesEndEarly) {
    library::PsqRead counts;
    EXPECT_EQ(read("Piskvorky 15x15, 1:1, 0\n8,8,0\n16,8,0\n9,9,0\n", &counts), "h8:40\n");
    EXPECT_EQ(counts.offboard, 1u);
    EXPECT_EQ(counts.below, 1u);
    EXPECT_EQ(read("Piskvorky 15x15, 1:1, 0\n8,8,0\n0,8,0\n", &counts), "h8:40\n");
    EXPECT_EQ(counts.offboard, 1u);
    EXPECT_EQ(read("Piskvorky 15x15, 1:1, 0\n8,8,0\n9,9,0\n8,8,0\n7,7,0\n", &counts),
              "h8:40 i7:40\n");
    EXPECT_EQ(counts.takencell, 1u);
    EXPECT_EQ(counts.below, 1u);
    EXPECT_EQ(read("Piskvorky 15x15, 1:1, 0\n8,8,0\n9,9,0\n7,7,0\n", &counts, 2), "h8:40 i7:40\n");
    EXPECT_EQ(counts.fit.beyond, 1u);
}

// Only 15 x 15 records are read; another size is named; what is not a record is refused.
TEST(BookPsq, RefusesOtherBoards) {
    EXPECT_EQ(read("Piskvorky 20x20, 11:11, 0\n10,10,0\n"),
              "refused: line 1: a board of 20x20, not 15x15");
    EXPECT_EQ(read("Piskvorky 15x20, 11:11, 0\n"), "refused: line 1: a board of 15x20, not 15x15");
    for (const char* text : {"", "8,8,0\n", "(;B[hh])", "Piskvorky\n", "Piskvorky x15, 0:0, 0"}) {
        EXPECT_EQ(read(text).find("refused: line 1: not a Piskvork game record"), 0u) << text;
    }
}

}  // namespace
