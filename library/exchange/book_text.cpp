// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/book_text.h"

#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/notes/notes_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace library {

namespace {

// Digits only, no sign; at most maxdigits of them; the value into out.
bool readnumber(std::string_view digits, std::size_t maxdigits, int& out) {
    // The digit limit comes before the arithmetic, so the sum in out cannot overflow at the small
    // limits used here. Empty digits fail, so "h8:" is refused rather than read as a score of 0.
    if (digits.empty() || digits.size() > maxdigits) {
        return false;
    }
    out = 0;
    for (const char c : digits) {
        if (!isdigit(c)) {
            return false;
        }
        out = out * 10 + (c - '0');
    }
    return true;
}

// One move of a row: its cell and, when the row gives one, its score ("h8:50", or "h8").
struct ParsedMove {
    std::uint8_t packed = 0;
    std::uint8_t score = 0;
    // Tells a written score of 0 ("h8:0") from no score at all ("h8"); score alone would be 0 in
    // both cases.
    bool scored = false;
};

// The common forms are read at once; anything else goes through the general checks, which also
// say what is wrong (the words are made only then).
std::optional<std::string> parsemove(std::string_view token, ParsedMove& move) {
    const std::size_t colon = token.find(':');
    // Without a colon, find gives npos and substr takes the whole token as the cell.
    const std::string_view cell = token.substr(0, colon);
    const std::optional<std::uint8_t> packed = cellof(cell);
    if (!packed) {
        const std::string name = library::quoted(token, 40);
        return cell.size() < 2
                   ? fill(tr("bad cell in %s"), name.c_str())
                   : fill(tr("bad cell in %s (columns a..o, rows 1..15)"), name.c_str());
    }
    move.packed = *packed;
    move.scored = colon != std::string_view::npos;
    if (move.scored) {
        int score = 0;
        // Three digits still admit 256 to 999, hence the second test. Length counts as well as
        // value: "h8:0050" is refused although it means 50.
        if (!readnumber(token.substr(colon + 1), 3, score) || score > 255) {
            return fill(tr("bad score in %s (0..255)"), library::quoted(token, 40).c_str());
        }
        move.score = static_cast<std::uint8_t>(score);
    }
    return std::nullopt;
}

std::string nofit(const SourceFit& fit) {
    return fit.why == TreeBuilder::Status::toomanycontinuations
               ? fill(tr("a position would have more than %d continuations"), core::maxchildren)
               : fill(tr("the book would need more than %d tree nodes"), core::maxnodes);
}

}  // namespace

std::string formatmove(const Move& move) {
    std::string text(1, static_cast<char>('a' + move.x));
    // y counts from the top and the printed row from the bottom: x 7, y 7, score 50 gives "h8:50"
    // on the 15 x 15 board.
    text += std::to_string(core::boardsize - move.y);
    text += ':';
    text += std::to_string(move.score);
    return text;
}

std::string formatline(std::span<const Move> line) {
    std::string text;
    for (const Move& move : line) {
        if (!text.empty()) {
            text += ' ';
        }
        text += formatmove(move);
    }
    return text;
}

