// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book diff: what changed between two books, move order by move order.

#include "cli/workbench.h"

#include "cli/notes.h"
#include "library/analysis/book_diff.h"
#include "library/disk/words.h"
#include "library/exchange/book_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workbench {

// Compares two books and prints one row per difference, in three stages that share one Output: the
// moves, then the notes, then the books' settings. diff reads both trees and turns the list from
// library::difference into rows. It then reads both notes files and hands them to notedifference,
// which adds its rows and tells whether it found any. The exit status combines the two results,
// and trouble at any stage takes precedence over both. rundiff is the entry point and wraps diff
// in tool::guarded.
const char* const diffdetails = library::trlater(
    "Compares the two trees move order by move order, one row per difference:\n"
    "  - h8 i9               a move only in A (the topmost one: nothing below it is listed)\n"
    "  + h8 g9 (+2 below)    a move only in B, with the number of moves that follow it\n"
    "  ~ h8 i9: 60 -> 65     a move in both, scored 60 in A and 65 in B\n"
    "A move order is written as dump writes a line, without scores. The rows come in save\n"
    "order; under a move in both, A's continuations come first, then those only in B. The order\n"
    "of a position's continuations is no difference. The books' notes (FILE.notes) follow, one\n"
    "row per move order whose note differs, its move order as the notes file writes it:\n"
    "  - note [h8 i9]        a note only in A\n"
    "  + note [h8 g9]        a note only in B\n"
    "  ~ note [h8]: comment  a note in both that differs (its comment, its labels or both)\n"
    "  ~ rule: freestyle -> renju   the book's settings (+ and - for a setting only in one)\n"
    "first those of A's notes in its notes file's order, then those only in B.\n"
    "Exit status as diff(1): 0 the same tree, 1 different, 2 trouble (usage, a damaged or\n"
    "unreadable book).\n");

namespace {

// The status of the early returns in diff. rundiff passes the same 2 to tool::guarded as a
// literal, so the two change together.
constexpr int trouble = 2;

// A node's subtree is the index range from the node up to its end, end excluded. A node at 5 with
// end 8 has 6 and 7 below it: 8 - 5 - 1 = 2, printed as " (+2 below)". A leaf gets no suffix.
void addbelow(tool::Output& out, const library::Outline& tree, std::int32_t node) {
    const std::int32_t below = tree[node].end - node - 1;
    if (below > 0) {
        out.add(" (+" + std::to_string(below) + " below)");
    }
}

// A row for a setting of the books that differs; whether it does.
bool settingrow(tool::Output& out, std::string_view name, const std::optional<std::string>& a,
                const std::optional<std::string>& b) {
    // Two empty optionals compare equal as well, so from here on at least one side holds a value,
    // which the dereferences below rely on.
    if (a == b) {
        return false;
    }
    out.add(a && b ? "~ " : a ? "- " : "+ ");
    out.add(name == "rule" ? std::string("rule") : "setting " + std::string(name));
    out.add(": ");
    out.add(a ? *a : *b);
    if (a && b) {
        out.add(" -> ");
        out.add(*b);
    }
    out.add('\n');
    return true;
}

// The rows of the notes that differ between the books (their settings last); whether any does.
bool notedifference(tool::Output& out, const library::Notes& a, const library::Outline& treea,
                    const library::Notes& b, const library::Outline& treeb) {
    bool any = false;
    // Besides printing, the row sets any, so every call counts as a difference in the result.
    const auto row = [&](char mark, std::string_view order, std::string_view what) {
        any = true;
        out.add(mark);
        out.add(" note [");
        std::string text;
        library::appendorder(text, order);
        out.add(text);
        out.add("]");
        if (!what.empty()) {
            out.add(": ");
            out.add(what);
        }
        out.add('\n');
    };
    // A's notes give the rows for notes only in A and for those in both that differ; equal notes
    // give none.
    for (const library::NotePlace& place : library::placenotes(a, treea)) {
        const library::MoveNote* other = b.find(place.order);
        if (other == nullptr) {
            row('-', place.order, {});
        } else if (*other != *place.note) {
            const bool comment = other->comment != place.note->comment;
            const bool labels = other->labels != place.note->labels;
            // The notes are known to be unequal here, so a difference that is not in the comment
            // is reported as one of labels.
            row('~', place.order,
                comment && labels ? "comment and labels" : comment ? "comment" : "labels");
        }
    }
    for (const library::NotePlace& place : library::placenotes(b, treeb)) {
        // Notes present in both books were compared in the loop above; a row here would list them
        // twice.
        if (a.find(place.order) == nullptr) {
            row('+', place.order, {});
        }
    }
    // Flattens the settings into one list of names and values with the rule first, so the rule and
    // the other settings go through the same comparison. An unset rule gets no entry.
    const auto named = [](const library::BookSettings& s) {
        std::vector<std::pair<std::string, std::optional<std::string>>> all;
        if (s.rule) {
            all.emplace_back("rule", std::string(library::rulename(*s.rule)));
        }
        for (const auto& [name, value] : s.others) {
            all.emplace_back(name, value);
        }
        return all;
    };
    const auto valueof = [](const auto& all, const std::string& name) -> std::optional<std::string> {
        for (const auto& [n, v] : all) {
            if (n == name) {
                return v;
            }
        }
        return std::nullopt;
    };
    const auto sa = named(a.settings);
    const auto sb = named(b.settings);
    for (const auto& [name, value] : sa) {
        // settingrow stands left of || because it prints. With any first, the short circuit would
        // drop each row after the first difference.
        any = settingrow(out, name, value, valueof(sb, name)) || any;
    }
    for (const auto& [name, value] : sb) {
        if (!valueof(sa, name)) {
            any = settingrow(out, name, std::nullopt, value) || any;
        }
    }
    return any;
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
    // d.a is a node of A's tree and d.b one of B's; each may only be looked up in its own tree and
    // its own OrderText.
    const std::vector<library::Difference> differences = library::difference(*a, *b);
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
    library::Notes notesa;
    library::Notes notesb;
    if (!booknotes::readnotes(args.operands[0], notesa) ||
        !booknotes::readnotes(args.operands[1], notesb)) {
        return trouble;
    }
    const bool notesdiffer = notedifference(out, notesa, *a, notesb, *b);
    // The flush comes before the verdict, so rows that could not be written end in 2 and not in a
    // 0 or 1 that a script would believe.
    if (out.flush() != 0) {
        return trouble;
    }
    return differences.empty() && !notesdiffer ? 0 : 1;
}

}  // namespace

int rundiff(const tool::Args& args) {
    return tool::guarded(2, [&] { return diff(args); });
}

}  // namespace workbench
