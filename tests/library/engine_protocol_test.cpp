// SPDX-License-Identifier: GPL-3.0-or-later
// The engine client's text: the Gomocup conversation, the engine's cells, scores and fives, the
// splitting of engine commands and where they come from, the results file, and which positions
// an analysis asks about.

#include "library/engine/analysis_plan.h"
#include "library/engine/engine_command.h"
#include "library/engine/engine_results.h"
#include "library/engine/gomocup.h"
#include "library/exchange/book_text.h"

#include "support/children.h"
#include "support/outline_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace engine = library::engine;
using engine::Conversation;
using Event = Conversation::Event;

using testsupport::cellsof;

std::string labels(const std::vector<std::uint8_t>& cells) {
    std::string text;
    for (const std::uint8_t cell : cells) {
        text += (text.empty() ? "" : " ") + std::string(library::celltext(cell));
    }
    return text;
}

// A conversation brought to ready: START answered, ABOUT answered (and, with a rule, the ABOUT
// after INFO rule).
Conversation readyconversation(const engine::Limits& limits = {}) {
    Conversation talk(limits);
    EXPECT_EQ(talk.begin(), "START 15\n");
    EXPECT_EQ(talk.feed("OK"), Event::none);
    if (limits.rule) {
        EXPECT_EQ(talk.feed("name=\"e\", version=\"1\""), Event::none);
    }
    EXPECT_EQ(talk.feed("name=\"e\", version=\"1\""), Event::ready);
    (void)talk.output();
    return talk;
}

// The commands follow the protocol in order, each only after the answer to the one before: the
// settings after OK, the board after ABOUT's answer; rows in move order, 1 for the side to move.
TEST(Conversation, SpeaksTheProtocolInOrder) {
    Conversation talk(engine::Limits{500, 20000});
    EXPECT_EQ(talk.begin(), "START 15\n");
    EXPECT_EQ(talk.output(), "");
    EXPECT_EQ(talk.feed("MESSAGE starting"), Event::none);
    EXPECT_EQ(talk.output(), "");
    EXPECT_EQ(talk.feed("OK"), Event::none);
    EXPECT_EQ(talk.output(), "INFO timeout_match 0\nINFO timeout_turn 500\nINFO max_node 20000\n"
                             "INFO show_detail 2\nYXHASHCLEAR\nABOUT\n");
    EXPECT_EQ(talk.phase(), Conversation::Phase::probing);
    EXPECT_EQ(talk.feed("MESSAGE Transposition table cleared."), Event::none);
    EXPECT_EQ(talk.feed("name=\"Rapfi\", version=\"0.43\""), Event::ready);
    EXPECT_EQ(talk.about(), "name=\"Rapfi\", version=\"0.43\"");
    EXPECT_TRUE(talk.clearshash());

    // Three stones: white to move, so the black stones are the other side's (2).
    EXPECT_EQ(talk.ask(cellsof("h8 i7 h7")), "YXHASHCLEAR\nBOARD\n7,7,2\n8,8,1\n7,8,2\nDONE\n");
    for (const char* line :
         {"INFO PV 0", "INFO WINRATE 0.5", "INFO BESTLINE 8,7", "INFO WINRATE 0.345247",
          "INFO BESTLINE 7,6 8,6 6,7", "INFO PV DONE", "MESSAGE Bestline H7 I7", "DEBUG x"}) {
        EXPECT_EQ(talk.feed(line), Event::none) << line;
    }
    EXPECT_EQ(talk.feed("7,6\r"), Event::moved);
    EXPECT_EQ(talk.output(), "ABOUT\n");
    EXPECT_EQ(talk.feed("name=\"Rapfi\", version=\"0.43\""), Event::answered);
    EXPECT_EQ(library::celltext(talk.answer().best), "h9");
    ASSERT_TRUE(talk.answer().winrate);
    EXPECT_DOUBLE_EQ(*talk.answer().winrate, 0.345247);
    EXPECT_EQ(labels(talk.answer().line), "h9 i9 g8");
    EXPECT_EQ(talk.phase(), Conversation::Phase::ready);

    // Two stones: black to move; the answer of one position never leaks into the next.
    EXPECT_EQ(talk.ask(cellsof("a1 o15")), "YXHASHCLEAR\nBOARD\n0,14,1\n14,0,2\nDONE\n");
    EXPECT_EQ(talk.feed("7,7"), Event::moved);
    EXPECT_EQ(talk.feed("name=\"Rapfi\", version=\"0.43\""), Event::answered);
    EXPECT_FALSE(talk.answer().winrate);
    EXPECT_TRUE(talk.answer().line.empty());

    // A rule given (freestyle too: an engine's own default may be another) comes before each
    // position as INFO rule with the protocol's number.
    for (const auto& [rule, number] :
         {std::pair{core::Rule::freestyle, 0}, std::pair{core::Rule::standard, 1},
          std::pair{core::Rule::renju, 4}}) {
        Conversation ruled = readyconversation(engine::Limits{1000, 0, rule});
        EXPECT_EQ(ruled.ask(cellsof("h8")),
                  "INFO rule " + std::to_string(number) + "\nYXHASHCLEAR\nBOARD\n7,7,2\nDONE\n");
        EXPECT_EQ(ruled.feed("7,6"), Event::moved);
        EXPECT_EQ(ruled.feed("name=\"e\", version=\"1\""), Event::answered);
        EXPECT_EQ(ruled.ask(cellsof("a1")),
                  "INFO rule " + std::to_string(number) + "\nYXHASHCLEAR\nBOARD\n0,14,2\nDONE\n");
    }

    // Without a node limit no max_node is sent.
    Conversation timed(engine::Limits{250, 0});
    (void)timed.begin();
    timed.feed("OK");
    EXPECT_EQ(timed.output().find("max_node"), std::string::npos);
}

// An engine that answers YXHASHCLEAR with UNKNOWN or ERROR is never sent it again.
TEST(Conversation, LeavesOutYxhashclearWhenUnknown) {
    for (const char* refusal : {"UNKNOWN YXHASHCLEAR", "ERROR unknown command"}) {
        Conversation talk(engine::Limits{});
        (void)talk.begin();
        talk.feed("OK");
        EXPECT_EQ(talk.feed(refusal), Event::none);
        EXPECT_EQ(talk.feed("name=\"old\""), Event::ready);
        EXPECT_FALSE(talk.clearshash());
        EXPECT_EQ(talk.ask(cellsof("h8")), "BOARD\n7,7,2\nDONE\n") << refusal;
    }
}

