// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book grow run the way a user runs it: against the fake engine, whose answers are known
// (its moves the first free cells from the centre on, its win rate for the side to move
// 0.05 + 0.1 * (stones mod 10), 0.02 less for each later move), and against the real engine when
// it is built.

#include "cli/engine_tool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using enginetool::EngineToolTest;
using enginetool::has;
using enginetool::q;
using enginetool::rowsof;
using testsupport::Result;
using Clock = std::chrono::steady_clock;

// h8 i9 grown by the fake engine's 3 best replies, 2 plies deep: i8 j8 k8 (25, 23, 21 for black
// after 2 stones), then below each the three first free cells (35, 33, 31 for white).
const std::vector<std::string> grownrows = {
    "h8:50 i9:55 i8:25",       "h8:50 i9:55 i8:25 j8:35", "h8:50 i9:55 i8:25 k8:33",
    "h8:50 i9:55 i8:25 l8:31", "h8:50 i9:55 j8:23",       "h8:50 i9:55 j8:23 i8:35",
    "h8:50 i9:55 j8:23 k8:33", "h8:50 i9:55 j8:23 l8:31", "h8:50 i9:55 k8:21",
    "h8:50 i9:55 k8:21 i8:35", "h8:50 i9:55 k8:21 j8:33", "h8:50 i9:55 k8:21 l8:31",
};

class GrowTest : public EngineToolTest {
protected:
    // The rows the fake engine's log holds that are positions it was asked about (not the won
    // position each engine's start tries YXNBEST on).
    std::vector<std::string> asked(const std::string& name = "log") {
        std::vector<std::string> rows;
        for (const std::string& row : rowsof(testsupport::slurp(dir, name))) {
            if (!row.ends_with(" nbest 1")) {
                rows.push_back(row);
            }
        }
        return rows;
    }
    std::vector<std::string> dump() { return rowsof(run("dump").out); }
};

// The moves grown are the engine's best replies, width by width and ply by ply, each scored for
// its player; the rows are their lines in dump order, the book is written only with --write, and
// then holds those lines.
TEST_F(GrowTest, WidthAndDepthFromTheLeaves) {
    book("h8:50 i9:55\n");
    const Result dry = run("grow --width 3 --depth 2 " + fake("log=" + (dir / "log").string()));
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(rowsof(dry.out), grownrows);
    EXPECT_EQ(dump(), (std::vector<std::string>{"h8:50 i9:55"}));
    // One position at ply 1, three at ply 2, each asked for its 3 best with YXNBEST.
    const std::vector<std::string> log = asked();
    EXPECT_EQ(log.size(), 4u);
    EXPECT_TRUE(std::all_of(log.begin(), log.end(),
                            [](const std::string& row) { return row.ends_with(" nbest 3"); }));
    EXPECT_TRUE(has(dry.err, "4 positions evaluated in ")) << dry.err;
    EXPECT_TRUE(has(dry.err, "(12 moves added, 2 of 2 plies grown from 1 leaf of \"Opening.lib\")"))
        << dry.err;

    const Result wrote = run("grow --width 3 --depth 2 --write " + fake());
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_EQ(wrote.out, dry.out);
    EXPECT_TRUE(has(wrote.err, "added 12 moves to \"Opening.lib\"")) << wrote.err;
    std::vector<std::string> leaves;
    for (const std::string& row : grownrows) {
        if (std::count(row.begin(), row.end(), ' ') == 3) {
            leaves.push_back(row);
        }
    }
    EXPECT_EQ(dump(), leaves);
    EXPECT_TRUE(kept().empty());

    // --side white: black's positions get the best reply alone; --from grows one position.
    book("h8:50 i9:55\nh8:50 g9:40\n");
    const Result side = run("grow --width 2 --depth 2 --side white --from 'h8 g9' " + fake());
    ASSERT_EQ(side.status, 0) << side.err;
    EXPECT_EQ(rowsof(side.out),
              (std::vector<std::string>{"h8:50 g9:40 i8:25", "h8:50 g9:40 i8:25 j8:35",
                                        "h8:50 g9:40 i8:25 k8:33"}));
}

