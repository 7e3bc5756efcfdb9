// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book eval and analyse run the way a user runs them: against the fake engine
// (tools/fake_engine.cpp), answering or breaking down, and against the real engine when it is
// built. The test process is the reaper of what the tool leaves behind, so an engine the tool did
// not reap would be found here after the tool ended.

#include "cli/engine_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::Result;
using testsupport::TempDir;
using Clock = std::chrono::steady_clock;
using enginetool::describe;
using enginetool::EngineToolTest;
using enginetool::has;
using enginetool::q;
using enginetool::rowsof;

// The workbench's book of docs/tool.md: two move orders reach h8 i9 j10 (and h8 i9 j10 g7), and
// h8 g9 (f10) is h8 i9 (j10) mirrored.
const char* const workbook = "h8:50 i9:55 j10:60 g7:40\nj10:58 i9:55 h8:52 g7:44\n"
                             "h8:50 g9:48 f10:52\nh8:50 h9:50\n";

// The fake engine's rows for it: its move is the first empty cell from the centre on, its score
// 100 - (5 + 10 * stones) for the player who moved last.
const std::vector<std::string> workrows = {
    "h8:50  engine 85  best i8",
    "h8:50 i9:55  engine 75  best i8",
    "h8:50 i9:55 j10:60  engine 65  best i8",
    "h8:50 i9:55 j10:60 g7:40  engine 55  best i8",
    "h8:50 g9:48  engine 75  best i8",
    "h8:50 g9:48 f10:52  engine 65  best i8",
    "h8:50 h9:50  engine 75  best i8",
    "j10:58  engine 85  best h8",
    "j10:58 i9:55  engine 75  best h8",
    "j10:58 i9:55 h8:52  engine 65  best i8",
    "j10:58 i9:55 h8:52 g7:44  engine 55  best i8",
};

// eval prints the engine's score for the player who moved last, its move and its line; the parts
// an engine does not give are -, and standard error says what is missing.
TEST_F(EngineToolTest, EvalPrintsScoreMoveAndLine) {
    const Result r = run("eval " + fake() + " 'h8 i9:60'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "engine 75  best i8  line i8 j8\n");
    EXPECT_EQ(r.err, "");

    const Result bare = run("eval " + fake("nowinrate") + " h8");
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out, "engine -  best i8  line -\n");
    EXPECT_TRUE(has(bare.err, "gives no win rate (INFO WINRATE)")) << bare.err;

    // A value that is no win rate is said as what it is.
    for (const char* value : {"1.5", "nan", "-3", "inf"}) {
        const Result bad = run("eval " + fake(std::string("winrate=") + value) + " h8");
        EXPECT_EQ(bad.status, 0) << bad.err;
        EXPECT_EQ(bad.out, "engine -  best i8  line i8 j8\n");
        EXPECT_TRUE(has(bad.err, "gave INFO WINRATE \"" + std::string(value) +
                                     "\", which is no win rate (win rates run from 0 to 1), so it "
                                     "has no score for the position (-)"))
            << bad.err;
        EXPECT_FALSE(has(bad.err, "gives no win rate")) << bad.err;
    }
    book("h8:50 i9:50\n");
    const Result badrows = run("analyse " + fake("winrate=1.5"));
    EXPECT_EQ(badrows.out, "h8:50  engine -  best i8\nh8:50 i9:50  engine -  best i8\n");
    EXPECT_TRUE(has(badrows.err, "gave no win rate from 0 to 1 for 2 positions (the first: INFO "
                                 "WINRATE \"1.5\"), so they have no score (-)"))
        << badrows.err;

    const Result old = run("eval " + fake("nohash") + " h8");
    EXPECT_EQ(old.out, "engine 85  best i8  line i8 j8\n");
    EXPECT_TRUE(has(old.err, "does not know YXHASHCLEAR")) << old.err;

    // A five is won: no engine is needed for it; moves played on past a five are no position,
    // and no engine is asked.
    const Result five = run("eval 'a1 a15 b1 b15 c1 c15 d1 d15 e1'");
    EXPECT_EQ(five.status, 0) << five.err;
    EXPECT_EQ(five.out, "engine 100  best -  line -\n");
    const Result past = run("eval " + fake(logmode()) + " 'a1 a15 b1 b15 c1 c15 d1 d15 e1 h8'");
    EXPECT_EQ(past.status, 1) << past.err;
    EXPECT_EQ(past.out, "");
    EXPECT_TRUE(has(past.err, "MOVES: move 9 (e1) made five in a row and won the game; the moves "
                              "after it make no position of a game, and no engine was asked"))
        << past.err;
    EXPECT_EQ(logged(), 0u);
}

// Mistakes in what the user gave are usage errors (2) or refusals (1) that say what is wrong.
TEST_F(EngineToolTest, RefusesWhatCannotBeMeant) {
    book(workbook);
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const std::string setting = (dir / "home/.config/opening-editor/engine").string();
    const std::string installed =
        (dir / "home/.local/share/opening-editor/engines/pbrain-rapfi").string();
    const std::vector<Case> cases = {
        {"eval h8", 2,
         "no engine: give one with --engine CMD, in OPENING_ENGINE or in the setting file \"" +
             setting + "\", or install one at \"" + installed +
             "\" with scripts/get-engine.sh of the source tree"},
        {"analyse", 2, "no engine"},
        {"eval " + fake() + " 'h8 z9'", 1, "MOVES: bad cell in \"z9\""},
        {"eval " + fake() + " ''", 1, "MOVES names no cell"},
        {"eval " + fake() + " 'h8 h8'", 1, "cell h8 is named twice"},
        {"eval --engine \"'open\" h8", 2,
         "the engine command of --engine cannot be read: the "
         "quote (') at character 1 is not closed"},
        {"eval --engine ' ' h8", 2, "the engine command of --engine names no program"},
        {"eval " + fake() + " --time 0 h8", 2, "--time takes milliseconds from 1"},
        {"eval " + fake() + " --nodes x h8", 2, "--nodes takes a number of nodes"},
        {"analyse " + fake() + " --jobs 0", 2, "--jobs takes a number of engines"},
        {"analyse " + fake() + " --shard 3/2", 2, "--shard takes K/N"},
        {"analyse " + fake() + " --shard 1", 2, "--shard takes K/N"},
        {"analyse " + fake() + " missing.lib", 1, "cannot open \"missing.lib\""},
        {"analyse " + fake() + " --write missing.lib", 1,
         "cannot open \"missing.lib\": No such file or directory"},
        {"eval " + fake() + " --rule gomoku h8", 2,
         "--rule takes freestyle, standard or renju, not \"gomoku\""},
        {"analyse " + fake() + " --rule Renju", 2,
         "--rule takes freestyle, standard or renju, not \"Renju\""},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.message)) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// The engine comes from --engine, else OPENING_ENGINE, else the setting file, else the one
