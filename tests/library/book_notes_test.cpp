// SPDX-License-Identifier: GPL-3.0-or-later
// The notes of a book: the model, the notes file's text both ways, its order, its refusals with
// line and column, the file on disk, and the decoding of other programs' texts.

#include "library/notes/book_notes.h"
#include "library/notes/note_text.h"
#include "library/notes/notes_file.h"

#include "support/notes_support.h"
#include "support/outline_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using testsupport::NoteOf;
using testsupport::notesof;
using testsupport::orderof;
using testsupport::packedof;
using Kind = library::NotesFault::Kind;

const library::Outline& emptybook() {
    static const library::Outline book = testsupport::outlineof("");
    return book;
}

// Notes written and read back, or what went wrong.
library::Notes readback(const std::string& text) {
    library::Notes notes;
    const auto fault = library::parsenotes(text, notes);
    EXPECT_FALSE(fault) << library::describe(*fault) << " in:\n" << text;
    return notes;
}

// A move order keeps its first comment and one label a cell, the labels by cell; empty texts
// are no note.
TEST(Notes, FirstCommentAndOneLabelACell) {
    library::Notes notes;
    const library::MoveOrder h8 = orderof("h8");
    EXPECT_TRUE(notes.addcomment(h8, "first"));
    EXPECT_FALSE(notes.addcomment(h8, "second"));
    EXPECT_FALSE(notes.addcomment(orderof("h8 i9"), ""));
    EXPECT_TRUE(notes.addlabel(h8, packedof("o15"), "B"));
    EXPECT_TRUE(notes.addlabel(h8, packedof("a1"), "A"));
    EXPECT_FALSE(notes.addlabel(h8, packedof("a1"), "again"));
    EXPECT_FALSE(notes.addlabel(orderof("h8 i9"), packedof("a1"), ""));
    ASSERT_NE(notes.find(h8), nullptr);
    EXPECT_EQ(notes.find(h8)->comment, "first");
    EXPECT_EQ(notes.find(h8)->labels,
              (std::vector<library::BoardLabel>{{packedof("a1"), "A"}, {packedof("o15"), "B"}}));
    EXPECT_EQ(notes.find(orderof("h8 i9")), nullptr);
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes.comments(), 1u);
    EXPECT_EQ(notes.labels(), 2u);
    EXPECT_FALSE(notes.empty());
    library::Notes settingsonly;
    EXPECT_TRUE(settingsonly.empty());
    settingsonly.settings.rule = library::Rule::renju;
    EXPECT_FALSE(settingsonly.empty());
}

// The file's text, exactly: the header row, the settings, then a block a move order in dump's
// order (the book's continuations in slot order: i9 before g7), each comment's lines before the
// labels by cell; a note on a move order the book lacks right after what the book holds of it.
TEST(NotesFile, ExactText) {
    const library::Outline book = testsupport::outlineof("h8 i9 j10\nh8 g7\na1\n");
    library::Notes notes = notesof({
        {"a1", "corner", {}},
        {"h8 g7", "", {{"o15", "top right"}, {"a1", "bottom left"}}},
        {"h8 i9", "two\n\n  indented\n", {{"j10", "A"}}},
        {"h8 i9 k11", "not in the book", {}},
        {"", "the empty board", {{"h8", "centre"}}},
    });
    notes.settings.rule = library::Rule::renju;
    notes.settings.others = {{"swap", "yes"}, {"komi", "0"}};
    const std::string text = library::writenotes(notes, book);
    EXPECT_EQ(text, "# opening-book notes: comments and board labels by move order (see "
                    "opening-book(1))\n"
                    "settings rule=renju swap=yes komi=0\n"
                    "\n"
                    "[]\n"
                    "> the empty board\n"
                    "@ h8 centre\n"
                    "\n"
                    "[h8 i9]\n"
                    "> two\n"
                    ">\n"
                    ">   indented\n"
                    ">\n"
                    "@ j10 A\n"
                    "\n"
                    "[h8 i9 k11]\n"
                    "> not in the book\n"
                    "\n"
                    "[h8 g7]\n"
                    "@ a1 bottom left\n"
                    "@ o15 top right\n"
                    "\n"
                    "[a1]\n"
                    "> corner\n");
    EXPECT_EQ(readback(text), notes);
}

