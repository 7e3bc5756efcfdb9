// SPDX-License-Identifier: GPL-3.0-or-later
// Salvage invents nothing: random books of many shapes and sizes, damaged at random places in
// eight ways (one flipped byte, a flipped move count, a cut at any length, a zeroed stretch,
// inserted bytes, deleted bytes, and 256, 512 or 1 024 bytes inserted or deleted, which keep the
// keys in step). Of every damaged file that loading refuses, every line salvage keeps (its moves
// and their scores) must be the beginning of a line of the book it came from. The share of the
// book kept is printed per kind and pinned, to show what the caution costs.

#include "salvage/salvage_support.h"

#include "tools/book_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using salvagetest::compare;
using salvagetest::Match;
using library::Bytes;
using library::TreeBuilder;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// Refused damaged books per kind: the sanitizer build runs a tenth of them.
constexpr int trials = sanitized ? 1000 : 10000;

enum class Damage { flip, count, cut, zeroed, inserted, deleted, framesin, framesout };

const char* nameof(Damage d) {
    switch (d) {
    case Damage::flip: return "one flipped byte";
    case Damage::count: return "a flipped move count";
    case Damage::cut: return "cut at any length";
    case Damage::zeroed: return "a zeroed stretch";
    case Damage::inserted: return "inserted bytes";
    case Damage::deleted: return "deleted bytes";
    case Damage::framesin: return "256, 512 or 1024 bytes inserted";
    case Damage::framesout: return "256, 512 or 1024 bytes deleted";
    }
    return "";
}

// A whole number from a log-uniform spread over 1..most: short stretches as often as long ones.
std::size_t spread(std::mt19937& rng, std::size_t most) {
    const double x = std::uniform_real_distribution<double>(0.0, std::log(double(most) + 1))(rng);
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::exp(x)), 1, most);
}

// Random books of varied shapes: lines branching from earlier ones or not, short or long, all of
// one length or of many, on the whole board or a corner, scores spread or bunched (many zeros,
// a few values); and the generators' deep, max and random shapes at small sizes.
class Books {
public:
    explicit Books(unsigned seed) : rng_(seed) {}

    // The next book as a save writes it (plain), with a word on its shape.
    Bytes next(std::string& shape) {
        TreeBuilder empty;
        empty.install(state_);
        const auto pick = static_cast<unsigned>(rng_() % 10);
        const int nodes = static_cast<int>(spread(rng_, 2500)) + 1;
        if (pick == 0) {
            shape = "deep " + std::to_string(std::min(nodes, 700));
            shapes::deepbook(state_, std::min(nodes, 700), static_cast<unsigned>(rng_()));
        } else if (pick == 1) {
            shape = "max " + std::to_string(std::min(nodes, 700));
            shapes::maxbook(state_, std::min(nodes, 700), static_cast<unsigned>(rng_()));
        } else if (pick == 2) {
            const int length = static_cast<int>(spread(rng_, 60));
            shape = "random " + std::to_string(nodes) + " up to " + std::to_string(length);
            shapes::randombook(state_, nodes, static_cast<unsigned>(rng_()), length);
        } else {
            lines(nodes, shape);
        }
        return library::writebook(state_);
    }

private:
    void lines(int nodes, std::string& shape) {
        static constexpr std::array<int, 10> lengths = {1, 2, 3, 4, 6, 10, 20, 50, 120, 225};
        static constexpr std::array<int, 4> branching = {0, 50, 80, 95};
        const int longest = lengths[rng_() % lengths.size()];
        const bool even = rng_() % 5 == 0;  // every line as long as it can be
        const int branch = branching[rng_() % branching.size()];
        const int side = std::array<int, 3>{15, 9, 5}[static_cast<std::size_t>(rng_() % 3)];
        const int scores = static_cast<int>(rng_() % 4);
        shape = "lines " + std::to_string(nodes) + " up to " + std::to_string(longest) +
                (even ? " even" : "") + " branch " + std::to_string(branch) + " side " +
                std::to_string(side) + " scores " + std::to_string(scores);
        auto score = [&]() -> std::uint8_t {
            switch (scores) {
            case 0: return static_cast<std::uint8_t>(rng_() % 101);
            case 1: return static_cast<std::uint8_t>(std::array<int, 3>{0, 50, 100}[rng_() % 3]);
            case 2: return static_cast<std::uint8_t>(rng_() % 5 < 2 ? 0 : rng_() % 101);
            default: return static_cast<std::uint8_t>(rng_());
            }
        };
        builder_.clear();
        std::vector<std::vector<std::pair<std::uint8_t, std::uint8_t>>> made;
        for (int tries = 0; builder_.nodecount() < nodes && tries < 4 * nodes + 100; ++tries) {
            std::vector<std::pair<std::uint8_t, std::uint8_t>> line;
            if (!made.empty() && static_cast<int>(rng_() % 100) < branch) {
                const auto& base = made[rng_() % made.size()];
                line.assign(base.begin(),
                            base.begin() + static_cast<std::ptrdiff_t>(rng_() % (base.size() + 1)));
            }
            const int length =
                std::min(side * side, even ? longest : 1 + static_cast<int>(rng_() % longest));
            std::array<bool, 225> used{};
            for (const auto& m : line) {
                used[m.first] = true;
            }
            while (static_cast<int>(line.size()) < length) {
                const int x = static_cast<int>(rng_() % side);
                const int y = static_cast<int>(rng_() % side);
                const auto cell = library::packpoint(x, y);
                if (!used[cell]) {
                    used[cell] = true;
                    line.emplace_back(cell, score());
                }
            }
            builder_.beginline();
            for (const auto& [cell, s] : line) {
                if (builder_.entermove(cell, s) != TreeBuilder::Status::ok ||
                    builder_.nodecount() >= nodes) {
                    break;
                }
            }
            builder_.endline();
            made.push_back(std::move(line));
        }
        builder_.install(state_);
    }