// installed in the data folder; its command is
// split as documented and run without a shell: quotes keep a folder's blank, and $, ; and the
// rest reach the engine as they are.
TEST_F(EngineToolTest, EngineFromWhereTheUserPutIt) {
    std::filesystem::create_directories(dir / "my engines");
    std::filesystem::create_symlink(FAKE_ENGINE, dir / "my engines/fake");
    std::filesystem::create_directories(dir / "home/.config/opening-editor");
    // As an editor may save it: a byte-order mark, and a remark on a line of its own.
    std::ofstream(dir / "home/.config/opening-editor/engine")
        << "\xEF\xBB\xBF# the engine for the book\n'" << (dir / "my engines/fake").string()
        << "' nowinrate\n";
    EXPECT_EQ(run("eval h8").out, "engine -  best i8  line -\n");
    // The engine installed in the data folder comes after the setting file's command.
    const std::filesystem::path installed =
        dir / "home/.local/share/opening-editor/engines/pbrain-rapfi";
    std::filesystem::create_directories(installed.parent_path());
    std::filesystem::create_symlink(FAKE_ENGINE, installed);
    EXPECT_EQ(run("eval h8").out, "engine -  best i8  line -\n");
    std::filesystem::rename(dir / "home/.config/opening-editor/engine",
                            dir / "home/.config/opening-editor/engine.off");
    EXPECT_EQ(run("eval h8").out, "engine 85  best i8  line i8 j8\n");

    const std::string env = "OPENING_ENGINE=" + std::string(FAKE_ENGINE);
    EXPECT_EQ(run("eval h8", {env}).out, "engine 85  best i8  line i8 j8\n");
    EXPECT_EQ(run("eval " + fake("nowinrate marker=x") + " h8", {env}).out,
              "engine -  best i8  line -\n");

    // A shell would run the touch and expand $HOME; the engine gets them as one word.
    const std::string strange = (dir / "log;touch pwned $HOME").string();
    const Result r = run("eval --engine " +
                         q("\"" + std::string(FAKE_ENGINE) + "\" 'log=" + strange + "'") + " h8");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(strange));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "home/pwned"));
}

