// SPDX-License-Identifier: GPL-3.0-or-later
// The writes of whole books, read-modify-write under the folder's lock: the new book is made
// from the book as it is at the write, what it would lose of that book keeps it first, and what
// cannot be written is refused with nothing written.

#include "library/disk/book_rewrite.h"

#include "support/book_support.h"
#include "support/outline_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using library::BookWritten;
using Refused = library::BookWritten::Refused;
using Why = library::Book::Why;
using testsupport::TempDir;

constexpr const char* damagedbook = "damaged";

// Whether another open of the folder can take the lock our writers share.
bool folderfree(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

struct WriteCase {
    const char* name;
    const char* book;                 // the book on disk: text, nullptr for none, or damagedbook
    std::vector<const char*> parts;   // texts; nullptr for the book itself
    bool force;
    bool unchosen;                    // every move of the one part has a default score
    Refused refused;
    std::vector<std::string> rows;    // the book afterwards
    std::optional<Why> kept;          // what the write kept first
    int dropped;
    int replaced;
    std::size_t conflicts;
};

// Each way a write meets the book: replaced (kept first when it loses lines or its own scores,
// or is not a sound book), added to (its scores first), merged after or before other books;
// refused for a new book of no line without force, for a damaged book it is to keep, and for
// lines the tables cannot hold; the book stays byte for byte when refused.
TEST(Rewrite, WhatTheWriteKeeps) {
    // 90 continuations of h8, and 75 others.
    std::string wide;
    std::string wider;
    for (const int row : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13}) {
        for (char column = 'a'; column <= 'o'; ++column) {
            (row <= 6 ? wide : wider) +=
                "h8:1 " + std::string(1, column) + std::to_string(row) + ":1\n";
        }
    }
    const std::vector<WriteCase> cases = {
        {"replaced by a book with all its lines", "h8:50 i9:60\n", {"h8:50 i9:60\na1:1\n"},
         false, false, Refused::no, {"h8:50 i9:60", "a1:1"}, std::nullopt, 0, 0, 0},
        {"replaced by a book that drops a line", "h8:50 i9:60\nh8:50 g7:40\n",
         {"h8:50 i9:60\n"}, false, false, Refused::no, {"h8:50 i9:60"}, Why::asked, 1, 0, 0},
        {"replaced by default scores over its own", "h8:50 i9:60\n", {"h8:50 i9:50\n"}, false,
         true, Refused::no, {"h8:50 i9:50"}, Why::asked, 0, 1, 0},
        {"chosen scores over its own keep nothing", "h8:50 i9:60\n", {"h8:50 i9:70\n"}, false,
         false, Refused::no, {"h8:50 i9:70"}, std::nullopt, 0, 0, 0},
        {"no line over lines", "h8:50\n", {""}, false, false, Refused::emptying, {"h8:50"},
         std::nullopt, 0, 0, 0},
        {"no line over lines, forced", "h8:50\n", {""}, true, false, Refused::no, {},
         Why::asked, 1, 0, 0},
        {"a damaged book replaced", damagedbook, {"a1:1\n"}, false, false, Refused::no,
         {"a1:1"}, Why::neverread, 0, 0, 0},
        {"no book", nullptr, {"a1:1\n"}, false, false, Refused::no, {"a1:1"}, std::nullopt, 0, 0,
         0},
        {"added to, its scores first", "h8:50 i9:60\n", {nullptr, "h8:90 i9:20 j10:30\na1:1\n"},
         false, false, Refused::no, {"h8:50 i9:60 j10:30", "a1:1"}, std::nullopt, 0, 0, 2},
        {"added to no book", nullptr, {nullptr, "a1:1\n"}, false, false, Refused::no, {"a1:1"},
         std::nullopt, 0, 0, 0},
        {"a damaged book added to", damagedbook, {nullptr, "a1:1\n"}, false, false,
         Refused::unsound, {}, std::nullopt, 0, 0, 0},
        {"merged after another book", "h8:50 i9:60\n", {"h8:70 g7:40\n", nullptr}, false, false,
         Refused::no, {"h8:70 g7:40", "h8:70 i9:60"}, std::nullopt, 0, 0, 1},
        {"added past the tables", wide.c_str(), {nullptr, wider.c_str()}, false, false,
         Refused::nofit, {}, std::nullopt, 0, 0, 0},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path lib = dir / "Opening.lib";
        if (c.book == damagedbook) {
            testsupport::writebytes(lib, {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
        } else if (c.book != nullptr) {
            testsupport::writetextbook(lib, c.book);
        }
        const auto before = testsupport::readbytes(lib);
        std::vector<library::Outline> parts;
        parts.reserve(c.parts.size());
        library::BookWrite write;
        for (const char* text : c.parts) {
            if (text == nullptr) {
                write.parts.push_back(nullptr);
            } else {
                parts.push_back(testsupport::outlineof(text));
                write.parts.push_back(&parts.back());
            }
        }
        std::vector<std::int32_t> unchosen;
        for (std::int32_t n = 1; c.unchosen && n < parts[0].size(); ++n) {
            unchosen.push_back(n);
        }
        write.unchosen = {&unchosen};
        write.force = c.force;
        library::Book book(lib);
        BookWritten done;
        ASSERT_FALSE(library::rewritebook(book, write, done));
        EXPECT_EQ(done.refused, c.refused);
        if (c.refused != Refused::no) {
            EXPECT_EQ(testsupport::readbytes(lib), before);
            EXPECT_EQ(testsupport::entries(dir.path()).size(), c.book != nullptr ? 1u : 0u);
            continue;
        }
        EXPECT_EQ(testsupport::rowsof(lib), c.rows);
        EXPECT_EQ(testsupport::rowsof(done.tree), c.rows);
        EXPECT_EQ(done.droppedlines, c.dropped);
        EXPECT_EQ(done.replacedscores, c.replaced);
        EXPECT_EQ(done.conflicts.size(), c.conflicts);
        ASSERT_EQ(book.kept().has_value(), c.kept.has_value());
        if (c.kept) {
            EXPECT_EQ(book.kept()->why, *c.kept);
            EXPECT_EQ(testsupport::readbytes(book.kept()->file), before);
        }
        EXPECT_EQ(testsupport::entries(dir.path()).size(), c.kept ? 2u : 1u);
    }
}

struct NotBookCase {
    const char* name;
    std::vector<std::uint8_t> bytes;  // the file where the book is to be written
    library::SourceKind kind;
};

// A file there that is not a book (another form, or bytes of no form) is never written over
// without force, whatever the write: replaced, added to, or rescored; it is named by its kind,
// and nothing is written. With force it is kept first and the new book holds the parts alone
// (its bytes are no book's lines, even when they happen to frame as one); a rescore, which has
// no book to give its scores to, is refused still. An empty file is the empty book.
TEST(Rewrite, NeverOverWhatIsNoBook) {
    const auto text = [](const std::string& t) {
        return std::vector<std::uint8_t>(t.begin(), t.end());
    };
    // A book another program wrote whose first bytes are "(;A": it loads as a book of a line,
    // and is an SGF tree by its bytes.
    library::TreeBuilder sgflike;
    ASSERT_FALSE(library::parsetext("h8:57 i9:66 j10:1\n", sgflike));
    library::Bytes framed = library::writebook(sgflike);
    library::scramble(framed);
    framed[0] = '(';
    const std::vector<NotBookCase> cases = {
        {"an SGF tree that frames as a book", framed, library::SourceKind::sgf},
        {"a text", text("h8:50\n"), library::SourceKind::text},
        {"an SGF tree", text("(;B[hh])"), library::SourceKind::sgf},
        {"a game record", text("Piskvorky 15x15, 0:0, 0\n8,8,0\n9,9,0\n"),
         library::SourceKind::psq},
        {"a RenLib library", {0xFF, 'R', 'e', 'n', 'L', 'i', 'b', 0xFF, 3, 4, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x40},
         library::SourceKind::renlib},
        {"bytes of no form", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, '\r', 'I', 'H', 'D', 'R'},
         library::SourceKind::unknown},
    };
    const library::Outline source = testsupport::outlineof("a1:1\n");
    const library::Outline base = testsupport::outlineof("h8:50\n");
    library::Rescore engine;
    engine.base = &base;
    engine.scores = {std::nullopt, std::uint8_t{7}};
    enum class How { replace, add, rescore };
    for (const NotBookCase& c : cases) {
        for (const How how : {How::replace, How::add, How::rescore}) {
            for (const bool force : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(how)) +
                             (force ? " forced" : ""));
                TempDir dir;
                const std::filesystem::path lib = dir / "g2.psq";
                testsupport::writebytes(lib, c.bytes);
                library::BookWrite write;
                write.parts = how == How::replace ? std::vector<const library::Outline*>{&source}
                              : how == How::add   ? std::vector<const library::Outline*>{nullptr,
                                                                                     &source}
                                                  : std::vector<const library::Outline*>{nullptr};
                write.rescore = how == How::rescore ? &engine : nullptr;
                write.force = force;
                library::Book book(lib);
                BookWritten done;
                ASSERT_FALSE(library::rewritebook(book, write, done));
                EXPECT_EQ(done.kind, c.kind);
                if (!force || how == How::rescore) {
                    EXPECT_EQ(done.refused, Refused::notabook);
                    EXPECT_EQ(testsupport::readbytes(lib), c.bytes);
                    EXPECT_EQ(testsupport::entries(dir.path()).size(), 1u);
                    EXPECT_TRUE(folderfree(dir.path()));
                    continue;
                }
                EXPECT_EQ(done.refused, Refused::no);
                EXPECT_EQ(testsupport::rowsof(lib), std::vector<std::string>{"a1:1"});
                ASSERT_TRUE(book.kept());
                EXPECT_EQ(testsupport::readbytes(book.kept()->file), c.bytes);
            }
        }
    }
    // An empty file is the empty book: written over, nothing kept.
    TempDir dir;
    const std::filesystem::path lib = dir / "new.lib";
    testsupport::writebytes(lib, {});
    library::BookWrite write;
    write.parts = {nullptr, &source};
    library::Book book(lib);
    BookWritten done;
    ASSERT_FALSE(library::rewritebook(book, write, done));
    EXPECT_EQ(done.refused, Refused::no);
    EXPECT_EQ(done.kind, library::SourceKind::book);
    EXPECT_EQ(testsupport::rowsof(lib), std::vector<std::string>{"a1:1"});
    EXPECT_FALSE(book.kept());
}

