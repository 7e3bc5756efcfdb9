// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fitting what was read into a tree: the records kept entered as loading enters lines, within the
// tables; and, when several half lengths were borne out alike, the lines all their trees hold.

#include "library/rescue/salvage/reading.h"

#include <vector>

namespace library::salvage {

// Enters the records kept into the builder, as loading enters lines. A saved book always fits the
// tables; records that do not mean damage framed unseen: a changed cell that made a new node. The
// new node has no other record through it, so when a position would get more continuations than
// the tables hold, the records that are alone in their continuation of it keep only their moves
// up to it; when the book would need more nodes than the tables hold, every record keeps only the
// moves another record shares. What still does not fit is cut where it stops fitting.
// The records cut short go whole to `unsure`.
void build(const std::vector<Record>& kept, TreeBuilder& builder, SalvageReport& report,
           std::vector<Unsure>& unsure);

// Enters into `out` (cleared first) the lines the trees all hold alike: every node of the first
// tree whose move, with its score, every other tree holds at the same place.
void intersect(const std::vector<const TreeBuilder*>& trees, TreeBuilder& out);

// Puts into `out` (cleared first) the lines of `read` that are not a beginning of a line of
// `kept`, moves and scores: what the unsure book holds beside the lines vouched for.
void besides(const TreeBuilder& read, const TreeBuilder& kept, TreeBuilder& out);

// Adds the lines of `from` to `to`.
void addlines(const TreeBuilder& from, TreeBuilder& to);

}  // namespace library::salvage
