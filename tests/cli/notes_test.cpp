// SPDX-License-Identifier: GPL-3.0-or-later
// The book's notes in opening-book, run the way a user runs it: dump --notes prints them after
// the lines, check lists the ones on move orders the book lacks, the exports carry them, and a
// notes file that cannot be read is said with its row and column.

#include "library/exchange/book_renlib.h"
#include "library/exchange/book_sgf.h"

#include "support/notes_support.h"
#include "support/outline_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testsupport::Result;

class NotesTest : public ::testing::Test {
protected:
    Result run(const std::string& args, const std::string& input = "") {
        return testsupport::runtool(dir, OPENING_BOOK_EXE, args, input);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    void book(const std::string& text, const std::string& name = "Opening.lib") {
        const Result r = run("import - " + name, text);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    testsupport::TempDir dir;
};

const std::string lines = "h8:50 i9:60 j10:70\nh8:50 g7:40\n";

// Notes as a hand writes them: out of order, with remarks, a note on a move order the book lacks.
const std::string handwritten = "# my notes\n"
                                "[h8 g7]\n"
                                "@ a1 A\n"
                                "> white's best\n"
                                "\n"
                                "[h8 i9 k11]\n"
                                "> a line I deleted\n"
                                "[]\n"
                                "> the book\n";

// The same notes as a write lays them out: in dump's order, the comment before the labels.
const std::string laidout = "# opening-book notes: comments and board labels by move order (see "
                            "opening-book(1))\n"
                            "\n"
                            "[]\n"
                            "> the book\n"
                            "\n"
                            "[h8 i9 k11]\n"
                            "> a line I deleted\n"
                            "\n"
                            "[h8 g7]\n"
                            "> white's best\n"
                            "@ a1 A\n";

// dump prints the lines alone, with or without a notes file; dump --notes adds the notes as a
// write lays them out, nothing without a notes file; import reads such a text's lines and says
// that it keeps no notes.
TEST_F(NotesTest, DumpPrintsTheNotesOnlyWhenAsked) {
    book(lines);
    EXPECT_EQ(run("dump --notes").out, lines);
    write("Opening.lib.notes", handwritten);
    const Result plain = run("dump");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, lines);
    const Result noted = run("dump --notes");
    EXPECT_EQ(noted.status, 0) << noted.err;
    EXPECT_EQ(noted.out, lines + laidout);
    EXPECT_EQ(noted.err, "");

    const Result again = run("import - again.lib", noted.out);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("not kept: the notes of 3 move orders after the lines"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(run("dump again.lib").out, lines);
    EXPECT_FALSE(std::filesystem::exists(dir / "again.lib.notes"));
}

// The notes of a book whose name is a link are beside the file it leads to.
TEST_F(NotesTest, NotesBesideTheBooksOwnFile) {
    std::filesystem::create_directory(dir / "real");
    book(lines, "real/book.lib");
    std::filesystem::create_symlink("real/book.lib", dir / "link.lib");
    write("link.lib.notes", "[h8]\n> beside the link\n");
    write("real/book.lib.notes", "[h8]\n> beside the book\n");
    EXPECT_NE(run("dump --notes link.lib").out.find("> beside the book\n"), std::string::npos);
}

// A notes file that cannot be read stops dump --notes, check and the exports with its row and
// column, and nothing is printed or written; plain dump does not look at it.
TEST_F(NotesTest, UnreadableNotesAreSaid) {
    book(lines);
    write("Opening.lib.notes", "[h8]\n> fine\n@ a1\n");
    const std::string said =
        "opening-book: \"Opening.lib.notes\", line 3, column 5: a label without a text (@ CELL "
        "TEXT)\n";
    for (const char* command : {"dump --notes", "check", "export --format renlib out.lib",
                                "export --format sgf out.sgf"}) {
        const Result r = run(command);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_EQ(r.err, said) << command;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.lib"));
    EXPECT_EQ(run("dump").out, lines);
    std::filesystem::remove(dir / "Opening.lib.notes");
    std::filesystem::create_directory(dir / "Opening.lib.notes");
    const Result folder = run("dump --notes");
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("Opening.lib.notes"), std::string::npos) << folder.err;
}

// check lists each note on a move order the book does not hold, in the notes' order, the first
// 20 and then how many more; they leave the exit status 0.
TEST_F(NotesTest, CheckListsNotesTheBookLacks) {
    book(lines);
    EXPECT_EQ(run("check").out, "ok: 5 nodes, 2 lines\n");
    std::string notes = handwritten;
    for (int row = 1; row <= 21; ++row) {
        notes += "[a" + std::to_string(row <= 15 ? row : 1) +
                 (row <= 15 ? "" : " b" + std::to_string(row - 15)) + "]\n> x\n";
    }
    write("Opening.lib.notes", notes);
    const Result r = run("check");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected = "ok: 5 nodes, 2 lines\n"
                           "note: the notes of h8 i9 k11 are kept, but the book has no such move "
                           "order\n";
    for (const std::string order :
         {"a1", "a1 b1", "a1 b2", "a1 b3", "a1 b4", "a1 b5", "a1 b6", "a2", "a3", "a4", "a5", "a6",
          "a7", "a8", "a9", "a10", "a11", "a12", "a13"}) {
        expected +=
            "note: the notes of " + order + " are kept, but the book has no such move order\n";
    }
    expected += "note: and 2 more move orders with notes that the book does not hold\n";
    EXPECT_EQ(r.out, expected);
}

// The RenLib and SGF exports carry the notes of the book's moves, which their imports read back.
TEST_F(NotesTest, ExportsCarryTheNotes) {
    book(lines);
    write("Opening.lib.notes", handwritten + "[h8 i9 j10]\n@ k11 黑胜\n> 两行\n> 注释\n");
    ASSERT_EQ(run("export --format renlib out.lib").status, 0);
    ASSERT_EQ(run("export --format sgf out.sgf").status, 0);
    ASSERT_EQ(run("export out.txt").status, 0);
    EXPECT_EQ(testsupport::slurp(dir, "out.txt"), lines);

    library::Notes notes;
    ASSERT_FALSE(library::parsenotes(testsupport::slurp(dir, "Opening.lib.notes"), notes));
    const library::Notes expected = testsupport::inbookonly(notes, testsupport::outlineof(lines));
    EXPECT_EQ(expected.size(), 3u);
    library::TreeBuilder builder;
    library::Notes back;
    const std::vector<std::uint8_t> lib = testsupport::readbytes(dir / "out.lib");
    ASSERT_FALSE(library::parserenlib(lib, builder, 50, nullptr, core::maxmoves, &back));
    EXPECT_EQ(back, expected);
    const std::vector<std::uint8_t> sgf = testsupport::readbytes(dir / "out.sgf");
    ASSERT_FALSE(library::parsesgf(sgf, builder, 50, nullptr, core::maxmoves, &back));
    EXPECT_EQ(back, expected);
}

}  // namespace
