// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of the game, and the stones of a position laid out for the rules to read lines of.

#include "core/editor_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

// Which runs of one colour win. Freestyle: five or more, for both. Standard: exactly five, for
// both. Renju: exactly five for black and five or more for white; black may not play on a
// forbidden point (forbidden.h), an overline among them.
enum class Rule : std::uint8_t { freestyle, standard, renju };

// The rule's name as the tool reads and writes it: "freestyle", "standard", "renju".
[[nodiscard]] std::string_view rulename(Rule rule);
// The rule of a name exactly as rulename writes it; nullopt for any other text.
[[nodiscard]] std::optional<Rule> rulenamed(std::string_view name);
// The number the Gomocup protocol's "INFO rule" gives the rule: 0, 1, 4.
[[nodiscard]] int gomocuprule(Rule rule);

// The rule to play under: the one asked for, else the book's own, else none (freestyle, which
// nobody needs to be told).
[[nodiscard]] std::optional<Rule> chosenrule(std::optional<Rule> asked, std::optional<Rule> book);

// Whether a run of length stones, black's or white's, wins under rule.
[[nodiscard]] bool runwins(Rule rule, bool black, int length);

enum class Stone : std::uint8_t { empty = 0, black = 1, white = 2 };

// The stones of a position on a board with a border of five cells all round that holds no
// stone and is never empty: a line read from a cell of the board, up to five cells either way,
// stays in the array and ends at the edge as at a white stone, and no line runs from one row
// into the next.
class Stones {
public:
    static constexpr int margin = 5;
    static constexpr int stride = boardsize + 2 * margin;
    static constexpr int cells = stride * stride;
    // What the border holds.
    static constexpr std::uint8_t edge = 3;
    // The step from one cell to the next along a row, a column and the two diagonals: (1, 0),
    // (0, 1), (1, 1) and (1, -1).
    static constexpr std::array<int, 4> steps{1, stride, stride + 1, 1 - stride};

    // The empty board.
    Stones();
    // The stones of the editor's board: odd move numbers black, even ones white.
    explicit Stones(const EditorState& state);

    [[nodiscard]] static constexpr int index(int x, int y) {
        return (y + margin) * stride + x + margin;
    }
    [[nodiscard]] Stone at(int x, int y) const { return static_cast<Stone>(cells_[index(x, y)]); }
    void put(int x, int y, Stone stone) { cells_[index(x, y)] = static_cast<std::uint8_t>(stone); }
    // The whole array, border included, indexed by index(): a Stone's value or edge.
    [[nodiscard]] const std::array<std::uint8_t, cells>& layout() const { return cells_; }

private:
    std::array<std::uint8_t, cells> cells_;
};

}  // namespace core