// Every character a note can hold goes through the file and comes back: the file's own marks
// anywhere, blanks at either end, tabs, empty lines, every width of UTF-8, long and many-lined
// comments; labels on the four corners, on the empty board and deep in a line.
TEST(NotesFile, EveryTextRoundTrips) {
    std::string longcomment;
    for (int i = 0; i < 20000; ++i) {
        longcomment += "第" + std::to_string(i) + "行 [h8] > @ # \t ";
        longcomment += i % 7 == 0 ? "\n" : "";
    }
    std::string deep;
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            deep += std::string(deep.empty() ? "" : " ") + static_cast<char>('a' + x) +
                    std::to_string(y + 1);
        }
    }
    const std::vector<std::string> comments = {
        "one line",
        "line one\nline two",
        "\n",
        "ends with an empty line\n",
        "\nbegins with one",
        "a\n\n\nb",
        " leading blank",
        "trailing blanks  ",
        "\ttabs\tinside\t",
        ">",
        "> a row that looks like a comment row",
        "@ h8 a row that looks like a label",
        "[h8 i9]",
        "[]",
        "# not a remark",
        "settings rule=renju",
        "]]] [[[ \\ \" ' = : ;",
        "黑胜 VCF 活三",
        "é ß € 😀 \U0010FFFF \U0000FFFD \u0085 \x7F",
        longcomment,
    };
    const std::vector<std::string> labels = {
        "A", "黑胜",     " leading", "trailing ",          "a\tb", "]", "[", ">", "@",
        "#", "settings", "😀",        std::string(500, 'x')};
    library::Notes notes;
    int n = 0;
    for (const std::string& comment : comments) {
        // Each comment on a move order of its own, from the empty board to a full board.
        std::string order = n == 0 ? "" : deep.substr(0, deep.find(' ', 3 * n));
        ASSERT_TRUE(notes.addcomment(orderof(order), comment)) << order;
        ++n;
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        ASSERT_TRUE(notes.addlabel(orderof("h8 i9"), static_cast<std::uint8_t>(i * 17), labels[i]));
    }
    for (const char* corner : {"a1", "a15", "o1", "o15"}) {
        ASSERT_TRUE(notes.addlabel(orderof(""), packedof(corner), corner));
        ASSERT_TRUE(notes.addlabel(orderof(deep), packedof(corner), corner));
    }
    notes.settings.rule = library::Rule::standard;
    notes.settings.others = {{"x-later", "a=b,c"}};
    for (const library::Outline& book :
         {emptybook(), testsupport::outlineof("h8 i9 j10\nh8 g7\na1\n")}) {
        const std::string text = library::writenotes(notes, book);
        const library::Notes back = readback(text);
        EXPECT_EQ(back, notes);
        EXPECT_EQ(library::writenotes(back, book), text);
    }
    for (const library::Rule rule : {core::Rule::freestyle, core::Rule::standard, core::Rule::renju}) {
        library::Notes ruled;
        ruled.settings.rule = rule;
        EXPECT_EQ(readback(library::writenotes(ruled, emptybook())), ruled);
    }
}

