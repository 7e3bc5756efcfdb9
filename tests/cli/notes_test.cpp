// SPDX-License-Identifier: GPL-3.0-or-later
// The book's notes in opening-book, run the way a user runs it: dump --notes prints them after
// the lines, check lists the ones on move orders the book lacks, the exports carry them, the
// writes of whole books carry them in their order, diff and stats know them, the book's rule is
// theirs, and a notes file that cannot be read is said with its row and column.

#include "library/exchange/book_renlib.h"
#include "library/exchange/book_sgf.h"

#include "support/notes_support.h"
#include "support/outline_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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
// write lays them out, nothing without a notes file; import reads such a text's lines and its
// notes, which go to the new book's notes file.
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
    EXPECT_NE(again.err.find("notes kept in \"again.lib.notes\": 3 comments and 1 label of "
                             "standard input"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(run("dump again.lib").out, lines);
    EXPECT_EQ(run("dump --notes again.lib").out, noted.out);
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

// Each write of a whole book carries the notes of its sources into the book's notes file: import
// the source's first and the book's other notes after them (the old file kept when one of its own
// is replaced), import --add and a merge into the book the book's first (what was not taken
// counted), merge into another book its books' in their order, salvage the damaged book's; a
// source with no notes leaves the notes file as it is, and a note whose line the new book lacks
// stays and is listed by check.
TEST_F(NotesTest, WritesCarryTheNotes) {
    const std::string booknotes = "[h8 i9]\n> the book's\n\n[h8 g7]\n> white's best\n";
    const std::string sourcenotes = "[h8 i9]\n> the source's\n\n[a1]\n> a corner\n";
    struct Case {
        const char* what;
        std::string command;
        std::vector<std::string> notes;  // comments in the book's notes file afterwards, by order
        std::vector<std::string> said;   // on standard error
        bool kept;                       // the old notes file was kept first
    };
    const std::vector<Case> cases = {
        {"import: the source's first", "import src.txt",
         {"[a1] a corner", "[h8 g7] white's best", "[h8 i9] the source's"},
         {"notes kept in \"Opening.lib.notes\": 2 comments of \"src.txt\"",
          "the new notes replace 1 comment of its own"},
         true},
        {"import --add: the book's first", "import --add src.txt",
         {"[a1] a corner", "[h8 g7] white's best", "[h8 i9] the book's"},
         {"notes kept in \"Opening.lib.notes\": 1 comment of \"src.txt\"",
          "not kept: 1 comment of \"src.txt\" on moves and cells that the book's notes already "
          "have, whose own stay"},
         false},
        {"merge into the book: the book's first", "merge Opening.lib Opening.lib src.lib",
         {"[a1] a corner", "[h8 g7] white's best", "[h8 i9] the book's"},
         {"\"Opening.lib.notes\" holds 3 comments and 0 labels; 1 comment and 0 labels of later "
          "books on moves and cells that had one already were not kept"},
         false},
        {"a source without notes", "import --add plain.txt",
         {"[h8 g7] white's best", "[h8 i9] the book's"}, {}, false},
        // Several sources in one write: each one's notes in their order, counted for each.
        {"import --add of two sources: the book's first, then each in turn",
         "import --add a.lib b.sgf --into Opening.lib",
         {"[a1] a corner", "[h8 g7] white's best", "[h8 i9] the book's", "[h8 k11] from the tree"},
         {"notes kept in \"Opening.lib.notes\": 1 comment of \"a.lib\"",
          "notes kept in \"Opening.lib.notes\": 1 comment of \"b.sgf\"",
          "not kept: 1 comment of \"a.lib\" on moves and cells that the book's notes or an earlier "
          "source's already have",
          "not kept: 1 comment of \"b.sgf\" on moves and cells that the book's notes or an earlier "
          "source's already have"},
         false},
        {"import of two sources: the first one's first, the book's after them",
         "import a.lib b.sgf --into Opening.lib",
         {"[a1] a corner", "[h8 g7] white's best", "[h8 i9] the source's",
          "[h8 k11] from the tree"},
         {"notes kept in \"Opening.lib.notes\": 2 comments of \"a.lib\"",
          "notes kept in \"Opening.lib.notes\": 1 comment of \"b.sgf\"",
          "not kept: 1 comment of \"b.sgf\" on moves and cells that an earlier source's notes "
          "already have",
          "the new notes replace 1 comment of its own"},
         true},
    };
    // The two sources, a RenLib library and an SGF tree, as exports of books with notes.
    write("src.txt", "h8:50 i9:60\na1:20\n" + sourcenotes);
    write("tree.txt", "h8:50 k11:30\na1:20\n[h8 k11]\n> from the tree\n\n[a1]\n> another corner\n");
    ASSERT_EQ(run("import src.txt src.lib").status, 0);
    ASSERT_EQ(run("import tree.txt tree.lib").status, 0);
    ASSERT_EQ(run("export --format renlib a.lib src.lib").status, 0);
    ASSERT_EQ(run("export --format sgf b.sgf tree.lib").status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        book(lines);
        write("Opening.lib.notes", booknotes);
        write("src.txt", "h8:50 i9:60\na1:20\n" + sourcenotes);
        write("plain.txt", "h8:50 i9:60\na1:20\n");
        ASSERT_EQ(run("import --force src.txt src.lib").status, 0);
        struct stat before {};
        ::stat((dir / "Opening.lib.notes").c_str(), &before);
        const Result r = run(c.command);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& part : c.said) {
            EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
        }
        library::Notes notes;
        ASSERT_FALSE(library::parsenotes(testsupport::slurp(dir, "Opening.lib.notes"), notes));
        std::vector<std::string> comments;
        for (const auto& [order, note] : notes) {
            comments.push_back("[" + library::ordertext(order) + "] " + note.comment);
        }
        std::sort(comments.begin(), comments.end());
        EXPECT_EQ(comments, c.notes);
        bool kept = false;
        for (const std::string& name : testsupport::entries(dir.path())) {
            if (name.starts_with("Opening.lib.notes.kept-")) {
                kept = true;
                EXPECT_EQ(testsupport::slurp(dir, name), booknotes);
                std::filesystem::remove(dir / name);
            } else if (name.starts_with("Opening.lib.kept-")) {
                std::filesystem::remove(dir / name);
            }
        }
        EXPECT_EQ(kept, c.kept);
        if (c.said.empty()) {
            struct stat after {};
            ::stat((dir / "Opening.lib.notes").c_str(), &after);
            EXPECT_EQ(after.st_ino, before.st_ino) << "a notes file written for nothing";
        }
    }

    // Into another book, its books' notes in their order; a line the new book lacks keeps its
    // note, which check lists.
    const Result merged = run("merge out.lib src.lib Opening.lib");
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(testsupport::slurp(dir, "out.lib.notes").find("> the source's\n"),
              std::string::npos);
    const Result replaced = run("import plain.txt");
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(testsupport::slurp(dir, "Opening.lib.notes").find("> white's best\n"),
              std::string::npos);
    EXPECT_NE(run("check").out.find("note: the notes of h8 g7 are kept, but the book has no such "
                                    "move order\n"),
              std::string::npos);

    // Salvage gives what it vouches for the damaged book's notes.
    std::vector<std::uint8_t> damaged = testsupport::readbytes(dir / "src.lib");
    damaged.push_back(0x17);
    testsupport::writebytes(dir / "damaged.lib", damaged);
    write("damaged.lib.notes", sourcenotes);
    const Result salvaged = run("salvage damaged.lib rescued.lib");
    ASSERT_EQ(salvaged.status, 0) << salvaged.err;
    EXPECT_EQ(testsupport::slurp(dir, "rescued.lib.notes"), run("dump --notes src.lib").out.substr(
                                                                run("dump src.lib").out.size()));
}

// diff shows notes only in A (-), only in B (+) and in both but different (~), what differs, and
// the books' rules; a difference of notes alone is a difference (exit status 1); books without
// notes diff as before.
TEST_F(NotesTest, DiffShowsTheNotes) {
    book(lines, "a.lib");
    book(lines, "b.lib");
    EXPECT_EQ(run("diff a.lib b.lib").status, 0);
    write("a.lib.notes", "settings rule=renju\n[h8]\n> same\n[h8 i9]\n> a's\n@ j10 A\n"
                         "[h8 g7]\n> only a\n");
    write("b.lib.notes", "settings rule=standard\n[h8]\n> same\n[h8 i9]\n> a's\n@ j10 B\n"
                         "[]\n> only b\n[h8 i9 j10]\n> b's\n");
    const Result r = run("diff a.lib b.lib");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "~ note [h8 i9]: labels\n"
                     "- note [h8 g7]\n"
                     "+ note []\n"
                     "+ note [h8 i9 j10]\n"
                     "~ rule: renju -> standard\n");
}

