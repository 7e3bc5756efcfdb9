// SPDX-License-Identifier: GPL-3.0-or-later
// A source file read as its form's reader reads it: the tree, what the reader counted, its
// refusal in its own words, and a file that cannot be read at all.

#include "library/exchange/source_read.h"

#include "library/tree/book_outline.h"
#include "support/book_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using library::SourceKind;

struct Case {
    const char* name;
    SourceKind kind;
    std::string bytes;
    std::string fault;      // a part of the refusal; empty: read
    std::size_t defaulted;  // new moves without a score of their own
    int nodes;
};

TEST(SourceRead, EachFormByItsReader) {
    testsupport::TempDir dir;
    const std::vector<Case> cases = {
        {"text", SourceKind::text, "h8:70 i9\nh8 g7:3\n", "", 1, 4},
        {"text, a bad row", SourceKind::text, "h8 i9\nh8 zz\n", "line 2: ", 0, 0},
        {"sgf", SourceKind::sgf, "(;GM[4]SZ[15];B[hh]C[score 9];W[ii])", "", 1, 3},
        {"sgf, another board", SourceKind::sgf, "(;SZ[19];B[hh])", "byte ", 0, 0},
        {"psq", SourceKind::psq, "Piskvorky 15x15, 11:11, 0\n8,8,0\n9,9,0\n", "", 2, 3},
        {"psq, another board", SourceKind::psq, "Piskvorky 20x20, 11:11, 0\n8,8,0\n", "line 1: ", 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "source";
        testsupport::writebytes(file, {c.bytes.begin(), c.bytes.end()});
        library::TreeBuilder builder;
        library::SourceRead read;
        ASSERT_FALSE(library::readsource(file, c.kind, 50, builder, read));
        EXPECT_EQ(read.kind, c.kind);
        if (!c.fault.empty()) {
            EXPECT_TRUE(read.fault.starts_with(c.fault)) << read.fault;
            continue;
        }
        EXPECT_EQ(read.fault, "");
        EXPECT_FALSE(read.toolarge);
        EXPECT_EQ(read.defaulted().size(), c.defaulted);
        EXPECT_EQ(builder.nodecount(), c.nodes);
    }
}

// A source the tables cannot hold is refused as too large; one that is not there is a failure
// about a source.
TEST(SourceRead, TooLargeAndMissing) {
    testsupport::TempDir dir;
    std::string text;
    for (int i = 0; i < 101; ++i) {
        text += "h8 " + std::string(1, static_cast<char>('a' + i % 15)) +
                std::to_string(1 + i / 15) + "\n";
    }
    testsupport::writebytes(dir / "wide.txt", {text.begin(), text.end()});
    library::TreeBuilder builder;
    library::SourceRead read;
    ASSERT_FALSE(library::readsource(dir / "wide.txt", SourceKind::text, 50, builder, read));
    EXPECT_TRUE(read.toolarge);
    EXPECT_FALSE(read.fault.empty());
    const auto failure = library::readsource(dir / "none", SourceKind::sgf, 50, builder, read);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->content, library::Content::source);
}

}  // namespace
