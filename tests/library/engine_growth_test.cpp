// SPDX-License-Identifier: GPL-3.0-or-later
// Growing a book by an engine's replies, without an engine: the conversation that finds out
// whether an engine has YXNBEST and reads its answer, the results rows of those answers, and the
// growth itself (plies, transpositions, won positions, renju's forbidden points, the tables).

#include "library/engine/engine_growth.h"
#include "library/engine/engine_results.h"
#include "library/engine/gomocup.h"
#include "library/exchange/book_text.h"

#include "support/outline_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace engine = library::engine;
using engine::Conversation;
using Event = Conversation::Event;

using testsupport::cellsof;

std::string labels(const std::vector<engine::Choice>& choices) {
    std::string text;
    for (const engine::Choice& c : choices) {
        text += (text.empty() ? "" : " ") + std::string(library::celltext(c.cell)) + ":" +
                (c.winrate ? std::to_string(engine::scoreofmove(*c.winrate)) : "-");
    }
    return text;
}

// A conversation that tried YXNBEST at its start, answered as the engine answers.
Conversation probed(bool has) {
    Conversation talk(engine::Limits{}, true);
    static_cast<void>(talk.begin());
    EXPECT_EQ(talk.feed("OK"), Event::none);
    static_cast<void>(talk.output());
    EXPECT_EQ(talk.feed("name=\"e\""), Event::none);
    EXPECT_EQ(talk.phase(), Conversation::Phase::trying);
    EXPECT_EQ(talk.output(), "YXBOARD\n5,7,1\n0,0,2\n6,7,1\n2,0,2\n7,7,1\n4,0,2\n8,7,1\n6,0,2\n"
                             "DONE\nYXNBEST 1\n");
    EXPECT_EQ(talk.feed(has ? "9,7" : "UNKNOWN YXBOARD"), Event::none);
    EXPECT_EQ(talk.output(), "ABOUT\n");
    EXPECT_EQ(talk.phase(), Conversation::Phase::closing);
    EXPECT_EQ(talk.feed("name=\"e\""), Event::ready);
    EXPECT_EQ(talk.nbest(), has);
    return talk;
}

// The start finds out whether the engine has YXNBEST on a position it wins at once, and its
// answer is closed by ABOUT's: what it printed before that (the refusals of each row of a
// YXBOARD it does not know, a late move) is no answer to anything; only then is it ready.
TEST(Nbest, FoundOutAtTheStartBehindTheFence) {
    for (const bool has : {true, false}) {
        SCOPED_TRACE(has ? "has YXNBEST" : "has not");
        Conversation talk(engine::Limits{}, true);
        static_cast<void>(talk.begin());
        talk.feed("OK");
        static_cast<void>(talk.output());
        talk.feed("name=\"e\"");
        static_cast<void>(talk.output());
        EXPECT_EQ(talk.feed("MESSAGE thinking"), Event::none);
        EXPECT_EQ(talk.feed("INFO PV 0"), Event::none);
        EXPECT_EQ(talk.phase(), Conversation::Phase::trying);
        EXPECT_EQ(talk.feed(has ? "4,7" : "ERROR unknown command"), Event::none);
        EXPECT_EQ(talk.output(), "ABOUT\n");
        for (const char* line : {"UNKNOWN 5,7,1", "UNKNOWN DONE", "9,7", "ERROR YXNBEST 1"}) {
            EXPECT_EQ(talk.feed(line), Event::none) << line;
        }
        EXPECT_EQ(talk.phase(), Conversation::Phase::closing);
        EXPECT_EQ(talk.feed("name=\"e\""), Event::ready);
        EXPECT_EQ(talk.nbest(), has);
        const std::string asked = talk.ask(cellsof("h8 i9"), 3);
        EXPECT_EQ(asked, has ? "YXHASHCLEAR\nYXBOARD\n7,7,1\n8,6,2\nDONE\nYXNBEST 3\n"
                             : "YXHASHCLEAR\nBOARD\n7,7,1\n8,6,2\nDONE\n");
    }
    // Not asked for, not tried: ready at ABOUT's answer, and every question is a BOARD.
    Conversation plain(engine::Limits{});
    static_cast<void>(plain.begin());
    plain.feed("OK");
    static_cast<void>(plain.output());
    EXPECT_EQ(plain.feed("name=\"e\""), Event::ready);
    EXPECT_FALSE(plain.nbest());
    EXPECT_EQ(plain.ask(cellsof("h8"), 3), "YXHASHCLEAR\nBOARD\n7,7,2\nDONE\n");
    // One move asked for is a BOARD even with YXNBEST, so that its row is analyse's.
    Conversation talk = probed(true);
    EXPECT_EQ(talk.ask(cellsof("h8"), 1), "YXHASHCLEAR\nBOARD\n7,7,2\nDONE\n");
}

