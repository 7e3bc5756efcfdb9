// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules.h"

namespace core {

namespace {

// Ties each rule to its name and protocol number through one table, decides which run lengths win,
// and fills the bordered stone array, either empty or from the editor's board.
struct Named {
    Rule rule;
    std::string_view name;
    int gomocup;
};

// The rows stand in the order of the enum's values, because of() takes the value as its index.
constexpr std::array<Named, 3> named{{
    {Rule::freestyle, "freestyle", 0},
    {Rule::standard, "standard", 1},
    {Rule::renju, "renju", 4},
}};

const Named& of(Rule rule) {
    return named[static_cast<std::size_t>(rule)];
}

}  // namespace

std::string_view rulename(Rule rule) {
    return of(rule).name;
}

std::optional<Rule> rulenamed(std::string_view name) {
    for (const Named& n : named) {
        if (n.name == name) {
            return n.rule;
        }
    }
    return std::nullopt;
}

int gomocuprule(Rule rule) {
    return of(rule).gomocup;
}

std::optional<Rule> chosenrule(std::optional<Rule> asked, std::optional<Rule> book) {
    return asked ? asked : book;
}

// A black run of six wins under freestyle only; a white one wins under renju too.
bool runwins(Rule rule, bool black, int length) {
    switch (rule) {
    case Rule::freestyle: return length >= 5;
    case Rule::standard: return length == 5;
    case Rule::renju: return black ? length == 5 : length >= 5;
    }
    return false;
}

Stones::Stones() {
    // Everything becomes edge first and the loops then empty the board's own cells, so exactly the
    // border keeps edge.
    cells_.fill(edge);
    for (int y = 0; y < boardsize; ++y) {
        for (int x = 0; x < boardsize; ++x) {
            cells_[index(x, y)] = static_cast<std::uint8_t>(Stone::empty);
        }
    }
}

// The delegated constructor has already laid the border and emptied the board, so only occupied
// cells are put.
Stones::Stones(const EditorState& state) : Stones() {
    for (int x = 0; x < boardsize; ++x) {
        for (int y = 0; y < boardsize; ++y) {
            const int n = state.board[x][y];
            if (n != 0) {
                put(x, y, n % 2 == 1 ? Stone::black : Stone::white);
            }
        }
    }
}

}  // namespace core
