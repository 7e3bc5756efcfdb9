// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of renju's forbidden points, all the cells of a whole board at once, as the board would
// judge them after every stone: on 1 000 random renju games of 60 stones, played over the whole
// board (15) and crowded into its middle 9 x 9 cells (9), each board once in turn (a game brings
// a new position with every stone), not one board again and again. per_position is the mean time
// per board, slowest_us the time of the slowest board (its best over the iterations);
// BM_RefreshFull (a full board drawn) is the yardstick beside it.
// BM_RefreshRenju is what placing a stone costs the window: the board redrawn, black to move, on
// 200 of those games of 60 stones, under freestyle (0) and under renju with the forbidden points
// found and marked (1).

#include "board/board.h"
#include "board/surface.h"
#include "core/forbidden.h"
#include "tools/renju_games.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

std::vector<core::Stones> positions(int side) {
    std::mt19937 rng(static_cast<unsigned>(side));
    std::vector<core::Stones> all;
    for (int i = 0; i < 1000; ++i) {
        all.push_back(games::stonesof(games::renjugame(rng, 60, side)));
    }
    return all;
}

void BM_ForbiddenCells(benchmark::State& s) {
    const std::vector<core::Stones> all = positions(static_cast<int>(s.range(0)));
    std::size_t forbidden = 0;
    // Each position's best time over the iterations: what it costs, without the moments the
    // machine was busy with something else.
    std::vector<std::chrono::steady_clock::duration> best(
        all.size(), std::chrono::steady_clock::duration::max());
    for (auto _ : s) {
        forbidden = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto begun = std::chrono::steady_clock::now();
            forbidden += core::forbiddencells(all[i]).count();
            best[i] = std::min(best[i], std::chrono::steady_clock::now() - begun);
        }
        benchmark::DoNotOptimize(forbidden);
    }
    s.counters["forbidden_per_position"] =
        static_cast<double>(forbidden) / static_cast<double>(all.size());
    s.counters["per_position"] = benchmark::Counter(static_cast<double>(all.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    s.counters["slowest_us"] =
        std::chrono::duration<double, std::micro>(*std::max_element(best.begin(), best.end()))
            .count();
}
BENCHMARK(BM_ForbiddenCells)->Arg(15)->Arg(9)->Unit(benchmark::kMicrosecond);

void BM_RefreshRenju(benchmark::State& s) {
    static core::EditorState state;
    std::mt19937 rng(15);
    std::vector<std::vector<games::Cell>> all;
    for (int i = 0; i < 200; ++i) {
        all.push_back(games::renjugame(rng, 60, 15));
    }
    board::Surface surface;
    board::Board b(state, surface);
    b.setrule(s.range(0) == 1 ? core::Rule::renju : core::Rule::freestyle);
    const auto setup = [&](const std::vector<games::Cell>& game) {
        for (auto& column : state.board) {
            column.fill(0);
        }
        state.moveno = 1;
        for (const games::Cell& c : game) {
            state.movehist[static_cast<std::size_t>(state.moveno)] = {
                static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y)};
            state.board[c.x][c.y] = static_cast<std::uint8_t>(state.moveno++);
        }
    };
    std::size_t marked = 0;
    for (auto _ : s) {
        marked = 0;
        for (const std::vector<games::Cell>& game : all) {
            s.PauseTiming();
            setup(game);
            s.ResumeTiming();
            b.refreshscr();
            benchmark::DoNotOptimize(surface.image().constBits());
        }
    }
    for (const std::vector<games::Cell>& game : all) {
        setup(game);
        marked += board::describe(state, false, b.rule(), true).forbidden.count();
    }
    s.counters["marked_per_position"] =
        static_cast<double>(marked) / static_cast<double>(all.size());
    s.counters["per_position"] = benchmark::Counter(static_cast<double>(all.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshRenju)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