struct SourcesCase {
    const char* name;
    const char* book;  // the book on disk, as text
    // The parts after the book (with add) or alone, as text; a move scored 50 is one its source
    // gave no score (--score's default).
    std::vector<const char*> sources;
    bool add;
    bool prefer;
    std::vector<std::string> rows;
    std::vector<int> newmoves;  // per part, the book's first with add
    std::size_t preferred;
    std::size_t conflicts;
    int dropped;
    int replaced;
    bool kept;
};

// Several sources in one write: each part's new moves counted; with prefer a source's score
// replaces the book's where both hold a move, but never with a score its source did not give
// (a default), nor over a score an earlier source brought; the book is kept first when one of
// its scores changes. Without add the sources make the new book together, and a default score
// of any of them over the book's own keeps the book first.
TEST(Rewrite, SeveralSourcesAndWhoseScoreWins) {
    const std::vector<SourcesCase> cases = {
        {"added, the book's scores first", "h8:40 i9:60\n", {"h8:70 i9:20 j10:30\n", "a1:1\n"},
         true, false, {"h8:40 i9:60 j10:30", "a1:1"}, {2, 1, 1}, 0, 2, 0, 0, false},
        {"added, the sources' scores first", "h8:40 i9:60\n", {"h8:70 i9:20 j10:30\n"}, true,
         true, {"h8:70 i9:20 j10:30"}, {2, 1}, 2, 0, 0, 2, true},
        {"a default score never replaces the book's", "h8:40 i9:60\n", {"h8:70 i9:50\n"}, true,
         true, {"h8:70 i9:60"}, {2, 0}, 1, 1, 0, 1, true},
        {"the same scores change nothing", "h8:40 i9:60\n", {"h8:40 i9:60 j10:1\n"}, true, true,
         {"h8:40 i9:60 j10:1"}, {2, 1}, 0, 0, 0, 0, false},
        {"the first source's score wins over a later one's", "h8:40\n",
         {"h8:70 i9:20\n", "h8:80 i9:30\n"}, true, true, {"h8:70 i9:20"}, {1, 1, 0}, 1, 2, 0, 1,
         true},
        {"an earlier source's default stays: only the book's scores give way",
         "a1:1\n", {"h8:50\n", "h8:80\n"}, true, true, {"a1:1", "h8:50"}, {1, 1, 0}, 0, 1, 0, 0,
         false},
        {"replaced by two sources", "h8:40 i9:60\nh8:40 g7:10\n", {"h8:40\n", "h8:40 i9:60\n"},
         false, false, {"h8:40 i9:60"}, {1, 1}, 0, 0, 1, 0, true},
        {"a later source's default over the book's own", "h8:40 i9:60\n",
         {"h8:40\n", "h8:40 i9:50\n"}, false, false, {"h8:40 i9:50"}, {1, 1}, 0, 0, 0, 1, true},
        {"an earlier source's chosen score over the book's own", "h8:40 i9:60\n",
         {"h8:40 i9:60\n", "h8:40 i9:50\n"}, false, false, {"h8:40 i9:60"}, {2, 0}, 0, 1, 0, 0,
         false},
    };
    for (const SourcesCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path lib = dir / "Opening.lib";
        testsupport::writetextbook(lib, c.book);
        const auto before = testsupport::readbytes(lib);
        std::vector<library::Outline> parts;
        parts.reserve(c.sources.size());
        std::vector<std::vector<std::int32_t>> unchosen(c.sources.size());
        library::BookWrite write;
        if (c.add) {
            write.parts.push_back(nullptr);
            write.unchosen.push_back(nullptr);
        }
        for (std::size_t k = 0; k < c.sources.size(); ++k) {
            parts.push_back(testsupport::outlineof(c.sources[k]));
            for (std::int32_t n = 1; n < parts.back().size(); ++n) {
                if (parts.back()[n].score == 50) {
                    unchosen[k].push_back(n);
                }
            }
            write.parts.push_back(&parts.back());
            write.unchosen.push_back(&unchosen[k]);
        }
        write.prefer = c.prefer;
        library::Book book(lib);
        BookWritten done;
        ASSERT_FALSE(library::rewritebook(book, write, done));
        ASSERT_EQ(done.refused, Refused::no);
        EXPECT_EQ(testsupport::rowsof(lib), c.rows);
        EXPECT_EQ(done.newmoves, c.newmoves);
        EXPECT_EQ(done.preferred, c.preferred);
        EXPECT_EQ(done.conflicts.size(), c.conflicts);
        EXPECT_EQ(done.droppedlines, c.dropped);
        EXPECT_EQ(done.replacedscores, c.replaced);
        ASSERT_EQ(book.kept().has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(book.kept()->why, Why::asked);
            EXPECT_EQ(testsupport::readbytes(book.kept()->file), before);
        }
    }
}