// A rule is told once more at the start, fenced by ABOUT, so that an engine that does not play it
// says so before any position: its ERROR or UNKNOWN there refuses the rule and ends the start; an
// engine that knows it, or ignores INFO keys it does not know, is then ready.
TEST(Conversation, TellsTheRuleAtTheStart) {
    using Fault = Conversation::Fault;
    for (const auto& [rule, number] :
         {std::pair{core::Rule::freestyle, 0}, std::pair{core::Rule::renju, 4}}) {
        Conversation talk(engine::Limits{1000, 0, rule});
        (void)talk.begin();
        talk.feed("OK");
        EXPECT_EQ(talk.output(), "INFO timeout_match 0\nINFO timeout_turn 1000\n"
                                 "INFO show_detail 2\nYXHASHCLEAR\nABOUT\n");
        EXPECT_EQ(talk.feed("name=\"e\""), Event::none);
        EXPECT_EQ(talk.output(), "INFO rule " + std::to_string(number) + "\nABOUT\n");
        EXPECT_EQ(talk.phase(), Conversation::Phase::ruling);
        EXPECT_EQ(talk.feed("MESSAGE rule set"), Event::none);
        EXPECT_EQ(talk.feed("OK"), Event::none);
        EXPECT_EQ(talk.feed("name=\"e\""), Event::ready);
        EXPECT_EQ(talk.output(), "");
    }
    struct Case {
        const char* line;
        Fault kind;
        const char* fault;
    };
    const Case cases[] = {
        {"ERROR Unknown rule id: 4. Rule is reset to freestyle...", Fault::refusedrule,
         "refused INFO rule 4 (renju): \"ERROR Unknown rule id: 4. Rule is reset to freestyle"},
        {"UNKNOWN INFO", Fault::refusedrule, "refused INFO rule 4 (renju): \"UNKNOWN INFO\""},
        {"7,7", Fault::unasked, "printed \"7,7\" unasked"},
    };
    for (const Case& c : cases) {
        Conversation talk(engine::Limits{1000, 0, core::Rule::renju});
        (void)talk.begin();
        talk.feed("OK");
        talk.feed("name=\"e\"");
        EXPECT_EQ(talk.feed(c.line), Event::failed) << c.line;
        EXPECT_EQ(talk.faultkind(), c.kind) << c.line;
        EXPECT_NE(talk.fault().find(c.fault), std::string::npos) << talk.fault();
        EXPECT_STREQ(talk.waitingfor(), "nothing") << c.line;
    }
    Conversation waiting(engine::Limits{1000, 0, core::Rule::standard});
    (void)waiting.begin();
    waiting.feed("OK");
    waiting.feed("name=\"e\"");
    EXPECT_STREQ(waiting.waitingfor(), "its answer to ABOUT after INFO rule");
}

// Whatever breaks the protocol is a fault that says what the engine printed, and of which kind
// (the window words each kind itself).
TEST(Conversation, FaultsSayWhatTheEnginePrinted) {
    using Fault = Conversation::Fault;
    struct Case {
        const char* name;
        bool atstart;
        const char* line;
        const char* fault;
        Fault kind;
    };
    const std::vector<Case> cases = {
        {"start refused", true, "ERROR no such board", "refused START 15: \"ERROR no such board\"",
         Fault::refusedstart},
        {"start garbage", true, "hello", "answered START 15 with \"hello\", not OK", Fault::notok},
        {"start OK and more", true, "OK foo", "answered START 15 with \"OK foo\", not OK",
         Fault::notok},
        {"refused", false, "ERROR bad coordinate", "refused the position: \"ERROR bad coordinate\"",
         Fault::refusedposition},
        {"unknown", false, "UNKNOWN BOARD", "refused the position: \"UNKNOWN BOARD\"",
         Fault::refusedposition},
        {"garbage", false, "banana", "answered the position with \"banana\", which is no move",
         Fault::nomove},
        {"off the board", false, "15,3", "with \"15,3\", which is no move", Fault::nomove},
        {"negative", false, "-1,3", "which is no move", Fault::nomove},
        {"three numbers", false, "7,7,1", "which is no move", Fault::nomove},
        {"taken", false, "7,7", "with \"7,7\", a cell that already holds a stone",
         Fault::takencell},
        {"control bytes", false, "\x01\x02", "with \"\\x01\\x02\", which is no move",
         Fault::nomove},
    };
    for (const Case& c : cases) {
        Conversation talk(engine::Limits{});
        (void)talk.begin();
        if (!c.atstart) {
            talk.feed("OK");
            talk.feed("name=\"e\"");
            (void)talk.ask(cellsof("h8"));
        }
        EXPECT_EQ(talk.faultkind(), Fault::none) << c.name;
        EXPECT_EQ(talk.feed(std::string(c.line) + " \r"), Event::failed) << c.name;
        EXPECT_EQ(talk.phase(), Conversation::Phase::failed) << c.name;
        EXPECT_NE(talk.fault().find(c.fault), std::string::npos) << c.name << ": " << talk.fault();
        EXPECT_EQ(talk.faultkind(), c.kind) << c.name;
        EXPECT_EQ(talk.faultline(), c.line) << c.name;
    }
    // A move printed while nothing was asked is garbage too.
    Conversation talk = readyconversation();
    EXPECT_EQ(talk.feed("7,7"), Event::failed);
    EXPECT_NE(talk.fault().find("unasked"), std::string::npos) << talk.fault();
    EXPECT_EQ(talk.faultkind(), Fault::unasked);
}

// Each answer is fenced: after the move comes ABOUT, and the answer counts only once ABOUT's answer
// (the same line as at the start) closes the question. A second move before it, or any other
// line that is no remark, is a fault of the engine, so no line is ever taken as the answer to
// a later position; an engine that answers twice has no answer.
TEST(Conversation, FencesEachQuestion) {
    Conversation talk = readyconversation();
    EXPECT_EQ(talk.ask(cellsof("h8")), "YXHASHCLEAR\nBOARD\n7,7,2\nDONE\n");
    EXPECT_EQ(talk.feed("INFO WINRATE 0.3"), Event::none);
    EXPECT_EQ(talk.feed("8,7"), Event::moved);
    EXPECT_EQ(talk.output(), "ABOUT\n");
    EXPECT_EQ(talk.phase(), Conversation::Phase::fencing);
    for (const char* remark : {"MESSAGE done", "INFO PV 0", "DEBUG x", "OK", ""}) {
        EXPECT_EQ(talk.feed(remark), Event::none) << remark;
    }
    EXPECT_EQ(talk.feed("name=\"e\", version=\"1\""), Event::answered);
    EXPECT_EQ(library::celltext(talk.answer().best), "i8");
    EXPECT_EQ(talk.answer().winrate, 0.3);
    EXPECT_EQ(talk.phase(), Conversation::Phase::ready);
    EXPECT_EQ(talk.output(), "");

    using Fault = Conversation::Fault;
    struct Case {
        const char* stray;
        Fault kind;
        const char* fault;
    };
    const std::vector<Case> cases = {
        {"9,7", Fault::twice, "answered the position twice, \"8,7\" and then \"9,7\""},
        {"8,7", Fault::twice, "answered the position twice, \"8,7\" and then \"8,7\""},
        {"ERROR late", Fault::strayline,
         "printed \"ERROR late\" after its move \"8,7\", before its answer to ABOUT"},
        {"name=\"other\"", Fault::strayline,
         "printed \"name=\"other\"\" after its move \"8,7\", before its answer to ABOUT"},
    };
    for (const Case& c : cases) {
        Conversation strayed = readyconversation();
        (void)strayed.ask(cellsof("h8"));
        EXPECT_EQ(strayed.feed("INFO WINRATE 0.1"), Event::none);
        EXPECT_EQ(strayed.feed("8,7"), Event::moved);
        EXPECT_EQ(strayed.feed("INFO WINRATE 0.9"), Event::none);
        EXPECT_EQ(strayed.feed(c.stray), Event::failed) << c.stray;
        EXPECT_EQ(strayed.faultkind(), c.kind) << c.stray;
        EXPECT_EQ(strayed.fault(), c.fault) << c.stray;
        EXPECT_EQ(strayed.faultline(), c.stray);
        EXPECT_EQ(strayed.firstanswer(), "8,7");
        // Nothing after the fault counts: not even the fence's own answer.
        EXPECT_EQ(strayed.feed("name=\"e\", version=\"1\""), Event::none) << c.stray;
    }
}