// What a hand or another editor makes of the file reads as the file: CR LF rows, a byte-order
// mark, cells in capitals, blanks anywhere between the parts, ">" without its blank, comment rows
// among the labels, remarks, blank rows and no line end at the end.
TEST(NotesFile, ReadsWhatHandsWrite) {
    const library::Notes notes = notesof({
        {"", "", {{"a1", "A"}}},
        {"h8 i9", "first\nsecond\n\nfourth", {{"j10", "x y"}, {"k11", "\tz"}}},
    });
    const std::string written = library::writenotes(notes, emptybook());
    std::string crlf;
    for (const char c : written) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(readback(crlf), notes);
    EXPECT_EQ(readback("\xEF\xBB\xBF" + written), notes);
    EXPECT_EQ(readback("# my notes\n"
                       "  [ ]  \n"
                       "\t@\ta1 A\n"
                       "\n"
                       "   # about the next one\n"
                       "[H8   I9]\n"
                       ">first\n"
                       "@ J10 x y\n"
                       "  > second\n"
                       "@   k11 \tz\n"
                       ">\n"
                       "> fourth"),
              notes);
    library::Notes settings;
    settings.settings.rule = library::Rule::freestyle;
    settings.settings.others = {{"b", "2"}};
    EXPECT_EQ(readback("settings  b=2\t\n settings rule=freestyle\n"), settings);
    // A note with no text is no note.
    EXPECT_EQ(readback("[h8]\n[h8 i9]\n>\n"), library::Notes{});
}

// A row of a move order that begins with the bytes of the one before takes only whole moves from
// it: "i1" is no beginning of "i10", nor are blanks of other blanks.
TEST(NotesFile, MoveOrdersSharingTheirBeginnings) {
    const library::Notes notes = readback("[h8 i1 j10]\n> a\n"
                                          "[h8 i10]\n> b\n"
                                          "[h8 i10 a1]\n> c\n"
                                          "[h8 i10  b1]\n> d\n"
                                          "[h8 i10\tb2 ]\n> e\n"
                                          "[h8 i1]\n> f\n"
                                          "[h8]\n> g\n"
                                          "[ h8 i1 j10 k11]\n> h\n");
    EXPECT_EQ(notes, notesof({{"h8 i1 j10", "a", {}},
                              {"h8 i10", "b", {}},
                              {"h8 i10 a1", "c", {}},
                              {"h8 i10 b1", "d", {}},
                              {"h8 i10 b2", "e", {}},
                              {"h8 i1", "f", {}},
                              {"h8", "g", {}},
                              {"h8 i1 j10 k11", "h", {}}}));
    // A cell named twice is found in the moves taken from the row before too.
    library::Notes refused;
    const auto fault = library::parsenotes("[h8 i9]\n> a\n[h8 i9 h8]\n", refused);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, Kind::twice);
    EXPECT_EQ(fault->column, 8u);
}

