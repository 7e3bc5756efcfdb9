// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book stats: a book's figures, for a person or (--json) for a script.

#include "cli/workbench.h"

#include "cli/notes.h"
#include "library/analysis/book_stats.h"
#include "library/disk/words.h"

#include <wchar.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace workbench {

// Measures one opening book and prints the figures as aligned text or as one JSON object. stats
// drives the work: it reads the tree, then the notes beside it, lets library::bookstats count, and
// hands the result to readable or json. Both get the same BookStats, the same NoteFigures and the
// two move orders in full; only readable shortens them and translates its words. The text layout
// rests on columns and padded, which measure labels as a terminal shows them, so translated labels
// still line up.
const char* const statsdetails = library::trlater(
    "Prints the tree's nodes (the root included), its lines and the moves they store, the\n"
    "deepest line (its length, its number among the lines of dump, its move order), the position\n"
    "with the most continuations (the first in save order), how many lines have each length,\n"
    "how many moves have scores in each range of ten, and how many positions the book reaches by\n"
    "more than one move order, also counting rotations and reflections of the board as one\n"
    "position. --json prints the same as one JSON object, with every score counted on its own:\n"
    "  {\"nodes\": 5, \"lines\": 2, \"moves\": 5,\n"
    "   \"deepest_line\": {\"moves\": 3, \"line\": 1, \"order\": \"h8 i9 j10\"},\n"
    "   \"most_continuations\": {\"continuations\": 2, \"order\": \"h8\"},\n"
    "   \"line_lengths\": {\"2\": 1, \"3\": 1}, \"scores\": {\"40\": 1, \"50\": 1, ...},\n"
    "   \"transpositions\": {\"positions\": 0, \"orders\": 0},\n"
    "   \"symmetric_transpositions\": {\"positions\": 0, \"orders\": 0}}\n"
    "A book with notes (FILE.notes) also gets their figures: the move orders with a note, the\n"
    "comments and labels, the notes on move orders the book does not hold, and the book's rule\n"
    "when it has one (in JSON \"notes\": {\"orders\": 3, \"comments\": 2, \"labels\": 4,\n"
    "\"outside\": 1} and \"rule\": \"renju\").\n");

namespace {

using library::fill;
using library::tr;
using library::trn;

// The columns text takes on a terminal in the user's character set: a Chinese character two, a
// character the locale cannot read one per byte.
std::size_t columns(const std::string& text) {
    // The shift state carries over from one character to the next, as multibyte encodings with
    // shift sequences need.
    std::mbstate_t state{};
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        wchar_t c = 0;
        const std::size_t n = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        // mbrtowc returns 0 for a NUL and the huge values (size_t)-1 and (size_t)-2 for a bad or
        // cut-off sequence, so one comparison with the bytes left catches both. The state is
        // undefined after an error and is reset; stepping one byte keeps the loop moving and picks
        // up again at the next readable character.
        if (n == 0 || n > text.size() - i) {
            state = std::mbstate_t{};
            ++width;
            ++i;
            continue;
        }
        // wcwidth gives -1 for a character that cannot be printed; it counts as one column, so
        // that the cast to an unsigned type never sees a negative number.
        const int w = ::wcwidth(c);
        width += w < 0 ? 1 : static_cast<std::size_t>(w);
        i += n;
    }
    return width;
}

// Fills up with blanks by terminal columns, not bytes: a label of two Chinese characters takes
// four columns, so a width of 21 adds 17 blanks whatever its byte length. Text already as wide as
// the column comes back unchanged, with no blank after it.
std::string padded(std::string text, std::size_t width) {
    const std::size_t now = columns(text);
    if (now < width) {
        text.append(width - now, ' ');
    }
    return text;
}

// Counts bytes, which equals columns only for plain ASCII; the callers here pass digits. Use
// columns instead before giving it translated text.
std::string rightaligned(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Scales a count so that the largest one gets 40 marks. With most 120, a count of 60 gives 60 * 40
// / 120 = 20 marks; a count of 1 divides down to 0 and is raised to 1, so that only a true zero
// shows no bar. The early return also keeps a zero most out of the division, and 64 bits leave
// room for the product.
std::string bar(std::int64_t count, std::int64_t most) {
    if (count == 0 || most == 0) {
        return "";
    }
    return "  " +
           std::string(static_cast<std::size_t>(std::max<std::int64_t>(1, count * 40 / most)), '#');
}

// A long move order cut for a person: its first six moves and its last three.
std::string shortened(const std::string& order) {
    std::vector<std::size_t> blanks;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == ' ') {
            blanks.push_back(i);
        }
    }
    // Twelve blanks mean thirteen moves, the shortest order that is cut. There blanks[5] ends the
    // sixth move and blanks[9] stands before the eleventh, so moves 7 to 10 give way to the dots.
    // The second piece starts at its blank, which separates it from them.
    if (blanks.size() < 12) {
        return order;
    }
    return order.substr(0, blanks[5]) + " ..." + order.substr(blanks[blanks.size() - 3]);
}