// The extensions are optional: a win rate or a line that does not read is not given, a line stops
// at its first cell that cannot be played, and a line that does not begin with the move is an
// earlier search's and is dropped.
TEST(Conversation, ReadsExtensionsWhereTheyMakeSense) {
    struct Case {
        std::vector<std::string> info;
        std::optional<double> winrate;
        const char* line;
        const char* bad = "";  // the win rate given that is none
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, ""},
        {{"INFO WINRATE 1"}, 1.0, ""},
        {{"INFO WINRATE 0"}, 0.0, ""},
        {{"INFO WINRATE 1.5"}, std::nullopt, "", "1.5"},
        {{"INFO WINRATE -0.1"}, std::nullopt, "", "-0.1"},
        {{"INFO WINRATE -3"}, std::nullopt, "", "-3"},
        {{"INFO WINRATE inf"}, std::nullopt, "", "inf"},
        {{"INFO WINRATE abc"}, std::nullopt, "", "abc"},
        {{"INFO WINRATE 0.3", "INFO WINRATE nan"}, std::nullopt, "", "nan"},
        {{"INFO WINRATE nan", "INFO WINRATE 0.3"}, 0.3, ""},
        {{"info winrate 0.25"}, 0.25, ""},
        {{"INFO BESTLINE 8,7 9,7 x 10,7"}, std::nullopt, "i8 j8"},
        {{"INFO BESTLINE 8,7 7,7 9,7"}, std::nullopt, "i8"},  // 7,7 holds a stone
        {{"INFO BESTLINE 8,7 8,7"}, std::nullopt, "i8"},      // a cell twice
        {{"INFO BESTLINE 9,7 8,7"}, std::nullopt, ""},        // not from the move on
        {{"INFO BESTLINE 8,7 9,7", "INFO BESTLINE 8,7"}, std::nullopt, "i8"},
    };
    for (const Case& c : cases) {
        Conversation talk = readyconversation();
        (void)talk.ask(cellsof("h8"));
        for (const std::string& line : c.info) {
            EXPECT_EQ(talk.feed(line), Event::none) << line;
        }
        ASSERT_EQ(talk.feed("8,7"), Event::moved);
        ASSERT_EQ(talk.feed("name=\"e\", version=\"1\""), Event::answered);
        EXPECT_EQ(talk.answer().winrate, c.winrate) << testing::PrintToString(c.info);
        EXPECT_EQ(talk.answer().badwinrate, c.bad) << testing::PrintToString(c.info);
        EXPECT_EQ(labels(talk.answer().line), c.line) << testing::PrintToString(c.info);
    }
}

// The engine's x,y run from the top-left corner; our rows count from the bottom. Proved on the
// four corners, both ways.
TEST(EngineCells, CornersBothWays) {
    struct Case {
        const char* label;
        const char* engine;
    };
    for (const Case& c : {Case{"a1", "0,14"}, Case{"o1", "14,14"}, Case{"a15", "0,0"},
                          Case{"o15", "14,0"}, Case{"h8", "7,7"}, Case{"h9", "7,6"}}) {
        const std::uint8_t cell = cellsof(c.label)[0];
        EXPECT_EQ(engine::enginecell(cell), c.engine);
        const auto back = engine::parseenginecell(c.engine);
        ASSERT_TRUE(back) << c.engine;
        EXPECT_EQ(library::celltext(*back), c.label);
    }
    for (const char* bad : {"", "7", "7,", ",7", "15,0", "0,15", "a,b", "7;7", "007,7", "7,7,7"}) {
        EXPECT_FALSE(engine::parseenginecell(bad)) << bad;
    }
    EXPECT_TRUE(engine::parseenginecell(" 7 , 6 "));
}

// The score is for the player who made the last move: the side to move's win rate turned round.
TEST(Scores, TurnTheWinRateRound) {
    EXPECT_EQ(engine::scoreforlastmove(0.0), 100);
    EXPECT_EQ(engine::scoreforlastmove(1.0), 0);
    EXPECT_EQ(engine::scoreforlastmove(0.3396), 66);
    EXPECT_EQ(engine::scoreforlastmove(0.345247), 65);
    EXPECT_EQ(engine::scoreforlastmove(0.5), 50);
    EXPECT_EQ(engine::scoreforlastmove(0.994), 1);
    // The engine's own move keeps the side to move's win rate.
    EXPECT_EQ(engine::scoreofmove(0.0), 0);
    EXPECT_EQ(engine::scoreofmove(0.3396), 34);
    EXPECT_EQ(engine::scoreofmove(0.994), 99);
    EXPECT_EQ(engine::scoreofmove(1.0), 100);
}

// Five or more in a row through the last move, of the last mover's colour, in any of the four
// directions; the other colour's five, or four, is none.
TEST(Scores, FiveInARowThroughTheLastMove) {
    struct Case {
        const char* moves;
        bool five;
    };
    const std::vector<Case> cases = {
        {"a1 a15 b1 b15 c1 c15 d1 d15 e1", true},         // row, from the corner
        {"e1 a15 b1 b15 c1 c15 d1 d15 a1", true},         // the last stone at the end
        {"a1 a15 b1 b15 d1 d15 e1 e15 c1", true},         // the last stone in the middle
        {"h8 a15 i9 a14 j10 a13 k11 a12 l12", true},      // diagonal
        {"h8 a15 g9 a14 f10 a13 e11 a12 d12", true},      // the other diagonal
        {"a1 o15 a2 o14 a3 o13 a4 o12 a5", true},         // column
        {"a1 a15 b1 b15 c1 c15 d1 d15 f1 e15 e1", true},  // six
        {"a1 a15 b1 b15 c1 c15 d1 h8", false},            // four
        {"a1 a15 b1 b15 c1 c15 d1 d15 e1 o1", false},     // black's five, but white moved last
        {"a1 h8 b1 h9 c1 h10 d1 h11 m1 h12", true},       // white's five, white last
        {"k1 a15 l1 b15 m1 c15 n1 d15 o1", true},         // at the right edge
        {"l1 a15 m1 b15 n1 c15 o1 d15 a2", false},        // no wrap round the edge
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::lastmovemakesfive(cellsof(c.moves)), c.five) << c.moves;
    }
    // The first move that made five, wherever it is in the line.
    EXPECT_EQ(engine::firstfive(cellsof("a1 a15 b1 b15 c1 c15 d1 d15 e1")), 9u);
    EXPECT_EQ(engine::firstfive(cellsof("a1 a15 b1 b15 c1 c15 d1 d15 e1 h8 o1")), 9u);
    EXPECT_EQ(engine::firstfive(cellsof("a1 a15 b1 b15 c1 c15 d1 h8")), std::nullopt);
    EXPECT_EQ(engine::firstfive(cellsof("")), std::nullopt);
}

// Under another rule the five is that rule's: six is none in standard, and in renju none for
// black but one for white.
TEST(Scores, FiveUnderEachRule) {
    const std::vector<std::uint8_t> blacksix = cellsof("a1 a15 b1 b15 c1 c15 d1 d15 f1 e15 e1");
    const std::vector<std::uint8_t> whitesix = cellsof("a15 a1 c15 b1 e15 c1 g15 d1 i15 f1 k15 e1");
    EXPECT_FALSE(engine::lastmovemakesfive(blacksix, core::Rule::standard));
    EXPECT_FALSE(engine::lastmovemakesfive(blacksix, core::Rule::renju));
    EXPECT_FALSE(engine::lastmovemakesfive(whitesix, core::Rule::standard));
    EXPECT_TRUE(engine::lastmovemakesfive(whitesix, core::Rule::renju));
}

