// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book diff: what changed between two books, move order by move order.

#include "cli/workbench.h"

#include "library/analysis/book_diff.h"
#include "library/disk/words.h"
#include "library/exchange/book_text.h"

#include <string>

namespace workbench {

// Reads two books into outlines, has library::difference list where they part, and turns each
// entry of that list into one text row. A node index belongs to one of the two trees, so rows,
// subtree counts and scores are always looked up in the tree the index came from. The final flush
// and the emptiness of the list together decide the exit status, with a failed read or write
// ranking above any difference.
const char* const diffdetails = library::trlater(
    "Compares the two trees move order by move order, one row per difference:\n"
    "  - h8 i9               a move only in A (the topmost one: nothing below it is listed)\n"
    "  + h8 g9 (+2 below)    a move only in B, with the number of moves that follow it\n"
    "  ~ h8 i9: 60 -> 65     a move in both, scored 60 in A and 65 in B\n"
    "A move order is written as dump writes a line, without scores. The rows come in save\n"
    "order; under a move in both, A's continuations come first, then those only in B. The order\n"
    "of a position's continuations is no difference.\n"
    "Exit status as diff(1): 0 the same tree, 1 different, 2 trouble (usage, a damaged or\n"
    "unreadable book).\n");

namespace {

constexpr int trouble = 2;

void addbelow(tool::Output& out, const library::Outline& tree, std::int32_t node) {
    // A node's end is one past the last node below it, so the node is taken off as well: node 5
    // with end 8 has 8 - 5 - 1 = 2 moves below. A move with nothing below gives 0 and gets no
    // suffix.
    const std::int32_t below = tree[node].end - node - 1;
    if (below > 0) {
        out.add(" (+" + std::to_string(below) + " below)");
    }
}

int diff(const tool::Args& args) {
    const auto a = tool::readoutline(args.operands[0]);
    if (!a) {
        return trouble;
    }
    const auto b = tool::readoutline(args.operands[1]);
    if (!b) {
        return trouble;
    }
    const std::vector<library::Difference> differences = library::difference(*a, *b);
    // One writer per tree: d.a may only go to ina and d.b only to inb. The false leaves the scores
    // out of the move order.
    library::OrderText ina(*a, false);
    library::OrderText inb(*b, false);
    tool::Output out;
    for (const library::Difference& d : differences) {
        switch (d.kind) {
        case library::Difference::Kind::onlya:
            out.add("- ");
            out.add(ina.of(d.a));
            addbelow(out, *a, d.a);
            break;
        case library::Difference::Kind::onlyb:
            out.add("+ ");
            out.add(inb.of(d.b));
            addbelow(out, *b, d.b);
            break;
        case library::Difference::Kind::rescored:
            out.add("~ ");
            out.add(ina.of(d.a));
            out.add(": ");
            out.add(library::scoretext((*a)[d.a].score));
            out.add(" -> ");
            out.add(library::scoretext((*b)[d.b].score));
            break;
        }
        out.add('\n');
    }
    // Checked before the list, since rows that did not get out must give 2 and not pass for a
    // plain difference.
    if (out.flush() != 0) {
        return trouble;
    }
    return differences.empty() ? 0 : 1;
}

}  // namespace

int rundiff(const tool::Args& args) {
    return tool::guarded(2, [&] { return diff(args); });
}

}  // namespace workbench