    std::mt19937 rng_;
    core::EditorState state_;
    TreeBuilder builder_;
};

// The score-half positions (1-based) of the records of a plain book.
std::vector<std::size_t> recordstarts(const Bytes& plain) {
    std::vector<std::size_t> starts;
    const std::size_t n = plain.size() / 2;
    for (std::size_t p = 1; p < n; p += plain[n + p - 1] + 1u) {
        starts.push_back(p);
    }
    return starts;
}

// Damages a book as it lies on disk; says what was done.
std::string damage(Bytes& file, const Bytes& plain, Damage kind, std::mt19937& rng) {
    const std::size_t length = file.size();
    switch (kind) {
    case Damage::flip: {
        const std::size_t at = rng() % length;
        file[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        return "byte " + std::to_string(at + 1) + " flipped";
    }
    case Damage::count: {
        const std::vector<std::size_t> starts = recordstarts(plain);
        const std::size_t at = length / 2 + starts[rng() % starts.size()];
        file[at - 1] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        return "count at byte " + std::to_string(at) + " flipped";
    }
    case Damage::cut: {
        const std::size_t to = rng() % length;
        file.resize(to);
        return "cut to " + std::to_string(to) + " bytes";
    }
    case Damage::zeroed: {
        const std::size_t at = rng() % length;
        const std::size_t count = std::min(spread(rng, 4096), length - at);
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), count, std::uint8_t{0});
        return std::to_string(count) + " bytes zeroed from byte " + std::to_string(at + 1);
    }
    case Damage::inserted:
    case Damage::framesin: {
        const std::size_t at = rng() % (length + 1);
        // Whole multiples of the keys' period read the moved bytes with the right keys.
        const std::size_t count =
            kind == Damage::framesin ? std::size_t{256} << (rng() % 3) : spread(rng, 512);
        Bytes bytes(count);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(rng());
        }
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
        return std::to_string(count) + " bytes inserted before byte " + std::to_string(at + 1);
    }
    case Damage::deleted:
    case Damage::framesout: {
        const std::size_t at = rng() % length;
        const std::size_t count = std::min(
            kind == Damage::framesout ? std::size_t{256} << (rng() % 3) : spread(rng, 512),
            length - at);
        file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + count));
        return std::to_string(count) + " bytes deleted from byte " + std::to_string(at + 1);
    }
    }
    return "";
}