// The game ends at the first five that wins under the rule and, under renju, at black's first
// move onto a forbidden point (judged on the stones before it, so an exact five made on a double
// three wins); nothing after either counts.
TEST(Scores, WhereTheGameEnds) {
    using core::Forbidden;
    using core::Rule;
    struct Case {
        const char* moves;
        Rule rule;
        std::optional<std::size_t> move;
        Forbidden foul;
    };
    const char* const doublethree = "h8 a1 j8 a2 i10 a3 i11 a5 i8";
    const char* const blacksix = "a1 h8 b1 h9 c1 h10 e1 h11 f1 h13 d1";
    const char* const fivethree = "h8 a1 j8 a3 j9 a5 k10 a7 i9 a9 i10 a11 i11 a13 i12 a15 i8";
    const char* const whitesix = "a1 h8 b1 h9 c1 h10 a3 h11 b3 h13 c3 h12";
    const Case cases[] = {
        {doublethree, Rule::renju, 9, Forbidden::doublethree},
        {doublethree, Rule::freestyle, std::nullopt, Forbidden::no},
        {"h8 a1 j8 a2 i10 a3 i11 a5 i8 o15 o1", Rule::renju, 9, Forbidden::doublethree},
        {blacksix, Rule::renju, 11, Forbidden::overline},
        {blacksix, Rule::standard, std::nullopt, Forbidden::no},
        {blacksix, Rule::freestyle, 11, Forbidden::no},
        {fivethree, Rule::renju, 17, Forbidden::no},
        {whitesix, Rule::renju, 12, Forbidden::no},
        {whitesix, Rule::standard, std::nullopt, Forbidden::no},
        // White may play where black may not.
        {"h8 a1 j8 a2 i10 a3 i11 a5 o15 i8", Rule::renju, std::nullopt, Forbidden::no},
        {"", Rule::renju, std::nullopt, Forbidden::no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moves) + " under " + std::string(core::rulename(c.rule)));
        const auto end = engine::firstend(cellsof(c.moves), c.rule);
        ASSERT_EQ(end.has_value(), c.move.has_value());
        if (end) {
            EXPECT_EQ(end->move, *c.move);
            EXPECT_EQ(end->foul, c.foul);
        }
    }
}

// Commands split as documented: blanks separate, quotes and backslashes keep, nothing of a shell
// is interpreted; what cannot be split is refused with the reason.
TEST(EngineCommand, SplitsWithoutAShell) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* command;
        Words words;
    };
    const std::vector<Case> cases = {
        {"pbrain-rapfi", {"pbrain-rapfi"}},
        {"  /opt/e/pbrain  --threads\t1\n", {"/opt/e/pbrain", "--threads", "1"}},
        {"'/my engines/pbrain' x", {"/my engines/pbrain", "x"}},
        {"\"/my engines/pbrain\"", {"/my engines/pbrain"}},
        {"/my\\ engines/pbrain", {"/my engines/pbrain"}},
        {"a'b c'd", {"ab cd"}},
        {"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
        {"'it\\'", {"it\\"}},
        {"'a\\\\b'", {"a\\\\b"}},
        {"'' x", {"", "x"}},
        {"e $HOME ~ *.lib a;b c|d >out `x` $(y)",
         {"e", "$HOME", "~", "*.lib", "a;b", "c|d", ">out", "`x`", "$(y)"}},
        {"", {}},
        {" \n ", {}},
    };
    for (const Case& c : cases) {
        const auto split = engine::splitcommand(c.command);
        ASSERT_TRUE(std::holds_alternative<Words>(split)) << c.command;
        EXPECT_EQ(std::get<Words>(split), c.words) << c.command;
    }
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"'open", "the quote (') at character 1 is not closed"},
        {"a \"open", "the quote (\") at character 3 is not closed"},
        {"trailing\\", "it ends in a backslash"},
        {std::string("a\0b", 3), "it holds a NUL byte"},
    };
    for (const auto& [command, reason] : refused) {
        const auto split = engine::splitcommand(command);
        ASSERT_TRUE(std::holds_alternative<engine::SplitFault>(split)) << command;
        EXPECT_EQ(engine::describe(std::get<engine::SplitFault>(split)), reason);
    }
}

// A word quoted for a command splits back into itself, quoted only where it must be (a # first
// would make a setting file's line a remark); a new program replaces the first word as written
// and keeps the rest exactly.
TEST(EngineCommand, ProgramReplacedWordForWord) {
    for (const std::string word : {"pbrain", "/opt/my engines/pbrain", "it's", "say \"hi\" \\",
                                   "#engine", "a#b", "", "tab\tin", "$HOME;x"}) {
        const std::string quoted = engine::quoteword(word);
        const auto split = engine::splitcommand(quoted + " next");
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(split)) << quoted;
        EXPECT_EQ(std::get<std::vector<std::string>>(split),
                  (std::vector<std::string>{word, "next"}))
            << quoted;
    }
    EXPECT_EQ(engine::quoteword("/opt/e/pbrain"), "/opt/e/pbrain");
    EXPECT_EQ(engine::quoteword("a#b"), "a#b");
    EXPECT_EQ(engine::quoteword("#e"), "'#e'");
    EXPECT_EQ(engine::quoteword("it's"), "\"it's\"");
    struct Case {
        const char* command;
        const char* program;
        const char* result;
    };
    for (const Case& c : std::vector<Case>{
             {"old --threads 1  'a b'", "/new/e", "/new/e --threads 1  'a b'"},
             {"  'my old/e'\tx", "/new e/p", "'/new e/p'\tx"},
             {"\"q \\\" e\" y", "p", "p y"},
             {"", "/new/e", "/new/e"},
             {"   ", "/new/e", "/new/e"},
             {"'open x", "/new/e", "/new/e"},
             {"old", "it's", "\"it's\""},
         }) {
        EXPECT_EQ(engine::withprogram(c.command, c.program), c.result) << c.command;
    }
}

// A setting file's lines: remarks, the command (every other line, even one that looks almost
// like a setting), and the settings, the last of a key counting; a value that does not read is
// reported with its line and passed over.
TEST(EngineSettings, ReadFromTheirLines) {
    using S = engine::EngineSettings;
    struct Case {
        std::string text;
        std::string command;
        S settings;
        std::optional<engine::SettingFault> bad;
    };
    const core::Rule renju = core::Rule::renju;
    const std::vector<Case> cases = {
        {"e x\ntime = 500\n", "e x\n", S{500, {}, {}}, {}},
        {"\xEF\xBB\xBFtime=5\r\nnodes\t=  20000 \r\nrule =renju\r\n# e\r\ne\r\n",
         "e\r\n",
         S{5, 20000, renju},
         {}},
        {"e\n  time=1\ntime = 2\n", "e\n", S{2, {}, {}}, {}},
        {"e\ntimeout = 5\ntime\n", "e\ntimeout = 5\ntime\n", S{}, {}},
        {"e\nTime = 5\n'time' = 5\nrules = renju\n",
         "e\nTime = 5\n'time' = 5\nrules = renju\n",
         S{},
         {}},
        {"# time = 5\n", "", S{}, {}},
        {"e\ntime = fast\nnodes = 7\n", "e\n", S{{}, 7, {}},
         engine::SettingFault{2, "time", "fast"}},
        {"time = 86400001\n", "", S{}, engine::SettingFault{1, "time", "86400001"}},
        {"time = 86400000\nnodes = 1125899906842624\n",
         "",
         S{86400000, std::int64_t{1} << 50, {}},
         {}},
        {"nodes = 1125899906842625\n", "", S{},
         engine::SettingFault{1, "nodes", "1125899906842625"}},
        {"nodes = 0\n", "", S{}, engine::SettingFault{1, "nodes", "0"}},
        {"nodes = -5\n", "", S{}, engine::SettingFault{1, "nodes", "-5"}},
        {"rule = Renju\nrule = standard\n", "", S{{}, {}, core::Rule::standard},
         engine::SettingFault{1, "rule", "Renju"}},
        {"rule =\n", "", S{}, engine::SettingFault{1, "rule", ""}},
    };
    for (const Case& c : cases) {
        const engine::SettingText read = engine::parsesettings(c.text);
        EXPECT_EQ(read.command, c.command) << c.text;
        EXPECT_EQ(read.settings, c.settings) << c.text;
        EXPECT_EQ(read.bad.has_value(), c.bad.has_value()) << c.text;
        if (read.bad && c.bad) {
            EXPECT_EQ(read.bad->line, c.bad->line) << c.text;
            EXPECT_EQ(read.bad->key, c.bad->key) << c.text;
            EXPECT_EQ(read.bad->value, c.bad->value) << c.text;
        }
    }
    EXPECT_EQ(engine::describe(engine::SettingFault{2, "time", "fast"}),
              "sets time to \"fast\", which is no number of milliseconds from 1 to 86400000");
    EXPECT_EQ(engine::describe(engine::SettingFault{2, "nodes", "0"}),
              "sets nodes to \"0\", which is no number of nodes from 1 to 1125899906842624");
    EXPECT_EQ(engine::describe(engine::SettingFault{2, "rule", "Renju"}),
              "sets rule to \"Renju\", which is none of freestyle, standard and renju");
    // The limits they give: a node limit has 60 s a position unless a time is set.
    EXPECT_EQ(engine::describe(engine::limitsof(S{})), "time 1000");
    EXPECT_EQ(engine::describe(engine::limitsof(S{300, {}, {}})), "time 300");
    EXPECT_EQ(engine::describe(engine::limitsof(S{{}, 5, renju})), "nodes 5 rule renju");
    EXPECT_EQ(engine::limitsof(S{{}, 5, {}}).timems, engine::nodelimittimems);
    EXPECT_EQ(engine::describe(engine::limitsof(S{300, 5, core::Rule::standard})),
              "nodes 5 time 300 rule standard");
}

