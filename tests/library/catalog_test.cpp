// SPDX-License-Identifier: GPL-3.0-or-later
// A compiled catalog bound in place of gettext's (the editor's words): its texts whatever the
// locale, the English for what it lacks, and bytes that are no such catalog refused with the
// binding kept as it was. A process of its own: what it binds stays bound.

#include "library/disk/failure.h"
#include "library/disk/words.h"
#include "library/tree/book_bytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char header[] = "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=1; "
                          "plural=0;\n";

// A .mo file as msgfmt lays it out (the header first, the English in order), in either byte
// order; the hash table, which the reader does not use, left out.
std::string mo(std::vector<std::pair<std::string, std::string>> messages, bool bigendian = false,
               std::uint32_t revision = 0) {
    std::string out;
    const auto word = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigendian ? 24 - 8 * i : 8 * i;
            out += static_cast<char>(value >> shift & 0xff);
        }
    };
    const auto count = static_cast<std::uint32_t>(messages.size());
    const std::uint32_t englishes = 28;
    const std::uint32_t texts = englishes + 8 * count;
    std::uint32_t at = texts + 8 * count;
    word(0x950412de);
    word(revision);
    word(count);
    word(englishes);
    word(texts);
    word(0);
    word(0);
    std::string strings;
    for (const bool english : {true, false}) {
        for (const auto& [key, value] : messages) {
            const std::string& s = english ? key : value;
            word(static_cast<std::uint32_t>(s.size()));
            word(at);
            at += static_cast<std::uint32_t>(s.size() + 1);
            strings += s;
            strings += '\0';
        }
    }
    return out + strings;
}

std::string chinesemo() {
    std::ifstream in(OPENING_CATALOG, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The catalogs are bound in this order, in one process.
TEST(CatalogTest, BoundWhateverTheLocale) {
    // gettext would give English here: no catalog is bound for it and the locale is C.
    ::setenv("LANGUAGE", "de", 1);
    std::setlocale(LC_ALL, "C");
    EXPECT_STREQ(library::tr("\"%s\""), "\"%s\"");

    const std::string a = mo({{"", header},
                              {"cannot open %s: %s", "A %s %s"},
                              {std::string("%d node\0%d nodes", 16), "%d K"}});
    ASSERT_TRUE(library::usecatalog(a));
    EXPECT_STREQ(library::tr("cannot open %s: %s"), "A %s %s");
    EXPECT_STREQ(library::trn("%d node", "%d nodes", 1), "%d K");
    EXPECT_STREQ(library::trn("%d node", "%d nodes", 7), "%d K");
    // What it lacks stays in English.
    EXPECT_STREQ(library::tr("cannot read %s: %s"), "cannot read %s: %s");
    EXPECT_STREQ(library::trn("%d line", "%d lines", 1), "%d line");
    EXPECT_STREQ(library::trn("%d line", "%d lines", 2), "%d lines");
    const char* const before = library::tr("cannot open %s: %s");

    // Bytes that are no catalog of one plural form in UTF-8: refused, the binding as it was.
    std::string truncated = a;
    truncated.resize(truncated.size() - 3);
    std::string unended = a;
    unended[95] = 'x';  // the NUL after "cannot open %s: %s"
    std::string pastend = a;
    pastend[35] = '\x7f';  // the first English's offset far past the file
    const std::pair<const char*, std::string> refused[] = {
        {"nothing", ""},
        {"no magic", std::string(64, '\0')},
        {"a short header", a.substr(0, 12)},
        {"revision 1", mo({{"", header}}, false, 0x10000)},
        {"no header", mo({{"x", "y"}})},
        {"two plural forms",
         mo({{"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; "
                  "plural=(n != 1);\n"}})},
        {"not UTF-8",
         mo({{"", "Content-Type: text/plain; charset=GB2312\nPlural-Forms: nplurals=1; "
                  "plural=0;\n"}})},
        {"cut short", truncated},
        {"a string without its NUL", unended},
        {"an offset past the end", pastend},
    };
    for (const auto& [name, bytes] : refused) {
        EXPECT_FALSE(library::usecatalog(bytes)) << name;
        EXPECT_STREQ(library::tr("cannot open %s: %s"), "A %s %s") << name;
    }

    // The other byte order.
    ASSERT_TRUE(library::usecatalog(mo({{"", header}, {"cannot open %s: %s", "B %s %s"}}, true)));
    EXPECT_STREQ(library::tr("cannot open %s: %s"), "B %s %s");
    EXPECT_STREQ(before, "A %s %s");  // a text of the catalog replaced is still there

    // The project's catalog as msgfmt compiled it: the library's words in the window's language.
    ASSERT_TRUE(library::usecatalog(chinesemo()));
    library::Failure open = library::filefailure(library::Failure::Action::open, "x.lib", ENOENT);
    EXPECT_EQ(library::describe(open), "无法打开“x.lib”：文件或文件夹不存在");
    const library::BookFault onebyte{library::BookFault::Kind::onebyte, 1};
    EXPECT_EQ(library::describe(onebyte), "第 1 字节：只有一个字节的文件不是定式库");
}

}  // namespace
