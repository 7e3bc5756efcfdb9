// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Random games under renju, for the tests and the benchmark of the forbidden points: every move
// is one the rules allow (black never on a forbidden point) and none ends the game (no five for
// either side), so the position after any of them is one a real game can reach.

#include "core/five.h"
#include "core/forbidden.h"
#include "core/rules.h"

#include <random>
#include <vector>

namespace games {

struct Cell {
    int x = 0;
    int y = 0;
};

// A game of `stones` moves inside the square of `side` cells at the centre of the board, fewer
// when no move is left there. Each move is drawn next to the stones already played (within two
// cells of one of them), or anywhere in the square one time in eight, so that the lines of both
// colours meet as in games and the shapes the rules judge come often.
inline std::vector<Cell> renjugame(std::mt19937& rng, int stones, int side) {
    const int low = (core::boardsize - side) / 2;
    const auto inside = [&](int v) { return v >= low && v < low + side; };
    core::Stones board;
    std::vector<Cell> game;
    const auto allowed = [&](Cell c) {
        if (!inside(c.x) || !inside(c.y) || board.at(c.x, c.y) != core::Stone::empty) {
            return false;
        }
        const bool black = game.size() % 2 == 0;
        if (black && core::forbiddenat(board, c.x, c.y) != core::Forbidden::no) {
            return false;
        }
        board.put(c.x, c.y, black ? core::Stone::black : core::Stone::white);
        const bool five = core::fiveruns(board, c.x, c.y, core::Rule::renju).count > 0;
        board.put(c.x, c.y, core::Stone::empty);
        return !five;
    };
    std::uniform_int_distribution<int> anywhere(low, low + side - 1);
    std::uniform_int_distribution<int> near(-2, 2);
    while (static_cast<int>(game.size()) < stones) {
        bool found = false;
        Cell c;
        for (int attempt = 0; attempt < 200 && !found; ++attempt) {
            if (game.empty() || rng() % 8 == 0) {
                c = {anywhere(rng), anywhere(rng)};
            } else {
                const Cell& by = game[rng() % game.size()];
                c = {by.x + near(rng), by.y + near(rng)};
            }
            found = allowed(c);
        }
        // The square may be nearly full: look at every cell before giving up.
        for (int i = 0; i < side * side && !found; ++i) {
            c = {low + i % side, low + i / side};
            found = allowed(c);
        }
        if (!found) {
            break;
        }
        board.put(c.x, c.y, game.size() % 2 == 0 ? core::Stone::black : core::Stone::white);
        game.push_back(c);
    }
    return game;
}

// The stones of a game.
inline core::Stones stonesof(const std::vector<Cell>& game) {
    core::Stones board;
    for (std::size_t i = 0; i < game.size(); ++i) {
        board.put(game[i].x, game[i].y, i % 2 == 0 ? core::Stone::black : core::Stone::white);
    }
    return board;
}

}  // namespace games
