// SPDX-License-Identifier: GPL-3.0-or-later
// A book and its notes file together: read with the book's load, written with its save and with
// the writes of whole books under the one lock, looked at last as the book is, merged in a
// write's order, and the book's rule.

#include "library/disk/book_rewrite.h"
#include "library/notes/noted_book.h"

#include "support/book_support.h"
#include "support/notes_support.h"
#include "support/outline_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::NoteOf;
using testsupport::TempDir;
using Why = library::Book::Why;
using What = library::NotesWrite::What;

std::string textof(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writetext(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::uint64_t inodeof(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

library::NotesWrite writing(const std::string& text, bool keep = false) {
    library::NotesWrite w;
    w.what = What::write;
    w.bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    w.keep = keep;
    return w;
}

library::Notes parsed(const std::string& text) {
    library::Notes notes;
    const auto fault = library::parsenotes(text, notes);
    EXPECT_FALSE(fault) << library::describe(*fault);
    return notes;
}

class NotedBook : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::writetextbook(lib(), "h8:50 i9:60\nh8:50 g7:40\n");
        writetext(notes(), "[h8 i9]\n> ours\n");
    }
    std::filesystem::path lib() const { return dir / "Opening.lib"; }
    std::filesystem::path notes() const { return dir / "Opening.lib.notes"; }
    TempDir dir;
    core::EditorState state;
};

// A load reads the notes file after the book, as bytes; a save leaves it, writes it or takes it
// away as asked; a book without notes finds none and a save then makes no file.
TEST_F(NotedBook, LoadAndSaveCarryTheNotes) {
    library::Book book(lib());
    library::NotesFound found;
    ASSERT_FALSE(book.load(state, &found));
    EXPECT_TRUE(found.exists);
    EXPECT_FALSE(found.failure);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.bytes.data()), found.bytes.size()),
              "[h8 i9]\n> ours\n");

    ASSERT_FALSE(book.save(state));
    EXPECT_EQ(textof(notes()), "[h8 i9]\n> ours\n");
    const std::string mine = "[h8 g7]\n> mine\n";
    ASSERT_FALSE(book.save(state, library::Book::Changed::keep, writing(mine)));
    EXPECT_EQ(textof(notes()), mine);
    EXPECT_FALSE(book.notekept());
    library::NotesWrite gone;
    gone.what = What::remove;
    ASSERT_FALSE(book.save(state, library::Book::Changed::keep, gone));
    EXPECT_FALSE(std::filesystem::exists(notes()));
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});

    library::Book plain(lib());
    ASSERT_FALSE(plain.load(state, &found));
    EXPECT_FALSE(found.exists);
    EXPECT_FALSE(found.failure);
    ASSERT_FALSE(plain.save(state));
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});

    // A notes file that is not a file is said, and the book reads all the same.
    std::filesystem::create_directory(notes());
    ASSERT_FALSE(plain.load(state, &found));
    EXPECT_TRUE(found.exists);
    ASSERT_TRUE(found.failure);
    EXPECT_EQ(found.failure->kind, library::Failure::Kind::notafile);
}

