// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the records of a file with a half length: the walk in file order that keeps what frames
// and follows, drops a damaged record with the few before it, and goes on where records frame
// again; and, in a file with bytes put in or taken out, the rest read with one half moved.

#include "library/rescue/salvage/half_length.h"

#include <vector>

namespace library::salvage {

// A record the walk keeps: where it stands in which reading, and its number.
struct Record {
    const Halves* h;
    std::size_t p;
    int count;
    std::size_t record;
};

// The first `moves` moves of a record, read but not vouched for: they go to the unsure book.
struct Unsure {
    Record record;
    int moves;
};

// Counts a drop, and lists it while the list has room.
void adddrop(SalvageReport& report, const SalvageDrop& drop);

// Reads the file with one half length into the builder (cleared first), filling the report; the
// lines read but not vouched for are added to `unsure`; `plain0` is half the length's layout when
// choosehalves() built it.
void readwith(const Scrambled& scrambled, Erased erased, const Reading& reading,
              const std::optional<Halves>& plain0, TreeBuilder& builder, TreeBuilder& unsure,
              SalvageReport& report);

// Adds a line to a tree as loading would (its moves up to the first that does not fit).
void enterline(TreeBuilder& tree, std::span<const std::uint8_t> cells,
               std::span<const std::uint8_t> scores);

}  // namespace library::salvage
