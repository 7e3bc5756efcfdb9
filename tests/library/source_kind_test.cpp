// SPDX-License-Identifier: GPL-3.0-or-later
// What a file is by its bytes: the suite's own files of each kind, the forms this program writes
// of random books, and the cases where one kind could pass for another.

#include "library/exchange/source_kind.h"

#include "library/disk/printable.h"
#include "library/exchange/book_export.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_sgf.h"
#include "library/exchange/book_text.h"
#include "library/tree/book_format.h"
#include "library/tree/book_outline.h"

#include "support/book_support.h"
#include "support/outline_support.h"
#include "support/renlib_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace library {

void PrintTo(SourceKind kind, std::ostream* out) {
    *out << describe(kind);
}

}  // namespace library

namespace {

using library::SourceKind;

std::span<const std::uint8_t> bytesof(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

SourceKind kindof(const std::string& text) {
    return library::sourcekind(bytesof(text));
}

// The book of a text, as a save writes it (scrambled).
std::vector<std::uint8_t> bookof(const std::string& text) {
    library::TreeBuilder builder;
    EXPECT_FALSE(library::parsetext(text, builder));
    core::EditorState state;
    builder.install(state);
    std::vector<std::uint8_t> book = library::writebook(state);
    library::scramble(book);
    return book;
}

// Whether bytes load as a sound book.
bool loads(std::vector<std::uint8_t> scrambled) {
    library::scramble(scrambled);
    library::TreeBuilder builder;
    return !library::parsebook(scrambled, builder);
}

// The files the suite replays, each folder of one kind; the few that are another kind by their
// bytes are named.
TEST(SourceKind, TheSuitesFiles) {
    const std::filesystem::path corpus = FUZZ_CORPUS_FOLDER;
    struct Folder {
        std::filesystem::path path;
        SourceKind kind;
        bool named;  // only the files named by hand (the others are the fuzzer's, of any kind)
    };
    const std::vector<Folder> folders = {
        {corpus / "load", SourceKind::book, true},
        {corpus / "salvage", SourceKind::book, false},
        {SALVAGE_INVENTED_FOLDER, SourceKind::book, false},
        {corpus / "text", SourceKind::text, true},
        {corpus / "renlib", SourceKind::renlib, true},
        {corpus / "sgf", SourceKind::sgf, false},
        {corpus / "psq", SourceKind::psq, false},
    };
    // Damaged past recognising, or holding another form than their folder's.
    const std::map<std::string, SourceKind> others = {
        {"damaged-one-byte.lib", SourceKind::unknown},
        {"not-a-record.psq", SourceKind::sgf},  // an SGF tree given to the psq reader
    };
    for (const Folder& folder : folders) {
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
            const std::string name = entry.path().filename().string();
            const bool hashed = name.size() == 40 &&
                                name.find_first_not_of("0123456789abcdef") == std::string::npos;
            if ((folder.named && hashed) || name.starts_with('.')) {
                continue;
            }
            const auto found = others.find(name);
            const SourceKind expected = found != others.end() ? found->second : folder.kind;
            EXPECT_EQ(library::sourcekind(testsupport::readbytes(entry.path())), expected)
                << entry.path();
            ++files;
        }
        EXPECT_GT(files, 0u) << folder.path;
    }
}

// Every form this program writes, of random books: the book, its dump, its RenLib library and
// its SGF tree (with the rule on the root and without).
TEST(SourceKind, TheFormsOfRandomBooks) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        core::EditorState state;
        for (const auto& line : testsupport::randomlines(rng, 1 + round % 20, 1 + round % 30)) {
            testsupport::enterline(state, line);
        }
        std::vector<std::uint8_t> book = library::writebook(state);
        library::TreeBuilder builder;
        ASSERT_FALSE(library::parsebook(book, builder));
        library::scramble(book);
        const library::Outline outline = library::outline(builder);
        EXPECT_EQ(library::sourcekind(book), SourceKind::book) << round;
        EXPECT_EQ(kindof(library::linestext(outline)), SourceKind::text) << round;
        EXPECT_EQ(library::sourcekind(library::writerenlib(outline)), SourceKind::renlib) << round;
        EXPECT_EQ(kindof(library::writesgf(outline, nullptr, core::Rule::renju)), SourceKind::sgf)
            << round;
        // A book another program wrote, whose first byte (which no reader reads) is not 1, of
        // even length and of odd (the last byte is not read either).
        book[0] = static_cast<std::uint8_t>(0x80 + round);
        EXPECT_EQ(library::sourcekind(book), SourceKind::book) << round;
        book.push_back(static_cast<std::uint8_t>(round));
        ASSERT_TRUE(loads(book));
        EXPECT_EQ(library::sourcekind(book), SourceKind::book) << round;
    }
}

