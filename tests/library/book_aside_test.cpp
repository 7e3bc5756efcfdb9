// SPDX-License-Identifier: GPL-3.0-or-later
// Unsaved work written beside the book: the name, never over an existing file, the book's mode,
// beside the real file of a link, and nothing left when the folder takes no file.

#include "library/disk/book_aside.h"
#include "library/disk/book_file.h"
#include "library/disk/file_io.h"

#include "support/book_support.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <random>
#include <regex>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t when = 1'798'195'925;  // one fixed second for every name below

class BookAside : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 rng(11);
        for (const auto& line : testsupport::randomlines(rng, 12, 9))
            testsupport::enterline(*state, line);
        lines = testsupport::linesof(*state);
    }
    // The lines of a book file, or none when it does not load.
    static std::vector<testsupport::Line> read(const fs::path& file) {
        auto s = std::make_unique<core::EditorState>();
        if (library::readbook(file, *s))
            return {};
        return testsupport::linesof(*s);
    }
    static fs::perms mode(const fs::path& file) { return fs::status(file).permissions(); }

    testsupport::TempDir dir;
    std::unique_ptr<core::EditorState> state = std::make_unique<core::EditorState>();
    std::vector<testsupport::Line> lines;  // the tree's, as a save writes them
};

// The name is the book's, ".unsaved-" and the date and time exactly as a kept copy has them.
TEST_F(BookAside, NameAsAKeptCopysWithItsOwnWord) {
    const fs::path book = dir / "Opening.lib";
    const std::string name = library::asidename(book, when).filename().string();
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(Opening\.lib\.unsaved-\d{4}-\d{2}-\d{2}-\d{6})")))
        << name;
    const std::string kept = library::keptname(book, when).filename().string();
    EXPECT_EQ(name.substr(std::string("Opening.lib.unsaved-").size()),
              kept.substr(std::string("Opening.lib.kept-").size()));
}