// What the file cannot hold is refused at its row and column, the column in characters.
TEST(NotesFile, RefusesWithLineAndColumn) {
    struct Case {
        std::string text;
        Kind kind;
        std::size_t line;
        std::size_t column;
        std::size_t first = 0;
    };
    const Case cases[] = {
        {"[h8]\n> 黑\xff", Kind::notutf8, 2, 4},
        {"[h8]\n> \xc0\xaf overlong slash", Kind::notutf8, 2, 3},
        {"[h8]\n> \xed\xa0\x80 surrogate", Kind::notutf8, 2, 3},
        {"[h8]\n> \xf4\x90\x80\x80 past U+10FFFF", Kind::notutf8, 2, 3},
        {"[h8]\n> cut \xe9\xbb", Kind::notutf8, 2, 7},
        {"[h8]\n> a\rb\n", Kind::control, 2, 4},
        {"[h8]\n> 黑胜\x01\n", Kind::control, 2, 5},
        {std::string("[h8]\n> nul\0", 11), Kind::control, 2, 6},
        {"\n\nh8 i9\n", Kind::unknownrow, 3, 1},
        {"[h8]\n  comment without its mark\n", Kind::unknownrow, 2, 3},
        {"settingsrule=renju\n", Kind::unknownrow, 1, 1},
        {"> before any move order\n", Kind::beforeorder, 1, 1},
        {"settings rule=renju\n  @ h8 A\n", Kind::beforeorder, 2, 3},
        {"[h8 i9\n", Kind::unclosed, 1, 1},
        {"[h8] > a comment on the same row\n", Kind::unclosed, 1, 6},
        {"[h8 p3]\n", Kind::badcell, 1, 5},
        {"[h8 h0]\n", Kind::badcell, 1, 5},
        {"[h8:50]\n", Kind::badcell, 1, 2},
        {"[h8 i9 H8]\n", Kind::twice, 1, 8},
        {"[h8]\n@ 黑 A\n", Kind::badcell, 2, 3},
        {"[h8]\n@\n", Kind::badcell, 2, 2},
        {"[h8]\n@ a1\n", Kind::nolabeltext, 2, 5},
        {"[h8]\n@ a1 \n", Kind::nolabeltext, 2, 5},
        {"[h8]\n\n[H8]\n", Kind::ordertwice, 3, 1, 1},
        {"[h8]\n@ a1 A\n> x\n@ A1 B\n", Kind::labeltwice, 4, 3, 2},
        {"settings rule\n", Kind::badsetting, 1, 10},
        {"settings rule=\n", Kind::badsetting, 1, 10},
        {"settings =renju\n", Kind::badsetting, 1, 10},
        {"settings Rule=renju\n", Kind::badsetting, 1, 10},
        {"settings rule=gomoku\n", Kind::badrule, 1, 15},
        {"settings rule=renju rule=renju\n", Kind::settingtwice, 1, 21},
        {"settings a=1\nsettings a=2\n", Kind::settingtwice, 2, 10},
    };
    for (const Case& c : cases) {
        const std::string& text = c.text;
        library::Notes notes = notesof({{"a1", "left from before", {}}});
        const auto fault = library::parsenotes(text, notes);
        ASSERT_TRUE(fault) << text;
        EXPECT_EQ(fault->kind, c.kind) << text << "\n" << library::describe(*fault);
        EXPECT_EQ(fault->line, c.line) << text;
        EXPECT_EQ(fault->column, c.column) << text;
        EXPECT_EQ(fault->first, c.first) << text;
        EXPECT_EQ(notes, library::Notes{}) << text;
    }
    // A full board is a move order; a move more names a cell twice.
    std::string full = "[";
    for (int p = 0; p < library::cellcount; ++p) {
        full += std::string(library::celltext(static_cast<std::uint8_t>(p))) + " ";
    }
    library::Notes notes;
    EXPECT_FALSE(library::parsenotes(full + "]\n> full\n", notes));
    EXPECT_EQ(notes.size(), 1u);
    const auto fault = library::parsenotes(full + "h8]\n", notes);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, Kind::twice);
    EXPECT_EQ(fault->column, full.size() + 1);
    // The words, with the row that gave the move order first.
    const auto twice = library::parsenotes("[h8]\n\n[h8]\n", notes);
    ASSERT_TRUE(twice);
    EXPECT_EQ(library::describe(*twice),
              "line 3, column 1: the move order was given before, at line 1");
    const auto rule = library::parsenotes("settings rule=caro\n", notes);
    ASSERT_TRUE(rule);
    EXPECT_EQ(library::describe(*rule),
              "line 1, column 15: rule=caro is not freestyle, standard or renju");
}