struct Figures {
    int refused = 0;
    int invented = 0;                 // books salvaged to at least one line that was not in them
    double kept = 0;                  // sum over books of the share of their nodes kept (rightly)
    long keptnodes = 0;               // nodes kept rightly, over all books
    long unsurenodes = 0;             // nodes of the book only the unsure book holds
    int unsurewrong = 0;              // books whose unsure book holds nodes not in them
    long booknodes = 0;               // nodes of all books
    int nothing = 0;                  // books of which nothing was rightly kept
    std::string first;                // the first book that went wrong, described
    std::vector<std::string> wrongs;  // every book that went wrong, described
};

void writeout(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        ADD_FAILURE() << "cannot write " << name;
    }
}

Bytes readin(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(in.good() || in.eof()) << "cannot read " << name;
    return bytes;
}

Figures run(Damage kind, unsigned seed, int count) {
    Books books(seed);
    std::mt19937 rng(seed * 7919u + 17u);
    TreeBuilder book;
    TreeBuilder kept;
    TreeBuilder unsure;
    TreeBuilder scratch;
    Figures f;
    for (int made = 0; f.refused < count; ++made) {
        std::string shape;
        const Bytes plain = books.next(shape);
        if (library::parsebook(plain, book)) {
            ADD_FAILURE() << "a generated book does not load: " << shape;
            break;
        }
        const int nodes = book.nodecount() - 1;
        if (nodes == 0) {
            continue;
        }
        Bytes sound = plain;
        library::scramble(sound);
        for (int attempt = 0; attempt < 8; ++attempt) {
            Bytes file = sound;
            const std::string what = damage(file, plain, kind, rng);
            Bytes check = file;
            library::scramble(check);
            if (!library::parsebook(check, scratch)) {
                continue;  // still loads: not salvage's business
            }
            ++f.refused;
            const library::SalvageReport report = library::salvagebook(file, kept, &unsure);
            const Match m = compare(kept, book);
            TreeBuilder both = kept;
            salvagetest::addlines(unsure, both);
            f.unsurenodes += compare(both, book).found - m.found;
            f.unsurewrong += compare(unsure, book).wrong > 0 ? 1 : 0;
            if (m.wrong > 0) {
                const std::string described = "book " + std::to_string(made) + " (" + shape + ", " +
                                              std::to_string(sound.size()) + " bytes): " + what +
                                              "; read with " + "half " +
                                              std::to_string(report.half) + ", " +
                                              std::to_string(m.wrong) + " nodes invented";
                if (f.invented == 0) {
                    f.first = described;
                }
                f.wrongs.push_back(described);
                ++f.invented;
                if (const char* dir = std::getenv("SALVAGE_DUMP")) {
                    const std::string base = std::string(dir) + "/" + nameof(kind) + " seed " +
                                             std::to_string(seed) + " book " + std::to_string(made);
                    writeout(base + ".lib", file);
                    writeout(base + ".sound.lib", sound);
                }
            }
            f.kept += double(m.found) / nodes;
            f.keptnodes += m.found;
            f.booknodes += nodes;
            f.nothing += m.found == 0 ? 1 : 0;
            break;
        }
    }
    return f;
}

// The share of all nodes each kind keeps in OUT at the test's seed (see docs/reliability.md).
double keptshare(Damage kind) {
    switch (kind) {
    case Damage::flip: return 90.09;
    case Damage::count: return 90.13;
    case Damage::cut: return 21.22;
    case Damage::zeroed: return 69.65;
    case Damage::inserted: return 65.38;
    case Damage::deleted: return 57.46;
    case Damage::framesin: return 61.76;
    case Damage::framesout: return 44.49;
    }
    return 0;
}

class SalvageInventsNothing : public testing::TestWithParam<Damage> {};