// analyse prints a row per move in dump order; a position reached by two move orders is asked
// about once, and with --symmetric so is one that is an image of another, whose move is carried
// over by the symmetry (h8 g9 mirrors h8 i9, so i8 becomes g8). The rows do not depend on the
// number of engines.
TEST_F(EngineToolTest, AnalyseAsksAboutEachPositionOnce) {
    book(workbook);
    const Result r = run("analyse --jobs 3 " + fake(logmode()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rowsof(r.out), workrows);
    EXPECT_EQ(logged(), 9u);
    EXPECT_TRUE(has(r.err, "opening-book: 9 positions evaluated in ")) << r.err;
    EXPECT_TRUE(has(r.err, " with 3 engines (11 moves of \"Opening.lib\", 9 positions)")) << r.err;

    std::vector<std::string> mirrored = workrows;
    mirrored[4] = "h8:50 g9:48  engine 75  best g8";
    mirrored[5] = "h8:50 g9:48 f10:52  engine 65  best g8";
    std::filesystem::remove(dir / "log");
    const Result symmetric = run("analyse --symmetric " + fake(logmode()));
    EXPECT_EQ(symmetric.status, 0) << symmetric.err;
    EXPECT_EQ(rowsof(symmetric.out), mirrored);
    EXPECT_EQ(logged(), 7u);

    for (const char* jobs : {"1", "2", "15"}) {
        const Result again = run(std::string("analyse --jobs ") + jobs + " " + fake());
        EXPECT_EQ(again.out, r.out) << jobs;
    }
}

// --results keeps every evaluation, and a run again takes them from there: nothing is asked
// twice, the rows are the same, rows of other limits are not used (and standard error says so).
TEST_F(EngineToolTest, ResultsAreKeptAndReused) {
    book(workbook);
    const Result first = run("analyse --results results.txt " + fake(logmode()));
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> kept = rowsof(testsupport::slurp(dir, "results.txt"));
    ASSERT_EQ(kept.size(), 9u);
    // In the order the evaluations came.
    EXPECT_NE(
        std::find(kept.begin(), kept.end(), "h8 i9 j10  engine 65  best i8  line i8 j8  time 1000"),
        kept.end());

    const Result again = run("analyse --results results.txt " + fake(logmode()));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(logged(), 9u);
    EXPECT_TRUE(has(again.err, "0 positions evaluated; 9 from \"results.txt\"")) << again.err;

    // Without an engine at all, when every position is there.
    EXPECT_EQ(run("analyse --results results.txt").out, first.out);

    // Rows missing are evaluated; rows of other limits are not used.
    std::ofstream(dir / "results.txt") << kept[0] << "\n" << kept[1] << "\n";
    const Result part = run("analyse --results results.txt " + fake(logmode()));
    EXPECT_EQ(part.out, first.out);
    EXPECT_EQ(logged(), 9u + 7u);
    const Result other = run("analyse --time 500 --results results.txt " + fake(logmode()));
    EXPECT_EQ(other.out, first.out);
    EXPECT_EQ(logged(), 9u + 7u + 9u);
    EXPECT_TRUE(has(other.err, "9 rows of \"results.txt\" were made under other limits than "
                               "time 500 and were not used"))
        << other.err;

    // A file that is not a results file is refused before anything is asked, and not touched.
    std::ofstream(dir / "notes.txt") << "my notes\n";
    const Result refused = run("analyse --results notes.txt " + fake(logmode()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(has(refused.err, "\"notes.txt\", row 1: fewer than five fields")) << refused.err;
    EXPECT_TRUE(has(refused.err, "nothing was evaluated")) << refused.err;
    EXPECT_EQ(testsupport::slurp(dir, "notes.txt"), "my notes\n");
    EXPECT_EQ(logged(), 9u + 7u + 9u);
}

// --time and --nodes reach the engine as INFO timeout_turn and max_node (a node limit alone gives
// it 60 s a position) and are the limits a results row records; without either, the setting
// file's time and nodes lines are the limits, and its rule is told to the engine (INFO rule)
// and recorded too.
TEST_F(EngineToolTest, LimitsReachTheEngineAndTheRows) {
    book("h8:50\n");
    struct Case {
        std::string file;  // the setting file's lines
        std::string options;
        std::string turn;     // the INFO line the engine got
        std::string maxnode;  // "" when none
        std::string rule;     // "" when none
        std::string limits;   // as the results row has them
    };
    const std::vector<Case> cases = {
        {"", "", "INFO timeout_turn 1000", "", "", "time 1000"},
        {"", "--time 300", "INFO timeout_turn 300", "", "", "time 300"},
        {"", "--nodes 5", "INFO timeout_turn 60000", "INFO max_node 5", "", "nodes 5"},
        {"", "--nodes 5 --time 300", "INFO timeout_turn 300", "INFO max_node 5", "",
         "nodes 5 time 300"},
        {"time = 300\n", "", "INFO timeout_turn 300", "", "", "time 300"},
        {"# mine\nnodes=5\n", "", "INFO timeout_turn 60000", "INFO max_node 5", "", "nodes 5"},
        {"nodes = 5\ntime = 200\n", "", "INFO timeout_turn 200", "INFO max_node 5", "",
         "nodes 5 time 200"},
        {"nodes = 5\n", "--time 300", "INFO timeout_turn 300", "", "", "time 300"},
        {"time = 300\n", "--nodes 7", "INFO timeout_turn 60000", "INFO max_node 7", "", "nodes 7"},
        {"rule = renju\n", "", "INFO timeout_turn 1000", "", "INFO rule 4", "time 1000 rule renju"},
        {"rule = standard\nnodes = 5\n", "--time 300", "INFO timeout_turn 300", "", "INFO rule 1",
         "time 300 rule standard"},
    };
    const std::filesystem::path setting = dir / "home/.config/opening-editor/engine";
    std::filesystem::create_directories(setting.parent_path());
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "told");
        std::filesystem::remove(dir / "results.txt");
        std::ofstream(setting) << c.file;
        const std::string what = c.file + c.options;
        const Result r = run("analyse --results results.txt " + c.options + " " +
                             fake(q("told=" + (dir / "told").string())));
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        const std::vector<std::string> told = rowsof(testsupport::slurp(dir, "told"));
        EXPECT_NE(std::find(told.begin(), told.end(), c.turn), told.end()) << what;
        for (const auto& [prefix, line] :
             {std::pair{"INFO max_node", c.maxnode}, std::pair{"INFO rule", c.rule}}) {
            const bool heard = std::any_of(told.begin(), told.end(), [&](const std::string& l) {
                return l.starts_with(prefix);
            });
            EXPECT_EQ(heard, !line.empty()) << what << " " << prefix;
            if (!line.empty()) {
                EXPECT_NE(std::find(told.begin(), told.end(), line), told.end()) << what;
            }
        }
        EXPECT_EQ(testsupport::slurp(dir, "results.txt"),
                  "h8  engine 85  best i8  line i8 j8  " + c.limits + "\n")
            << what;
    }
    std::filesystem::remove(setting);
    // An engine that uses its whole time still has the grace (1 s and a quarter of the time).
    const Result slow = run("eval --time 200 " + fake("slow=600") + " h8");
    EXPECT_EQ(slow.status, 0) << slow.err;
    EXPECT_EQ(slow.out, "engine 85  best i8  line i8 j8\n");
}

// A rule given reaches the engine as INFO rule with the protocol's number, once at the start
// and again before every position (freestyle too: an engine's own default may be another);
// without --rule the engine is told nothing, as always. eval's row, analyse's summary and the
// results rows say the rule; freestyle's rows are those made untold.
TEST_F(EngineToolTest, TheEngineHearsTheRule) {
    book("h8:50 i9:50\nh8:50 h9:50\n");
    struct Case {
        std::string option;
        std::string told;     // "" when no INFO rule may be sent
        std::string row;      // what eval's row ends in
        std::string summary;  // what analyse's summary ends in
        std::string limits;   // as the results rows record them
    };
    const std::vector<Case> cases = {
        {"", "", "", "3 positions)", "time 1000"},
        {"--rule freestyle", "INFO rule 0", "  rule freestyle", "3 positions, under freestyle)",
         "time 1000"},
        {"--rule standard", "INFO rule 1", "  rule standard", "3 positions, under standard)",
         "time 1000 rule standard"},
        {"--rule=renju", "INFO rule 4", "  rule renju", "3 positions, under renju)",
         "time 1000 rule renju"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::filesystem::remove(dir / "told");
        std::filesystem::remove(dir / "results.txt");
        const std::string told = fake(q("told=" + (dir / "told").string()));
        const Result eval = run("eval " + c.option + " " + told + " 'h8 i9'");
        EXPECT_EQ(eval.status, 0) << eval.err;
        EXPECT_EQ(eval.out, "engine 75  best i8  line i8 j8" + c.row + "\n");
        const Result analyse =
            run("analyse --jobs 1 --results results.txt " + c.option + " " + told);
        EXPECT_EQ(analyse.status, 0) << analyse.err;
        EXPECT_TRUE(has(analyse.err, "(3 moves of \"Opening.lib\", " + c.summary + "\n"))
            << analyse.err;
        for (const std::string& row : rowsof(testsupport::slurp(dir, "results.txt"))) {
            EXPECT_TRUE(row.ends_with("  " + c.limits)) << row;
        }
        // Each of the 1 + 3 positions comes after the rule, and each engine's start has it once.
        const std::vector<std::string> lines = rowsof(testsupport::slurp(dir, "told"));
        std::size_t boards = 0;
        std::size_t rules = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            rules += lines[i].starts_with("INFO rule") ? 1 : 0;
            if (lines[i] == "BOARD") {
                ++boards;
                ASSERT_GE(i, 2u);
                EXPECT_EQ(lines[i - 1], "YXHASHCLEAR");
                EXPECT_EQ(lines[i - 2], c.told.empty() ? "ABOUT" : c.told);
            }
        }
        EXPECT_EQ(boards, 4u);
        EXPECT_EQ(rules, c.told.empty() ? 0u : 4u + 2u);
        for (const std::string& line : lines) {
            if (line.starts_with("INFO rule")) {
                EXPECT_EQ(line, c.told);
            }
        }
    }
}

// A book whose notes file names a rule is analysed under it: before the setting file's rule,
// after --rule. A notes file that names no rule leaves the setting file's (or none); one that
// cannot be read is said, and nobody is asked, unless --rule makes its rule needless.
TEST_F(EngineToolTest, TheBooksOwnRuleUnlessAnotherIsAsked) {
    book("h8:50 i9:50\n");
    struct Case {
        std::string notes;    // the book's notes file; "" for none
        std::string setting;  // the setting file's lines
        std::string option;
        std::string told;     // the INFO rule the engine hears; "" for none
        std::string summary;  // what analyse's summary ends in
    };
    const std::vector<Case> cases = {
        {"settings rule=renju\n", "", "", "INFO rule 4", "2 positions, under renju)"},
        {"settings rule=renju\n", "rule = standard\n", "", "INFO rule 4",
         "2 positions, under renju)"},
        {"settings rule=renju\n", "", "--rule standard", "INFO rule 1",
         "2 positions, under standard)"},
        {"settings rule=freestyle\n", "rule = renju\n", "", "INFO rule 0",
         "2 positions, under freestyle)"},
        {"[h8]\n> no rule named\n", "", "", "", "2 positions)"},
        {"[h8]\n> no rule named\n", "rule = standard\n", "", "INFO rule 1",
         "2 positions, under standard)"},
        {"", "", "", "", "2 positions)"},
        {"settings rule=gomoku\n", "", "--rule renju", "INFO rule 4", "2 positions, under renju)"},
    };
    const std::filesystem::path setting = dir / "home/.config/opening-editor/engine";
    std::filesystem::create_directories(setting.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes + " | " + c.setting + " | " + c.option);
        std::filesystem::remove(dir / "told");
        std::filesystem::remove(dir / "Opening.lib.notes");
        if (!c.notes.empty()) {
            std::ofstream(dir / "Opening.lib.notes") << c.notes;
        }
        std::ofstream(setting) << c.setting;
        const Result r = run("analyse --jobs 1 " + c.option + " " +
                             fake(q("told=" + (dir / "told").string())));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "(2 moves of \"Opening.lib\", " + c.summary + "\n")) << r.err;
        std::vector<std::string> heard;
        for (const std::string& line : rowsof(testsupport::slurp(dir, "told"))) {
            if (line.starts_with("INFO rule")) {
                heard.push_back(line);
            }
        }
        EXPECT_EQ(heard.empty(), c.told.empty());
        for (const std::string& line : heard) {
            EXPECT_EQ(line, c.told);
        }
    }
    std::ofstream(setting) << "";
    std::filesystem::remove(dir / "told");
    std::ofstream(dir / "Opening.lib.notes") << "settings rule=gomoku\n";
    const Result bad = run("analyse --jobs 1 " + fake(q("told=" + (dir / "told").string())));
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(has(bad.err, "\"Opening.lib.notes\", line 1, column 15: rule=gomoku")) << bad.err;
    EXPECT_TRUE(has(bad.err, "; the book's own rule is not known (--rule NAME gives the rule to "
                             "play under)\n"))
        << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "told"));
}