// The plural form follows orders, the number written in this phrase; tool::positions picks the
// form for its own number.
std::string reached(std::size_t positions, std::size_t orders) {
    if (positions == 0) {
        return tr("none");
    }
    return fill(trn("%s reached by %zu move order", "%s reached by %zu move orders", orders),
                tool::positions(positions).c_str(), orders);
}

// What the notes add to the figures.
struct NoteFigures {
    bool any = false;  // a notes file with a note or a setting
    std::size_t orders = 0;
    std::size_t comments = 0;
    std::size_t labels = 0;
    std::size_t outside = 0;  // on move orders the book does not hold
    std::optional<library::Rule> rule;
};

NoteFigures notefigures(const library::Notes& notes, const library::Outline& tree) {
    NoteFigures f;
    f.any = !notes.empty();
    f.orders = notes.size();
    f.comments = notes.comments();
    f.labels = notes.labels();
    f.rule = notes.settings.rule;
    // Each place the notes speak of is matched against the tree, and those without a node in it
    // are counted; the other figures come from the notes alone.
    for (const library::NotePlace& place : library::placenotes(notes, tree)) {
        f.outside += place.inbook() ? 0 : 1;
    }
    return f;
}

// Builds the whole report as one string, so nothing is printed until every figure is in place. The
// label rows come first, then the two tables of bars, each scaled to its own largest count.
std::string readable(const library::BookStats& s, const std::string& deepest,
                     const std::string& widest, const NoteFigures& notes) {
    std::string text;
    // Labels arrive untranslated and are translated here, before padding, because the padding
    // depends on the width of the translated text.
    auto row = [&](const char* label, const std::string& value) {
        text += padded(tr(label), 21) + value + "\n";
    };
    row(library::trlater("nodes"), fill(tr("%d (the root included)"), s.nodes));
    row(library::trlater("lines"), std::to_string(s.lines));
    row(library::trlater("stored moves"), std::to_string(s.moves));
    if (s.lines == 0) {
        row(library::trlater("deepest line"), tr("none"));
    } else {
        row(library::trlater("deepest line"),
            fill(tr("%s (line %d of dump): %s"),
                 tool::moves(static_cast<std::uint64_t>(s.deepest)).c_str(), s.deepestline,
                 shortened(deepest).c_str()));
    }
    // A widest of 0 means that no position has a continuation. Node 0 is the root, which has no
    // move order to show, so it gets wording of its own.
    if (s.widest == 0) {
        row(library::trlater("most continuations"), tr("none"));
    } else if (s.widestnode == 0) {
        row(library::trlater("most continuations"), fill(tr("%d, on the empty board"), s.widest));
    } else {
        // Moves are separated by single blanks, so "h8 i9" has one blank and two moves. An empty
        // order would count as one move, but the root was handled above.
        const auto depth =
            static_cast<std::size_t>(std::count(widest.begin(), widest.end(), ' ') + 1);
        row(library::trlater("most continuations"),
            fill(tr("%d, after %s: %s"), s.widest, tool::moves(depth).c_str(),
                 shortened(widest).c_str()));
    }
    row(library::trlater("transpositions"), reached(s.positions, s.orders));
    row(library::trlater("  with symmetry"), reached(s.symmetricpositions, s.symmetricorders));
    // A notes file may hold a rule and no note at all; the row then shows zeros and the rule still
    // follows.
    if (notes.any) {
        std::string value =
            fill(tr("%zu move orders: %s and %s"), notes.orders,
                 fill(trn("%zu comment", "%zu comments", notes.comments), notes.comments).c_str(),
                 fill(trn("%zu label", "%zu labels", notes.labels), notes.labels).c_str());
        if (notes.outside > 0) {
            value = fill(tr("%s; %zu on move orders the book does not hold"), value.c_str(),
                         notes.outside);
        }
        row(library::trlater("notes"), value);
        if (notes.rule) {
            row(library::trlater("rule"), std::string(library::rulename(*notes.rule)));
        }
    }

    text += "\n";
    text += tr("line lengths");
    text += "\n";
    const std::int32_t longest = *std::max_element(s.lengths.begin(), s.lengths.end());
    // The index is the length in moves. Lengths that no line has are left out, so the table can
    // skip from 3 moves to 7.
    for (std::size_t n = 1; n < s.lengths.size(); ++n) {
        if (s.lengths[n] != 0) {
            text += padded("  " + tool::moves(n), 21) +
                    rightaligned(std::to_string(s.lengths[n]), 8) + bar(s.lengths[n], longest) +
                    "\n";
        }
    }
    if (s.lines == 0) {
        text += "  ";
        text += tr("none");
        text += "\n";
    }

    text += "\n";
    text += tr("scores of the tree's moves");
    text += "\n";
    // The sums are 64 bits wide because each range adds up several 32-bit counts.
    std::array<std::int64_t, 12> ranges{};  // 0-9, ..., 90-99, 100, above 100
    for (std::size_t v = 0; v < s.scores.size(); ++v) {
        // A score of 57 lands in range 5. The clamp to 11 keeps high scores inside the array, but
        // 101 to 109 fall into range 10 along with 100, so the last two ranges are set anew below.
        ranges[std::min<std::size_t>(v / 10, 11)] += s.scores[v];
    }
    // Range 10 becomes the count of exactly 100, and range 11 is summed again from 101 up. This
    // needs s.scores to have an entry for 100.
    ranges[10] = s.scores[100];
    ranges[11] = 0;
    for (std::size_t v = 101; v < s.scores.size(); ++v) {
        ranges[11] += s.scores[v];
    }
    const std::int64_t most = *std::max_element(ranges.begin(), ranges.end());
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        // The range above 100 is shown only when it holds something; the other eleven rows appear
        // even at zero, without a bar.
        if (r == 11 && ranges[r] == 0) {
            continue;
        }
        const std::string label = r < 10 ? std::to_string(10 * r) + "-" + std::to_string(10 * r + 9)
                                  : r == 10 ? std::string("100")
                                            : std::string(tr("above 100"));
        text += padded("  " + label, 21) + rightaligned(std::to_string(ranges[r]), 8) +
                bar(ranges[r], most) + "\n";
    }
    return text;
}

