// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Deterministic opening trees of a chosen size, for benchmarks and for trying the editor on large
// books. Both shapes enter their moves with addmovelistex, as loading does.
//
// deep: full boards. A depth-first walk over all orders of the 225 cells (taken in a seeded order)
//   creates a node for every step until the budget is spent: the first line fills the board, and
//   the rest of the budget enumerates the last few moves in every order, so every line ends on a
//   full board. With 30 000 nodes: 10 955 lines, all of 225 moves, 2.47 million stored moves, a
//   4.95 MB file. Long lines, but not the largest file: see max.
// max: the largest file the node budget allows. Each stored move costs a byte in each half, so
//   the most bytes come from many leaves as deep as possible: a spine of S moves, then below its
//   end every slot of every node filled, level by level, until the budget is spent (a node at
//   depth d has at most min(100, 225 - d) continuations). S is chosen to make the file largest:
//   with 30 000 nodes, S = 207, 27 829 lines of 210 and 211 moves, a file of 11.8 MB, 98.9 % of
//   the bound 29 999 x max over e of (e + 1)(226 - e)/(227 - e) bytes per half.
// random: lines of up to maxlength moves, each starting from a random beginning of an earlier line,
//   with random scores, until the budget is spent.

#include "core/editor_state.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace shapes {

// The tree of `nodes` records (the root included; at most core::maxnodes) of the given shape,
// in a fresh state.
inline void deepbook(core::EditorState& state, int nodes, unsigned seed) {
    std::mt19937 rng(seed);
    std::array<std::uint8_t, 225> order{};
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    std::shuffle(order.begin(), order.end(), rng);

    struct Frame {
        std::int32_t node;
        int next;  // index into order of the next cell to try
        int children;
    };
    std::array<bool, 225> used{};
    std::vector<Frame> stack{{0, 0, 0}};
    std::vector<int> cellofdepth{-1};
    nodes = std::min(nodes, core::maxnodes);
    while (!stack.empty() && state.nodecount < nodes) {
        Frame& f = stack.back();
        while (f.next < 225 && used[order[static_cast<std::size_t>(f.next)]]) {
            ++f.next;
        }
        if (f.next == 225 || f.children == core::maxchildren) {
            if (cellofdepth.back() >= 0) {
                used[static_cast<std::size_t>(cellofdepth.back())] = false;
            }
            cellofdepth.pop_back();
            stack.pop_back();
            continue;
        }
        const int cell = order[static_cast<std::size_t>(f.next++)];
        ++f.children;
        const int depth = static_cast<int>(stack.size());
        state.curnode = f.node;
        state.moveno = static_cast<std::int16_t>(depth);
        state.movehist[static_cast<std::size_t>(depth)] = {static_cast<std::uint8_t>(cell % 15),
                                                           static_cast<std::uint8_t>(cell / 15)};
        state.addmovelistex(static_cast<int>(rng() % 101));
        used[static_cast<std::size_t>(cell)] = true;
        cellofdepth.push_back(cell);
        stack.push_back({state.curnode, 0, 0});
    }
    state.curnode = 0;
    state.moveno = 1;
    state.movehist.fill({});
}

namespace detail {

inline int continuations(int depth) {
    return std::min(core::maxchildren, 225 - depth);
}

// Nodes per level below a spine of s moves, for a budget of `budget` nodes besides the root:
// levels[0] is the spine's end (one node at depth s), each later level as full as the budget
// allows.
inline std::vector<int> fanlevels(int s, int budget) {
    std::vector<int> levels{1};
    budget -= s;
    for (int d = s; budget > 0 && d < 225; ++d) {
        const long room = static_cast<long>(levels.back()) * continuations(d);
        const int take = static_cast<int>(std::min<long>(room, budget));
        if (take == 0) {
            break;
        }
        levels.push_back(take);
        budget -= take;
    }
    return levels;
}

// The bytes per half that a spine of s moves and its fan store.
inline long fanbytes(int s, const std::vector<int>& levels) {
    long bytes = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int d = s + static_cast<int>(i);
        int leaves = levels[i];
        if (i + 1 < levels.size()) {
            const int per = continuations(d);
            leaves -= (levels[i + 1] + per - 1) / per;  // the parents of the next level
        }
        bytes += static_cast<long>(leaves) * (d + 1);
    }
    return bytes;
}

}  // namespace detail