// With a rule the engine is told it first, fenced by ABOUT, and only then tried on YXNBEST: the
// trial's position is set up under the rule the engine plays (its five is exactly five, on no
// forbidden point, so it wins under every rule), and an engine that refuses the rule is tried on
// nothing. Each position is then told the rule again before YXBOARD.
TEST(Nbest, TriedAfterTheRule) {
    for (const auto& [rule, number] :
         {std::pair{core::Rule::freestyle, 0}, std::pair{core::Rule::standard, 1},
          std::pair{core::Rule::renju, 4}}) {
        SCOPED_TRACE(core::rulename(rule));
        Conversation talk(engine::Limits{1000, 0, rule}, true);
        static_cast<void>(talk.begin());
        talk.feed("OK");
        static_cast<void>(talk.output());
        EXPECT_EQ(talk.feed("name=\"e\""), Event::none);
        EXPECT_EQ(talk.phase(), Conversation::Phase::ruling);
        EXPECT_EQ(talk.output(), "INFO rule " + std::to_string(number) + "\nABOUT\n");
        EXPECT_EQ(talk.feed("name=\"e\""), Event::none);
        EXPECT_EQ(talk.phase(), Conversation::Phase::trying);
        EXPECT_EQ(talk.output(), "YXBOARD\n5,7,1\n0,0,2\n6,7,1\n2,0,2\n7,7,1\n4,0,2\n8,7,1\n"
                                 "6,0,2\nDONE\nYXNBEST 1\n");
        EXPECT_STREQ(talk.waitingfor(), "its answer to YXNBEST");
        EXPECT_EQ(talk.feed("4,7"), Event::none);
        EXPECT_EQ(talk.output(), "ABOUT\n");
        EXPECT_EQ(talk.feed("name=\"e\""), Event::ready);
        EXPECT_TRUE(talk.nbest());
        EXPECT_EQ(talk.ask(cellsof("h8 i9"), 3),
                  "INFO rule " + std::to_string(number) +
                      "\nYXHASHCLEAR\nYXBOARD\n7,7,1\n8,6,2\nDONE\nYXNBEST 3\n");
    }
    // The trial's winning moves are fives under every rule, and on no forbidden point.
    const std::vector<std::uint8_t> trial = cellsof("f8 a15 g8 c15 h8 e15 i8 g15");
    for (const char* win : {"e8", "j8"}) {
        std::vector<std::uint8_t> cells = trial;
        cells.push_back(cellsof(win)[0]);
        for (const core::Rule rule :
             {core::Rule::freestyle, core::Rule::standard, core::Rule::renju}) {
            const auto end = engine::firstend(cells, rule);
            ASSERT_TRUE(end) << win << " " << core::rulename(rule);
            EXPECT_EQ(end->move, cells.size());
            EXPECT_EQ(end->foul, core::Forbidden::no);
        }
    }
    Conversation refusing(engine::Limits{1000, 0, core::Rule::renju}, true);
    static_cast<void>(refusing.begin());
    refusing.feed("OK");
    refusing.feed("name=\"e\"");
    static_cast<void>(refusing.output());
    EXPECT_EQ(refusing.feed("ERROR Unknown rule id: 4"), Event::failed);
    EXPECT_EQ(refusing.faultkind(), Conversation::Fault::refusedrule);
    EXPECT_EQ(refusing.output(), "");
    EXPECT_FALSE(refusing.nbest());
}

struct NbestCase {
    const char* name;
    int width;
    std::vector<std::string> lines;  // what the engine prints about h8 i9, before ABOUT's answer
    const char* choices;
};