// A write the tables cannot hold names the part and the move that found no room.
TEST(Rewrite, NoRoomNamesTheMove) {
    TempDir dir;
    std::string full;
    for (int row = 1; row <= 7; ++row) {
        for (char column = 'a'; column <= 'o'; ++column) {
            if (row * 15 + (column - 'a') < 100 + 15) {
                full += "h8:1 " + std::string(1, column) + std::to_string(row) + ":1\n";
            }
        }
    }
    testsupport::writetextbook(dir / "Opening.lib", full);  // h8 with 100 continuations
    const library::Outline more = testsupport::outlineof("a1:1\nh8:5 o15:2\n");
    library::BookWrite write;
    write.parts = {nullptr, &more};
    library::Book book(dir / "Opening.lib");
    BookWritten done;
    ASSERT_FALSE(library::rewritebook(book, write, done));
    ASSERT_EQ(done.refused, Refused::nofit);
    EXPECT_EQ(done.nofit.book, 1u);
    EXPECT_EQ(done.nofit.status, library::TreeBuilder::Status::toomanycontinuations);
    EXPECT_EQ(done.nofitline, (std::vector<std::uint8_t>{library::packpoint(7, 7),
                                                          library::packpoint(14, 0)}));
}

struct RescoreCase {
    const char* name;
    const char* meanwhile;  // the book at the write; nullptr: as it was read
    std::vector<std::string> rows;
    std::size_t scored, rescored, leftalone, gone;
};