// One results file may hold rows made under several rules: each run takes only the rows of its
// own, never a position's answer under another rule, and says how many it left.
TEST_F(EngineToolTest, ResultsOfEachRuleApart) {
    book("h8:50 i9:50\n");
    std::ofstream(dir / "results.txt")
        << "h8  engine 11  best a1  line -  time 1000\n"
        << "h8 i9  engine 12  best a2  line -  time 1000\n"
        << "h8  engine 41  best b1  line -  time 1000 rule renju\n"
        << "h8 i9  engine 42  best b2  line -  time 1000 rule renju\n"
        << "h8  engine 61  best c1  line -  time 1000 rule standard\n";
    struct Case {
        std::string option;
        std::string out;
        std::size_t asked;  // positions the engine is asked about
        std::string note;
    };
    const std::vector<Case> cases = {
        {"", "h8:50  engine 11  best a1\nh8:50 i9:50  engine 12  best a2\n", 0,
         "3 rows of \"results.txt\" were made under other limits than time 1000 and"},
        {"--rule freestyle", "h8:50  engine 11  best a1\nh8:50 i9:50  engine 12  best a2\n", 0,
         "3 rows of \"results.txt\" were made under other limits than time 1000 and"},
        {"--rule renju", "h8:50  engine 41  best b1\nh8:50 i9:50  engine 42  best b2\n", 0,
         "3 rows of \"results.txt\" were made under other limits than time 1000 rule renju and"},
        {"--rule standard", "h8:50  engine 61  best c1\nh8:50 i9:50  engine 75  best i8\n", 1,
         "4 rows of \"results.txt\" were made under other limits than time 1000 rule standard "
         "and"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::filesystem::remove(dir / "log");
        const Result r = run("analyse --results results.txt " + c.option + " " + fake(logmode()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(logged(), c.asked);
        EXPECT_TRUE(has(r.err, c.note)) << r.err;
    }
    // The standard run's own row is there now, under its rule.
    EXPECT_TRUE(has(testsupport::slurp(dir, "results.txt"),
                    "\nh8 i9  engine 75  best i8  line i8 j8  time 1000 rule standard\n"));
}

// Which moves end the game follows the rule: a five that wins under it scores 100 and a black
// move onto a forbidden point under renju 0, each without asking an engine, and a position
// played on past either is refused; what another rule takes for no end goes to the engine.
TEST_F(EngineToolTest, WonAndLostUnderEachRule) {
    const std::string blacksix = "a1 h8 b1 h9 c1 h10 e1 h11 f1 h13 d1";
    const std::string whitesix = "a1 h8 b1 h9 c1 h10 a3 h11 b3 h13 c3 h12";
    const std::string doublethree = "h8 a1 j8 a2 i10 a3 i11 a5 i8";
    const std::string fivethree = "h8 a1 j8 a3 j9 a5 k10 a7 i9 a9 i10 a11 i11 a13 i12 a15 i8";
    struct Case {
        std::string moves;
        std::string rule;
        int status;
        std::string out;
        std::string err;  // a part of it; "" when it must be empty
    };
    const std::string won = "the last move makes five in a row: the game is won, and no engine "
                            "was asked\n";
    const std::vector<Case> cases = {
        {blacksix, "", 0, "engine 100  best -  line -\n", won},
        {blacksix, "freestyle", 0, "engine 100  best -  line -  rule freestyle\n", won},
        {blacksix, "standard", 0, "engine 85  best i8  line i8 j8  rule standard\n", ""},
        {blacksix, "renju", 0, "engine 0  best -  line -  rule renju  forbidden overline\n",
         "the last move is black's on a forbidden point (overline) under renju: black has lost "
         "the game, and no engine was asked"},
        {whitesix, "standard", 0, "engine 75  best i8  line i8 j8  rule standard\n", ""},
        {whitesix, "renju", 0, "engine 100  best -  line -  rule renju\n", won},
        {doublethree, "", 0, "engine 5  best k8  line k8 l8\n", ""},
        {doublethree, "renju", 0, "engine 0  best -  line -  rule renju  forbidden double-three\n",
         "(double three) under renju"},
        {fivethree, "renju", 0, "engine 100  best -  line -  rule renju\n", won},
        {doublethree + " o15", "renju", 1, "",
         "MOVES: move 9 (i8) is black's on a forbidden point (double three) under renju and lost "
         "the game; the moves after it make no position of a game, and no engine was asked"},
        {whitesix + " o15", "standard", 0, "engine 65  best i8  line i8 j8  rule standard\n", ""},
        {whitesix + " o15", "renju", 1, "", "MOVES: move 12 (h12) made five in a row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves + " under " + c.rule);
        std::filesystem::remove(dir / "log");
        const Result r = run("eval " + (c.rule.empty() ? "" : "--rule " + c.rule + " ") +
                             fake(logmode()) + " '" + c.moves + "'");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(has(r.err, c.err)) << r.err;
        }
        EXPECT_EQ(logged(), c.out.find("best -") == std::string::npos && c.status == 0 ? 1u : 0u);
    }

    // analyse ends the same games by the same rule: the sixes' last rows, and how many
    // positions went to the engine.
    book(blacksix + "\n" + whitesix + "\n", "sixes.lib");
    struct Rows {
        std::string rule;
        std::string black;  // the end of the black six's last row
        std::string white;
        std::size_t asked;
    };
    const std::vector<Rows> sixes = {
        {"freestyle", "engine 100  best -", "engine 100  best -", 15},
        {"standard", "engine 85  best i8", "engine 75  best i8", 17},
        {"renju", "engine 0  best -  forbidden overline", "engine 100  best -", 15},
    };
    for (const Rows& r : sixes) {
        std::filesystem::remove(dir / "log");
        const Result ran = run("analyse --rule " + r.rule + " " + fake(logmode()) + " sixes.lib");
        EXPECT_EQ(ran.status, 0) << ran.err;
        const std::vector<std::string> rows = rowsof(ran.out);
        ASSERT_EQ(rows.size(), 17u) << r.rule;
        EXPECT_TRUE(rows[10].ends_with("  " + r.black)) << r.rule << ": " << rows[10];
        EXPECT_TRUE(rows[16].ends_with("  " + r.white)) << r.rule << ": " << rows[16];
        EXPECT_EQ(logged(), r.asked) << r.rule;
    }

    // In a book: the move onto the forbidden point scores 0 and says why, no engine is asked
    // about it, and --write stores the 0; white's move onto the same cell is an ordinary move.
    book(std::string("h8:50 a1:50 j8:50 a2:50 i10:50 a3:50 i11:50 a5:50 i8:50\n") +
         "h8:50 a1:50 j8:50 a2:50 i10:50 a3:50 i11:50 i8:50\n");
    std::filesystem::remove(dir / "log");
    const Result r = run("analyse --rule renju --write " + fake(logmode()));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = rowsof(r.out);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[8], "h8:50 a1:50 j8:50 a2:50 i10:50 a3:50 i11:50 a5:50 i8:50  engine 0  best -  "
                       "forbidden double-three");
    EXPECT_EQ(rows[9], "h8:50 a1:50 j8:50 a2:50 i10:50 a3:50 i11:50 i8:50  engine 15  best k8");
    EXPECT_EQ(logged(), 9u);
    EXPECT_TRUE(has(r.err, "9 positions evaluated in ")) << r.err;
    EXPECT_TRUE(has(r.err, "; 1 move lost on a forbidden point (10 moves of \"Opening.lib\", 10 "
                           "positions, under renju)"))
        << r.err;
    EXPECT_TRUE(has(run("dump").out, "a5:15 i8:0\n"));
    // Untold, the same move is an ordinary one.
    EXPECT_EQ(rowsof(run("analyse " + fake()).out)[8],
              "h8:85 a1:75 j8:65 a2:55 i10:45 a3:35 i11:25 a5:15 i8:0  engine 5  best k8");
}

// An engine that answers INFO rule with ERROR does not play that rule: it is asked about no
// position, and the run ends saying what it answered. Another rule it plays goes on.
TEST_F(EngineToolTest, AnEngineThatDoesNotPlayTheRule) {
    book("h8:50 i9:50\n");
    const std::string refusing = fake("refuserule=4 " + logmode());
    for (const std::string& command :
         {"eval --rule renju " + refusing + " h8", "analyse --rule renju " + refusing}) {
        const Result r = run(command);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_TRUE(has(r.err, "could not be started: refused INFO rule 4 (renju): \"ERROR "
                               "Unknown rule id: 4. Rule is reset to freestyle...\""))
            << r.err;
        EXPECT_EQ(logged(), 0u);
    }
    const Result standard = run("analyse --rule standard " + refusing);
    EXPECT_EQ(standard.status, 0) << standard.err;
    EXPECT_EQ(logged(), 2u);
}

// A results row is found by its stones: in another move order always, as a rotation or
// reflection only with --symmetric, and then its move is turned as the position is.
TEST_F(EngineToolTest, ResultsOfImagesOnlyWithSymmetric) {
    book("h8:50 i9:50\n");
    // h8 i7 is h8 i9 mirrored top to bottom; its row's j6 is j10 in the book's position.
    const auto rows = [&] {
        std::ofstream(dir / "results.txt") << "h8 i7  engine 33  best j6  line -  time 1000\n"
                                           << "h8  engine 12  best a1  line -  time 1000\n";
    };
    rows();
    const Result plain = run("analyse --results results.txt " + fake(logmode()));
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "h8:50  engine 12  best a1\nh8:50 i9:50  engine 75  best i8\n");
    EXPECT_EQ(logged(), 1u);
    rows();
    const Result symmetric = run("analyse --symmetric --results results.txt " + fake(logmode()));
    EXPECT_EQ(symmetric.status, 0) << symmetric.err;
    EXPECT_EQ(symmetric.out, "h8:50  engine 12  best a1\nh8:50 i9:50  engine 33  best j10\n");
    EXPECT_EQ(logged(), 1u);
}

// What eval and analyse print for scripts, and the results file's rows, are the same under a
// Chinese locale, while the summary is in Chinese; a results file written under one is read
// under the other.
TEST_F(EngineToolTest, RowsAreTheSameInEveryLanguage) {
    book(workbook);
    const std::vector<std::string> zh = {"LC_ALL=zh_CN.UTF-8"};
    const Result eval = run("eval " + fake() + " 'h8 i9:60'", zh);
    EXPECT_EQ(eval.status, 0) << eval.err;
    EXPECT_EQ(eval.out, run("eval " + fake() + " 'h8 i9:60'").out);

    const Result english = run("analyse --jobs 1 --results en.txt " + fake());
    const Result chinese = run("analyse --jobs 1 --results zh.txt " + fake(), zh);
    ASSERT_EQ(chinese.status, 0) << chinese.err;
    EXPECT_EQ(chinese.out, english.out);
    EXPECT_EQ(rowsof(chinese.out).size(), workrows.size());
    EXPECT_EQ(testsupport::slurp(dir, "zh.txt"), testsupport::slurp(dir, "en.txt"));
    EXPECT_TRUE(has(chinese.err, "个引擎在 ")) << chinese.err;
    EXPECT_TRUE(has(chinese.err, "秒内评估了 9 个局面（“Opening.lib”的 11 个着法，9 个局面）"))
        << chinese.err;
    const Result reused = run("analyse --results zh.txt", zh);
    EXPECT_EQ(reused.out, english.out);
    EXPECT_TRUE(has(reused.err, "评估了 0 个局面；9 个取自“zh.txt”")) << reused.err;
}

// Ctrl+C stops every engine, keeps what was evaluated in the results file and exits 130; the
// same command then goes on from there and ends with the rows of a run never interrupted.
TEST_F(EngineToolTest, InterruptedRunResumes) {
    book(workbook);
    const Result stopped =
        interrupted("analyse --jobs 2 --results results.txt " + fake("slow=400"), "results.txt", 2);
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_TRUE(has(stopped.err, "opening-book: interrupted: ")) << stopped.err;
    EXPECT_TRUE(has(stopped.err, "the results file keeps them")) << stopped.err;
    const std::size_t done = rowsof(testsupport::slurp(dir, "results.txt")).size();
    EXPECT_GE(done, 2u);
    EXPECT_LT(done, 9u);
    EXPECT_EQ(testsupport::children(), std::vector<pid_t>{});

    const Result resumed = run("analyse --jobs 2 --results results.txt " + fake());
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(rowsof(resumed.out), workrows);
    EXPECT_TRUE(has(resumed.err, std::to_string(9 - done) + " positions evaluated")) << resumed.err;
    EXPECT_TRUE(has(resumed.err, std::to_string(done) + " from \"results.txt\"")) << resumed.err;
}

// Shards split the positions: each evaluates its share, the shares cover the book once, and
// their results files concatenated leave nothing to evaluate.
TEST_F(EngineToolTest, ShardsSplitTheWork) {
    book(workbook);
    std::string all;
    std::size_t rows = 0;
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "shard" + std::to_string(k) + ".txt";
        const Result r = run("analyse --shard " + std::to_string(k) + "/3 --results " + name + " " +
                             fake(logmode()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "shard " + std::to_string(k) + "/3: 3 positions of 9")) << r.err;
        for (const std::string& row : rowsof(r.out)) {
            EXPECT_NE(std::find(workrows.begin(), workrows.end(), row), workrows.end()) << row;
            ++rows;
        }
        all += testsupport::slurp(dir, name);
    }
    EXPECT_EQ(logged(), 9u);
    EXPECT_EQ(rows, workrows.size());
    std::ofstream(dir / "all.txt") << all;
    const Result whole = run("analyse --results all.txt " + fake(logmode()));
    EXPECT_EQ(rowsof(whole.out), workrows);
    EXPECT_EQ(logged(), 9u);
}