// A rewrite changes only what changes: remarks, blank lines, a byte-order mark, line ends and
// settings whose value stays are kept as written; a changed setting takes the line of the first
// of its key and the others go; a new one is added at the end, one no longer set goes; a new
// command takes the first command line's place and the others go. Read back, the text gives
// exactly the command and the settings written.
TEST(EngineSettings, RewriteKeepsWhatItDoesNotChange) {
    using S = engine::EngineSettings;
    const core::Rule renju = core::Rule::renju;
    struct Case {
        std::string text;
        std::optional<std::string> command;
        S settings;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"", "/e/p x", S{}, "/e/p x\n"},
        {"", "/e/p", S{{}, 5, renju}, "/e/p\nnodes = 5\nrule = renju\n"},
        {"# mine\n/e/old\n\ntime=500\n", std::nullopt, S{500, {}, renju},
         "# mine\n/e/old\n\ntime=500\nrule = renju\n"},
        {"# mine\n/e/old\n\ntime=500\n", std::nullopt, S{700, {}, {}},
         "# mine\n/e/old\n\ntime = 700\n"},
        {"time=1\n# a\ntime=500\n", std::nullopt, S{500, {}, {}}, "time=1\n# a\ntime=500\n"},
        {"time=1\n# a\ntime=500\n", std::nullopt, S{9, {}, {}}, "time = 9\n# a\n"},
        {"/e/old\ntime = 500\nnodes = 5\n", std::nullopt, S{{}, 5, {}}, "/e/old\nnodes = 5\n"},
        {"/e/old\n  --threads 1\n# r\ntime = 5\n", "/e/new x", S{5, {}, {}},
         "/e/new x\n# r\ntime = 5\n"},
        {"time = 5\n/e/old", "/e/new", S{5, {}, {}}, "time = 5\n/e/new\n"},
        {"/e/old\n# r\n", "", S{}, "# r\n"},
        {"/e/old\n# r\n", "  ", S{}, "# r\n"},
        {"time = 5", std::nullopt, S{5, 8, {}}, "time = 5\nnodes = 8\n"},
        {"\xEF\xBB\xBF# r\r\n/e/old\r\nrule = standard\r\n", "/e/new", S{{}, {}, renju},
         "\xEF\xBB\xBF# r\r\n/e/new\r\nrule = renju\r\n"},
        {"\xEF\xBB\xBF", "/e/new", S{}, "\xEF\xBB\xBF/e/new\n"},
        {"time = fast\n", std::nullopt, S{}, ""},
        {"time = fast\n", std::nullopt, S{1000, {}, {}}, "time = 1000\n"},
        // Read back as the command, never as a remark or a setting.
        {"", "#e x", S{}, "'#e' x\n"},
        {"", "time = 5", S{}, "'time' = 5\n"},
        {"", "  rule=renju x", S{}, "'rule=renju' x\n"},
        {"", "a\nb", S{}, "a b\n"},
    };
    for (const Case& c : cases) {
        const std::string result = engine::rewritesettings(c.text, c.command, c.settings);
        EXPECT_EQ(result, c.result) << c.text;
        const engine::SettingText read = engine::parsesettings(result);
        EXPECT_EQ(read.settings, c.settings) << c.text;
        EXPECT_FALSE(read.bad) << c.text;
        if (c.command) {
            EXPECT_EQ(std::get<std::vector<std::string>>(engine::splitcommand(read.command)),
                      std::get<std::vector<std::string>>(engine::splitcommand(*c.command)))
                << c.text;
        } else {
            EXPECT_EQ(read.command, engine::parsesettings(c.text).command) << c.text;
        }
    }
}