// Scores for the book as it was read go to the book as it is at the write: each move found by
// its move order gets its score, a move whose score was changed since is left as it is, a move
// taken out stays out, and lines added meanwhile stay with their own scores. A book gone or
// damaged meanwhile is refused.
TEST(Rewrite, ScoresGoToTheBookAsItIsAtTheWrite) {
    const char* read = "h8:50 i9:60 j10:70\nh8:50 g7:40\n";
    const std::vector<RescoreCase> cases = {
        {"unchanged", nullptr, {"h8:1 i9:2 j10:3", "h8:1 g7:4"}, 4, 4, 0, 0},
        {"a line added", "h8:50 i9:60 j10:70\nh8:50 g7:40\na1:9\n",
         {"h8:1 i9:2 j10:3", "h8:1 g7:4", "a1:9"}, 4, 4, 0, 0},
        {"a score changed", "h8:50 i9:65 j10:70\nh8:50 g7:40\n",
         {"h8:1 i9:65 j10:3", "h8:1 g7:4"}, 3, 3, 1, 0},
        {"a line taken out", "h8:50 g7:40\n", {"h8:1 g7:4"}, 2, 2, 0, 2},
        {"a line taken out, its last cell a first move now", "h8:50 g7:40\nj10:70\n",
         {"h8:1 g7:4", "j10:70"}, 2, 2, 0, 2},
        {"the same scores", "h8:1 i9:2 j10:3\nh8:1 g7:4\n", {"h8:1 i9:2 j10:3", "h8:1 g7:4"}, 0,
         0, 4, 0},
    };
    const library::Outline base = testsupport::outlineof(read);
    library::Rescore rescore;
    rescore.base = &base;
    rescore.scores.resize(static_cast<std::size_t>(base.size()));
    for (std::int32_t n = 1; n < base.size(); ++n) {
        rescore.scores[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n);
    }
    // The book alone, rescored.
    library::BookWrite write;
    write.parts = {nullptr};
    write.rescore = &rescore;
    for (const RescoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path lib = dir / "Opening.lib";
        testsupport::writetextbook(lib, c.meanwhile != nullptr ? c.meanwhile : read);
        library::Book book(lib);
        BookWritten done;
        ASSERT_FALSE(library::rewritebook(book, write, done));
        ASSERT_EQ(done.refused, Refused::no);
        EXPECT_EQ(testsupport::rowsof(lib), c.rows);
        EXPECT_EQ(done.scored, c.scored);
        EXPECT_EQ(done.rescored, c.rescored);
        EXPECT_EQ(done.leftalone, c.leftalone);
        EXPECT_EQ(done.gone, c.gone);
        // The book's own scores given way to the engine's: kept first.
        EXPECT_EQ(book.kept().has_value(), c.rescored > 0);
    }
    for (const bool damaged : {false, true}) {
        TempDir dir;
        const std::filesystem::path lib = dir / "Opening.lib";
        if (damaged) {
            testsupport::writebytes(lib, {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
        }
        library::Book book(lib);
        BookWritten done;
        ASSERT_FALSE(library::rewritebook(book, write, done));
        EXPECT_EQ(done.refused, Refused::unsound);
        ASSERT_TRUE(done.unsound);
        EXPECT_EQ(done.unsound->kind,
                  damaged ? library::Failure::Kind::damaged : library::Failure::Kind::file);
        EXPECT_EQ(testsupport::entries(dir.path()).size(), damaged ? 1u : 0u);
    }
}

struct AdditionsCase {
    const char* name;
    std::string meanwhile;  // the book at the write
    std::vector<std::string> rows;
    std::size_t added, already, gone;
};

// Moves grown from the book as it was read go to the book as it is at the write, each under its
// parent found by its move order: lines added meanwhile stay, a move another writer added
// meanwhile keeps its score (and what was grown below it goes under it), nothing goes under a
// move taken out meanwhile, and a position filled up meanwhile refuses the write whole. Nothing
// the book held loses a line or a score, so nothing is kept first.
TEST(Rewrite, AdditionsGoToTheBookAsItIsAtTheWrite) {
    const std::string read = "h8:50 i9:60\nh8:50 g7:40\n";
    // The book as read with the grown moves j10, k10 (and k11 below j10) and f6.
    const library::Outline base = testsupport::outlineof(
        "h8:50 i9:60 j10:70 k11:73\nh8:50 i9:60 k10:71\nh8:50 g7:40 f6:72\n");
    library::Additions additions{&base, std::vector<bool>(static_cast<std::size_t>(base.size()))};
    for (std::int32_t n = 1; n < base.size(); ++n) {
        additions.added[static_cast<std::size_t>(n)] = base[n].depth == 3 || base[n].depth == 4;
    }
    std::string full;  // h8 i9 with 99 other continuations: k10 finds no room
    for (int cell = 0, count = 0; count < 99; ++cell) {
        const std::string label(library::celltext(static_cast<std::uint8_t>(cell)));
        if (label != "h8" && label != "i9" && label != "j10" && label != "k10") {
            full += "h8:50 i9:60 " + label + ":1\n";
            ++count;
        }
    }
    const std::vector<AdditionsCase> cases = {
        {"unchanged", read,
         {"h8:50 i9:60 j10:70 k11:73", "h8:50 i9:60 k10:71", "h8:50 g7:40 f6:72"}, 4, 0, 0},
        {"a line added", read + "a1:9\n",
         {"h8:50 i9:60 j10:70 k11:73", "h8:50 i9:60 k10:71", "h8:50 g7:40 f6:72", "a1:9"}, 4, 0,
         0},
        {"j10 added by another writer", "h8:50 i9:60 j10:30\nh8:50 g7:40\n",
         {"h8:50 i9:60 j10:30 k11:73", "h8:50 i9:60 k10:71", "h8:50 g7:40 f6:72"}, 3, 1, 0},
        {"g7 taken out", "h8:50 i9:60\n",
         {"h8:50 i9:60 j10:70 k11:73", "h8:50 i9:60 k10:71"}, 3, 0, 1},
        {"i9 taken out, g7 a first move now", "h8:50 g7:40\ni9:60\n",
         {"h8:50 g7:40 f6:72", "i9:60"}, 1, 0, 3},
    };
    library::BookWrite write;
    write.parts = {nullptr};
    write.additions = &additions;
    for (const AdditionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path lib = dir / "Opening.lib";
        testsupport::writetextbook(lib, c.meanwhile);
        library::Book book(lib);
        BookWritten done;
        ASSERT_FALSE(library::rewritebook(book, write, done));
        ASSERT_EQ(done.refused, Refused::no);
        EXPECT_EQ(testsupport::rowsof(lib), c.rows);
        EXPECT_EQ(done.added, c.added);
        EXPECT_EQ(done.already, c.already);
        EXPECT_EQ(done.gone, c.gone);
        EXPECT_FALSE(book.kept());
    }
    TempDir dir;
    const std::filesystem::path lib = dir / "Opening.lib";
    testsupport::writetextbook(lib, full);
    const auto before = testsupport::readbytes(lib);
    library::Book book(lib);
    BookWritten done;
    ASSERT_FALSE(library::rewritebook(book, write, done));
    EXPECT_EQ(done.refused, Refused::nofit);
    EXPECT_EQ(done.nofit.book, 1u);
    EXPECT_EQ(done.nofit.status, library::TreeBuilder::Status::toomanycontinuations);
    EXPECT_EQ(testsupport::readbytes(lib), before);
}

// A change of the book for tests: what it does with the book it is given.
class Change final : public library::BookChange {
public:
    explicit Change(std::function<library::Rewrite(const library::OnDisk&, library::Buffer&)> fn)
        : fn_(std::move(fn)) {}
    library::Rewrite rewrite(const library::OnDisk& now, library::Buffer& plain,
                             library::NotesWrite&) override {
        return fn_(now, plain);
    }

private:
    std::function<library::Rewrite(const library::OnDisk&, library::Buffer&)> fn_;
};

// A read-modify-write holds the folder's lock while it reads, changes and writes the book, and
// lets it go afterwards; it is given the book as it is then, and whether that is the version the
// Book last read or wrote. Another program's write that lands between the read and the rename
// (which takes no lock) is kept first, and the book is the change's.
TEST(Rewrite, ChangeReadsAndWritesUnderTheLock) {
    TempDir dir;
    const std::filesystem::path lib = dir / "Opening.lib";
    testsupport::writetextbook(lib, "h8:50\n");
    library::Book book(lib);
    core::EditorState state;
    ASSERT_FALSE(book.load(state));
    testsupport::writetextbook(lib, "h8:50\na1:1\n");  // another writer, after the load
    const library::Outline mine = testsupport::outlineof("o15:2\n");
    int calls = 0;
    Change change([&](const library::OnDisk& now, library::Buffer& plain) {
        ++calls;
        EXPECT_FALSE(folderfree(dir.path()));
        EXPECT_TRUE(now.exists);
        EXPECT_FALSE(now.failure);
        EXPECT_FALSE(now.known);
        EXPECT_EQ(testsupport::rowsof(library::outline(*now.tree)),
                  (std::vector<std::string>{"h8:50", "a1:1"}));
        // A program that takes no lock writes now.
        testsupport::writetextbook(lib, "b2:3\n");
        library::writeplain(mine, plain);
        return library::Rewrite::write;
    });
    ASSERT_FALSE(book.change(change));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(folderfree(dir.path()));
    EXPECT_EQ(testsupport::rowsof(lib), (std::vector<std::string>{"o15:2"}));
    ASSERT_TRUE(book.kept());
    EXPECT_EQ(book.kept()->why, Why::changed);
    EXPECT_EQ(testsupport::rowsof(book.kept()->file), (std::vector<std::string>{"b2:3"}));

    // The book it wrote is the version it knows; a change that writes nothing leaves all as it
    // was.
    Change look([&](const library::OnDisk& now, library::Buffer&) {
        EXPECT_TRUE(now.known);
        return library::Rewrite::nothing;
    });
    const auto written = testsupport::readbytes(lib);
    ASSERT_FALSE(book.change(look));
    EXPECT_EQ(testsupport::readbytes(lib), written);
    EXPECT_EQ(testsupport::entries(dir.path()).size(), 2u);
    EXPECT_TRUE(folderfree(dir.path()));
}

// A save that may not keep what it finds (Changed::stop) writes nothing when the book was
// changed since it was read and is a sound book, and fails saying so; the next save finds it
// changed still. A file there that is no sound book has nothing to merge: it is kept first and
// the tree written, as an ordinary save does.
TEST(Rewrite, SaveThatStopsAtAChangedBook) {
    TempDir dir;
    const std::filesystem::path lib = dir / "Opening.lib";
    testsupport::writetextbook(lib, "h8:50\n");
    library::Book book(lib);
    core::EditorState state;
    ASSERT_FALSE(book.load(state));
    testsupport::enterline(state, {{0, 0, 1}});
    testsupport::writetextbook(lib, "h8:50\nb2:3\n");
    const auto theirs = testsupport::readbytes(lib);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto failure = book.save(state, library::Book::Changed::stop);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, library::Failure::Kind::changed);
        EXPECT_FALSE(failure->committed);
        EXPECT_NE(library::describe(*failure).find("nothing was written"), std::string::npos);
        EXPECT_EQ(testsupport::readbytes(lib), theirs);
        EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
        EXPECT_TRUE(folderfree(dir.path()));
    }
    testsupport::writebytes(lib, {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
    ASSERT_FALSE(book.save(state, library::Book::Changed::stop));
    ASSERT_TRUE(book.kept());
    EXPECT_EQ(book.kept()->why, Why::changed);
    EXPECT_EQ(testsupport::rowsof(lib), (std::vector<std::string>{"h8:50", "a15:1"}));
}

// The editor's merge at a save adds the lines on disk the tree lacks, its own scores first, and
// writes that; a save that then fails takes them out again, so the tree is as it was; a damaged
// book on disk or lines past the tables write nothing and change nothing.
TEST(Rewrite, MergeAtASave) {
    TempDir dir;
    const std::filesystem::path lib = dir / "Opening.lib";
    core::EditorState state;
    testsupport::enterline(state, {{7, 7, 55}, {6, 8, 55}});
    testsupport::writetextbook(lib, "h8:50 i9:60\na1:7\n");
    library::Book book(lib);
    library::MergedSave done;
    ASSERT_FALSE(library::mergesave(book, state, done));
    EXPECT_EQ(done.refused, Refused::no);
    EXPECT_EQ(done.conflicts, 1u);
    EXPECT_EQ(state.nodecount - done.grafted.first, 2);
    EXPECT_EQ(testsupport::rowsof(lib),
              (std::vector<std::string>{"h8:55 g7:55", "h8:55 i9:60", "a1:7"}));
    EXPECT_FALSE(book.kept());

    const auto lines = testsupport::linesof(state);
    const int nodes = state.nodecount;
    testsupport::writetextbook(lib, "c3:1\n");
    std::filesystem::create_directories(dir / "Openin.dec" / "inside");
    const auto failure = library::mergesave(book, state, done);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->committed);
    EXPECT_EQ(testsupport::linesof(state), lines);
    EXPECT_EQ(state.nodecount, nodes);
    std::filesystem::remove_all(dir / "Openin.dec");

    testsupport::writebytes(lib, {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
    ASSERT_FALSE(library::mergesave(book, state, done));
    EXPECT_EQ(done.refused, Refused::unsound);
    EXPECT_EQ(testsupport::linesof(state), lines);
    EXPECT_EQ(testsupport::readbytes(lib),
              (std::vector<std::uint8_t>{1, 48, 63, 4, 3, 114, 240 ^ 3, 4}));
}

}  // namespace