// Writes the nonzero entries as a JSON object keyed by index: {0, 0, 1, 1} becomes {"2": 1, "3":
// 1}, and all zeros become {}. Text longer than the opening brace tells that an entry came before
// and a comma is due.
template <std::size_t N> std::string counts(const std::array<std::int32_t, N>& values) {
    std::string text = "{";
    for (std::size_t v = 0; v < N; ++v) {
        if (values[v] != 0) {
            text += (text.size() > 1 ? ", \"" : "\"") + std::to_string(v) +
                    "\": " + std::to_string(values[v]);
        }
    }
    return text + "}";
}

// The keys are a fixed interface for scripts and are not translated. Move orders and the rule's
// name go in without escaping, so they must stay free of quotes and backslashes. Orders are empty
// strings when there is no node to name, while notes and rule are left out altogether when absent.
std::string json(const library::BookStats& s, const std::string& deepest,
                 const std::string& widest, const NoteFigures& notes) {
    auto pair = [](std::size_t positions, std::size_t orders) {
        return "{\"positions\": " + std::to_string(positions) +
               ", \"orders\": " + std::to_string(orders) + "}";
    };
    return "{\"nodes\": " + std::to_string(s.nodes) + ", \"lines\": " + std::to_string(s.lines) +
           ", \"moves\": " + std::to_string(s.moves) +
           ",\n \"deepest_line\": {\"moves\": " + std::to_string(s.deepest) +
           ", \"line\": " + std::to_string(s.deepestline) + ", \"order\": \"" + deepest +
           "\"},\n \"most_continuations\": {\"continuations\": " + std::to_string(s.widest) +
           ", \"order\": \"" + widest + "\"},\n \"line_lengths\": " + counts(s.lengths) +
           ",\n \"scores\": " + counts(s.scores) +
           ",\n \"transpositions\": " + pair(s.positions, s.orders) +
           ",\n \"symmetric_transpositions\": " + pair(s.symmetricpositions, s.symmetricorders) +
           (notes.any ? ",\n \"notes\": {\"orders\": " + std::to_string(notes.orders) +
                            ", \"comments\": " + std::to_string(notes.comments) +
                            ", \"labels\": " + std::to_string(notes.labels) +
                            ", \"outside\": " + std::to_string(notes.outside) + "}"
                      : std::string()) +
           (notes.rule ? ",\n \"rule\": \"" + std::string(library::rulename(*notes.rule)) + "\""
                       : std::string()) +
           "}\n";
}

int stats(const tool::Args& args) {
    const std::string& file = tool::bookof(args, 0);
    const auto tree = tool::readoutline(file);
    library::Notes notes;
    // The notes are read only once the tree is there, since placing them needs it.
    if (!tree || !booknotes::readnotes(file, notes)) {
        return 1;
    }
    const NoteFigures figures = notefigures(notes, *tree);
    const library::BookStats s = library::bookstats(*tree);
    library::OrderText order(*tree, false);
    // Node 0 is the root and stands for no move order, so it gives an empty text. Each order goes
    // into a string of its own, which the next call of order.of cannot touch.
    const std::string deepest(s.deepestnode != 0 ? order.of(s.deepestnode) : "");
    const std::string widest(s.widestnode != 0 ? order.of(s.widestnode) : "");
    return tool::writeout(args.has("--json") ? json(s, deepest, widest, figures)
                                             : readable(s, deepest, widest, figures));
}

}  // namespace

int runstats(const tool::Args& args) {
    return tool::guarded(1, [&] { return stats(args); });
}

}  // namespace workbench
