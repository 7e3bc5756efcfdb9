// SPDX-License-Identifier: GPL-3.0-or-later
// The rules by name and by the protocol's number, which runs win under each, and the stones of
// the editor's board as the rules see them.

#include "core/rules.h"

#include <gtest/gtest.h>

namespace {

// Each rule has one name the tool reads back to it and the number INFO rule sends; nothing
// else is a rule's name.
TEST(Rules, NamesAndNumbers) {
    struct Case {
        core::Rule rule;
        const char* name;
        int gomocup;
    };
    const Case cases[] = {{core::Rule::freestyle, "freestyle", 0},
                          {core::Rule::standard, "standard", 1},
                          {core::Rule::renju, "renju", 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(core::rulename(c.rule), c.name);
        EXPECT_EQ(core::rulenamed(c.name), c.rule);
        EXPECT_EQ(core::gomocuprule(c.rule), c.gomocup);
    }
    for (const char* other : {"", "Renju", "free", "renju ", "gomoku", "4"}) {
        EXPECT_FALSE(core::rulenamed(other)) << other;
    }
}

// The rule asked for wins over the book's own; with neither there is none, and freestyle is
// played without telling anyone.
TEST(Rules, AskedBeforeTheBooks) {
    using core::Rule;
    struct Case {
        std::optional<Rule> asked, book, chosen;
    };
    const Case cases[] = {
        {Rule::standard, Rule::renju, Rule::standard},
        {Rule::freestyle, Rule::renju, Rule::freestyle},
        {Rule::renju, std::nullopt, Rule::renju},
        {std::nullopt, Rule::renju, Rule::renju},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::chosenrule(c.asked, c.book), c.chosen);
    }
}

// Four never wins; five always does; six wins in freestyle for both and in renju for white.
TEST(Rules, WhichRunsWin) {
    struct Case {
        core::Rule rule;
        bool black;
        bool four, five, six, seven;
    };
    const Case cases[] = {
        {core::Rule::freestyle, true, false, true, true, true},
        {core::Rule::freestyle, false, false, true, true, true},
        {core::Rule::standard, true, false, true, false, false},
        {core::Rule::standard, false, false, true, false, false},
        {core::Rule::renju, true, false, true, false, false},
        {core::Rule::renju, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(core::rulename(c.rule)) + (c.black ? " black" : " white"));
        EXPECT_EQ(core::runwins(c.rule, c.black, 4), c.four);
        EXPECT_EQ(core::runwins(c.rule, c.black, 5), c.five);
        EXPECT_EQ(core::runwins(c.rule, c.black, 6), c.six);
        EXPECT_EQ(core::runwins(c.rule, c.black, 7), c.seven);
    }
}

// The editor's board: odd move numbers black, even ones white, the rest empty, in every
// corner.
TEST(Rules, StonesOfTheEditorsBoard) {
    core::EditorState state;
    state.board[0][0] = 1;
    state.board[14][0] = 2;
    state.board[0][14] = 225;
    state.board[14][14] = 224;
    const core::Stones stones(state);
    EXPECT_EQ(stones.at(0, 0), core::Stone::black);
    EXPECT_EQ(stones.at(14, 0), core::Stone::white);
    EXPECT_EQ(stones.at(0, 14), core::Stone::black);
    EXPECT_EQ(stones.at(14, 14), core::Stone::white);
    EXPECT_EQ(stones.at(7, 7), core::Stone::empty);
}

}  // namespace