// What grow cannot be asked is refused with the reason and the usage (status 2), and a position
// the book does not hold is named (status 1); nothing is asked and nothing written.
TEST_F(GrowTest, RefusesWhatCannotBeMeant) {
    book("h8:50 i9:55\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--width 0", "--width takes a number of replies from 1 to 100, not \"0\""},
        {"--width 101", "--width takes a number of replies from 1 to 100, not \"101\""},
        {"--depth 0", "--depth takes a number of plies from 1 to 225, not \"0\""},
        {"--side red", "--side takes black or white, not \"red\""},
        {"--rule gomoku", "--rule takes freestyle, standard or renju, not \"gomoku\""},
        {"--shard 3/2", "--shard takes K/N"},
    };
    for (const auto& [option, words] : cases) {
        const Result r = run("grow " + option + " " + fake("log=" + (dir / "log").string()));
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_TRUE(has(r.err, words)) << option << ": " << r.err;
        EXPECT_TRUE(has(r.err, "usage: opening-book grow")) << r.err;
    }
    const Result missing = run("grow --from 'h8 j10' " + fake("log=" + (dir / "log").string()));
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(has(missing.err, "\"Opening.lib\" holds no line h8 j10: grow starts from a "
                                 "position the book holds"))
        << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "log"));
    const Result none = run("grow");
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(has(none.err, "no engine: give one with --engine CMD")) << none.err;
}