// The moves of an answer to YXNBEST: the lines of the last depth count (an engine prints them
// again at each depth), and those of the depth before for lines a search cut short did not
// reach; the engine's move comes first, each cell once, a block whose line begins on a stone or
// no cell counts for nothing, and no more than were asked for.
TEST(Nbest, TheLastBlockOfEachLineCounts) {
    const auto block = [](int k, const char* winrate, const char* line) {
        return std::vector<std::string>{"INFO PV " + std::to_string(k), "INFO NUMPV 3",
                                        std::string("INFO WINRATE ") + winrate,
                                        std::string("INFO BESTLINE ") + line, "INFO PV DONE"};
    };
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    // i8 is 8,7; j8 9,7; k8 10,7; h9 7,6 (h8 and i9 hold stones).
    const std::vector<NbestCase> cases = {
        {"two depths, the second counts", 3,
         join({block(0, "0.9", "10,7"),
               block(1, "0.8", "9,7"),
               block(2, "0.7", "8,7"),
               block(0, "0.6", "8,7 9,7"),
               block(1, "0.5", "9,7"),
               block(2, "0.4", "10,7"),
               {"8,7"}}),
         "i8:60 j8:50 k8:40"},
        {"a line that fell out at the last depth", 3,
         join({block(0, "0.6", "8,7"),
               block(1, "0.5", "9,7"),
               block(2, "0.4", "10,7"),
               block(0, "0.6", "8,7"),
               block(1, "0.5", "9,7"),
               block(2, "0.45", "7,6"),
               {"8,7"}}),
         "i8:60 j8:50 h9:45"},
        {"a depth cut short: its first line, the others from before", 3,
         join({block(0, "0.6", "8,7"),
               block(1, "0.5", "9,7"),
               block(2, "0.4", "10,7"),
               block(0, "0.55", "9,7"),
               {"9,7"}}),
         "j8:55 i8:60 k8:40"},
        {"the move comes first, each cell once", 3,
         join({block(0, "0.6", "8,7"), block(1, "0.5", "9,7"), block(2, "0.4", "8,7"), {"9,7"}}),
         "j8:50 i8:60"},
        {"a line on a stone, or no cell, counts for nothing", 3,
         join({block(0, "0.6", "8,7"), block(1, "0.5", "7,7"), block(2, "0.4", "x"), {"8,7"}}),
         "i8:60"},
        {"no more than asked for", 2,
         join({block(0, "0.6", "8,7"), block(1, "0.5", "9,7"), block(2, "0.4", "10,7"), {"8,7"}}),
         "i8:60 j8:50"},
        {"a move no block names: the last win rate", 3, join({block(0, "0.6", "8,7"), {"7,6"}}),
         "h9:60 i8:60"},
        {"no win rate", 3, {"INFO PV 0", "INFO BESTLINE 9,7", "INFO PV DONE", "9,7"}, "j8:-"},
    };
    for (const NbestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Conversation talk = probed(true);
        static_cast<void>(talk.ask(cellsof("h8 i9"), c.width));
        for (const std::string& line : c.lines) {
            const Event e = talk.feed(line);
            ASSERT_NE(e, Event::failed) << line << ": " << talk.fault();
        }
        EXPECT_EQ(talk.output(), "ABOUT\n");
        EXPECT_EQ(talk.feed("name=\"e\""), Event::answered);
        EXPECT_TRUE(talk.answer().nbest);
        EXPECT_EQ(labels(talk.answer().choices), c.choices);
    }
    // Asked with BOARD, the move alone with its win rate; blocks of lines are not read as such.
    Conversation talk = probed(false);
    static_cast<void>(talk.ask(cellsof("h8 i9"), 3));
    for (const std::string& line : join({block(0, "0.6", "8,7"), block(1, "0.5", "9,7")})) {
        talk.feed(line);
    }
    talk.feed("8,7");
    EXPECT_EQ(talk.feed("name=\"e\""), Event::answered);
    EXPECT_FALSE(talk.answer().nbest);
    EXPECT_EQ(labels(talk.answer().choices), "i8:50");
}