// stats counts the notes, those on move orders the book lacks, and gives the book's rule, in
// words and in JSON; a book without notes shows nothing of them.
TEST_F(NotesTest, StatsCountTheNotes) {
    book(lines);
    const std::string json = run("stats --json").out;
    EXPECT_EQ(json.find("notes"), std::string::npos);
    EXPECT_EQ(run("stats").out.find("notes"), std::string::npos);
    write("Opening.lib.notes", handwritten + "settings rule=renju\n");
    const Result r = run("stats --json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(",\n \"notes\": {\"orders\": 3, \"comments\": 3, \"labels\": 1, "
                         "\"outside\": 1},\n \"rule\": \"renju\"}\n"),
              std::string::npos)
        << r.out;
    const std::string words = run("stats").out;
    EXPECT_NE(words.find("notes                3 move orders: 3 comments and 1 label; 1 on move "
                         "orders the book does not hold\n"),
              std::string::npos)
        << words;
    EXPECT_NE(words.find("rule                 renju\n"), std::string::npos) << words;
}

// rule prints the book's rule (freestyle, said, when it names none) and sets it, writing the
// notes file alone; a rule the book has writes nothing; a name that is no rule, and a notes file
// that cannot be read, are said.
TEST_F(NotesTest, RuleOfTheBook) {
    book(lines);
    const auto bookbytes = testsupport::readbytes(dir / "Opening.lib");
    Result r = run("rule");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "freestyle\n");
    EXPECT_EQ(r.err, "opening-book: \"Opening.lib\" names no rule: freestyle\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "Opening.lib.notes"));
    r = run("rule renju");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "opening-book: the rule of \"Opening.lib\" is now renju\n");
    EXPECT_EQ(run("rule").out, "renju\n");
    EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib"), bookbytes);
    r = run("rule renju Opening.lib");
    EXPECT_EQ(r.err, "opening-book: the rule of \"Opening.lib\" is renju already; nothing was "
                     "written\n");
    r = run("rule standard");
    EXPECT_EQ(r.err, "opening-book: the rule of \"Opening.lib\" is now standard (it was renju)\n");
    r = run("rule caro Opening.lib");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("a rule is freestyle, standard or renju, not \"caro\""),
              std::string::npos);
    write("Opening.lib.notes", "settings rule=caro\n");
    r = run("rule");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("rule=caro is not freestyle, standard or renju"), std::string::npos);
    r = run("rule renju");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::slurp(dir, "Opening.lib.notes"), "settings rule=caro\n");
}

// The book's own rule goes out with its SGF export as RU[] and comes back in with its import,
// freestyle too (the export said no rule before, and a renju book came back as freestyle).
TEST_F(NotesTest, TheRuleGoesOutWithTheSgfExport) {
    for (const std::string rule : {"renju", "standard", "freestyle"}) {
        SCOPED_TRACE(rule);
        book(lines);
        std::filesystem::remove(dir / "Opening.lib.notes");
        ASSERT_EQ(run("rule " + rule).status, 0);
        ASSERT_EQ(run("export --force --format sgf out.sgf").status, 0);
        EXPECT_NE(testsupport::slurp(dir, "out.sgf").find("RU[" + rule + "]"), std::string::npos)
            << testsupport::slurp(dir, "out.sgf");
        std::filesystem::remove(dir / "back.lib.notes");
        ASSERT_EQ(run("import --force out.sgf back.lib").status, 0);
        EXPECT_EQ(run("rule back.lib").out, rule + "\n");
    }
}

}  // namespace
