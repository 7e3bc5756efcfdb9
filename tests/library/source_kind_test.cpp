// SPDX-License-Identifier: GPL-3.0-or-later
// Which form of import a file that is not a book holds, told by its bytes.

#include "library/exchange/source_kind.h"

#include "library/tree/book_bytes.h"
#include "support/renlib_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using library::SourceKind;

std::vector<std::uint8_t> bytesof(const std::string& text) {
    return {text.begin(), text.end()};
}

struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    SourceKind kind;
};

// Each form by what begins it or what its rows are; anything else, also a near miss of a form,
// is none of them.
TEST(SourceKind, EachFormByItsBytes) {
    using testsupport::Library;
    namespace flag = testsupport::renlibflag;
    const std::vector<Case> cases = {
        {"RenLib with its header", Library().header().root().node("h8", flag::leaf).bytes,
         SourceKind::renlib},
        {"RenLib of a version this reader refuses",
         Library().header(3, 9).root().node("h8", flag::leaf).bytes, SourceKind::renlib},
        {"RenLib without header, from the centre",
         Library().node("h8", 0).node("i9", flag::leaf).bytes, SourceKind::renlib},
        {"a centre byte that is no library", {0x78, 0x00, 0x00}, SourceKind::unknown},
        {"SGF", bytesof("(;GM[4]SZ[15];B[hh];W[ii])"), SourceKind::sgf},
        {"SGF after a byte-order mark and blanks", bytesof("\xEF\xBB\xBF \r\n( ;FF[4])"),
         SourceKind::sgf},
        {"a parenthesis without a node", bytesof("(hello)"), SourceKind::unknown},
        {"psq", bytesof("Piskvorky 15x15, 11:11, 0\r\n8,8,0\r\n"), SourceKind::psq},
        {"psq of another board", bytesof("Piskvorky 20x20, 11:11, 0\n"), SourceKind::psq},
        {"text of lines", bytesof("h8:50 i9:60\n# a comment\n\nH8 g9\r\n"), SourceKind::text},
        {"text without scores, no line end", bytesof("h8 i9 j10"), SourceKind::text},
        {"a row that is no line", bytesof("h8 i9\nhello\n"), SourceKind::unknown},
        {"a cell twice", bytesof("h8 h8\n"), SourceKind::unknown},
        {"comments alone", bytesof("# nothing\n\n"), SourceKind::unknown},
        {"nothing", {}, SourceKind::unknown},
        {"a scrambled book", {1, 48, 50 ^ 3, 4, 3, 114, 131, 4}, SourceKind::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::sourcekind(c.bytes), c.kind) << c.name;
    }
}

}  // namespace
