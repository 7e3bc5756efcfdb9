// SPDX-License-Identifier: GPL-3.0-or-later
// Renju's forbidden points against an independent judge: the real engine (Rapfi) lists them
// after "INFO RULE 4" (YXSHOWFORBID), and on random games the two lists are the same, cell for
// cell. Without the engine built the tests say "skipped: no engine".

#include "core/forbidden.h"
#include "library/engine/engine_process.h"
#include "tools/renju_games.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace engine = library::engine;
using Clock = std::chrono::steady_clock;

// How many random games each case compares: 10 000 in all, about 0.4 s a case (0.8 s under the
// sanitizers).
constexpr int gamespercase = 2500;

// The engine over its pipes, one question at a time.
class Reference {
public:
    ~Reference() {
        if (process_.running()) {
            process_.send("END\n");
            process_.closeinput();
            engine::EngineProcess* one[] = {&process_};
            engine::stopall(one, "", std::chrono::milliseconds(500),
                            std::chrono::milliseconds(500));
        }
    }

    // Starts it, playing renju; why not, or nothing.
    std::optional<std::string> start() {
        if (auto why = process_.start({OPENING_TEST_ENGINE})) {
            return why;
        }
        if (!process_.send("START 15\n")) {
            return "it stopped reading at once";
        }
        const std::optional<std::string> ok = answer("OK");
        if (!ok) {
            return "no OK to START 15 (" + process_.lasterror() + ")";
        }
        process_.send("INFO RULE 4\n");
        return std::nullopt;
    }

    // The cells it names forbidden to black after the game's moves (bit y * 15 + x). Its board
    // takes each stone as black's or white's and puts a pass where the colours do not alternate:
    // after a game of odd length the last white stone goes last, so that black is to move.
    std::optional<core::CellSet> forbidden(const std::vector<games::Cell>& game) {
        std::vector<std::size_t> order(game.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        if (game.size() % 2 == 1 && game.size() >= 2) {
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(game.size() - 2));
            order.push_back(game.size() - 2);
        }
        std::string ask = "YXBOARD\n";
        for (const std::size_t i : order) {
            ask += std::to_string(game[i].x) + "," + std::to_string(game[i].y) + "," +
                   (i % 2 == 0 ? "1" : "2") + "\n";
        }
        ask += "DONE\nYXSHOWFORBID\n";
        if (!process_.send(ask)) {
            return std::nullopt;
        }
        const std::optional<std::string> line = answer("FORBID ");
        if (!line || line->back() != '.') {
            return std::nullopt;
        }
        core::CellSet cells;
        const std::string digits = line->substr(7, line->size() - 8);
        for (std::size_t i = 0; i + 4 <= digits.size(); i += 4) {
            const int x = std::stoi(digits.substr(i, 2));
            const int y = std::stoi(digits.substr(i + 2, 2));
            cells.set(static_cast<std::size_t>(y * core::boardsize + x));
        }
        return cells;
    }

private:
    // The next line that starts with prefix, passing over its other lines (MESSAGE, DEBUG); none
    // when it ends or says nothing of the kind within 10 s.
    std::optional<std::string> answer(const std::string& prefix) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            while (next_ < lines_.size()) {
                const std::string& line = lines_[next_++];
                if (line.starts_with(prefix)) {
                    return line;
                }
            }
            lines_.clear();
            next_ = 0;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            pollfd fds[] = {
                {process_.outputfd(), POLLIN, 0},
                {process_.errorfd(), POLLIN, 0},
                {process_.inputfd(), static_cast<short>(process_.pending() ? POLLOUT : 0), 0}};
            ::poll(fds, 3, static_cast<int>(left.count()));
            if (fds[1].revents != 0) {
                process_.readerrors();
            }
            if (fds[2].revents != 0 && !process_.flush()) {
                return std::nullopt;
            }
            if (fds[0].revents != 0 && process_.read(lines_) != engine::EngineProcess::Read::more) {
                return std::nullopt;
            }
        }
    }

    engine::EngineProcess process_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

std::string celllist(const core::CellSet& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells.test(i)) {
            text += " " + std::to_string(i % core::boardsize) + "," +
                    std::to_string(i / core::boardsize);
        }
    }
    return text;
}

struct Case {
    const char* name;
    int side;  // the square the games are played in
    unsigned seed;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class AgainstTheEngine : public ::testing::TestWithParam<Case> {};

// Games of 5 to 60 stones, black to move or white: the cells black may not play are the
// engine's, and how many there were of each kind is printed.
TEST_P(AgainstTheEngine, SameForbiddenPoints) {
    if (!std::filesystem::exists(OPENING_TEST_ENGINE)) {
        GTEST_SKIP() << "skipped: no engine (" << OPENING_TEST_ENGINE << ")";
    }
    Reference reference;
    if (auto why = reference.start()) {
        FAIL() << "the engine did not start: " << *why;
    }
    std::mt19937 rng(GetParam().seed);
    std::uniform_int_distribution<int> length(5, 60);
    int differences = 0;
    int withpoints = 0;
    std::array<int, 4> kinds{};
    const Clock::time_point begun = Clock::now();
    for (int g = 0; g < gamespercase; ++g) {
        const std::vector<games::Cell> game = games::renjugame(rng, length(rng), GetParam().side);
        const core::Stones stones = games::stonesof(game);
        const core::CellSet ours = core::forbiddencells(stones);
        const std::optional<core::CellSet> theirs = reference.forbidden(game);
        ASSERT_TRUE(theirs) << "the engine gave no list of forbidden points";
        if (ours != *theirs && ++differences <= 5) {
            std::ostringstream moves;
            for (const games::Cell& c : game) {
                moves << " " << c.x << "," << c.y;
            }
            ADD_FAILURE() << "game" << moves.str() << "\n  ours:  " << celllist(ours)
                          << "\n  engine:" << celllist(*theirs);
        }
        withpoints += ours.any() ? 1 : 0;
        for (int y = 0; y < core::boardsize; ++y) {
            for (int x = 0; x < core::boardsize; ++x) {
                ++kinds[static_cast<std::size_t>(core::forbiddenat(stones, x, y))];
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    EXPECT_EQ(differences, 0);
    std::cout << gamespercase << " games in " << seconds << " s, " << withpoints
              << " with forbidden points: " << kinds[1] << " overlines, " << kinds[2]
              << " double fours, " << kinds[3] << " double threes\n";
}

INSTANTIATE_TEST_SUITE_P(Renju, AgainstTheEngine,
                         ::testing::Values(Case{"WholeBoard", 15, 1}, Case{"WholeBoardToo", 15, 2},
                                           Case{"Crowded", 9, 3}, Case{"Packed", 7, 4}),
                         ::testing::PrintToStringParamName());

}  // namespace