// --write stores the engine's scores as a save does: the hand-scored book is kept first and
// standard error names the copy; scores that do not change keep nothing. A run that did not
// evaluate every position writes nothing. The book's notes stay as they are.
TEST_F(EngineToolTest, WriteKeepsTheHandScoredBook) {
    book(workbook);
    std::ofstream(dir / "Opening.lib.notes") << "[h8 i9]\n> a comment\n";
    const std::vector<std::uint8_t> handscored = testsupport::readbytes(dir / "Opening.lib");
    const Result failed = run("analyse --write " + fake("crash=3"));
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(has(failed.err, "\"Opening.lib\" was not written: not every position was "
                                "evaluated"))
        << failed.err;
    EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib"), handscored);

    const Result written = run("analyse --write " + fake());
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(rowsof(written.out), workrows);
    EXPECT_TRUE(has(written.err, "the new book drops no line of \"Opening.lib\" and gives 11 "
                                 "moves of it the engine's score instead of their own; the old "
                                 "book was kept as \"Opening.lib.kept-"))
        << written.err;
    EXPECT_TRUE(has(written.err, "wrote the engine's scores of 11 moves into \"Opening.lib\"; 11 "
                                 "of them changed"))
        << written.err;
    const std::vector<std::string> keptcopies = kept();
    ASSERT_EQ(keptcopies.size(), 1u);
    EXPECT_EQ(testsupport::readbytes(dir / keptcopies[0]), handscored);
    std::ifstream notes(dir / "Opening.lib.notes");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "[h8 i9]\n> a comment\n");
    EXPECT_EQ(run("dump").out, "h8:85 i9:75 j10:65 g7:55\nh8:85 g9:75 f10:65\nh8:85 h9:75\n"
                               "j10:85 i9:75 h8:65 g7:55\n");

    const Result same = run("analyse --write " + fake());
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_FALSE(has(same.err, "kept")) << same.err;
    EXPECT_TRUE(has(same.err, "0 of them changed")) << same.err;

    // An engine without win rates leaves the scores alone.
    const Result bare = run("analyse --write " + fake("nowinrate"));
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_TRUE(has(bare.err, "wrote the engine's scores of 0 moves")) << bare.err;
    EXPECT_EQ(run("dump").out, "h8:85 i9:75 j10:65 g7:55\nh8:85 g9:75 f10:65\nh8:85 h9:75\n"
                               "j10:85 i9:75 h8:65 g7:55\n");
}