// A row of replies is written as documented and read back the same; what is no such row says
// why; a results file holds both kinds, and another run's file, read while it is written, leaves
// out its last row when that has no newline yet.
TEST(RepliesRows, WrittenReadBackAndJoined) {
    const engine::RepliesRow row{cellsof("h8 i9"),
                                 3,
                                 {{library::packpoint(8, 7), 62},
                                  {library::packpoint(9, 7), std::nullopt},
                                  {library::packpoint(10, 7), 0}},
                                 "nodes 20000 rule renju"};
    const std::string text = engine::formatrow(row);
    EXPECT_EQ(text, "h8 i9  nbest 3  moves i8:62 j8:- k8:0  nodes 20000 rule renju\n");
    const auto back = engine::parserepliesrow(std::string_view(text).substr(0, text.size() - 1));
    ASSERT_TRUE(std::holds_alternative<engine::RepliesRow>(back));
    const auto& got = std::get<engine::RepliesRow>(back);
    EXPECT_EQ(got.cells, row.cells);
    EXPECT_EQ(got.width, 3);
    EXPECT_EQ(got.replies, row.replies);
    EXPECT_EQ(got.limits, row.limits);
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"h8  nbest 3  moves i8:1", "fewer than four fields"},
        {"h8  nbest 3  moves i8:1  nodes 1  x", "more than four fields"},
        {"h8  nbest 0  moves i8:1  nodes 1", "no \"nbest N\""},
        {"h8  nbest 101  moves i8:1  nodes 1", "no \"nbest N\""},
        {"h8  nbest 2  replies i8:1  nodes 1", "no \"moves CELL:W ...\""},
        {"h8  nbest 2  moves i8  nodes 1", "the move \"i8\" is not CELL:W"},
        {"h8  nbest 2  moves h8:5  nodes 1", "on a stone of the position or named twice"},
        {"h8  nbest 2  moves i8:5 i8:6  nodes 1", "on a stone of the position or named twice"},
        {"h8  nbest 2  moves i8:101  nodes 1", "not one from 0 to 100"},
        {"h8  nbest 1  moves i8:1 j8:2  nodes 1", "2 moves where from 1 to 1 were asked for"},
        {"h8  nbest 2  moves  nodes 1", "no \"moves CELL:W ...\""},
        {"  nbest 2  moves i8:1  nodes 1", "no position"},
    };
    for (const auto& [line, reason] : bad) {
        const auto parsed = engine::parserepliesrow(line);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << line;
        EXPECT_NE(std::get<std::string>(parsed).find(reason), std::string::npos)
            << line << ": " << std::get<std::string>(parsed);
    }

    testsupport::TempDir dir;
    const std::string analysed = "h8  engine 40  best h9  line -  nodes 20000\n";
    std::ofstream(dir / "shard") << analysed << text << "h8 i9 i8  nbest 3  moves j8:";
    std::vector<engine::ResultRow> rows;
    std::vector<engine::RepliesRow> replies;
    ASSERT_FALSE(engine::readresults(dir / "shard", rows, replies));
    EXPECT_EQ(rows.size(), 1u);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(engine::formatrow(replies[0]), text);
    // Held by a run, the same file's last row is one written by hand, and damaged.
    engine::ResultsFile held;
    const auto refused = held.open(dir / "shard");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("row 3: fewer than four fields"), std::string::npos) << *refused;
    std::ofstream(dir / "whole") << analysed << text;
    engine::ResultsFile whole;
    ASSERT_FALSE(whole.open(dir / "whole"));
    EXPECT_EQ(whole.rows().size(), 1u);
    EXPECT_EQ(whole.replies().size(), 1u);
}

// Every reply of a position: the first free cells from a1 on that the position leaves, with
// scores 60, 59, ...
std::vector<engine::Reply> firstfree(const engine::Growth& growth, std::size_t p) {
    std::vector<engine::Reply> replies;
    const library::Stones& stones = growth.stones(p);
    for (std::uint8_t cell = 0; replies.size() < static_cast<std::size_t>(growth.width(p));
         ++cell) {
        if (!stones.has(true, cell) && !stones.has(false, cell)) {
            replies.push_back({cell, 60 - static_cast<int>(replies.size())});
        }
    }
    return replies;
}