// placenotes lists the notes as dump lists lines: depth first, continuations in the book's
// slot order; a note the book lacks right after the continuations of the longest beginning the
// book holds, deeper beginnings first, one beginning's by their cells.
TEST(NotesFile, OrderAsDumpLists) {
    const library::Outline book = testsupport::outlineof("h8 i9 j10\nh8 g7\na1\n");
    const std::vector<std::string> orders = {
        "b2",    "h8 g7", "h8 i9 j10 k11", "h8", "h8 i9 k11 l12", "h8 i9 k11", "h8 i9 a2", "a1",
        "h8 f6", "h8 i9", "h8 i9 j10",     "",   "a1 b2 c3",
    };
    library::Notes notes;
    for (const std::string& order : orders) {
        notes.addcomment(orderof(order), "x");
    }
    std::vector<std::string> listed;
    std::vector<bool> inbook;
    for (const library::NotePlace& place : library::placenotes(notes, book)) {
        listed.push_back(library::ordertext(place.order));
        inbook.push_back(place.inbook());
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"", "h8", "h8 i9", "h8 i9 j10", "h8 i9 j10 k11",
                                                "h8 i9 a2", "h8 i9 k11", "h8 i9 k11 l12", "h8 g7",
                                                "h8 f6", "a1", "a1 b2 c3", "b2"}));
    EXPECT_EQ(inbook, (std::vector<bool>{true, true, true, true, false, false, false, false, true,
                                         false, true, false, false}));
    // The notes of each node, nothing for nodes without one.
    const std::vector<const library::MoveNote*> bynode = library::notesbynode(notes, book);
    ASSERT_EQ(bynode.size(), static_cast<std::size_t>(book.size()));
    int noted = 0;
    for (const library::MoveNote* note : bynode) {
        noted += note != nullptr ? 1 : 0;
    }
    EXPECT_EQ(noted, 6);
}

// The file on disk: a book's notes beside its own file, a missing one is no notes, what is
// written reads back, and what is no regular file or no notes file is refused.
TEST(NotesFile, OnDisk) {
    testsupport::TempDir dir;
    std::filesystem::path file;
    ASSERT_FALSE(library::notesfileof(dir / "Opening.lib", file));
    EXPECT_EQ(file, dir / "Opening.lib.notes");
    std::filesystem::create_directory(dir / "real");
    testsupport::writebytes(dir / "real" / "book.lib", {});
    std::filesystem::create_symlink(dir / "real" / "book.lib", dir / "link.lib");
    ASSERT_FALSE(library::notesfileof(dir / "link.lib", file));
    EXPECT_EQ(file, dir / "real" / "book.lib.notes");

    library::Notes notes = notesof({{"h8", "a comment", {{"a1", "A"}}}});
    library::NotesLook look = library::readnotesfile(dir / "Opening.lib.notes", notes);
    EXPECT_FALSE(look.found);
    EXPECT_FALSE(look.failure);
    EXPECT_FALSE(look.fault);
    EXPECT_EQ(notes, library::Notes{});

    notes = notesof({{"h8", "a comment", {{"a1", "A"}}}});
    ASSERT_FALSE(library::writenotesfile(dir / "Opening.lib.notes", notes, emptybook()));
    EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib.notes"), [&] {
        const std::string text = library::writenotes(notes, emptybook());
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }());
    library::Notes back;
    look = library::readnotesfile(dir / "Opening.lib.notes", back);
    EXPECT_TRUE(look.found);
    EXPECT_FALSE(look.failure);
    EXPECT_FALSE(look.fault);
    EXPECT_EQ(back, notes);

    testsupport::writebytes(dir / "bad.notes", {'[', 'h', '8', ']', '\n', 'x', '\n'});
    look = library::readnotesfile(dir / "bad.notes", back);
    EXPECT_TRUE(look.found);
    ASSERT_TRUE(look.fault);
    EXPECT_EQ(look.fault->line, 2u);
    EXPECT_EQ(back, library::Notes{});

    std::filesystem::create_directory(dir / "folder.notes");
    look = library::readnotesfile(dir / "folder.notes", back);
    ASSERT_TRUE(look.failure);
    EXPECT_EQ(look.failure->kind, library::Failure::Kind::notafile);
    EXPECT_EQ(look.failure->content, library::Content::text);
    ASSERT_EQ(::mkfifo((dir / "fifo.notes").c_str(), 0600), 0);
    look = library::readnotesfile(dir / "fifo.notes", back);  // refused, never waited on
    ASSERT_TRUE(look.failure);
    EXPECT_EQ(look.failure->kind, library::Failure::Kind::notafile);

    std::filesystem::create_symlink(dir / "nowhere.lib", dir / "dangling.lib");
    EXPECT_TRUE(library::notesfileof(dir / "dangling.lib", file));
}