// --write --only-default gives the engine's scores only to the moves whose score is the one a
// move gets when nothing scores it (50, or --default N, import's --score): every other score is
// someone's and stays, and standard error counts them. The book is kept first as for any score
// it changes.
TEST_F(EngineToolTest, WriteOnlyDefaultScores) {
    book(workbook);
    const Result fifty = run("analyse --write --only-default " + fake());
    EXPECT_EQ(fifty.status, 0) << fifty.err;
    EXPECT_EQ(rowsof(fifty.out), workrows);
    EXPECT_TRUE(has(fifty.err, "wrote the engine's scores of 2 moves into \"Opening.lib\"; 2 of "
                               "them changed; 9 moves with a score other than 50, the default, "
                               "kept theirs\n"))
        << fifty.err;
    EXPECT_EQ(run("dump").out, "h8:85 i9:55 j10:60 g7:40\nh8:85 g9:48 f10:52\nh8:85 h9:75\n"
                               "j10:58 i9:55 h8:52 g7:44\n");
    EXPECT_EQ(kept().size(), 1u);

    book(workbook, "other.lib");
    const Result given = run("analyse --write --only-default --default 52 " + fake() + " other.lib");
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(has(given.err, "2 of them changed; 9 moves with a score other than 52, the "
                               "default, kept theirs"))
        << given.err;
    EXPECT_EQ(run("dump other.lib").out, "h8:50 i9:55 j10:60 g7:40\nh8:50 g9:48 f10:65\n"
                                         "h8:50 h9:50\nj10:58 i9:55 h8:65 g7:44\n");

    struct Usage {
        const char* args;
        const char* message;
    };
    for (const Usage u : {Usage{"--only-default", "--only-default goes with --write"},
                          Usage{"--write --default 52", "--default goes with --only-default"},
                          Usage{"--write --only-default --default 256",
                                "--default takes a score from 0 to 255, not \"256\""}}) {
        const Result r = run(std::string("analyse ") + u.args + " " + fake());
        EXPECT_EQ(r.status, 2) << u.args;
        EXPECT_TRUE(has(r.err, u.message)) << u.args << ": " << r.err;
    }
}