// A position reached by two move orders is asked about once and both get its replies, a ply
// later too; a won position is not asked about; a reply that makes five scores 100 and is not
// grown on.
TEST_F(GrowTest, TranspositionsJoinedAndWonPositionsLeft) {
    book("h8:50 i9:50 i8:50\ni8:50 i9:50 h8:50\n"
         "d8:50 o1:50 e8:50 o2:50 f8:50 o3:50 g8:50 o4:50 h8:50\n"
         "d8:50 o1:50 e8:50 o2:50 f8:50 o3:50 g8:50 o5:50\n");
    const Result r = run("grow --width 2 --depth 2 " + fake("log=" + (dir / "log").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    // Ply 1: the two move orders' one position (the five d8 ... h8 is won), and black's four
    // d8 ... g8, where the fake engine's h8 makes five; ply 2: j8 and k8 below the first (each
    // reached by both move orders), and i8 below the four.
    const std::vector<std::string> log = asked();
    EXPECT_EQ(log.size(), 2u + 3u) << testsupport::slurp(dir, "log");
    EXPECT_TRUE(has(r.err, "3 move orders joined to a position reached another way")) << r.err;
    EXPECT_TRUE(has(r.err, "2 won by five in a row, not grown")) << r.err;
    const std::vector<std::string> rows = rowsof(r.out);
    EXPECT_EQ(std::count(rows.begin(), rows.end(),
                         "d8:50 o1:50 e8:50 o2:50 f8:50 o3:50 g8:50 o5:50 h8:100"),
              1);
    // The same replies, with the same scores, under both move orders.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "h8:50 i9:50 i8:50 j8:35"), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "i8:50 i9:50 h8:50 j8:35"), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "i8:50 i9:50 h8:50 k8:33"), 1);
}

// A ply that does not fit the tables stops the growth before it: the message says which ply,
// which move, which limit and the depth that fits, and nothing is written.
TEST_F(GrowTest, APlyBeyondTheTablesWritesNothing) {
    // 29 990 nodes: 100 first moves of 100 continuations each, 197 of those with 100 more and
    // 189 with one; a leaf grown 3 wide takes 3 nodes at ply 1 and 9 more at ply 2.
    const auto label = [](int cell) {
        const char letters[] = "abcdefghijklmno";
        return std::string(1, letters[cell % 15]) + std::to_string(cell / 15 + 1);
    };
    const auto cellsbut = [](std::vector<int> taken) {
        std::vector<int> cells;
        for (int c = 0; cells.size() < 100; ++c) {
            if (std::find(taken.begin(), taken.end(), c) == taken.end()) {
                cells.push_back(c);
            }
        }
        return cells;
    };
    std::string text;
    int second = 0;
    for (int a = 0; a < 100; ++a) {
        for (const int b : cellsbut({a})) {
            const std::string line = label(a) + " " + label(b);
            if (second < 197) {
                for (const int c : cellsbut({a, b})) {
                    text += line + " " + label(c) + "\n";
                }
            } else if (second < 197 + 189) {
                text += line + " " + label(cellsbut({a, b})[0]) + "\n";
            } else {
                text += line + "\n";
            }
            ++second;
        }
    }
    book(text);
    ASSERT_EQ(run("count").out, "29990\n");
    const auto before = testsupport::slurp(dir, "Opening.lib");
    const Result r = run("grow --width 3 --depth 3 --write --from 'a1 b1 c1' " + fake());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(has(r.err, "ply 2 of 3 does not fit the tables: the move a1 b1 c1 ")) << r.err;
    EXPECT_TRUE(has(r.err, " would be a node beyond the 30000 a book holds; nothing was written "
                           "(--depth 1 fits)"))
        << r.err;
    EXPECT_EQ(testsupport::slurp(dir, "Opening.lib"), before);
    EXPECT_TRUE(run("grow --width 3 --depth 1 --from 'a1 b1 c1' " + fake()).status == 0);

    // h8 with 99 continuations: a second reply does not fit.
    text.clear();
    for (int cell = 0, count = 0; count < 99; ++cell) {
        if (label(cell) != "h8") {
            text += "h8 " + label(cell) + "\n";
            ++count;
        }
    }
    book(text);
    const Result wide = run("grow --width 2 --from h8 " + fake());
    EXPECT_EQ(wide.status, 1);
    EXPECT_TRUE(has(wide.err, "ply 1 does not fit the tables: the move h8 ")) << wide.err;
    EXPECT_TRUE(has(wide.err, " would be a continuation beyond the 100 a position holds; nothing "
                              "was written"))
        << wide.err;
}

// The rule reaches the engine before each position and the results' limits; under renju black's
// reply on a forbidden point is left out.
TEST_F(GrowTest, TheRuleIsSentAndKept) {
    // i8 is a double three for black here: the fake engine's first reply (from the centre on:
    // h8 is taken, then i8) is left out under renju.
    book("h8 a1 j8 a2 i10 a3 i11 a4\n");
    const Result r = run("grow --rule renju --width 2 --results results " +
                         fake("told=" + (dir / "told").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "1 on renju's forbidden points, left out")) << r.err;
    EXPECT_EQ(rowsof(r.out), (std::vector<std::string>{
                                 "h8:50 a1:50 j8:50 a2:50 i10:50 a3:50 i11:50 a4:50 k8:83"}));
    // The summary names the rule, and the engine hears it at its start, before the trial of
    // YXNBEST, and before each position.
    EXPECT_TRUE(has(r.err, " plies grown from 1 leaf of \"Opening.lib\", under renju)")) << r.err;
    const std::string told = testsupport::slurp(dir, "told");
    EXPECT_TRUE(has(told, "ABOUT\nINFO rule 4\nABOUT\nYXBOARD\n")) << told;
    EXPECT_TRUE(has(told, "INFO rule 4\nYXHASHCLEAR\nYXBOARD\n")) << told;
    EXPECT_TRUE(has(testsupport::slurp(dir, "results"), "  nbest 2  moves i8:85 k8:83  time 1000 "
                                                        "rule renju\n"));
    // The book's own rule, in its notes file, counts as --rule renju did.
    std::filesystem::remove(dir / "told");
    std::ofstream(dir / "Opening.lib.notes") << "settings rule=renju\n";
    const Result own = run("grow --width 2 " + fake("told=" + (dir / "told").string()));
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(rowsof(own.out), rowsof(r.out));
    EXPECT_TRUE(has(own.err, ", under renju)")) << own.err;
    EXPECT_TRUE(has(testsupport::slurp(dir, "told"), "INFO rule 4\nYXHASHCLEAR\nYXBOARD\n"));
    std::filesystem::remove(dir / "Opening.lib.notes");
    // Freestyle keeps i8 and tells the engine no rule.
    std::filesystem::remove(dir / "told");
    const Result free = run("grow --width 2 " + fake("told=" + (dir / "told").string()));
    ASSERT_EQ(free.status, 0) << free.err;
    EXPECT_EQ(rowsof(free.out).size(), 2u);
    EXPECT_FALSE(has(testsupport::slurp(dir, "told"), "INFO rule"));
}

// The setting file's lines count for grow as for analyse: its limits where neither --time nor
// --nodes is given, its rule where --rule is not; an engine that refuses the rule is asked
// nothing, and nothing is grown.
TEST_F(GrowTest, TheSettingFileCountsAsForAnalyse) {
    book("h8 a1 j8 a2 i10 a3 i11 a4\n");
    const std::filesystem::path setting = dir / "home/.config/opening-editor/engine";
    std::filesystem::create_directories(setting.parent_path());
    std::ofstream(setting) << "rule = renju\nnodes = 5\n";
    const Result r =
        run("grow --width 2 --results results " + fake("told=" + (dir / "told").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rowsof(r.out), (std::vector<std::string>{
                                 "h8:50 a1:50 j8:50 a2:50 i10:50 a3:50 i11:50 a4:50 k8:83"}));
    EXPECT_TRUE(has(r.err, ", under renju)")) << r.err;
    const std::vector<std::string> told = rowsof(testsupport::slurp(dir, "told"));
    for (const char* line : {"INFO max_node 5", "INFO timeout_turn 60000", "INFO rule 4"}) {
        EXPECT_NE(std::find(told.begin(), told.end(), line), told.end()) << line;
    }
    EXPECT_TRUE(has(testsupport::slurp(dir, "results"), "  nbest 2  moves i8:85 k8:83  nodes 5 "
                                                        "rule renju\n"));
    // --rule and --time come first; freestyle chosen is told too, and keeps i8.
    std::filesystem::remove(dir / "told");
    const Result chosen = run("grow --width 2 --rule freestyle --time 300 " +
                              fake("told=" + (dir / "told").string()));
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(rowsof(chosen.out).size(), 2u);
    EXPECT_TRUE(has(chosen.err, ", under freestyle)")) << chosen.err;
    const std::vector<std::string> heard = rowsof(testsupport::slurp(dir, "told"));
    for (const char* line : {"INFO timeout_turn 300", "INFO rule 0"}) {
        EXPECT_NE(std::find(heard.begin(), heard.end(), line), heard.end()) << line;
    }
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "INFO max_node 5"), heard.end());
    // An engine that does not play the rule is asked nothing, and nothing is grown.
    std::filesystem::remove(dir / "told");
    const Result refused =
        run("grow --width 2 " + fake("refuserule=4 told=" + (dir / "told").string()));
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(has(refused.err, "refused INFO rule 4 (renju)")) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(has(testsupport::slurp(dir, "told"), "YXBOARD"))
        << testsupport::slurp(dir, "told");
}

// An engine without YXNBEST gives its best reply alone, and the summary says so.
TEST_F(GrowTest, AnEngineWithoutNbest) {
    book("h8:50 i9:55\n");
    const Result r = run("grow --width 3 --depth 2 --results results " + fake("nonbest"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rowsof(r.out),
              (std::vector<std::string>{"h8:50 i9:55 i8:25", "h8:50 i9:55 i8:25 j8:35"}));
    EXPECT_TRUE(has(r.err, "has no YXNBEST, so each position got its best reply alone, not "
                           "--width 3"))
        << r.err;
    EXPECT_EQ(rowsof(testsupport::slurp(dir, "results")),
              (std::vector<std::string>{"h8 i9  nbest 3  moves i8:25  time 1000",
                                        "h8 i9 i8  nbest 3  moves j8:35  time 1000"}));
}

// Interrupted, grow stops its engines and says where; run again with the same results file it
// asks only what is left and ends as one run would have. A single reply's rows are analyse's,
// and analyse reuses them.
TEST_F(GrowTest, InterruptedRunResumes) {
    book("h8:50 i9:55\n");
    const std::string options = "grow --width 3 --depth 2 --jobs 1 --results results.txt ";
    const Result stopped = interrupted(options + fake("slow=300"), "results.txt", 2);
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_TRUE(has(stopped.err, "interrupted at ply 2 of 2: ")) << stopped.err;
    EXPECT_TRUE(has(stopped.err, "the results file keeps them")) << stopped.err;
    EXPECT_EQ(stopped.out, "");
    const std::size_t done = rowsof(testsupport::slurp(dir, "results.txt")).size();
    EXPECT_GE(done, 2u);
    EXPECT_LT(done, 4u);
    EXPECT_EQ(testsupport::children(), std::vector<pid_t>{});

    const Result resumed = run(options + fake());
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(rowsof(resumed.out), grownrows);
    EXPECT_TRUE(has(resumed.err, std::to_string(4 - done) + " position")) << resumed.err;
    EXPECT_TRUE(has(resumed.err, std::to_string(done) + " from the results")) << resumed.err;

    // --width 1: analyse's rows, which analyse then finds.
    book("h8:50 i9:55\n");
    const Result single = run("grow --width 1 --depth 2 --results single.txt " + fake());
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(rowsof(testsupport::slurp(dir, "single.txt")),
              (std::vector<std::string>{"h8 i9  engine 75  best i8  line i8 j8  time 1000",
                                        "h8 i9 i8  engine 65  best j8  line j8 k8  time 1000"}));
    EXPECT_EQ(rowsof(single.out),
              (std::vector<std::string>{"h8:50 i9:55 i8:25", "h8:50 i9:55 i8:25 j8:35"}));
    // Read back, a row of one move gives its reply the position's score turned round.
    const Result again = run("grow --width 1 --depth 2 --results single.txt " + fake("exit=3"));
    EXPECT_EQ(again.out, single.out);
    EXPECT_TRUE(has(again.err, "0 positions evaluated; 2 from the results")) << again.err;
    ASSERT_EQ(run("grow --width 1 --depth 2 --write " + fake()).status, 0);
    const Result analysed = run("analyse --results single.txt " + fake("exit=3"));
    EXPECT_TRUE(has(analysed.err, "2 from \"single.txt\"")) << analysed.err;
}

// A shard evaluates its share of the first ply not yet complete and goes on only while a ply is
// complete, saying where it stopped; the other shard's rows come as --known; the shards' files
// joined are one run's.
TEST_F(GrowTest, ShardsGrowOnePlyAtATime) {
    book("h8:50 i9:55\n");
    const std::string options = "grow --width 3 --depth 2 ";
    const Result one = run(options + "--results one " + fake());
    ASSERT_EQ(one.status, 0) << one.err;
    // Ply 1 has one position, shard 1's: shard 2 alone has nothing to do and stops there.
    const auto shard = [&](int k, const char* known) {
        return run(options + "--shard " + std::to_string(k) + "/2 --results shard-" +
                   std::to_string(k) + " --known " + known + " " + fake());
    };
    std::ofstream(dir / "none").close();
    const Result first = shard(2, "none");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "");
    EXPECT_TRUE(has(first.err, "0 positions evaluated")) << first.err;
    EXPECT_TRUE(has(first.err, "shard 2/2: ply 1 of 2 is complete when every shard has done its "
                               "share"))
        << first.err;
    // Shard 1 completes ply 1 and goes on to its share of ply 2 (two of its three positions).
    const Result second = shard(1, "shard-2");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(has(second.err, "3 positions evaluated")) << second.err;
    EXPECT_TRUE(has(second.err, "shard 1/2: ply 2 of 2 is complete")) << second.err;
    // With shard 1's rows known, shard 2 does the last position and the growth is complete.
    const Result third = shard(2, "shard-1");
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(third.out, one.out);
    EXPECT_TRUE(has(third.err, "1 position evaluated")) << third.err;
    EXPECT_TRUE(has(third.err, "3 from the results")) << third.err;
    const std::string joined =
        testsupport::slurp(dir, "shard-1") + testsupport::slurp(dir, "shard-2");
    std::ofstream(dir / "joined") << joined;
    const Result join = run(options + "--results joined " + fake("exit=3"));
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(join.out, one.out);
    EXPECT_TRUE(has(join.err, "0 positions evaluated; 4 from the results")) << join.err;
    std::vector<std::string> a = rowsof(joined), b = rowsof(testsupport::slurp(dir, "one"));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

// The real engine answers YXNBEST: its rows say so, every position gets the width, and the
// rows, the results and the book are the same with one engine and with four, under a node limit.
TEST_F(GrowTest, RealEngine) {
    if (!std::filesystem::exists(OPENING_TEST_ENGINE)) {
        GTEST_SKIP() << "skipped: no engine (" << OPENING_TEST_ENGINE << ")";
    }
    const std::string engine = "--nodes 10000 --engine " + q(OPENING_TEST_ENGINE);
    std::vector<std::string> books, results, outs;
    for (const int jobs : {1, 4}) {
        book("h8:50 i9:55\nh8:50 g9:50\n");
        std::filesystem::remove(dir / "results");
        const Result r = run("grow --width 3 --depth 2 --write --results results --jobs " +
                             std::to_string(jobs) + " " + engine);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(has(r.err, "no YXNBEST")) << r.err;
        EXPECT_FALSE(has(r.err, "fewer replies")) << r.err;
        outs.push_back(r.out);
        books.push_back(testsupport::slurp(dir, "Opening.lib"));
        std::vector<std::string> rows = rowsof(testsupport::slurp(dir, "results"));
        ASSERT_EQ(rows.size(), 2u + 6u);
        for (const std::string& row : rows) {
            EXPECT_TRUE(has(row, "  nbest 3  moves ")) << row;
            EXPECT_EQ(std::count(row.begin(), row.end(), ':'), 3) << row;
        }
        std::sort(rows.begin(), rows.end());
        std::string text;
        for (const std::string& row : rows) {
            text += row + "\n";
        }
        results.push_back(text);
    }
    EXPECT_EQ(rowsof(outs[0]).size(), 2u * (3u + 9u));
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(books[0], books[1]);
}

}  // namespace