// Beside the book, with its mode; in one second the names go on with .2, .3, and a file that is
// there already (here .3) is passed over, never replaced; the book is never touched.
TEST_F(BookAside, NeverOverAnyFile) {
    const fs::path book = dir / "Opening.lib";
    testsupport::writebytes(book, {1, 2, 3, 4});
    fs::permissions(book, fs::perms(0640));
    const fs::path first = library::asidename(book, when);
    const fs::path third(first.string() + ".3");
    testsupport::writebytes(third, {9});
    std::vector<fs::path> written;
    for (int i = 0; i < 3; ++i) {
        fs::path name;
        ASSERT_FALSE(library::writeaside(*state, book, {}, name, when));
        written.push_back(name);
    }
    EXPECT_EQ(written, (std::vector<fs::path>{first, fs::path(first.string() + ".2"),
                                              fs::path(first.string() + ".4")}));
    for (const fs::path& name : written) {
        EXPECT_EQ(read(name), lines) << name;
        EXPECT_EQ(mode(name), fs::perms(0640)) << name;
    }
    EXPECT_EQ(testsupport::readbytes(third), std::vector<std::uint8_t>{9});
    EXPECT_EQ(testsupport::readbytes(book), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(testsupport::entries(dir.path()).size(), std::size_t{5});  // no temporary file
}

// Without a book the file gets the umask's mode; given a folder, it goes there.
TEST_F(BookAside, NoBookAndAnotherFolder) {
    const mode_t mask = ::umask(027);
    fs::path name;
    const auto failure = library::writeaside(*state, dir / "Opening.lib", {}, name, when);
    ::umask(mask);
    ASSERT_FALSE(failure);
    EXPECT_EQ(mode(name), fs::perms(0640));
    EXPECT_EQ(read(name), lines);

    fs::create_directory(dir / "other");
    ASSERT_FALSE(library::writeaside(*state, dir / "Opening.lib", dir / "other", name, when));
    EXPECT_EQ(name, library::asidename(dir / "other" / "Opening.lib", when));
    EXPECT_EQ(read(name), lines);
}

// A book whose name leaves no room in the folder's 255 bytes for ".unsaved-<date>-<time>" (and
// ".1000" after it), beside the book and in the other folder: the book's name is shortened at a
// character's end (here a three-byte one) so that the names fit; the work is written, twice in
// one second, and nothing is left beside it. The kept copy's name is shortened the same way.
TEST_F(BookAside, LongBookNamesFit) {
    fs::create_directory(dir / "other");
    for (const std::size_t length : {224, 225, 230, 237, 244, 255}) {
        std::string stem(length - 4, 'b');
        stem.replace(length - 14, 3, "\xe6\xa3\x8b");  // 棋, across the point where names are cut
        const fs::path book = dir / (stem + ".lib");
        ASSERT_EQ(book.filename().string().size(), length);
        SCOPED_TRACE(length);
        for (const fs::path& folder : {fs::path(), dir / "other"}) {
            for (int twice = 0; twice < 2; ++twice) {
                fs::path name;
                const auto failure = library::writeaside(*state, book, folder, name, when);
                ASSERT_FALSE(failure) << library::describe(*failure);
                EXPECT_EQ(read(name), lines);
                EXPECT_LE(name.filename().string().size(), 255u) << name;
            }
        }
        const std::string first = library::asidename(book, when).filename().string();
        const std::string kept = library::keptname(book, when).filename().string();
        const std::string whole = stem + ".lib";
        for (const auto& [name, word] :
             {std::pair{first, std::string(".unsaved-")}, std::pair{kept, std::string(".kept-")}}) {
            const std::size_t cut = name.rfind(word);
            ASSERT_NE(cut, std::string::npos) << name;
            EXPECT_EQ(name.size() - cut, word.size() + 17) << name;  // the date and time whole
            if (whole.size() + word.size() + 17 <= 250) {
                EXPECT_EQ(cut, whole.size()) << name;
            } else {
                // Cut to fit, at most a character's bytes short of it, never inside one.
                EXPECT_LE(name.size(), 250u) << name;
                EXPECT_GE(name.size(), 248u) << name;
                EXPECT_NE(static_cast<unsigned char>(whole[cut]) & 0xC0, 0x80u) << name;
            }
            EXPECT_EQ(name.substr(0, cut), whole.substr(0, cut)) << name;
        }
        std::size_t besides = 0;
        for (const fs::path& where : {dir.path(), dir / "other"})
            for (const auto& entry : fs::directory_iterator(where))
                besides += entry.path().filename().string().starts_with(".") ? 1 : 0;
        EXPECT_EQ(besides, 0u);  // no temporary file
    }
}

// A book behind a link: beside the file it leads to, the link left alone; a link to nothing:
// beside the link.
TEST_F(BookAside, BesideTheFileALinkLeadsTo) {
    fs::create_directory(dir / "books");
    testsupport::writebytes(dir / "books" / "main.lib", {});
    fs::create_symlink("books/main.lib", dir / "Opening.lib");
    fs::path name;
    ASSERT_FALSE(library::writeaside(*state, dir / "Opening.lib", {}, name, when));
    EXPECT_EQ(name.parent_path(), fs::canonical(dir / "books"));
    EXPECT_TRUE(name.filename().string().starts_with("main.lib.unsaved-"));
    EXPECT_EQ(read(name), lines);
    EXPECT_TRUE(fs::is_symlink(dir / "Opening.lib"));

    fs::remove(dir / "books" / "main.lib");
    ASSERT_FALSE(library::writeaside(*state, dir / "Opening.lib", {}, name, when));
    EXPECT_EQ(name, library::asidename(dir / "Opening.lib", when));
    EXPECT_EQ(read(name), lines);
}

// A folder that takes no file (read-only, for a user without root's rights): a failure naming
// the file, and nothing left there.
TEST_F(BookAside, AFolderThatTakesNoFile) {
    testsupport::writebytes(dir / "Opening.lib", {});
    testsupport::giveaway(dir.path());
    fs::permissions(dir.path(), fs::perms(0555));
    const auto result = testsupport::asunprivileged([&]() -> std::string {
        fs::path name;
        const auto failure = library::writeaside(*state, dir / "Opening.lib", {}, name, when);
        if (!failure)
            return "written: " + name.string();
        if (failure->kind != library::Failure::Kind::file ||
            failure->action != library::Failure::Action::create)
            return "another failure: " + library::describe(*failure);
        if (!name.empty())
            return "a name for nothing written";
        return {};
    });
    fs::permissions(dir.path(), fs::perms(0700));
    if (!result)
        GTEST_SKIP() << "no unprivileged user to run the case as";
    EXPECT_EQ(*result, "");
    EXPECT_EQ(testsupport::entries(dir.path()), std::vector<std::string>{"Opening.lib"});
}

// The work left aside that a start offers back: the files writeaside names for this book (".2"
// and on after them), in its folder and in the folder given (the per-user one), each newer than
// the book, oldest first. Kept copies, another book's work, names of the form that are not a
// date, and work older than the book (written before the book's last save) are not offered.
TEST_F(BookAside, WorkLeftAsideNewerThanTheBook) {
    const fs::path book = dir / "Opening.lib";
    testsupport::writebytes(book, {});
    fs::create_directory(dir / "user");
    const auto t0 = fs::last_write_time(book);
    const auto at = [&](const fs::path& file, int seconds) {
        testsupport::writebytes(file, {});
        fs::last_write_time(file, t0 + std::chrono::seconds(seconds));
    };
    const fs::path first = library::asidename(book, when);
    at(first, 20);
    at(first.string() + ".2", 10);
    at(first.string() + ".x", 30);
    at(first.string() + ".10000", 30);            // beyond the ".1000" writeaside goes to
    at(library::asidename(book, when + 60), -5);  // written before the book was
    at(library::keptname(book, when), 40);
    at(library::asidename(dir / "friend.lib", when), 40);
    at(dir / "Opening.lib.unsaved-yesterday", 40);
    at(dir / "Opening.lib.unsaved-2026-12-22-10320", 40);
    const fs::path user = library::asidename(dir / "user" / "Opening.lib", when + 1);
    at(user, 15);
    EXPECT_EQ(library::unsavedwork(book, {}),
              (std::vector<fs::path>{first.string() + ".2", first}));
    EXPECT_EQ(library::unsavedwork(book, dir / "user"),
              (std::vector<fs::path>{first.string() + ".2", user, first}));
    // No book at all: all of it is newer.
    fs::remove(book);
    EXPECT_EQ(library::unsavedwork(book, {}).size(), 3u);
}

// A name cut to the folder's limit is found as writeaside wrote it.
TEST_F(BookAside, WorkLeftAsideOfALongName) {
    const fs::path book = dir / (std::string(240, 'b') + ".lib");
    fs::path written;
    ASSERT_FALSE(library::writeaside(*state, book, {}, written, when));
    EXPECT_EQ(library::unsavedwork(book, {}), std::vector<fs::path>{written});
    EXPECT_TRUE(library::unsavedwork(dir / (std::string(240, 'c') + ".lib"), {}).empty());
}

}  // namespace