inline void maxbook(core::EditorState& state, int nodes, unsigned seed) {
    std::mt19937 rng(seed);
    nodes = std::min(nodes, core::maxnodes);
    const int budget = nodes - 1;
    int spine = 0;
    long most = -1;
    for (int s = 0; s <= std::min(budget, 224); ++s) {
        const long bytes = detail::fanbytes(s, detail::fanlevels(s, budget));
        if (bytes > most) {
            most = bytes;
            spine = s;
        }
    }
    std::array<std::uint8_t, 225> order{};
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    std::shuffle(order.begin(), order.end(), rng);

    auto enter = [&](std::int32_t parent, int depth, int cell) {
        state.curnode = parent;
        state.moveno = static_cast<std::int16_t>(depth);
        state.movehist[static_cast<std::size_t>(depth)] = {static_cast<std::uint8_t>(cell % 15),
                                                           static_cast<std::uint8_t>(cell / 15)};
        state.addmovelistex(static_cast<int>(rng() % 101));
        return state.curnode;
    };
    std::int32_t end = 0;
    for (int d = 1; d <= spine; ++d) {
        end = enter(end, d, order[static_cast<std::size_t>(d - 1)]);
    }
    // Level by level below the spine's end; each node's children take the free cells in order.
    std::vector<std::int32_t> level{end};
    const std::vector<int> levels = detail::fanlevels(spine, budget);
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const int depth = spine + static_cast<int>(i);
        std::vector<std::int32_t> next;
        for (const std::int32_t parent : level) {
            std::array<bool, 225> used{};
            for (std::int32_t n = parent; n != 0;
                 n = state.movelist[static_cast<std::size_t>(n)].parent) {
                const core::movenode& m = state.movelist[static_cast<std::size_t>(n)];
                used[static_cast<std::size_t>(m.y * 15 + m.x)] = true;
            }
            int children = 0;
            for (const std::uint8_t cell : order) {
                if (static_cast<int>(next.size()) == levels[i] ||
                    children == detail::continuations(depth - 1)) {
                    break;
                }
                if (!used[cell]) {
                    next.push_back(enter(parent, depth, cell));
                    ++children;
                }
            }
        }
        level = std::move(next);
    }
    state.curnode = 0;
    state.moveno = 1;
    state.movehist.fill({});
}

inline void randombook(core::EditorState& state, int nodes, unsigned seed, int maxlength = 40) {
    std::mt19937 rng(seed);
    std::vector<std::vector<std::uint8_t>> lines;
    nodes = std::min(nodes, core::maxnodes);
    int stuck = 0;
    while (state.nodecount < nodes && stuck < 1000) {
        std::vector<std::uint8_t> line;
        if (!lines.empty() && rng() % 8 != 0) {
            const auto& base = lines[rng() % lines.size()];
            line.assign(base.begin(),
                        base.begin() + static_cast<std::ptrdiff_t>(rng() % (base.size() + 1)));
        }
        std::array<bool, 225> used{};
        for (const auto c : line) {
            used[c] = true;
        }
        const std::size_t length = 1 + rng() % static_cast<unsigned>(maxlength);
        while (line.size() < length) {
            const auto c = static_cast<std::uint8_t>(rng() % 225);
            if (!used[c]) {
                used[c] = true;
                line.push_back(c);
            }
        }
        const int before = state.nodecount;
        state.curnode = 0;
        for (std::size_t i = 0; i < line.size() && state.nodecount < nodes; ++i) {
            state.moveno = static_cast<std::int16_t>(i + 1);
            state.movehist[i + 1] = {static_cast<std::uint8_t>(line[i] % 15),
                                     static_cast<std::uint8_t>(line[i] / 15)};
            state.addmovelistex(static_cast<int>(rng() % 101));
        }
        stuck = state.nodecount == before ? stuck + 1 : 0;
        lines.push_back(std::move(line));
    }
    state.curnode = 0;
    state.moveno = 1;
    state.movehist.fill({});
}

}  // namespace shapes