// UTF-8 is recognised exactly: no overlong form, no surrogate, nothing past U+10FFFF, nothing cut.
TEST(NoteText, Utf8Length) {
    struct Case {
        const char* bytes;
        std::size_t valid;
    };
    for (const Case c : {Case{"", 0}, Case{"ascii", 5}, Case{"黑胜", 6}, Case{"a\xc2\x80", 3},
                         Case{"\xdf\xbf", 2}, Case{"\xef\xbf\xbf", 3}, Case{"\xf4\x8f\xbf\xbf", 4},
                         Case{"a\xc1\xbf", 1}, Case{"\xe0\x9f\xbf", 0}, Case{"\xed\xa0\x80", 0},
                         Case{"\xf0\x8f\xbf\xbf", 0}, Case{"\xf4\x90\x80\x80", 0},
                         Case{"ab\xe9\xbb", 2}, Case{"\x80", 0}, Case{"\xf5\x80\x80\x80", 0}}) {
        EXPECT_EQ(library::utf8length(c.bytes), c.valid) << c.bytes;
    }
}

// Other programs' bytes decoded: GBK read as GB18030, UTF-8 as itself, what does not decode and
// control characters as U+FFFD (and said), line breaks as LF in a comment and a blank in a label.
TEST(NoteText, DecodesOtherProgramsTexts) {
    using library::Charset;
    using library::TextUse;
    struct Case {
        std::string bytes;
        Charset charset;
        TextUse use;
        std::string text;
        bool replaced;
    };
    const std::string gbk = "\xba\xda\xca\xa4";  // 黑胜 in GBK
    const Case cases[] = {
        {gbk, Charset::gb18030, TextUse::label, "黑胜", false},
        {"VCF " + gbk + " 4", Charset::gb18030, TextUse::comment, "VCF 黑胜 4", false},
        {"\xca\xa4", Charset::gb18030, TextUse::label, "胜", false},  // also UTF-8's U+02A4
        {"\x81\x30\x81\x30", Charset::gb18030, TextUse::label, "\u0080", false},  // four bytes
        {"a\x80z", Charset::gb18030, TextUse::label, "a\uFFFDz", true},
        {"\xba", Charset::gb18030, TextUse::label, "\uFFFD", true},
        {"\xca\xa4", Charset::utf8, TextUse::label, "ʤ", false},
        {"a\xffz", Charset::utf8, TextUse::comment, "a\uFFFDz", true},
        {"one\r\ntwo\rthree\nfour", Charset::gb18030, TextUse::comment, "one\ntwo\nthree\nfour",
         false},
        {"one\r\ntwo\rthree\nfour", Charset::utf8, TextUse::label, "one two three four", false},
        {"tab\tbell\x07", Charset::utf8, TextUse::comment, "tab\tbell\uFFFD", true},
        {"\x1a", Charset::gb18030, TextUse::comment, "\uFFFD", true},
    };
    for (const Case& c : cases) {
        bool replaced = false;
        EXPECT_EQ(library::notetext(c.bytes, c.charset, c.use, &replaced), c.text) << c.bytes;
        EXPECT_EQ(replaced, c.replaced) << c.bytes;
    }
}

// GB18030 gives every character a form, and reading it gives the character back; GBK's own
// characters keep their GBK bytes.
TEST(NoteText, Gb18030BothWays) {
    EXPECT_EQ(library::gb18030("黑胜"), "\xba\xda\xca\xa4");
    EXPECT_EQ(library::gb18030("plain ASCII"), "plain ASCII");
    for (const std::string text : {"黑胜 VCF 活三 冲四", "é ß € ʤ", "😀 \U0010FFFF \uFFFD",
                                   "\u00b7\u2014\u3000\uff01", "tab\tand\nline"}) {
        bool replaced = false;
        EXPECT_EQ(library::notetext(library::gb18030(text), library::Charset::gb18030,
                                    library::TextUse::comment, &replaced),
                  text);
        EXPECT_FALSE(replaced) << text;
    }
}

}  // namespace