// Every line salvaged from a refused damaged book is the beginning of one of the book's lines.
TEST_P(SalvageInventsNothing, OverManyDamagedBooks) {
    const Damage kind = GetParam();
    const Figures f = run(kind, 1000u + static_cast<unsigned>(kind), trials);
    const double share = 100.0 * double(f.keptnodes) / double(f.booknodes);
    std::printf("%s: %d refused books, %d with invented lines; kept %.1f %% of a book's nodes on "
                "average, %.2f %% of all nodes; nothing kept of %d books; the unsure book adds "
                "%.2f %% of all nodes, and holds damage in %d\n",
                nameof(kind), f.refused, f.invented, 100.0 * f.kept / f.refused, share, f.nothing,
                100.0 * double(f.unsurenodes) / double(f.booknodes), f.unsurewrong);
    EXPECT_EQ(f.invented, 0) << nameof(kind) << ", first: " << f.first;
    // What is kept is pinned too, at this seed: a change in how evidence is weighed or where
    // reading goes on shows here even when it invents nothing (one that keeps more, and still
    // invents nothing, moves the figure up).
    if (!sanitized) {
        EXPECT_NEAR(share, keptshare(kind), 0.05) << nameof(kind);
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, SalvageInventsNothing,
                         testing::Values(Damage::flip, Damage::count, Damage::cut, Damage::zeroed,
                                         Damage::inserted, Damage::deleted, Damage::framesin,
                                         Damage::framesout),
                         [](const testing::TestParamInfo<Damage>& param) {
                             switch (param.param) {
                             case Damage::flip: return std::string("Flip");
                             case Damage::count: return std::string("Count");
                             case Damage::cut: return std::string("Cut");
                             case Damage::zeroed: return std::string("Zeroed");
                             case Damage::inserted: return std::string("Inserted");
                             case Damage::deleted: return std::string("Deleted");
                             case Damage::framesin: return std::string("FramesInserted");
                             case Damage::framesout: return std::string("FramesDeleted");
                             }
                             return std::string();
                         });

// Files that once salvaged to lines not in their books, each beside its sound book (NAME.lib and
// NAME.sound.lib), found by the run below. Over seeds 1 to 40, with bytes put in or taken out:
// books of lines of a few moves with scores of a few values, read with one half a few bytes or a
// multiple of 256 bytes askew, and books of long lines whose moved rest began with records that
// framed by chance. Over seeds 1 to 20: books of long lines zeroed across the count of their last
// record, read on from inside it; and with whole multiples of 256 bytes put in or taken out, a
// file whose length and filler bytes are a book's but whose first record does not frame (read
// askew throughout), a moved rest whose first record shares bytes with the damaged record, a
// reading that runs to the end of its half with its filler bytes wrong (askew since the bytes
// taken out, in a book of alike records), and a first record whose first scores stand before
// the bytes taken out and the rest after them. Found by fuzz_salvage: 694 random bytes put in at
// the third byte of the move half of a book of short lines and of one of lines up to 12 moves,
// read with the book's half length plus 694, whose first count is the last byte put in. And a
// book of 214 short lines with 512 bytes taken out, read askew with half its length, whose
// first record is the damage and whose last frames by chance to the end of the half: a salvage
// that took the first record's bound for a sign that it was not the last kept that record.
// And a max-shape book with 20 bytes put in, which a salvage that let any half length take the
// score half past its chain for bytes put in read with half length 14 773, 11 284 of its score
// bytes taken for bytes put in. Found by fuzz_salvage again: a book of 100 one-move lines with
// 89 bytes of its move half replaced by 227 random ones, read with its half length plus 2
// (one record off), whose five records from the start outweighed the book's ten and its rest.
TEST(SalvageInventsNothing, OnFilesThatOnceInvented) {
    const std::vector<std::string> names = {
        "inserted-seed3-book9559",  "inserted-seed4-book169",   "inserted-seed6-book1381",
        "inserted-seed7-book5062",  "inserted-seed19-book7995", "inserted-seed22-book656",
        "inserted-seed33-book5546", "inserted-seed39-book416",  "deleted-seed6-book1381",
        "deleted-seed9-book6237",   "zeroed-seed11-book9391",   "zeroed-seed18-book4318",
        "zeroed-seed20-book10587",  "framesout-seed1-book4462", "framesin-seed4-book2576",
        "framesout-seed10-book7391", "framesout-seed1-book3493", "framesout-seed1-book9296",
        "framesout-seed1-book5497", "framesout-seed1-book7682", "framesin-seed7-book7210",
        "fuzz694-book1",            "fuzz694-book5",            "framesout-seed16-book3796",
        "inserted-seed18-book4524", "fuzz227-onemove",
    };
    TreeBuilder book;
    TreeBuilder kept;
    for (const std::string& name : names) {
        const std::string base = std::string(SALVAGE_INVENTED_FOLDER) + "/" + name;
        Bytes sound = readin(base + ".sound.lib");
        library::scramble(sound);
        ASSERT_FALSE(library::parsebook(sound, book)) << name;
        const Bytes file = readin(base + ".lib");
        const library::SalvageReport report = library::salvagebook(file, kept);
        const Match m = compare(kept, book);
        EXPECT_EQ(m.wrong, 0) << name << ": read with half " << report.half << ", kept " << m.found
                              << " nodes rightly";
    }
}

// Over more seeds than the suite runs, by hand (each seed and kind takes a few seconds):
//   SALVAGE_SEEDS=1-40 build/tests/library/library_test --gtest_filter='*MoreSeeds*'
//       --gtest_also_run_disabled_tests
// SALVAGE_SEEDS is a range first-last (1-40 when unset); SALVAGE_KINDS a set of digits, the
// kinds in the order of Damage (all when unset). Every file that invents is printed, and with
// SALVAGE_DUMP=FOLDER written there beside its sound book.
TEST(SalvageInventsNothing, DISABLED_OverMoreSeeds) {
    unsigned first = 1;
    unsigned last = 40;
    if (const char* seeds = std::getenv("SALVAGE_SEEDS")) {
        const std::string text = seeds;
        const std::size_t dash = text.find('-');
        first = static_cast<unsigned>(std::stoul(text.substr(0, dash)));
        last = dash == std::string::npos ? first
                                         : static_cast<unsigned>(std::stoul(text.substr(dash + 1)));
    }
    const std::string kinds =
        std::getenv("SALVAGE_KINDS") ? std::getenv("SALVAGE_KINDS") : "01234567";
    for (const char k : kinds) {
        const auto kind = static_cast<Damage>(k - '0');
        Figures all;
        for (unsigned seed = first; seed <= last; ++seed) {
            const Figures f = run(kind, seed, trials);
            for (const std::string& wrong : f.wrongs) {
                std::printf("%s, seed %u: %s\n", nameof(kind), seed, wrong.c_str());
            }
            all.refused += f.refused;
            all.invented += f.invented;
            all.kept += f.kept;
            all.keptnodes += f.keptnodes;
            all.unsurenodes += f.unsurenodes;
            all.unsurewrong += f.unsurewrong;
            all.booknodes += f.booknodes;
            all.nothing += f.nothing;
        }
        std::printf("%s, seeds %u-%u: %d refused books, %d with invented lines; kept %.2f %% of a "
                    "book's nodes on average, %.2f %% of all nodes; nothing kept of %d books; "
                    "the unsure book adds %.2f %% of all nodes, and holds damage in %d\n",
                    nameof(kind), first, last, all.refused, all.invented,
                    100.0 * all.kept / all.refused,
                    100.0 * double(all.keptnodes) / double(all.booknodes), all.nothing,
                    100.0 * double(all.unsurenodes) / double(all.booknodes), all.unsurewrong);
        EXPECT_EQ(all.invented, 0) << nameof(kind);
    }
}

}  // namespace

