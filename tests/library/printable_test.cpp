// SPDX-License-Identifier: GPL-3.0-or-later
// Text from outside as a message shows it: printable bytes and valid UTF-8 as they are, every
// other byte as \xNN, a long text cut to an excerpt of whole characters.

#include "library/disk/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Which bytes are shown as they are: ASCII from blank to tilde, and whole valid UTF-8 sequences
// (no overlong form, no surrogate, nothing above U+10FFFF); anything else byte by byte.
TEST(Printable, EscapesWhatIsNotPrintableUtf8) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {" ~az09", " ~az09"},
        {std::string("\0\x01\x1F", 3), "\\x00\\x01\\x1F"},
        {"\x7F", "\\x7F"},  // DEL
        {"\t\n\r", "\\x09\\x0A\\x0D"},
        {"\xC3\xA9", "\xC3\xA9"},                      // é
        {"\xE6\x96\xB0", "\xE6\x96\xB0"},              // a CJK character
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},      // U+1F600
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},      // U+10FFFF, the last
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},              // U+D7FF, before the surrogates
        {"\xEE\x80\x80", "\xEE\x80\x80"},              // U+E000, after them
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // U+D800, a surrogate
        {"\xED\xBF\xBF", "\\xED\\xBF\\xBF"},           // U+DFFF
        {"\xC0\x80", "\\xC0\\x80"},                    // overlong NUL
        {"\xC1\xBF", "\\xC1\\xBF"},                    // overlong
        {"\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"},           // overlong
        {"\xF0\x8F\xBF\xBF", "\\xF0\\x8F\\xBF\\xBF"},  // overlong
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
        {"\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},  // no such lead byte
        {"\xFF\xFE", "\\xFF\\xFE"},
        {"\x80", "\\x80"},             // a continuation alone
        {"a\xC3", "a\\xC3"},           // cut at the end
        {"\xE6\x96z", "\\xE6\\x96z"},  // cut by another byte
        {"\xC3\xA9\xC3", "\xC3\xA9\\xC3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::printable(c.text), c.shown) << testing::PrintToString(c.text);
    }
}

// An excerpt holds exactly the characters asked for (a UTF-8 sequence or an escaped byte is one),
// then "..."; a text of that length is not cut.
TEST(Printable, ExcerptOfWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t maxchars;
        std::string shown;
    };
    const Case cases[] = {
        {std::string(60, 'x'), 60, std::string(60, 'x')},
        {std::string(61, 'x'), 60, std::string(60, 'x') + "..."},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc..."},
        {"a\xC3\xA9"
         "cd",
         3,
         "a\xC3\xA9"
         "c..."},
        {"a\xC3\xA9"
         "c",
         3,
         "a\xC3\xA9"
         "c"},
        {"\x01\x02\x03\x04", 3, "\\x01\\x02\\x03..."},
        {"\xE6\x96\xB0\xE6\x96\xB0", 1, "\xE6\x96\xB0..."},
        {"ab", 0, "..."},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::printable(c.text, c.maxchars), c.shown)
            << testing::PrintToString(c.text) << " at " << c.maxchars;
    }
}

}  // namespace

// A name as one word of a suggested command: plain names as they are; anything a shell reads
// otherwise (blanks, quotes, $, ;, a glob, a leading '-', an empty name) in single quotes, so that
// pasted it names that file and runs nothing else.
TEST(Printable, ShellWord) {
    struct Case {
        std::string name;
        std::string word;
    };
    const Case cases[] = {
        {"friend.sgf", "friend.sgf"},
        {"../books/a-b_c+1,2:3=4@5%.psq", "../books/a-b_c+1,2:3=4@5%.psq"},
        {"my tree.sgf", "'my tree.sgf'"},
        {"it's.sgf", "'it'\\''s.sgf'"},
        {"$(rm -rf x).sgf", "'$(rm -rf x).sgf'"},
        {"a;b|c&d>e`f`*?.sgf", "'a;b|c&d>e`f`*?.sgf'"},
        {"~/x.sgf", "'~/x.sgf'"},
        {"-rf.sgf", "'./-rf.sgf'"},
        {"", "''"},
        {"\xE5\xA5\xBD.sgf", "'\xE5\xA5\xBD.sgf'"},
        {"a\nb.sgf", "'a\\x0Ab.sgf'"},  // no line break reaches the terminal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::shellword(c.name), c.word) << testing::PrintToString(c.name);
    }
    EXPECT_EQ(library::shellword(std::string(300, 'x') + " "), "'" + std::string(300, 'x') + " '");
}
