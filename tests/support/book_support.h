// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers for building trees and reading them back as lines.

#include "core/editor_state.h"
#include "library/tree/book_format.h"

#include <random>
#include <vector>

namespace testsupport {

using Line = std::vector<library::Move>;

// Enters one line from the empty board with addmovelistex, as loading does, and returns to the
// empty board.
inline void enterline(core::EditorState& state, const Line& line) {
    state.curnode = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        state.moveno = static_cast<std::int16_t>(i + 1);
        state.movehist[i + 1] = {line[i].x, line[i].y};
        state.addmovelistex(line[i].score);
    }
    state.moveno = 1;
    state.curnode = 0;
    state.movehist.fill({});
}

inline std::vector<Line> linesof(const core::EditorState& state) {
    std::vector<Line> lines;
    library::walklines(state, [&](const library::LineView& line) {
        lines.emplace_back(line.moves.begin(), line.moves.end());
    });
    return lines;
}

// A random book: lines that branch from one another, distinct cells within each line.
inline std::vector<Line> randomlines(std::mt19937& rng, int count, int maxlength) {
    std::vector<Line> lines;
    for (int l = 0; l < count; ++l) {
        Line line;
        if (!lines.empty() && rng() % 4 != 0) {
            const Line& base = lines[rng() % lines.size()];
            line.assign(base.begin(),
                        base.begin() + static_cast<std::ptrdiff_t>(rng() % (base.size() + 1)));
        }
        const int length = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxlength));
        std::vector<bool> used(225, false);
        for (const auto& m : line) {
            used[library::packpoint(m.x, m.y)] = true;
        }
        while (static_cast<int>(line.size()) < length) {
            const int cell =
                static_cast<int>(rng() % 9) +
                15 * static_cast<int>(rng() % 9);  // a corner region: many shared moves
            if (used[static_cast<std::size_t>(cell)]) {
                continue;
            }
            used[static_cast<std::size_t>(cell)] = true;
            const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(cell));
            line.push_back({static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                            static_cast<std::uint8_t>(rng() % 256)});
        }
        lines.push_back(line);
    }
    return lines;
}

// Lines of one to three moves, each adding exactly one node to the tree, until the tree holds
// nodes records besides the root: 10 replies to every first move, 30 to every reply.
inline std::vector<Line> countedlines(int nodes) {
    auto move = [](int cell, int score) {
        const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(cell));
        return library::Move{static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                             static_cast<std::uint8_t>(score)};
    };
    std::vector<Line> lines;
    for (int a = 0; a < 100; ++a) {
        if (static_cast<int>(lines.size()) == nodes)
            break;
        lines.push_back({move(a, 1)});
        for (int b = 100; b < 110; ++b) {
            if (static_cast<int>(lines.size()) == nodes)
                break;
            lines.push_back({move(a, 1), move(b, 2)});
            for (int c = 110; c < 140; ++c) {
                if (static_cast<int>(lines.size()) == nodes)
                    break;
                lines.push_back({move(a, 1), move(b, 2), move(c, 3)});
            }
        }
    }
    return lines;
}

// The plain book of lines written directly, records in the given order.
inline std::vector<std::uint8_t> plainbook(const std::vector<Line>& lines,
                                           std::uint8_t filler = 0) {
    std::vector<std::uint8_t> scores;
    std::vector<std::uint8_t> moves;
    for (const Line& line : lines) {
        scores.push_back(0);
        moves.push_back(static_cast<std::uint8_t>(line.size()));
        for (const auto& m : line) {
            scores.push_back(m.score);
            moves.push_back(library::packpoint(m.x, m.y));
        }
    }
    std::vector<std::uint8_t> plain(scores);
    plain.push_back(filler);
    plain.insert(plain.end(), moves.begin(), moves.end());
    plain.push_back(filler);
    return plain;
}

}  // namespace testsupport