namespace {

// Files seen to salvage to lines that are not the book's: a max-shape book of 1 000 nodes with
// exactly 512 bytes put in at byte 204 030 (read 256 bytes askew, 221 lines of the book's scores
// on other cells), and with 512 taken out at byte 103 678.
TEST(SalvageInventsNothing, OnFilesSeenToInvent) {
    core::EditorState state;
    shapes::maxbook(state, 1000, 1);
    Bytes sound = library::writebook(state);
    TreeBuilder book;
    ASSERT_FALSE(library::parsebook(sound, book));
    library::scramble(sound);
    std::mt19937 rng(512);
    Bytes put(512);
    for (auto& b : put) {
        b = static_cast<std::uint8_t>(rng());
    }
    Bytes inserted = sound;
    inserted.insert(inserted.begin() + 204029, put.begin(), put.end());
    Bytes deleted = sound;
    deleted.erase(deleted.begin() + 103677, deleted.begin() + 103677 + 512);
    TreeBuilder kept;
    for (const Bytes* file : {&inserted, &deleted}) {
        const library::SalvageReport report = library::salvagebook(*file, kept);
        EXPECT_EQ(compare(kept, book).wrong, 0)
            << (file == &inserted ? "inserted" : "deleted") << ", read with half " << report.half;
    }
}

}  // namespace
