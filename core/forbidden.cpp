// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/forbidden.h"

#include <array>
#include <cstddef>
#include <optional>

namespace core {

namespace {

constexpr auto empty = static_cast<std::uint8_t>(Stone::empty);
constexpr auto black = static_cast<std::uint8_t>(Stone::black);

// One line through a cell: the cells up to five either way, the cell itself at the middle. Five
// is as far as a line matters: the ends of a five through the cell and the cells just past them,
// and the ends of a straight four and the cells just past those, all lie within it.
constexpr int reach = 5;
constexpr int middle = reach;
using Line = std::array<std::uint8_t, 2 * reach + 1>;

// The black run through the middle of a line: its first and last cell.
struct Span {
    int first;
    int last;
    [[nodiscard]] int length() const { return last - first + 1; }
};

Span runthrough(const Line& line) {
    Span s{middle, middle};
    while (s.first > 0 && line[static_cast<std::size_t>(s.first - 1)] == black) {
        --s.first;
    }
    while (s.last < 2 * reach && line[static_cast<std::size_t>(s.last + 1)] == black) {
        ++s.last;
    }
    return s;
}

// The run through the middle once a black stone is put on the line's cell k; none when that
// cell is not empty.
std::optional<Span> runwith(Line line, int k) {
    auto& cell = line[static_cast<std::size_t>(k)];
    if (cell != empty) {
        return std::nullopt;
    }
    cell = black;
    return runthrough(line);
}

// The number of fours in a line whose middle is black and whose run through the middle is
// shorter than five: the sets of four stones, the middle among them, that a stone on one empty
// cell turns into exactly five.
int fours(const Line& line) {
    std::array<unsigned, 8> found{};  // one for each cell tried
    int count = 0;
    for (int k = middle - 4; k <= middle + 4; ++k) {
        const std::optional<Span> s = runwith(line, k);
        if (!s || s->length() != 5) {
            continue;
        }
        // The four's stones: the five less the cell that completes it. Both ends of a straight
        // four complete the same four stones.
        const unsigned stones = ((1U << (s->last + 1)) - (1U << s->first)) & ~(1U << k);
        bool known = false;
        for (int i = 0; i < count; ++i) {
            known = known || found[static_cast<std::size_t>(i)] == stones;
        }
        if (!known) {
            found[static_cast<std::size_t>(count++)] = stones;
        }
    }
    return count;
}

// The cells of a line (offsets from the middle) where a black stone makes a straight four with
// the middle: four in a row through both, both ends empty, each end making exactly five. Asked
// of a line without a four, so the four must take the new stone.
struct Straights {
    std::array<int, 6> offsets{};  // one for each cell tried
    int count = 0;
};

Straights straightfours(const Line& line) {
    Straights found;
    const auto at = [&](int i) { return line[static_cast<std::size_t>(i)]; };
    for (int k = middle - 3; k <= middle + 3; ++k) {
        const std::optional<Span> s = runwith(line, k);
        if (s && s->length() == 4 && at(s->first - 1) == empty && at(s->last + 1) == empty &&
            at(s->first - 2) != black && at(s->last + 2) != black) {
            found.offsets[static_cast<std::size_t>(found.count++)] = k - middle;
        }
    }
    return found;
}

// What a black move is: a five (a win), a move black may play, or one of the forbidden ones.
enum class Verdict : std::uint8_t { five, allowed, overline, doublefour, doublethree };

Forbidden forbiddenof(Verdict verdict) {
    switch (verdict) {
    case Verdict::five:
    case Verdict::allowed: return Forbidden::no;
    case Verdict::overline: return Forbidden::overline;
    case Verdict::doublefour: return Forbidden::doublefour;
    case Verdict::doublethree: return Forbidden::doublethree;
    }
    return Forbidden::no;
}

// Judges black's moves on one position, putting a stone down for each move looked at and taking
// it up again, so the judging of a three's straight four sees the three's stone.
class Judge {
public:
    explicit Judge(const Stones& stones) : cells_(stones.layout()) {}