// --write applies the engine's scores to the book as it is at the write: a line another writer
// added while the engine thought stays with its own scores, a score someone changed meanwhile is
// left as they set it (and counted), and every other move gets the engine's score.
TEST_F(EngineToolTest, WriteOverABookChangedMeanwhile) {
    book(workbook);
    const std::string before = run("dump").out;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Its output goes elsewhere than the import's below.
        const std::string command =
            commandline("analyse --write --jobs 1 --time 60000 " +
                            fake(logmode() + " " + q("hold=" + (dir / "go").string())),
                        {}, "analyse.out", "analyse.err");
        ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        ::_exit(127);
    }
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (logged() < 1 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string edited = before;
    edited.replace(edited.find("h8:50 h9:50"), 11, "h8:50 h9:20");
    edited += "a1:7 b2:8\n";
    std::ofstream(dir / "edited.txt") << edited;
    const Result meanwhile = run("import edited.txt");
    EXPECT_EQ(meanwhile.status, 0) << meanwhile.err;
    std::ofstream(dir / "go") << "";
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    const Result written{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                         testsupport::slurp(dir, "analyse.out"),
                         testsupport::slurp(dir, "analyse.err")};
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(rowsof(written.out), workrows);
    EXPECT_EQ(run("dump").out, "h8:85 i9:75 j10:65 g7:55\nh8:85 g9:75 f10:65\nh8:85 h9:20\n"
                               "j10:85 i9:75 h8:65 g7:55\na1:7 b2:8\n");
    EXPECT_TRUE(has(written.err, "wrote the engine's scores of 10 moves into \"Opening.lib\"; 10 "
                                 "of them changed; 1 move whose score was changed while analyse "
                                 "ran kept that score"))
        << written.err;
    const std::vector<std::string> keptcopies = kept();
    ASSERT_EQ(keptcopies.size(), 1u) << written.err;
    EXPECT_EQ(run("dump " + keptcopies[0]).out, edited);
}

// An engine that breaks down on a position is reported with that position and what it did, the
// other positions are evaluated by a fresh engine, and the exit status is 1; one that does not
// start ends the run. Nothing is left running either way.
TEST_F(EngineToolTest, BreakdownsThroughTheTool) {
    book(workbook);
    const Result crash = run("analyse --jobs 2 " + fake("crash=3"));
    EXPECT_EQ(crash.status, 1);
    EXPECT_TRUE(has(crash.err, "(from --engine) failed on h8 i9 j10: was killed by signal 11 "
                               "(Segmentation fault) while thinking about it (its last words on "
                               "standard error: \"fake-engine: crashing on a position of 3 "
                               "stones\")"))
        << crash.err;
    EXPECT_TRUE(has(crash.err, "failed on h8 g9 f10: was killed by signal 11")) << crash.err;
    EXPECT_TRUE(has(crash.err, "7 positions evaluated")) << crash.err;
    EXPECT_TRUE(has(crash.err, "2 failed")) << crash.err;
    std::vector<std::string> rest;
    for (const std::string& row : workrows) {
        if (!has(row, "engine 65")) {
            rest.push_back(row);
        }
    }
    EXPECT_EQ(rowsof(crash.out), rest);

    const auto start = Clock::now();
    const Result hang = run("analyse --jobs 4 --time 100 " + fake("hang=3 stubborn"));
    EXPECT_EQ(hang.status, 1);
    EXPECT_TRUE(has(hang.err, "failed on h8 i9 j10: gave no move within 1125 ms")) << hang.err;
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1125 + 500 + 1500));

    const Result nostart = run("analyse " + fake("exit=3"));
    EXPECT_EQ(nostart.status, 1);
    EXPECT_TRUE(has(nostart.err, "could not be started: exited with status 3 while starting"))
        << nostart.err;
    EXPECT_EQ(nostart.out, "");
}

// An engine that answers a position twice (the second answer at once or 50 ms later) fails on
// that position, named as what it did: no row carries either of its answers, the next position
// never gets the stray one, and --write leaves the book as it was.
TEST_F(EngineToolTest, StrayAnswersMakeNoRow) {
    book(workbook);
    const std::vector<std::uint8_t> before = testsupport::readbytes(dir / "Opening.lib");
    std::vector<std::string> rest;  // the rows of the positions of other than two stones
    for (const std::string& row : workrows) {
        if (!has(row, "engine 75")) {
            rest.push_back(row);
        }
    }
    for (const char* mode : {"twice", "twicelate"}) {
        for (const char* write : {"", "--write "}) {
            const std::string args =
                std::string("analyse --jobs 1 ") + write + fake(std::string(mode) + "=2");
            const Result r = run(args);
            EXPECT_EQ(r.status, 1) << args << "\n" << r.err;
            EXPECT_EQ(rowsof(r.out), rest) << args << "\n" << r.out;
            EXPECT_TRUE(has(r.err, "(from --engine) failed on h8 i9: answered the position twice, "
                                   "\"8,7\" and then \"9,7\""))
                << args << "\n"
                << r.err;
            EXPECT_TRUE(has(r.err, "4 failed")) << args << "\n" << r.err;
            EXPECT_FALSE(has(r.err, "could not be started")) << args << "\n" << r.err;
            EXPECT_EQ(testsupport::readbytes(dir / "Opening.lib"), before) << args;
        }
        const Result eval = run("eval " + fake(std::string(mode) + "=1") + " h8");
        EXPECT_EQ(eval.status, 1) << mode << "\n" << eval.err;
        EXPECT_EQ(eval.out, "");
        EXPECT_TRUE(has(eval.err, "failed on the position: answered the position twice, \"8,7\" "
                                  "and then \"9,7\""))
            << mode << "\n"
            << eval.err;
    }

    // A line printed while the engine had nothing to think about (the other engine hangs on a1)
    // is said as what it is; the answer before it stands.
    book("a1:50 b1:50\n");
    const Result idle = run("analyse --jobs 2 --time 100 " + fake("hang=1 straylate=2"));
    EXPECT_EQ(idle.status, 1) << idle.err;
    EXPECT_EQ(idle.out, "a1:50 b1:50  engine 75  best h8\n");
    EXPECT_TRUE(has(idle.err, "failed on a1: gave no move within 1125 ms")) << idle.err;
    EXPECT_TRUE(has(idle.err, "(from --engine) printed \"0,0\" unasked, and was stopped; the "
                              "answers it gave before stand"))
        << idle.err;
    EXPECT_FALSE(has(idle.err, "could not be started")) << idle.err;
}

// Nothing an engine starts outlives eval, analyse or the tool's Ctrl+C: children in its process
// group, in a session of their own, detached as a daemon is, all ignoring SIGTERM, whether the
// engine ends well or crashes. The tool is their reaper while engines run, ends them and reaps
// them.
TEST_F(EngineToolTest, WhatAnEngineStartsIsReapedToo) {
    book(workbook);
    const std::string marker = "marker=" + dir.path().string();
    const auto nothingleft = [&](const std::string& what) {
        const std::vector<pid_t> left = testsupport::children();
        EXPECT_EQ(left, std::vector<pid_t>{}) << what << ": " << describe(left);
        EXPECT_EQ(testsupport::processeswith(marker), std::vector<pid_t>{}) << what;
        testsupport::reapleftovers();
    };
    for (const char* child : {"spawn", "setsid", "daemon"}) {
        for (const char* crash : {"", " crash=3"}) {
            const std::string modes = std::string(child) + crash + " " + marker;
            const Result r = run("analyse --jobs 2 " + fake(modes));
            EXPECT_EQ(r.status, *crash == '\0' ? 0 : 1) << r.err;
            nothingleft("analyse " + modes);
        }
        const Result eval = run("eval " + fake(std::string(child) + " " + marker) + " h8");
        EXPECT_EQ(eval.status, 0) << eval.err;
        nothingleft(std::string("eval ") + child);

        // Ctrl+C while every engine thinks.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string command = commandline(
                "analyse --jobs 2 " + fake(std::string(child) + " slow=5000 " + marker), {});
            ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            ::_exit(127);
        }
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (testsupport::processeswith(marker).size() < 4 && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(::kill(pid, SIGINT), 0);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        EXPECT_EQ(collect(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1).status, 130);
        nothingleft(std::string("Ctrl+C ") + child);
    }
}

