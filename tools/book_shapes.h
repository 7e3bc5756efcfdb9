#pragma once

// Deterministic opening trees of a chosen size, for benchmarks and for trying the editor on large
// books. Both shapes enter their moves with addmovelistex, as loading does.
//
// deep: the tree with the most stored moves for its node count. A depth-first walk over all orders
//   of the 225 cells (taken in a seeded order) creates a node for every step until the budget is
//   spent: the first line fills the board, and the rest of the budget enumerates the last few moves
//   in every order, so almost every line is 220 moves or more. With 30 000 nodes the book is about
//   5 MB and stores about 2.5 million moves.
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