// Where one kind could pass for another, and what decides.
TEST(SourceKind, TrickyCases) {
    using testsupport::Library;
    namespace flag = testsupport::renlibflag;
    const auto textof = [](const std::vector<std::uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        std::string bytes;
        SourceKind kind;
    };
    const std::string header = "\xFFRenLib\xFF";
    const std::string pads(10, '\xFF');
    const std::vector<Case> cases = {
        // An empty file is the empty book.
        {"", SourceKind::book},
        // SGF after a byte-order mark and white space, and white space inside "(;".
        {"\xEF\xBB\xBF(;GM[4];B[hh])", SourceKind::sgf},
        {"\xEF\xBB\xBF \r\n\t(;FF[4];B[hh])", SourceKind::sgf},
        {"\n\n( \n ; B[hh])", SourceKind::sgf},
        {"(;(;B[hh]))", SourceKind::sgf},
        {"(;", SourceKind::sgf},                    // cut short: the reader says where
        {"(;GM[1]SZ[19];B[pd])", SourceKind::sgf},  // the reader names the board
        {"(B[hh])", SourceKind::unknown},           // no node: not the grammar's start
        // psq: the header, after a byte-order mark and blanks; no time column; another size.
        {"Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n9,9,120\r\n-1\r\n", SourceKind::psq},
        {"Piskvorky 15x15,11:11,1\n 8 , 8 \n9,9\n", SourceKind::psq},
        {"\xEF\xBB\xBF  Piskvorky 20x20, 0:0, 0\n10,10,0\n", SourceKind::psq},
        {"piskvorky 15x15, 0:0, 0\n", SourceKind::unknown},
        // RenLib: the header of every version, read or not, and the old form without one, when
        // it reads soundly.
        {header + '\x03' + '\x00' + pads + "x\x00i\xC0g@", SourceKind::renlib},
        {header + '\x03' + '\x01' + pads + std::string("\x00\x00x@", 4), SourceKind::renlib},
        {header + '\x03' + '\x02' + pads, SourceKind::renlib},
        {header + '\x03' + '\x03' + pads, SourceKind::renlib},
        {header + '\x03' + '\x04' + pads + std::string(2, '\x00'), SourceKind::renlib},
        {header + '\x02' + '\x00' + pads, SourceKind::renlib},  // the reader names the version
        {header, SourceKind::renlib},
        {std::string("x\x00i\xC0g@", 6), SourceKind::renlib},
        {std::string("x\x40", 2), SourceKind::renlib},
        {"x\xC0i@g@", SourceKind::unknown},      // a node after the tree's end
        {"x\x9C\xCB\x48", SourceKind::unknown},  // a zlib stream also begins with 0x78
        // Texts: rows of moves in either case, with a byte-order mark and CR LF; comments and
        // empty rows before the first move, or alone.
        {"h8:50 i9:60\n", SourceKind::text},
        {"\xEF\xBB\xBFH8:50\tI9:60\r\n", SourceKind::text},
        {"# my book\n\n   # nothing yet\n\r\n", SourceKind::text},
        {"# a comment without a row end", SourceKind::text},
        {"\n  \n", SourceKind::text},
        {"a1 o15\n", SourceKind::text},
        {"o15", SourceKind::text},
        {"# comment\n  h10:1\n", SourceKind::text},
        {"h8:50\nzz\n", SourceKind::text},  // the reader names the row
        {"h16:50\n", SourceKind::unknown},
        {"p8:50\n", SourceKind::unknown},
        {"h0:50 i9:60\n", SourceKind::unknown},
        {"h8x\n", SourceKind::unknown},
        {"# a comment\nPNG\n", SourceKind::unknown},
        {std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16), SourceKind::unknown},
        // Bytes of no mark: a book when they have its framing, as any file of two or three bytes
        // has (the empty book's); one byte is no book.
        {"ab", SourceKind::book},
        {"(;\x01", SourceKind::book},
        {"\x07", SourceKind::unknown},
        // The window's cases, which it asks of a file it is given: RenLib libraries as the
        // suite writes them byte by byte, a parenthesis without a node, texts of lines with
        // comments and empty rows, of moves without scores and no row end.
        {textof(Library().header().root().node("h8", flag::leaf).bytes), SourceKind::renlib},
        {textof(Library().header(3, 9).root().node("h8", flag::leaf).bytes), SourceKind::renlib},
        {textof(Library().node("h8", 0).node("i9", flag::leaf).bytes), SourceKind::renlib},
        {"(;GM[4]SZ[15];B[hh];W[ii])", SourceKind::sgf},
        {"\xEF\xBB\xBF \r\n( ;FF[4])", SourceKind::sgf},
        {"(hello)", SourceKind::unknown},
        {"Piskvorky 20x20, 11:11, 0\n", SourceKind::psq},
        {"h8:50 i9:60\n# a comment\n\nH8 g9\r\n", SourceKind::text},
        {"h8 i9 j10", SourceKind::text},
        // A text is told by how it begins, as the other forms are: a later row that is no line,
        // or a cell twice in a line, is the reader's to name with its row.
        {"h8 i9\nhello\n", SourceKind::text},
        {"h8 h8\n", SourceKind::text},
        // The centre's byte begins a library without header only when the whole library reads;
        // these three bytes have the framing any file of three bytes has.
        {std::string("\x78\x00\x00", 3), SourceKind::book},
        {std::string("\x01\x30\x31\x04\x03\x72\x83\x04", 8), SourceKind::book},
        // The notes a text carries after its lines, alone: the text's reader begins them at a
        // row that begins with "[" or is "settings", after comments and empty rows.
        {"[h8 i9]\n> a comment\n", SourceKind::text},
        {"\xEF\xBB\xBF# opening-book notes\n\n[]\n@ h8 A\n", SourceKind::text},
        {"settings rule=renju\n", SourceKind::text},
        {"  settings\n", SourceKind::text},
        {"settingsx\n", SourceKind::unknown},
        {"h8:50\n[h8]\n> on h8\n", SourceKind::text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindof(c.bytes), c.kind) << library::printable(c.bytes);
    }
}