    [[nodiscard]] bool isempty(int at) const {
        return cells_[static_cast<std::size_t>(at)] == empty;
    }

    Verdict judge(int at) {
        cells_[static_cast<std::size_t>(at)] = black;
        const Verdict verdict = lines(at);
        cells_[static_cast<std::size_t>(at)] = empty;
        return verdict;
    }

private:
    Line lineof(int at, int step) const {
        Line line;
        for (int i = 0; i < static_cast<int>(line.size()); ++i) {
            line[static_cast<std::size_t>(i)] =
                cells_[static_cast<std::size_t>(at + (i - middle) * step)];
        }
        return line;
    }

    // The verdict on the black stone at `at`, judged in the order the rules rank the shapes.
    Verdict lines(int at) {
        std::array<Line, 4> line;
        // The lines with two black stones or more besides the new one within four cells of it:
        // only they can hold a four or a three.
        std::array<bool, 4> busy{};
        bool overline = false;
        for (std::size_t d = 0; d < line.size(); ++d) {
            line[d] = lineof(at, Stones::steps[d]);
            const int length = runthrough(line[d]).length();
            if (length == 5) {
                return Verdict::five;
            }
            overline = overline || length > 5;
            int blacks = 0;  // the new stone among them
            for (int i = middle - 4; i <= middle + 4; ++i) {
                blacks += line[d][static_cast<std::size_t>(i)] == black ? 1 : 0;
            }
            busy[d] = blacks >= 3;
        }
        if (overline) {
            return Verdict::overline;
        }
        std::array<int, 4> four{};
        int allfours = 0;
        for (std::size_t d = 0; d < line.size(); ++d) {
            four[d] = busy[d] ? fours(line[d]) : 0;
            allfours += four[d];
        }
        if (allfours >= 2) {
            return Verdict::doublefour;
        }
        std::array<Straights, 4> straight{};
        int maybethrees = 0;
        for (std::size_t d = 0; d < line.size(); ++d) {
            if (busy[d] && four[d] == 0) {
                straight[d] = straightfours(line[d]);
                maybethrees += straight[d].count > 0 ? 1 : 0;
            }
        }
        // A three is real when black may play one of its straight fours and the game goes on:
        // a move that also makes a five is a five, which the three adds nothing to. The judging
        // stops as soon as the count is known.
        int threes = 0;
        for (std::size_t d = 0; d < line.size() && threes < 2 && threes + maybethrees >= 2; ++d) {
            if (straight[d].count == 0) {
                continue;
            }
            --maybethrees;
            for (int i = 0; i < straight[d].count; ++i) {
                if (judge(at + straight[d].offsets[static_cast<std::size_t>(i)] *
                                   Stones::steps[d]) == Verdict::allowed) {
                    ++threes;
                    break;
                }
            }
        }
        return threes >= 2 ? Verdict::doublethree : Verdict::allowed;
    }

    std::array<std::uint8_t, Stones::cells> cells_;
};

}  // namespace

std::string_view forbiddenname(Forbidden why) {
    switch (why) {
    case Forbidden::overline: return "overline";
    case Forbidden::doublefour: return "double-four";
    case Forbidden::doublethree: return "double-three";
    case Forbidden::no: break;
    }
    return "";
}

Forbidden forbiddenat(const Stones& stones, int x, int y) {
    Judge judge(stones);
    const int at = Stones::index(x, y);
    return judge.isempty(at) ? forbiddenof(judge.judge(at)) : Forbidden::no;
}

CellSet forbiddencells(const Stones& stones) {
    CellSet found;
    Judge judge(stones);
    for (int y = 0; y < boardsize; ++y) {
        for (int x = 0; x < boardsize; ++x) {
            const int at = Stones::index(x, y);
            if (judge.isempty(at) && forbiddenof(judge.judge(at)) != Forbidden::no) {
                found.set(static_cast<std::size_t>(y * boardsize + x));
            }
        }
    }
    return found;
}

}  // namespace core