// Right before the renames, under the lock, a save looks at the notes file as at the book: one
// changed since the load is kept first (or, asked to stop, nothing is written at all); one that
// held remarks is kept when the writer says so; a save that leaves the notes never looks at
// them.
TEST_F(NotedBook, LastLookAtTheNotes) {
    struct Case {
        const char* what;
        std::optional<std::string> theirs;  // the notes file written after the load (none: not)
        bool stop;
        bool keep;     // the writer asks to keep the file (it held remarks)
        bool leave;    // the save leaves the notes as they are
        bool changed;  // the save fails with Kind::changed, writing nothing
        std::optional<Why> kept;
    };
    const std::vector<Case> cases = {
        {"unchanged", std::nullopt, false, false, false, false, std::nullopt},
        {"changed since the load", "[h8]\n> theirs\n", false, false, false, false, Why::changed},
        {"changed, and the writer asks first", "[h8]\n> theirs\n", true, false, false, true,
         std::nullopt},
        {"made since a load that found none", "", false, false, false, false, Why::changed},
        {"remarks the write drops", std::nullopt, false, true, false, false, Why::asked},
        {"changed, but the save leaves the notes", "[h8]\n> theirs\n", false, false, true, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const auto file = here / "Opening.lib";
        const auto notesfile = here / "Opening.lib.notes";
        testsupport::writetextbook(file, "h8:50 i9:60\n");
        const bool none = c.theirs && c.theirs->empty();
        if (!none) {
            writetext(notesfile, "[h8 i9]\n> ours\n");
        }
        library::Book book(file);
        library::NotesFound found;
        ASSERT_FALSE(book.load(state, &found));
        if (c.theirs) {
            writetext(notesfile, none ? "[a1]\n> theirs\n" : *c.theirs);
        }
        const std::string before = textof(notesfile);
        const auto bookbefore = testsupport::readbytes(file);
        core::EditorState changed;
        testsupport::enterline(changed, {{7, 7, 50}, {8, 6, 60}, {9, 5, 70}});
        const std::string mine = "[h8 i9 j10]\n> mine\n";
        const library::NotesWrite w = c.leave ? library::NotesWrite{} : writing(mine, c.keep);
        const auto failure = book.save(
            changed, c.stop ? library::Book::Changed::stop : library::Book::Changed::keep, w);
        if (c.changed) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind, library::Failure::Kind::changed);
            EXPECT_EQ(textof(notesfile), before);
            EXPECT_EQ(testsupport::readbytes(file), bookbefore);
            continue;
        }
        ASSERT_FALSE(failure) << library::describe(*failure);
        EXPECT_EQ(textof(notesfile), c.leave ? before : mine);
        ASSERT_EQ(book.notekept().has_value(), c.kept.has_value());
        if (c.kept) {
            EXPECT_EQ(book.notekept()->why, *c.kept);
            EXPECT_EQ(textof(book.notekept()->file), before);
            EXPECT_EQ(book.notekept()->file.filename().string().rfind("Opening.lib.notes.kept-", 0),
                      0u);
        }
        EXPECT_FALSE(book.kept());
    }
}