std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder,
                                   const TextOptions& options, TextRead* read, Notes* notes) {
    // Stands in when the caller wants no notes, so that they are still parsed and a fault in them
    // still refuses the text.
    Notes local;
    Notes& kept = notes != nullptr ? *notes : local;
    kept = Notes{};
    SourceTree tree(builder, options.depth);
    // Editors on some desktops start a UTF-8 text with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // The row before, and where each of its moves ends in it: a row that begins with the same
    // bytes (a dump's rows share nearly all their moves with the row before) takes those moves
    // from the line before, and only the rest is read move by move.
    std::string_view before;
    // ends[k] is the offset just past move k in before, counted from the start of the row, leading
    // blanks included. Only the first tokens entries belong to that row; later ones may be left
    // from a longer one.
    std::array<std::uint32_t, core::maxmoves> ends{};
    int tokens = 0;
    std::size_t row = 0;
    // Rows count from 1, so 0 means that no row has been cut.
    std::size_t cutrow = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        ++row;
        const auto* newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
        const std::string_view line(at, (newline != nullptr ? newline : end) - at);
        at = newline != nullptr ? newline + 1 : end;

        std::size_t i = 0;
        while (i < line.size() && isblank(line[i])) {
            ++i;
        }
        if (i == line.size() || line[i] == '#') {
            // before, ends and tokens stay as they are, so the next row of moves is still compared
            // with the last row of moves across blank and comment rows.
            continue;
        }
        // The notes run from the start of this row to the end of the text, so the parser gets all
        // of the remainder, with the current row number for its faults, and the loop ends here.
        if (notesbegin(line.substr(i))) {
            if (auto fault = parsenotes({line.data(), static_cast<std::size_t>(end - line.data())},
                                        kept, row)) {
                return TextFault{fault->line,
                                 fill(tr("column %zu: %s"), fault->column, reason(*fault).c_str())};
            }
            break;
        }
        int shared = 0;
        if (!before.empty()) {
            // Example: after "h8:50 i9:60" (ends 5 and 11), the row "h8:50 i9:70" has 9 bytes in
            // common. Only the end at 5 lies below 9, so shared is 1 and reading resumes at offset
            // 5.
            const std::size_t same =
                commonbytes(reinterpret_cast<const std::uint8_t*>(line.data()),
                            reinterpret_cast<const std::uint8_t*>(before.data()),
                            std::min(line.size(), before.size()));
            shared = static_cast<int>(std::lower_bound(ends.begin(), ends.begin() + tokens,
                                                       static_cast<std::uint32_t>(same)) -
                                      ends.begin());
            // An end below same had its following blank matched too, so that move is complete. One
            // exactly at same is complete only if this row's token stops there as well: after
            // "h8:5", the row "h8:50" shares 4 bytes but not the move.
            if (shared < tokens && ends[static_cast<std::size_t>(shared)] == same &&
                (same == line.size() || isblank(line[same]))) {
                ++shared;
            }
            if (shared > 0) {
                i = ends[static_cast<std::size_t>(shared - 1)];
            }
        }
        // The shared moves are not entered again; the tree must be told how many to keep from the
        // line before, and the count of moves goes on from there.
        tree.beginline(shared);
        int moves = shared;
        while (true) {
            while (i < line.size() && isblank(line[i])) {
                ++i;
            }
            if (i == line.size()) {
                break;
            }
            std::size_t j = i;
            while (j < line.size() && !isblank(line[j])) {
                ++j;
            }
            const std::string_view token = line.substr(i, j - i);
            ParsedMove move;
            if (auto reason = parsemove(token, move)) {
                return TextFault{row, *reason};
            }
            // Checked before ends is written below, which keeps the index within the array.
            if (++moves > core::maxmoves) {
                return TextFault{row, fill(tr("more than %d moves in one line"), core::maxmoves)};
            }
            const std::uint8_t score = move.scored ? move.score : options.defaultscore;
            if (tree.entermove(move.packed, score, move.scored) == SourceTree::Entered::samecell) {
                return TextFault{row,
                                 fill(tr("cell %s is used twice in the line"),
                                      printable(token.substr(0, token.find(':')), 40).c_str())};
            }
            ends[static_cast<std::size_t>(moves - 1)] = static_cast<std::uint32_t>(j);
            i = j;
        }
        tree.endline();
        // Set together once the row is fully read: the next row's comparison needs tokens and ends
        // to describe the same row as before.
        tokens = moves;
        before = line;
        // Only the first cut row is kept, and reading goes on, so a malformed later row is
        // reported in place of the lack of room.
        if (cutrow == 0 && tree.cut()) {
            cutrow = row;
        }
    }
    const SourceFit& fit = tree.fit();
    // Filled in before the refusal for lack of room, since the caller needs fit then; a fault
    // returned from inside the loop leaves read untouched.
    if (read != nullptr) {
        read->scored = tree.scored();
        read->defaultednodes = tree.unchosen();
        read->fit = fit;
        read->notes = kept.size();
    }
    if (fit.cut) {
        return TextFault{cutrow, nofit(fit)};
    }
    return std::nullopt;
}

std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder) {
    return parsetext(text, builder, TextOptions{}, nullptr);
}

std::optional<std::string> parsecells(std::string_view text, std::vector<std::uint8_t>& cells) {
    // On a fault, cells keeps those read before the bad token.
    cells.clear();
    std::array<bool, cellcount> used{};
    std::size_t i = 0;
    while (true) {
        // isblank leaves out line ends, so they are added here and a list may span several rows.
        while (i < text.size() && (isblank(text[i]) || text[i] == '\n')) {
            ++i;
        }
        // Reached with no token at all for an empty or blank text, which is thus a valid, empty
        // list.
        if (i == text.size()) {
            return std::nullopt;
        }
        std::size_t j = i;
        while (j < text.size() && !isblank(text[j]) && text[j] != '\n') {
            ++j;
        }
        const std::string_view token = text.substr(i, j - i);
        i = j;
        const std::size_t colon = token.find(':');
        const std::optional<std::uint8_t> packed = cellof(token.substr(0, colon));
        if (!packed) {
            return fill(tr("bad cell in %s (columns a..o, rows 1..15)"),
                        library::quoted(token, 40).c_str());
        }
        // Checked for form and range, then dropped.
        int score = 0;
        if (colon != std::string_view::npos &&
            (!readnumber(token.substr(colon + 1), 3, score) || score > 255)) {
            return fill(tr("bad score in %s (0..255)"), library::quoted(token, 40).c_str());
        }
        // Compares the packed point and not the spelling, so "h8 H8:50" names one cell twice.
        if (used[*packed]) {
            return fill(tr("cell %s is named twice"),
                        printable(token.substr(0, colon), 40).c_str());
        }
        used[*packed] = true;
        cells.push_back(*packed);
    }
}

}  // namespace library