// Grows a book, answering each position with answer; the positions asked, ply by ply.
std::vector<std::vector<std::string>>
grow(engine::Growth& growth,
     const std::function<std::vector<engine::Reply>(const engine::Growth&, std::size_t)>& answer =
         firstfree) {
    std::vector<std::vector<std::string>> asked;
    while (growth.ply() > 0) {
        asked.emplace_back();
        for (const std::size_t p : growth.asked()) {
            std::string text;
            for (const std::uint8_t cell : growth.cells(p)) {
                text += (text.empty() ? "" : " ") + std::string(library::celltext(cell));
            }
            asked.back().push_back(text + " /" + std::to_string(growth.width(p)));
            const auto replies = answer(growth, p);
            growth.answer(p, replies);
        }
        EXPECT_FALSE(growth.next());
    }
    return asked;
}

std::vector<std::string> grownrows(const engine::Growth& growth) {
    return testsupport::rowsof(library::outline(growth.tree()));
}

// Each leaf is grown by the width, ply after ply, to the depth; with a side named, that side's
// positions get the width and the other's the best reply alone; the moves added are marked.
TEST(Growth, WidthDepthAndSide) {
    const library::Outline book = testsupport::outlineof("h8:50 i9:55\n");
    engine::Growth both(book, {}, {2, 2});
    EXPECT_EQ(grow(both), (std::vector<std::vector<std::string>>{{"h8 i9 /2"},
                                                                 {"h8 i9 a1 /2", "h8 i9 b1 /2"}}));
    EXPECT_EQ(grownrows(both),
              (std::vector<std::string>{"h8:50 i9:55 a1:60 b1:60", "h8:50 i9:55 a1:60 c1:59",
                                        "h8:50 i9:55 b1:59 a1:60", "h8:50 i9:55 b1:59 c1:59"}));
    EXPECT_EQ(both.counts().moves, 6u);
    EXPECT_EQ(both.counts().plies, 2);
    int added = 0;
    for (std::int32_t n = 0; n < both.tree().nodecount(); ++n) {
        added += both.added(n) ? 1 : 0;
    }
    EXPECT_EQ(added, 6);
    EXPECT_FALSE(both.added(1));

    engine::Growth white(book, {}, {3, 3, engine::Side::white});
    EXPECT_EQ(grow(white), (std::vector<std::vector<std::string>>{
                               {"h8 i9 /1"},
                               {"h8 i9 a1 /3"},
                               {"h8 i9 a1 b1 /1", "h8 i9 a1 c1 /1", "h8 i9 a1 d1 /1"}}));
    // A book of no move grows from the empty board; --from a position inside the book grows
    // that position alone, beside the continuations it has.
    const library::Outline none = testsupport::outlineof("");
    engine::Growth empty(none, {}, {2, 1});
    EXPECT_EQ(grow(empty), (std::vector<std::vector<std::string>>{{" /2"}}));
    EXPECT_EQ(grownrows(empty), (std::vector<std::string>{"a1:60", "b1:59"}));
    const std::int32_t h8 = 1;
    engine::Growth from(book, std::vector<std::int32_t>{h8}, {2, 1});
    EXPECT_EQ(grow(from), (std::vector<std::vector<std::string>>{{"h8 /2"}}));
    EXPECT_EQ(grownrows(from),
              (std::vector<std::string>{"h8:50 i9:55", "h8:50 a1:60", "h8:50 b1:59"}));
}