// Notes merged in a write's order: each comment and each label (by cell) the first one given,
// the book's own after the parts when it is none of them; what a later part gave otherwise is
// counted, and so is what of the book's own it replaced. Settings are the book's; a part fills in
// only those it lacks.
TEST(NotesMerge, FirstGivenIsKept) {
    const library::Notes book =
        testsupport::notesof({{"h8", "book's", {{"a1", "A"}}}, {"h8 i9", "only the book's", {}}});
    const library::Notes source =
        testsupport::notesof({{"h8", "source's", {{"a1", "B"}, {"b2", "C"}}},
                              {"h8 g7", "only the source's", {}},
                              {"h8 i9", "only the book's", {}}});
    struct Case {
        const char* what;
        std::vector<const library::Notes*> parts;  // nullptr: the book
        std::vector<NoteOf> merged;
        std::size_t other;     // comments and labels of later ones not taken
        std::size_t replaced;  // of those, the book's own
    };
    const std::vector<Case> cases = {
        {"the book first (import --add)",
         {nullptr, &source},
         {{"h8", "book's", {{"a1", "A"}, {"b2", "C"}}},
          {"h8 i9", "only the book's", {}},
          {"h8 g7", "only the source's", {}}},
         2,
         0},
        {"the source first, the book after it (import)",
         {&source},
         {{"h8", "source's", {{"a1", "B"}, {"b2", "C"}}},
          {"h8 i9", "only the book's", {}},
          {"h8 g7", "only the source's", {}}},
         2,
         2},
        {"the book alone",
         {nullptr},
         {{"h8", "book's", {{"a1", "A"}}}, {"h8 i9", "only the book's", {}}},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library::NotesMerged merged;
        const library::Notes out = library::mergenotes(c.parts, book, merged);
        EXPECT_EQ(out, testsupport::notesof(c.merged));
        EXPECT_EQ(merged.othercomments + merged.otherlabels, c.other);
        EXPECT_EQ(merged.replacedcomments + merged.replacedlabels, c.replaced);
    }

    library::Notes ruled = book;
    ruled.settings.rule = library::Rule::renju;
    library::Notes other = source;
    other.settings.rule = library::Rule::standard;
    other.settings.others = {{"later", "1"}};
    library::NotesMerged merged;
    library::Notes out = library::mergenotes({&other}, ruled, merged);
    EXPECT_EQ(out.settings.rule, library::Rule::renju);
    EXPECT_EQ(out.settings.others, other.settings.others);
    EXPECT_TRUE(merged.settingsfilled);
    out = library::mergenotes({&other}, book, merged);
    EXPECT_EQ(out.settings.rule, library::Rule::standard);
}

// The tool's writes carry notes: the book's notes file is written with the new book when the
// merged notes differ from its own, kept first when they replace one of its notes or it held
// remarks, and left byte for byte when nothing changes; a notes file that cannot be read refuses
// the write, which then writes nothing.
TEST_F(NotedBook, WritesCarryNotes) {
    const library::Outline lines = testsupport::outlineof("h8:50 i9:60\nh8:50 j10:30\n");
    struct Case {
        const char* what;
        std::string file;  // the notes file before
        std::vector<NoteOf> source;
        bool add;
        std::vector<NoteOf> after;  // the notes file after
        bool written;
        bool kept;
        library::BookWritten::Refused refused;
    };
    using Refused = library::BookWritten::Refused;
    const std::vector<Case> cases = {
        {"import adds a note",
         "[h8 i9]\n> ours\n",
         {{"h8 j10", "theirs", {}}},
         false,
         {{"h8 i9", "ours", {}}, {"h8 j10", "theirs", {}}},
         true,
         false,
         Refused::no},
        {"import replaces a note: kept first",
         "[h8 i9]\n> ours\n",
         {{"h8 i9", "theirs", {}}},
         false,
         {{"h8 i9", "theirs", {}}},
         true,
         true,
         Refused::no},
        {"import --add keeps the book's",
         "[h8 i9]\n> ours\n",
         {{"h8 i9", "theirs", {}}},
         true,
         {{"h8 i9", "ours", {}}},
         false,
         false,
         Refused::no},
        {"the same notes: not written",
         "[h8 i9]\n> ours\n",
         {{"h8 i9", "ours", {}}},
         false,
         {{"h8 i9", "ours", {}}},
         false,
         false,
         Refused::no},
        {"remarks: kept first",
         "# mine\n[h8 i9]\n> ours\n",
         {{"h8 j10", "theirs", {}}},
         true,
         {{"h8 i9", "ours", {}}, {"h8 j10", "theirs", {}}},
         true,
         true,
         Refused::no},
        {"a notes file with a fault",
         "[h8 i9]\n> ours\n[x9]\n",
         {{"h8", "theirs", {}}},
         false,
         {},
         false,
         false,
         Refused::notes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writetext(notes(), c.file);
        const auto bookbefore = testsupport::readbytes(lib());
        const std::uint64_t inode = inodeof(notes());
        const library::Notes source = testsupport::notesof(c.source);
        library::NotesJoin join(c.add ? std::vector<const library::Notes*>{nullptr, &source}
                                      : std::vector<const library::Notes*>{&source});
        library::BookWrite write;
        write.parts = c.add ? std::vector<const library::Outline*>{nullptr, &lines}
                            : std::vector<const library::Outline*>{&lines};
        write.notes = &join;
        library::Book book(lib());
        library::BookWritten done;
        ASSERT_FALSE(library::rewritebook(book, write, done));
        EXPECT_EQ(done.refused, c.refused);
        if (c.refused != Refused::no) {
            EXPECT_EQ(textof(notes()), c.file);
            EXPECT_EQ(testsupport::readbytes(lib()), bookbefore);
            EXPECT_TRUE(join.look().fault);
            continue;
        }
        EXPECT_EQ(join.written(), c.written);
        EXPECT_EQ(parsed(textof(notes())), testsupport::notesof(c.after));
        EXPECT_EQ(inodeof(notes()) == inode, !c.written);
        ASSERT_EQ(book.notekept().has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(textof(book.notekept()->file), c.file);
            std::filesystem::remove(book.notekept()->file);
        }
        if (book.kept()) {
            std::filesystem::remove(book.kept()->file);
        }
        testsupport::writetextbook(lib(), "h8:50 i9:60\nh8:50 g7:40\n");
    }
}

// The editor's merge at a save: the notes on disk join the window's, the window's first, and the
// notes file is kept first only when it was changed since the load and the window's replace one
// of its notes; notes on disk that cannot be read refuse the merge, and the lines it grafted are
// taken out again.
TEST_F(NotedBook, MergeAtASaveCarriesTheNotes) {
    library::Book book(lib());
    library::NotesFound found;
    ASSERT_FALSE(book.load(state, &found));
    library::Notes mine = parsed("[h8 i9]\n> mine\n");
    // Only the book changed meanwhile: the window's edit of a note is no loss.
    testsupport::writetextbook(lib(), "h8:50 i9:60\nh8:50 g7:40\nb2:2\n");
    library::NotesJoin edited({&mine, nullptr});
    library::MergedSave done;
    ASSERT_FALSE(library::mergesave(book, state, done, &edited));
    EXPECT_TRUE(edited.written());
    EXPECT_EQ(parsed(textof(notes())), mine);
    EXPECT_FALSE(book.notekept());
    // Another writer adds a line and notes meanwhile.
    testsupport::writetextbook(lib(), "h8:50 i9:60\nh8:50 g7:40\na1:1\n");
    writetext(notes(), "[h8 i9]\n> ours\n\n[a1]\n> theirs\n");
    library::NotesJoin join({&mine, nullptr});
    ASSERT_FALSE(library::mergesave(book, state, done, &join));
    EXPECT_EQ(done.refused, library::BookWritten::Refused::no);
    EXPECT_EQ(join.notes(), parsed("[h8 i9]\n> mine\n[a1]\n> theirs\n"));
    EXPECT_EQ(parsed(textof(notes())), join.notes());
    EXPECT_EQ(testsupport::rowsof(lib()),
              (std::vector<std::string>{"h8:50 i9:60", "h8:50 g7:40", "b2:2", "a1:1"}));
    // The notes on disk were not the version read: the one replaced note keeps them first.
    ASSERT_TRUE(book.notekept());
    EXPECT_EQ(textof(book.notekept()->file), "[h8 i9]\n> ours\n\n[a1]\n> theirs\n");

    testsupport::writetextbook(lib(), "h8:50 i9:60\nh8:50 g7:40\nb2:2\na1:1\nc3:3\n");
    writetext(notes(), "[b2\n");
    const int nodes = state.nodecount;
    library::NotesJoin broken({&mine, nullptr});
    ASSERT_FALSE(library::mergesave(book, state, done, &broken));
    EXPECT_EQ(done.refused, library::BookWritten::Refused::notes);
    EXPECT_EQ(state.nodecount, nodes);
    EXPECT_EQ(testsupport::rowsof(lib()),
              (std::vector<std::string>{"h8:50 i9:60", "h8:50 g7:40", "b2:2", "a1:1", "c3:3"}));
}

// The book's rule is its notes file's: none without one, what it names, a fault said; a rule is
// set by a write of the notes file alone (the book left as it is, the notes' other rows kept), and
// a rule it has already writes nothing.
TEST_F(NotedBook, RuleOfTheBook) {
    library::NotesLook look;
    EXPECT_EQ(library::bookrule(lib(), look), std::nullopt);
    EXPECT_TRUE(look.found);
    std::filesystem::remove(notes());
    EXPECT_EQ(library::bookrule(lib(), look), std::nullopt);
    EXPECT_FALSE(look.found);

    const auto bookbefore = testsupport::readbytes(lib());
    const std::uint64_t bookinode = inodeof(lib());
    library::Book book(lib());
    std::optional<library::Rule> before;
    ASSERT_FALSE(library::setbookrule(book, library::Rule::renju, before, look));
    EXPECT_EQ(before, std::nullopt);
    EXPECT_EQ(library::bookrule(lib(), look), library::Rule::renju);
    EXPECT_EQ(testsupport::readbytes(lib()), bookbefore);
    EXPECT_EQ(inodeof(lib()), bookinode);
    EXPECT_EQ(testsupport::entries(dir.path()),
              (std::vector<std::string>{"Opening.lib", "Opening.lib.notes"}));

    writetext(notes(), "settings rule=standard\n[h8]\n> kept\n");
    ASSERT_FALSE(library::setbookrule(book, library::Rule::freestyle, before, look));
    EXPECT_EQ(before, library::Rule::standard);
    library::Notes expected = parsed("[h8]\n> kept\n");
    expected.settings.rule = library::Rule::freestyle;
    EXPECT_EQ(parsed(textof(notes())), expected);
    const std::uint64_t notesinode = inodeof(notes());
    ASSERT_FALSE(library::setbookrule(book, library::Rule::freestyle, before, look));
    EXPECT_EQ(inodeof(notes()), notesinode);

    writetext(notes(), "settings rule=caro\n");
    EXPECT_EQ(library::bookrule(lib(), look), std::nullopt);
    ASSERT_TRUE(look.fault);
    EXPECT_EQ(look.fault->kind, library::NotesFault::Kind::badrule);
    ASSERT_FALSE(library::setbookrule(book, library::Rule::renju, before, look));
    EXPECT_TRUE(look.fault);
    EXPECT_EQ(textof(notes()), "settings rule=caro\n");
}

}  // namespace