// Why the other forms' marks come first: a small RenLib library can have a book's framing (this
// one loads as a sound book), while no save writes its header. A book's first byte is one no
// reader reads: another program may write anything there, and the book loads the same. One
// whose first byte is "(" is still a book when what follows is no SGF's; one whose first bytes
// are an SGF's start is taken for SGF. Scores 57 and 66 scramble to ";" and "A".
TEST(SourceKind, WhereTwoKindsMeet) {
    const library::Bytes lib = library::writerenlib(testsupport::outlineof("h8:50 i9:60\n"));
    ASSERT_TRUE(loads(lib));
    EXPECT_EQ(library::sourcekind(lib), SourceKind::renlib);

    std::vector<std::uint8_t> book = bookof("h8:50 i9:60\nh8:50 g7:70\n");
    book[0] = '(';
    ASSERT_TRUE(loads(book));
    EXPECT_EQ(library::sourcekind(book), SourceKind::book);
    book[0] = 'h';
    ASSERT_TRUE(loads(book));
    EXPECT_EQ(library::sourcekind(book), SourceKind::book);

    std::vector<std::uint8_t> sgflike = bookof("h8:57 i9:66 j10:1\n");
    sgflike[0] = '(';
    ASSERT_TRUE(loads(sgflike));
    ASSERT_EQ(std::string(sgflike.begin(), sgflike.begin() + 3), "(;A");
    EXPECT_EQ(library::sourcekind(sgflike), SourceKind::sgf);
}

}  // namespace