// Sets environment variables for one test and puts them back.
class Environment {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The command comes from --engine, else OPENING_ENGINE, else the setting file in the XDG config
// folder (a relative XDG_CONFIG_HOME is ignored, as the XDG rules ask); a setting file of blanks,
// or none, names no engine; one that cannot be read is a failure.
TEST(EngineCommand, FoundWhereTheUserPutIt) {
    testsupport::TempDir dir;
    Environment env;
    env.set("HOME", (dir / "home").c_str());
    env.set("XDG_CONFIG_HOME", nullptr);
    env.set("OPENING_ENGINE", nullptr);
    EXPECT_EQ(engine::settingfile(), dir / "home/.config/opening-editor/engine");
    env.set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(engine::settingfile(), dir / "home/.config/opening-editor/engine");
    env.set("XDG_CONFIG_HOME", (dir / "config").c_str());
    const std::filesystem::path setting = dir / "config/opening-editor/engine";
    EXPECT_EQ(engine::settingfile(), setting);

    using Found = std::optional<engine::EngineCommand>;
    const auto found = [](const std::string* option) {
        auto where = engine::findcommand(option);
        EXPECT_TRUE(std::holds_alternative<Found>(where));
        return std::holds_alternative<Found>(where) ? std::get<Found>(where) : Found();
    };
    EXPECT_FALSE(found(nullptr));  // no setting file

    std::filesystem::create_directories(setting.parent_path());
    std::ofstream(setting) << " \n\t\n";
    EXPECT_FALSE(found(nullptr));
    std::ofstream(setting) << "'/opt/my engine/pbrain'\n";
    auto fromfile = found(nullptr);
    ASSERT_TRUE(fromfile);
    EXPECT_EQ(fromfile->from, engine::EngineCommand::From::setting);
    EXPECT_EQ(fromfile->text, "'/opt/my engine/pbrain'\n");
    EXPECT_EQ(engine::describe(*fromfile), "the setting file \"" + setting.string() + "\"");

    env.set("OPENING_ENGINE", "from-env");
    EXPECT_EQ(found(nullptr)->text, "from-env");
    EXPECT_EQ(found(nullptr)->from, engine::EngineCommand::From::environment);
    env.set("OPENING_ENGINE", "");
    EXPECT_EQ(found(nullptr)->from, engine::EngineCommand::From::setting);
    const std::string option = "from-option";
    EXPECT_EQ(found(&option)->text, "from-option");
    EXPECT_EQ(found(&option)->from, engine::EngineCommand::From::option);

    // A byte-order mark is no part of the command, nor is a line that begins with #.
    env.set("OPENING_ENGINE", nullptr);
    struct Case {
        std::string file;
        std::optional<std::string> command;  // nullopt: names no engine
    };
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF/opt/e/pbrain\n", "/opt/e/pbrain\n"},
        {"\xEF\xBB\xBF", std::nullopt},
        {"# my engine, with its threads\n  # another\n/opt/e/pbrain --threads 1\n",
         "/opt/e/pbrain --threads 1\n"},
        {"\xEF\xBB\xBF# mine\r\n/opt/e/pbrain\r\n", "/opt/e/pbrain\r\n"},
        {"# /opt/e/pbrain\n", std::nullopt},
        {"/opt/e/pbrain #1", "/opt/e/pbrain #1"},
        {"x\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        std::ofstream(setting, std::ios::binary) << c.file;
        const Found got = found(nullptr);
        EXPECT_EQ(got.has_value(), c.command.has_value()) << c.file;
        if (got && c.command) {
            EXPECT_EQ(got->text, *c.command) << c.file;
        }
    }

    std::filesystem::remove(setting);
    std::filesystem::create_directory(setting);
    auto where = engine::findcommand(nullptr);
    ASSERT_TRUE(std::holds_alternative<library::Failure>(where));
    EXPECT_EQ(std::get<library::Failure>(where).kind, library::Failure::Kind::notafile);
}

// With no command anywhere, the engine scripts/get-engine.sh installs is the one: in the XDG
// data folder (a relative XDG_DATA_HOME is ignored), taken when anything is there (a program
// that cannot run is then said by the look at it, not passed over), its name one word whatever
// it holds; the setting file's command, OPENING_ENGINE and --engine come first, and the setting
// file's settings hold for it too.
TEST(EngineCommand, TheInstalledEngineComesLast) {
    testsupport::TempDir dir;
    Environment env;
    env.set("HOME", (dir / "home").c_str());
    env.set("XDG_CONFIG_HOME", (dir / "config").c_str());
    env.set("OPENING_ENGINE", nullptr);
    env.set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(engine::installedengine(),
              dir / "home/.local/share/opening-editor/engines/pbrain-rapfi");
    env.set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(engine::installedengine(),
              dir / "home/.local/share/opening-editor/engines/pbrain-rapfi");
    env.set("XDG_DATA_HOME", (dir / "my data").c_str());
    const std::filesystem::path installed = dir / "my data/opening-editor/engines/pbrain-rapfi";
    EXPECT_EQ(engine::installedengine(), installed);

    const auto use = [] {
        auto read = engine::readengine(nullptr);
        EXPECT_TRUE(std::holds_alternative<engine::EngineUse>(read));
        return std::holds_alternative<engine::EngineUse>(read) ? std::get<engine::EngineUse>(read)
                                                               : engine::EngineUse{};
    };
    EXPECT_FALSE(use().engine);  // nothing installed

    std::filesystem::create_directories(installed.parent_path());
    std::ofstream(installed) << "#!/bin/sh\n";
    const engine::EngineUse found = use();
    ASSERT_TRUE(found.engine);
    EXPECT_EQ(found.engine->command.from, engine::EngineCommand::From::installed);
    EXPECT_EQ(found.engine->argv, std::vector<std::string>{installed.string()});
    EXPECT_EQ(engine::describe(found.engine->command), "the engine get-engine.sh installed");

    // The setting file's settings hold; its command, the environment's and the option's win.
    const std::filesystem::path setting = dir / "config/opening-editor/engine";
    std::filesystem::create_directories(setting.parent_path());
    std::ofstream(setting) << "time = 500\n";
    EXPECT_EQ(use().engine->command.from, engine::EngineCommand::From::installed);
    EXPECT_EQ(use().settings.timems, 500);
    std::ofstream(setting) << "/opt/e/pbrain\n";
    EXPECT_EQ(use().engine->command.from, engine::EngineCommand::From::setting);
    std::filesystem::remove(setting);
    env.set("OPENING_ENGINE", "from-env");
    EXPECT_EQ(use().engine->command.from, engine::EngineCommand::From::environment);
    env.set("OPENING_ENGINE", nullptr);
    const std::string option = "from-option";
    auto given = engine::readengine(&option);
    ASSERT_TRUE(std::holds_alternative<engine::EngineUse>(given));
    EXPECT_EQ(std::get<engine::EngineUse>(given).engine->command.from,
              engine::EngineCommand::From::option);

    // A folder there is taken, and refused when it is looked at.
    std::filesystem::remove(installed);
    std::filesystem::create_directory(installed);
    EXPECT_EQ(use().engine->command.from, engine::EngineCommand::From::installed);
}

// readengine is what both programs call: the command found and split, or the fault with where
// it came from, as each program words it.
TEST(EngineCommand, ReadAndCheckedInOnePlace) {
    testsupport::TempDir dir;
    Environment env;
    env.set("XDG_CONFIG_HOME", (dir / "config").c_str());
    env.set("OPENING_ENGINE", nullptr);
    const std::filesystem::path setting = dir / "config/opening-editor/engine";
    using Kind = engine::CommandFault::Kind;
    struct Case {
        std::optional<std::string> option;
        std::string file;  // the setting file's bytes; "/": a folder there
        std::optional<Kind> fault;
        std::string text;  // the fault's words, or the words of the command joined by |
    };
    const std::vector<Case> cases = {
        {"'/my engine/e' x", "", std::nullopt, "/my engine/e|x"},
        {std::nullopt, "# e\n'a b' c\n", std::nullopt, "a b|c"},
        {"'open", "", Kind::unsplit,
         "the engine command of --engine cannot be read: the quote (') at character 1 is not "
         "closed"},
        {std::nullopt, "e \\", Kind::unsplit,
         "the engine command of the setting file \"" + setting.string() +
             "\" cannot be read: it ends in a backslash"},
        {" ", "", Kind::noprogram, "the engine command of --engine names no program"},
        {"'' x", "", Kind::noprogram, "the engine command of --engine names no program"},
        {std::nullopt, "/", Kind::setting,
         "the engine's setting file \"" + setting.string() + "\" is a directory, not a file"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(setting);
        std::filesystem::create_directories(setting.parent_path());
        if (c.file == "/") {
            std::filesystem::create_directory(setting);
        } else if (!c.file.empty()) {
            std::ofstream(setting) << c.file;
        }
        const auto read = engine::readengine(c.option ? &*c.option : nullptr);
        if (c.fault) {
            ASSERT_TRUE(std::holds_alternative<engine::CommandFault>(read)) << c.text;
            const auto& fault = std::get<engine::CommandFault>(read);
            EXPECT_EQ(fault.kind, *c.fault) << c.text;
            EXPECT_EQ(engine::describe(fault), c.text);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<engine::EngineUse>(read)) << c.text;
        const auto& choice = std::get<engine::EngineUse>(read).engine;
        ASSERT_TRUE(choice) << c.text;
        std::string words;
        for (const std::string& word : choice->argv) {
            words += (words.empty() ? "" : "|") + word;
        }
        EXPECT_EQ(words, c.text);
    }
    std::filesystem::remove_all(setting);
    const auto none = engine::readengine(nullptr);
    ASSERT_TRUE(std::holds_alternative<engine::EngineUse>(none));
    EXPECT_FALSE(std::get<engine::EngineUse>(none).engine);
}

// The setting file's settings count wherever the command comes from (--engine, OPENING_ENGINE,
// the file); a setting that does not read is a fault naming its line, whichever gives the
// command.
TEST(EngineCommand, SettingsCountWhereverTheCommandComesFrom) {
    testsupport::TempDir dir;
    Environment env;
    env.set("XDG_CONFIG_HOME", (dir / "config").c_str());
    env.set("OPENING_ENGINE", nullptr);
    const std::filesystem::path setting = dir / "config/opening-editor/engine";
    std::filesystem::create_directories(setting.parent_path());
    std::ofstream(setting) << "/e/file\nnodes = 5\nrule = renju\n";
    const std::string option = "/e/option";
    const engine::EngineSettings expected{{}, 5, core::Rule::renju};
    for (const char* environment : {static_cast<const char*>(nullptr), "/e/environment"}) {
        env.set("OPENING_ENGINE", environment);
        for (const std::string* given : {static_cast<const std::string*>(nullptr), &option}) {
            const auto read = engine::readengine(given);
            ASSERT_TRUE(std::holds_alternative<engine::EngineUse>(read));
            const engine::EngineUse& use = std::get<engine::EngineUse>(read);
            EXPECT_EQ(use.settings, expected);
            ASSERT_TRUE(use.engine);
            EXPECT_EQ(use.engine->argv[0], given != nullptr         ? option
                                           : environment != nullptr ? environment
                                                                    : "/e/file");
        }
    }
    std::ofstream(setting) << "# e\nnodes = many\n";
    for (const std::string* given : {static_cast<const std::string*>(nullptr), &option}) {
        const auto read = engine::readengine(given);
        ASSERT_TRUE(std::holds_alternative<engine::CommandFault>(read));
        EXPECT_EQ(engine::describe(std::get<engine::CommandFault>(read)),
                  "line 2 of the engine's setting file \"" + setting.string() +
                      "\" sets nodes to \"many\", which is no number of nodes from 1 to "
                      "1125899906842624");
    }
}

// The writer makes the folders (the user's alone) and the file, replaces the file through a
// link to the file it names, leaves no temporary file, and refuses a read-only file or a folder
// in its place, changing nothing.
TEST(EngineSettings, WrittenAsOurFilesAreWritten) {
    testsupport::TempDir dir;
    Environment env;
    env.set("XDG_CONFIG_HOME", (dir / "config").c_str());
    const std::filesystem::path setting = dir / "config/opening-editor/engine";
    const engine::EngineSettings settings{300, {}, core::Rule::standard};
    ASSERT_FALSE(engine::writesettings("/e/p x", settings));
    EXPECT_EQ(testsupport::slurpfile(setting), "/e/p x\ntime = 300\nrule = standard\n");
    for (const auto& folder : {dir / "config", dir / "config/opening-editor"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    ASSERT_FALSE(engine::writesettings(std::nullopt, engine::EngineSettings{}));
    EXPECT_EQ(testsupport::slurpfile(setting), "/e/p x\n");

    // Through a link, as a user who keeps the file among others elsewhere.
    std::filesystem::create_directories(dir / "dotfiles");
    std::filesystem::rename(setting, dir / "dotfiles/engine");
    std::filesystem::create_symlink(dir / "dotfiles/engine", setting);
    ASSERT_FALSE(engine::writesettings("/e/q", settings));
    EXPECT_TRUE(std::filesystem::is_symlink(setting));
    EXPECT_EQ(testsupport::slurpfile(dir / "dotfiles/engine"),
              "/e/q\ntime = 300\nrule = standard\n");
    EXPECT_EQ(testsupport::entries(setting.parent_path()), std::vector<std::string>{"engine"});
    EXPECT_EQ(testsupport::entries(dir / "dotfiles"), std::vector<std::string>{"engine"});

    std::filesystem::permissions(dir / "dotfiles/engine", std::filesystem::perms::owner_read);
    auto failure = engine::writesettings("/e/r", settings);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, library::Failure::Kind::readonly);
    EXPECT_EQ(testsupport::slurpfile(dir / "dotfiles/engine"),
              "/e/q\ntime = 300\nrule = standard\n");

    std::filesystem::remove(setting);
    std::filesystem::create_directory(setting);
    failure = engine::writesettings("/e/r", settings);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, library::Failure::Kind::notafile);
    EXPECT_TRUE(std::filesystem::is_directory(setting));
}

engine::ResultRow row(const std::string& cells, std::optional<int> score, const char* best,
                      const std::string& line, const char* limits = "nodes 20000") {
    return {cellsof(cells), score, cellsof(best)[0], cellsof(line), limits};
}

// A row is written as documented and read back the same; what is no row says why.
TEST(ResultRows, WrittenAndReadBack) {
    const std::vector<engine::ResultRow> rows = {
        row("h8 i9 j10", 66, "h9", "h9 i10 j11"),
        row("a1", std::nullopt, "o15", "", "time 1000"),
        row("h8", 0, "h9", "h9", "nodes 5 time 200"),
    };
    EXPECT_EQ(engine::formatrow(rows[0]),
              "h8 i9 j10  engine 66  best h9  line h9 i10 j11  nodes 20000\n");
    EXPECT_EQ(engine::formatrow(rows[1]), "a1  engine -  best o15  line -  time 1000\n");
    for (const engine::ResultRow& r : rows) {
        std::string text = engine::formatrow(r);
        text.pop_back();
        const auto back = engine::parserow(text);
        ASSERT_TRUE(std::holds_alternative<engine::ResultRow>(back)) << text;
        const auto& got = std::get<engine::ResultRow>(back);
        EXPECT_EQ(got.cells, r.cells);
        EXPECT_EQ(got.score, r.score);
        EXPECT_EQ(got.best, r.best);
        EXPECT_EQ(got.line, r.line);
        EXPECT_EQ(got.limits, r.limits);
    }
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"h8 i9", "fewer than five fields"},
        {"h8  engine 5  best h9  line -  nodes 1  extra", "more than five fields"},
        {"h8 h8  engine 5  best h9  line -  nodes 1", "the position: cell h8 is named twice"},
        {"z9  engine 5  best h9  line -  nodes 1", "the position: bad cell"},
        {"  engine 5  best h9  line -  nodes 1", "no position"},
        {"h8  score 5  best h9  line -  nodes 1", "no \"engine W\""},
        {"h8  engine 101  best h9  line -  nodes 1", "not one from 0 to 100"},
        {"h8  engine x  best h9  line -  nodes 1", "not one from 0 to 100"},
        {"h8  engine 5  best h9 i9  line -  nodes 1", "no \"best CELL\""},
        {"h8  engine 5  best h8  line -  nodes 1", "on a stone of the position"},
        {"h8  engine 5  best h9  path -  nodes 1", "no \"line CELLS\""},
        {"h8  engine 5  best h9  line h9 q1  nodes 1", "the line: bad cell"},
        {"h8  engine 5  best h9  line -  ", "no limits"},
    };
    for (const auto& [text, reason] : bad) {
        const auto parsed = engine::parserow(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        EXPECT_NE(std::get<std::string>(parsed).find(reason), std::string::npos)
            << text << ": " << std::get<std::string>(parsed);
    }
}

// The results file is made when missing, keeps every row appended, reads a last row without its
// newline and appends after it on a row of its own; a file with a row that is no result, a FIFO,
// or a file another run holds is refused, and nothing in it changes.
TEST(ResultsFile, AppendsReadsAndRefuses) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "results.txt";
    {
        engine::ResultsFile results;
        ASSERT_FALSE(results.open(file));
        EXPECT_TRUE(results.rows().empty());
        EXPECT_FALSE(results.append(row("h8", 40, "h9", "h9 h10")));
        EXPECT_FALSE(results.append(row("h8 h9", 60, "h10", "")));
        EXPECT_FALSE(results.finish());
    }
    const std::string written = engine::formatrow(row("h8", 40, "h9", "h9 h10")) +
                                engine::formatrow(row("h8 h9", 60, "h10", ""));
    EXPECT_EQ(testsupport::readbytes(file),
              std::vector<std::uint8_t>(written.begin(), written.end()));
    {
        // Two runs at once would evaluate the same positions twice: the second is refused.
        engine::ResultsFile first;
        ASSERT_FALSE(first.open(file));
        EXPECT_EQ(first.rows().size(), 2u);
        engine::ResultsFile second;
        const auto refused = second.open(file);
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find("another analysis is writing"), std::string::npos) << *refused;
    }
    std::ofstream(file, std::ios::app) << "\n\no15  engine 7  best a1  line -  time 1000";
    {
        engine::ResultsFile results;
        ASSERT_FALSE(results.open(file));
        ASSERT_EQ(results.rows().size(), 3u);
        EXPECT_EQ(results.rows()[2].limits, "time 1000");
        EXPECT_FALSE(results.append(row("a1", 1, "a2", "")));
    }
    {
        engine::ResultsFile results;
        ASSERT_FALSE(results.open(file));
        EXPECT_EQ(results.rows().size(), 4u);
    }
    std::ofstream(file, std::ios::app) << "h8  engine 5\r\n";
    const auto before = testsupport::readbytes(file);
    engine::ResultsFile damaged;
    const auto why = damaged.open(file);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("results.txt\", row 7: fewer than five fields"), std::string::npos) << *why;
    EXPECT_NE(why->find("(\"h8  engine 5\"); it is no results file"), std::string::npos) << *why;
    EXPECT_EQ(testsupport::readbytes(file), before);

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    engine::ResultsFile fifo;
    const auto start = std::chrono::steady_clock::now();
    const auto notfile = fifo.open(dir / "fifo");
    ASSERT_TRUE(notfile);
    EXPECT_NE(notfile->find("is a FIFO (named pipe), not a results file"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Shards' files are joined by cat: a file the tool has held ends in a newline even when its last
// row was written by hand without one and nothing was added, so no two rows of a join share a
// line; a file refused for a damaged row is left as it was.
TEST(ResultsFile, FilesItHeldJoinByCat) {
    testsupport::TempDir dir;
    const std::string byhand = "h8  engine 40  best h9  line -  nodes 20000";
    std::ofstream(dir / "shard-1") << byhand;
    std::ofstream(dir / "shard-2") << "h8 h9  engine 60  best h10  line h10 h11  nodes 20000\n";
    std::ofstream(dir / "damaged") << byhand << "\nh8 h9  engine 6";
    for (const char* name : {"shard-1", "shard-2"}) {
        engine::ResultsFile shard;
        ASSERT_FALSE(shard.open(dir / name)) << name;
        EXPECT_EQ(shard.rows().size(), 1u) << name;
        EXPECT_FALSE(shard.finish());
    }
    const auto first = testsupport::readbytes(dir / "shard-1");
    EXPECT_EQ(std::string(first.begin(), first.end()), byhand + "\n");
    std::ofstream joined(dir / "joined");
    for (const char* name : {"shard-1", "shard-2"}) {
        const auto bytes = testsupport::readbytes(dir / name);
        joined << std::string(bytes.begin(), bytes.end());
    }
    joined.close();
    engine::ResultsFile all;
    ASSERT_FALSE(all.open(dir / "joined"));
    ASSERT_EQ(all.rows().size(), 2u);
    EXPECT_EQ(engine::formatrow(all.rows()[0]), byhand + "\n");
    EXPECT_EQ(engine::formatrow(all.rows()[1]),
              engine::formatrow(row("h8 h9", 60, "h10", "h10 h11")));

    const auto before = testsupport::readbytes(dir / "damaged");
    engine::ResultsFile damaged;
    EXPECT_TRUE(damaged.open(dir / "damaged"));
    EXPECT_EQ(testsupport::readbytes(dir / "damaged"), before);
}

// The limits a row records tell runs under other limits apart.
TEST(ResultRows, LimitsAsText) {
    EXPECT_EQ(engine::describe(engine::Limits{1000, 0}), "time 1000");
    EXPECT_EQ(engine::describe(engine::Limits{engine::nodelimittimems, 20000}), "nodes 20000");
    EXPECT_EQ(engine::describe(engine::Limits{300, 20000}), "nodes 20000 time 300");
    EXPECT_EQ(engine::describe(engine::Limits{1000, 0, core::Rule::standard}),
              "time 1000 rule standard");
    EXPECT_EQ(engine::describe(engine::Limits{engine::nodelimittimems, 5, core::Rule::renju}),
              "nodes 5 rule renju");
    // Freestyle told is what every engine plays untold: its rows are the same.
    EXPECT_EQ(engine::describe(engine::Limits{1000, 0, core::Rule::freestyle}), "time 1000");
}

// Each position once: transposed move orders share the position of the first in save order, with
// symmetric so do images (their symmetry carries the first's stones to theirs); a results row is
// found by its stones in any move order; shards split the positions K of every N.
TEST(AnalysisPlan, EachPositionOnce) {
    const library::Outline tree =
        testsupport::outlineof("h8:1 i9:1 j10:1\nj10:1 i9:1 h8:1\nh8:1 g9:1 f10:1\nh8:1 h9:1\n");
    // Nodes in save order: 1 h8, 2 h8 i9, 3 h8 i9 j10, 4 h8 g9, 5 h8 g9 f10, 6 h8 h9, 7 j10,
    // 8 j10 i9, 9 j10 i9 h8.
    const engine::AnalysisPlan plain(tree, false);
    EXPECT_EQ(plain.positions(), 8u);
    EXPECT_EQ(plain.positionof(9), plain.positionof(3));
    EXPECT_EQ(plain.symmetryof(9), 0);
    EXPECT_EQ(labels(std::vector<std::uint8_t>(plain.cells(plain.positionof(9)).begin(),
                                               plain.cells(plain.positionof(9)).end())),
              "h8 i9 j10");
    EXPECT_EQ(plain.firstnode(plain.positionof(9)), 3);
    EXPECT_NE(plain.positionof(4), plain.positionof(2));

    const engine::AnalysisPlan mirrored(tree, true);
    EXPECT_EQ(mirrored.positions(), 6u);  // h8 g9 mirrors h8 i9, h8 g9 f10 mirrors h8 i9 j10
    EXPECT_EQ(mirrored.positionof(4), mirrored.positionof(2));
    EXPECT_EQ(mirrored.positionof(5), mirrored.positionof(3));
    const int s = mirrored.symmetryof(4);
    EXPECT_EQ(library::transform(s, cellsof("i9")[0]), cellsof("g9")[0]);
    EXPECT_EQ(library::transform(s, cellsof("h8")[0]), cellsof("h8")[0]);

    // A row for j10 i9 h8 is the position of h8 i9 j10; with symmetric a row for its mirror
    // image f10 g9 h8 too, and the symmetry found carries the row's cells into the book's.
    const auto row = plain.find(library::stonesof(cellsof("j10 i9 h8")));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->position, plain.positionof(3));
    EXPECT_EQ(row->symmetry, 0);
    EXPECT_FALSE(plain.find(library::stonesof(cellsof("f10 g9 h8 a1"))));
    EXPECT_FALSE(plain.find(library::stonesof(cellsof("i9 h8 j10"))));  // other colours
    const auto image = mirrored.find(library::stonesof(cellsof("h8 i7 j6")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->position, mirrored.positionof(3));
    EXPECT_EQ(library::transform(image->symmetry, cellsof("j6")[0]), cellsof("j10")[0]);

    std::vector<int> shares(plain.positions(), 0);
    for (int k = 1; k <= 3; ++k) {
        const engine::AnalysisPlan shard(tree, false, engine::Shard{k, 3});
        for (std::size_t p = 0; p < shard.positions(); ++p) {
            shares[p] += shard.inshare(p) ? 1 : 0;
            EXPECT_EQ(shard.inshare(p), static_cast<int>(p % 3) == k - 1);
        }
    }
    EXPECT_EQ(shares, std::vector<int>(plain.positions(), 1));
}

}  // namespace
