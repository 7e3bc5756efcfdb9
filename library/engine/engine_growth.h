// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a book grows by an engine's replies (opening-book grow), with no engine in sight: from
// its start nodes (the book's leaves, or one position) ply after ply, each position of a ply is
// asked for its best replies, and every move order that reaches it gets them as new moves, until
// the depth is reached.
//
// - A position is asked about once, however many move orders reach it, in this ply or an earlier
//   one: each of those move orders gets the same replies from that one answer, and is grown on
//   to the depth its start allows (the book is keyed by move order, so each keeps a subtree of
//   its own: that is what "joined" means here).
// - A position where the game ended under the rule (firstend: a five, or under renju black's
//   move onto a forbidden point) is not asked about and gets no replies; a reply that makes five
//   scores 100 for its player (analyse scores a won position so) and is not grown. Under renju a
//   reply of black's on a forbidden point is dropped, and a start of the book's that is one, or
//   lies past the end of its game, is not grown.
// - The replies are entered into a copy of the book as loading enters lines, so the tables' limits
//   (100 continuations a position, 30 000 nodes) are those of a load: a ply that does not fit is
//   refused whole, and the tree is left as the plies before it made it.

#include "core/rules.h"
#include "library/analysis/book_positions.h"
#include "library/engine/engine_results.h"
#include "library/tree/book_outline.h"
#include "library/tree/book_staging.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace library::engine {

// Whose replies are asked for wide: at the other side's positions the best reply alone.
enum class Side { both, black, white };

struct GrowthSettings {
    int width = 3;  // replies asked for at a position of the side grown
    int depth = 1;  // plies below the start
    Side side = Side::both;
    core::Rule rule = core::Rule::freestyle;
};

// The score a reply takes when the engine gave no win rate for it, as an import's default.
inline constexpr std::uint8_t unscoredreply = 50;

// A ply whose replies do not fit the tables: the move that found no room, as its move order.
struct GrowthFault {
    int ply = 0;
    std::vector<std::uint8_t> line;
    TreeBuilder::Status status = TreeBuilder::Status::ok;
};

class Growth {
public:
    // starts: nodes of tree; the book's leaves when empty (the root, for a book of no move).
    Growth(const Outline& tree, std::span<const std::int32_t> starts,
           const GrowthSettings& settings);

    // The ply being grown, from 1; 0 once the depth is reached or nothing is left to grow.
    [[nodiscard]] int ply() const { return ply_; }
    // The positions this ply asks about, in the order their move orders were reached: those met
    // in no earlier ply. Position numbers run on over every ply.
    [[nodiscard]] std::span<const std::size_t> asked() const { return asked_; }
    [[nodiscard]] std::span<const std::uint8_t> cells(std::size_t position) const {
        return positions_[position].cells;
    }
    [[nodiscard]] const Stones& stones(std::size_t position) const {
        return positions_[position].stones;
    }
    [[nodiscard]] int width(std::size_t position) const { return positions_[position].width; }
    [[nodiscard]] bool answered(std::size_t position) const {
        return positions_[position].answered;
    }
    // The engine's replies in a position, best first (scores for the player who makes them).
    void answer(std::size_t position, std::span<const Reply> replies);
    // Once every position asked about is answered: enters the ply's replies under every move
    // order that reaches their positions, and makes the next ply. A fault leaves the tree as
    // the plies before made it, and the growth at its end.
    std::optional<GrowthFault> next();

    // The book with what was grown; nodes of the builder.
    [[nodiscard]] const TreeBuilder& tree() const { return tree_; }
    // Whether a node of tree() is a move the growth added.
    [[nodiscard]] bool added(std::int32_t node) const {
        return static_cast<std::size_t>(node) < added_.size() &&
               added_[static_cast<std::size_t>(node)];
    }

    struct Counts {
        std::size_t positions = 0;  // asked about, over every ply
        std::size_t joined = 0;     // move orders that reached a position another one reached
        std::size_t won = 0;        // move orders not grown: a five ended their game
        std::size_t forbidden = 0;  // replies dropped on renju's forbidden points; starts on one
        std::size_t unscored = 0;   // moves added without a win rate (unscoredreply)
        std::size_t fewer = 0;      // positions given fewer replies than asked for
        std::size_t moves = 0;      // moves added
        int plies = 0;              // plies grown
    };
    [[nodiscard]] const Counts& counts() const { return counts_; }

private:
    struct Position {
        Stones stones;
        std::vector<std::uint8_t> cells;
        int width = 1;
        bool answered = false;
        std::vector<Reply> replies;
    };
    // The nodes of the next ply: the positions their move orders reach, asked about or not.
    void reach(std::span<const std::int32_t> nodes);
    std::vector<std::uint8_t> lineof(std::int32_t node) const;

    GrowthSettings settings_;
    TreeBuilder tree_;
    std::vector<bool> added_;
    int ply_ = 0;
    std::vector<Position> positions_;
    std::unordered_multimap<std::uint64_t, std::size_t> byhash_;
    std::vector<std::size_t> asked_;
    // This ply's move orders and the position each reaches.
    std::vector<std::pair<std::int32_t, std::size_t>> frontier_;
    Counts counts_;
};

}  // namespace library::engine