// A position is asked about once, however many move orders reach it, in one ply or another:
// every move order gets the same replies, and each is grown on as deep as its start allows.
TEST(Growth, TranspositionsAreAskedOnce) {
    // j10 i9 h8 is a leaf, and h8 i9's reply j10 reaches its position a ply later.
    const library::Outline book =
        testsupport::outlineof("h8:50 i9:50\nj10:50 i9:50 h8:50\nh8:50 g9:50\n");
    engine::Growth growth(book, {}, {1, 2});
    const auto asked = grow(growth, [](const engine::Growth& g, std::size_t p) {
        if (g.cells(p).size() == 2 && g.cells(p)[1] == cellsof("i9")[0]) {
            return std::vector<engine::Reply>{{cellsof("j10")[0], 70}};
        }
        return firstfree(g, p);
    });
    EXPECT_EQ(asked,
              (std::vector<std::vector<std::string>>{{"h8 i9 /1", "h8 g9 /1", "j10 i9 h8 /1"},
                                                     {"h8 g9 a1 /1", "j10 i9 h8 a1 /1"}}));
    EXPECT_EQ(growth.counts().joined, 1u);
    EXPECT_EQ(growth.counts().positions, 5u);
    // h8 i9 j10 got the replies of j10 i9 h8, and was grown no deeper than its start allows.
    EXPECT_EQ(grownrows(growth),
              (std::vector<std::string>{"h8:50 i9:50 j10:70 a1:60", "h8:50 g9:50 a1:60 b1:60",
                                        "j10:50 i9:50 h8:50 a1:60 b1:60"}));
}

// A position whose last move made five is won: not asked about and not grown; a reply that
// makes five scores 100 and is not grown either. Under renju black's reply on a forbidden point
// is left out, and a start on one is not grown; under freestyle both stand.
TEST(Growth, WonAndForbiddenAreNotGrown) {
    const library::Outline book = testsupport::outlineof(
        "h8:50 a1:50 i8:50 a2:50 j8:50 a3:50 k8:50 a4:50 l8:50\n"  // black's five
        "h8:50 a1:50 i8:50 a2:50 j8:50 a3:50 k8:50 a5:50\n");      // black to move, a four
    engine::Growth growth(book, {}, {2, 2});
    const auto asked = grow(growth, [](const engine::Growth&, std::size_t) {
        return std::vector<engine::Reply>{{cellsof("g8")[0], 40}, {cellsof("o15")[0], 30}};
    });
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (std::vector<std::string>{"h8 a1 i8 a2 j8 a3 k8 a5 /2"}));
    EXPECT_EQ(asked[1], (std::vector<std::string>{"h8 a1 i8 a2 j8 a3 k8 a5 o15 /2"}));
    EXPECT_EQ(growth.counts().won, 2u);  // the book's five, and g8 at ply 2
    const std::vector<std::string> rows = grownrows(growth);
    EXPECT_EQ(rows[1], "h8:50 a1:50 i8:50 a2:50 j8:50 a3:50 k8:50 a5:50 g8:100");

    // i8 is a double three for black after h8 a1 j8 a2 i10 a3 i11 a4.
    const library::Outline renju =
        testsupport::outlineof("h8 a1 j8 a2 i10 a3 i11 a4\nh8 a1 j8 a2 i10 a3 i11 a5 i8\n");
    for (const core::Rule rule : {core::Rule::renju, core::Rule::freestyle}) {
        SCOPED_TRACE(core::rulename(rule));
        engine::Growth g(renju, {}, {2, 1, engine::Side::both, rule});
        grow(g, [](const engine::Growth&, std::size_t) {
            return std::vector<engine::Reply>{{cellsof("i8")[0], 40}, {cellsof("o15")[0], 30}};
        });
        const bool renjurule = rule == core::Rule::renju;
        // The first position's i8 and the second's start; under freestyle the second's i8 is
        // taken.
        EXPECT_EQ(g.counts().forbidden, renjurule ? 2u : 0u);
        EXPECT_EQ(g.counts().moves, renjurule ? 1u : 3u);
    }
}

// The game ends where firstend says, under the growth's rule: a start of the book's played on
// past a five, or past black's move onto a forbidden point under renju, is no position of a game
// and is not grown; under freestyle the forbidden point is a move like another.
TEST(Growth, AStartPastTheEndOfItsGameIsNotGrown) {
    const library::Outline book = testsupport::outlineof(
        "h8 a1 i8 a2 j8 a3 k8 a4 l8 a5\n"          // black's five at l8, then a5
        "h8 a1 j8 a2 i10 a3 i11 a4 i8 o15 o1\n");  // black's double three at i8, then more
    for (const core::Rule rule : {core::Rule::renju, core::Rule::freestyle}) {
        SCOPED_TRACE(core::rulename(rule));
        engine::Growth growth(book, {}, {1, 1, engine::Side::both, rule});
        const auto asked = grow(growth);
        const bool renju = rule == core::Rule::renju;
        EXPECT_EQ(growth.counts().won, 1u);
        EXPECT_EQ(growth.counts().forbidden, renju ? 1u : 0u);
        EXPECT_EQ(asked, renju ? std::vector<std::vector<std::string>>{}
                               : std::vector<std::vector<std::string>>{
                                     {"h8 a1 j8 a2 i10 a3 i11 a4 i8 o15 o1 /1"}});
        EXPECT_EQ(growth.counts().moves, renju ? 0u : 1u);
    }
}