// The engine's folder goes with it. A tool killed with SIGKILL cannot remove it; the next run
// removes the folders of owners no longer running, and only those: a live owner's, the folders
// of other names, a file or a link of that name stay. So does a folder whose pid is dead here but
// that is locked: its owner runs in another pid namespace (a container, or a test in one).
TEST_F(EngineToolTest, FoldersOfDeadRunsAreRemoved) {
    book(workbook);
    const std::filesystem::path tmp = dir / "tmp";
    std::filesystem::create_directory(tmp);
    const std::string tmpdir = "TMPDIR=" + tmp.string();
    const Result r = run("eval " + fake() + " h8", {tmpdir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::entries(tmp), std::vector<std::string>{});

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string command =
            commandline("analyse --jobs 1 " +
                            fake("hang=1 " + logmode() + " where=" + (dir / "where").string()),
                        {tmpdir});
        ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        ::_exit(127);
    }
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (logged() < 1 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    collect(0);
    const std::string left = rowsof(testsupport::slurp(dir, "where")).at(0);
    EXPECT_EQ(std::filesystem::path(left).parent_path(), tmp);
    EXPECT_TRUE(std::filesystem::is_directory(left));
    testsupport::reapleftovers();

    // A dead owner: a child that has ended and been reaped.
    const pid_t dead = ::fork();
    if (dead == 0) {
        ::_exit(0);
    }
    ::waitpid(dead, nullptr, 0);
    const std::string live = std::to_string(::getpid());
    const std::string gone = std::to_string(dead);
    std::filesystem::create_directory(tmp / ("opening-engine-" + gone + "-aB3xYz"));
    std::ofstream(tmp / ("opening-engine-" + gone + "-aB3xYz") / "left") << "by the engine\n";
    for (const std::string& name : std::vector<std::string>{
             "opening-engine-" + live + "-aB3xYz", "opening-engine-aB3xYz",
             "opening-engines-" + gone, "opening-engine-" + gone + "-aB3xY", "other-" + gone,
             "opening-engine-" + gone + "-locked"}) {
        std::filesystem::create_directory(tmp / name);
    }
    const int held = ::open((tmp / ("opening-engine-" + gone + "-locked")).c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);
    std::ofstream(tmp / ("opening-engine-" + gone + "-file00")) << "a file\n";
    std::filesystem::create_directory_symlink(tmp / ("other-" + gone),
                                              tmp / ("opening-engine-" + gone + "-link00"));
    const std::vector<std::string> kept = {"opening-engine-" + gone + "-aB3xY",
                                           "opening-engine-" + gone + "-file00",
                                           "opening-engine-" + gone + "-locked",
                                           "opening-engine-" + gone + "-link00",
                                           "opening-engine-" + live + "-aB3xYz",
                                           "opening-engine-aB3xYz",
                                           "opening-engines-" + gone,
                                           "other-" + gone};
    const Result next = run("eval " + fake() + " h8", {tmpdir});
    EXPECT_EQ(next.status, 0) << next.err;
    std::vector<std::string> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(testsupport::entries(tmp), sorted);
    EXPECT_FALSE(std::filesystem::exists(left));
    ::close(held);
}

// A closed standard output (a pager quit early) is a message, never a death by SIGPIPE; the
// engines are stopped all the same.
TEST_F(EngineToolTest, ClosedOutputStopsTheRun) {
    book(workbook);
    const std::string command = "cd " + q(dir.path().string()) +
                                " && { HOME=" + q((dir / "home").string()) + " " +
                                q(OPENING_BOOK_EXE) + " analyse --jobs 1 " + fake("slow=100") +
                                " 2> stderr; echo $? > status; } | head -c 1 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testsupport::slurp(dir, "status"), "1\n");
    EXPECT_TRUE(has(testsupport::slurp(dir, "stderr"), "cannot write standard output: Broken pipe"))
        << testsupport::slurp(dir, "stderr");
}

// The real engine: the same rows whatever the number of engines, every time, and eval agrees with
// analyse on a position.
TEST_F(EngineToolTest, RealEngine) {
    if (!std::filesystem::exists(OPENING_TEST_ENGINE)) {
        GTEST_SKIP() << "skipped: no engine (" << OPENING_TEST_ENGINE << ")";
    }
    book(workbook);
    const std::string engine = "--nodes 20000 --engine " + q(OPENING_TEST_ENGINE);
    const Result one = run("analyse --jobs 1 " + engine);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::vector<std::string> rows = rowsof(one.out);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(run("analyse --jobs 4 " + engine).out, one.out);
    // h8 i9 j10 and j10 i9 h8 are one position.
    EXPECT_EQ(rows[2].substr(rows[2].find("  engine")), rows[9].substr(rows[9].find("  engine")));
    const Result eval = run("eval " + engine + " 'h8 i9 j10'");
    ASSERT_EQ(eval.status, 0) << eval.err;
    const std::string score = rows[2].substr(rows[2].find("  engine") + 2);
    EXPECT_TRUE(eval.out.starts_with(score + "  line ")) << eval.out << " against " << rows[2];
}

// The real engine under INFO rule 4: black to move after h8 a1 j8 a2 i10 o1 i11 o15 wins in
// freestyle with the double three i8, which renju forbids, so its move differs (pinned by the
// node limit, under which it answers the same every time) and is no forbidden point.
TEST_F(EngineToolTest, RealEngineUnderRenju) {
    if (!std::filesystem::exists(OPENING_TEST_ENGINE)) {
        GTEST_SKIP() << "skipped: no engine (" << OPENING_TEST_ENGINE << ")";
    }
    const std::string position = "'h8 a1 j8 a2 i10 o1 i11 o15'";
    const std::string engine = "--nodes 20000 --engine " + q(OPENING_TEST_ENGINE);
    const auto best = [&](const std::string& rule) {
        const Result r = run("eval " + engine + " --rule " + rule + " " + position);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.ends_with("  rule " + rule + "\n")) << r.out;
        const std::size_t at = r.out.find("  best ");
        return at == std::string::npos ? std::string()
                                       : r.out.substr(at + 7, r.out.find(' ', at + 7) - at - 7);
    };
    const Result forbidden = run("forbidden " + position);
    ASSERT_EQ(forbidden.out, "i8\n");
    EXPECT_EQ(best("freestyle"), "i8");
    EXPECT_EQ(best("renju"), "i9");
}

}  // namespace