// A ply that does not fit the tables is refused whole, saying which move found no room: past
// 100 continuations of a position, past 30 000 nodes; the tree is as the plies before left it.
TEST(Growth, APlyThatDoesNotFitIsRefusedWhole) {
    // h8 with 98 continuations: three more do not fit, two do.
    std::string text;
    int count = 0;
    for (std::uint8_t cell = 0; count < 98; ++cell) {
        if (cell != cellsof("h8")[0]) {
            text += "h8 " + std::string(library::celltext(cell)) + "\n";
            ++count;
        }
    }
    const library::Outline wide = testsupport::outlineof(text);
    for (const int width : {2, 3}) {
        engine::Growth growth(wide, std::vector<std::int32_t>{1}, {width, 1});
        for (const std::size_t p : growth.asked()) {
            std::vector<engine::Reply> replies;
            for (const char* cell : {"o15", "n15", "m15"}) {
                replies.push_back({cellsof(cell)[0], 50});
            }
            growth.answer(p, replies);
        }
        const auto fault = growth.next();
        EXPECT_EQ(fault.has_value(), width == 3);
        EXPECT_EQ(growth.tree().nodecount(), width == 3 ? 100 : 102);
        if (fault) {
            EXPECT_EQ(fault->ply, 1);
            EXPECT_EQ(fault->status, library::TreeBuilder::Status::toomanycontinuations);
            EXPECT_EQ(fault->line, cellsof("h8 m15"));
            EXPECT_EQ(growth.ply(), 0);
        }
    }
    // 100 first moves of 100 continuations each, the first 197 of those with 100 more: 29 801
    // nodes, room for 199 more. 100 leaves take 100 at width 1, and at width 2 the 200th new
    // move finds no record.
    const auto cellsbut = [](std::initializer_list<int> taken) {
        std::vector<std::string> cells;
        for (int c = 0; cells.size() < 100; ++c) {
            if (std::find(taken.begin(), taken.end(), c) == taken.end()) {
                cells.emplace_back(library::celltext(static_cast<std::uint8_t>(c)));
            }
        }
        return cells;
    };
    text.clear();
    int deep = 0;
    for (int a = 0; a < 100; ++a) {
        const std::string first(library::celltext(static_cast<std::uint8_t>(a)));
        for (const std::string& second : cellsbut({a})) {
            if (deep++ < 197) {
                for (const std::string& third : cellsbut({a, cellsof(second)[0]})) {
                    text += first + " " + second + " " + third + "\n";
                }
            } else {
                text += first + " " + second + "\n";
            }
        }
    }
    const library::Outline full = testsupport::outlineof(text);
    ASSERT_EQ(full.size(), 29801);
    std::vector<std::int32_t> leaves;
    for (std::int32_t n = 1; n < full.size() && leaves.size() < 100; ++n) {
        if (full.leaf(n)) {
            leaves.push_back(n);
        }
    }
    for (const int width : {1, 2}) {
        engine::Growth growth(full, leaves, {width, 2});
        for (const std::size_t p : growth.asked()) {
            growth.answer(p, firstfree(growth, p));
        }
        const auto fault = growth.next();
        EXPECT_EQ(fault.has_value(), width == 2);
        EXPECT_EQ(growth.tree().nodecount(), width == 2 ? 29801 : 29901);
        if (fault) {
            EXPECT_EQ(fault->status, library::TreeBuilder::Status::toomanyrecords);
            EXPECT_EQ(fault->line.size(), 4u);
        } else {
            EXPECT_EQ(growth.ply(), 2);
        }
    }
}

}  // namespace
