// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/book_psq.h"

#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_text.h"

#include <string_view>

namespace library {

namespace {

// Reads one Piskvork game record into a tree as a single line of moves. Small helpers each take a
// piece off the front of a string view, and the header and the move lines are both parsed by
// chaining them. Only a bad first line is a fault; after it, reading stops at the first line that
// is not a move, and a move that cannot be played ends the line while the rest are merely counted.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isblank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isblank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// A number of at most 9 digits at the start of s, taken off it; blanks before it are skipped.
bool takenumber(std::string_view& s, int& value) {
    s = trimmed(s);
    std::size_t n = 0;
    value = 0;
    // Nine digits keep the value at 999999999 or less, which fits an int; a tenth digit makes the
    // number fail below instead of being split.
    while (n < s.size() && n < 9 && isdigit(s[n])) {
        value = value * 10 + (s[n] - '0');
        ++n;
    }
    if (n == 0 || (n < s.size() && isdigit(s[n]))) {
        return false;
    }
    s.remove_prefix(n);
    s = trimmed(s);
    return true;
}

// The same with a sign before the digits allowed, as Piskvork reads a move's numbers.
bool takesigned(std::string_view& s, int& value) {
    s = trimmed(s);
    const bool negative = s.starts_with('-');
    if (negative || s.starts_with('+')) {
        s.remove_prefix(1);
        if (s.empty() || !isdigit(s.front())) {
            return false;
        }
    }
    if (!takenumber(s, value)) {
        return false;
    }
    value = negative ? -value : value;
    return true;
}

// Skips no blanks itself: takenumber has trimmed both ends of what is left, which is why "8 , 8"
// still reads.
bool takechar(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) {
        return false;
    }
    s.remove_prefix(1);
    return true;
}

// A move line: "x,y" or "x,y,time".
bool moveline(std::string_view s, int& x, int& y) {
    int time = 0;
    if (!takesigned(s, x) || !takechar(s, ',') || !takesigned(s, y)) {
        return false;
    }
    if (s.empty()) {
        return true;
    }
    return takechar(s, ',') && (s.empty() || (takesigned(s, time) && s.empty()));
}

// Whether s looks like a number written in any way: a sign, digits, a decimal point.
bool numberlike(std::string_view s) {
    s = trimmed(s);
    if (s.starts_with('-') || s.starts_with('+')) {
        s.remove_prefix(1);
    }
    return !s.empty() && s.find_first_not_of("0123456789.") == std::string_view::npos &&
           s.find_first_of("0123456789") != std::string_view::npos;
}

// A line that is no move line but is shaped like one: two or three fields between commas, at
// least two of them numbers ("x,9,0", "8.0,8,0"). What follows the moves never is: a player's
// name, the result code ("-1"), the rule ("1,Freestyle").
bool brokenmove(std::string_view s) {
    int fields = 0;
    int numbers = 0;
    while (true) {
        const std::size_t comma = s.find(',');
        const std::string_view field = s.substr(0, comma);
        if (trimmed(field).empty() || ++fields > 3) {
            return false;
        }
        numbers += numberlike(field) ? 1 : 0;
        if (comma == std::string_view::npos) {
            break;
        }
        s.remove_prefix(comma + 1);
    }
    return fields >= 2 && numbers >= 2;
}

}  // namespace

std::string describe(const PsqFault& fault) {
    const auto at = [&](const std::string& what) {
        return fill(tr("line %zu: %s"), fault.line, what.c_str());
    };
    switch (fault.kind) {
    case PsqFault::Kind::notpsq:
        return at(fill(tr("not a Piskvork game record (its first line is not \"Piskvorky %dx%d, "
                          "...\")"),
                       core::boardsize, core::boardsize));
    case PsqFault::Kind::boardsize:
        return at(fill(tr("a board of %s, not %dx%d"), fault.value.c_str(), core::boardsize,
                       core::boardsize));
    }
    return at(tr("not a Piskvork game record"));
}

std::optional<PsqFault> parsepsq(std::span<const std::uint8_t> psq, TreeBuilder& builder,
                                 std::uint8_t score, PsqRead* read, int depth) {
    PsqRead local;
    PsqRead& counts = read != nullptr ? *read : local;
    counts = PsqRead{};
    SourceTree tree(builder, depth);
    std::string_view text(reinterpret_cast<const char*>(psq.data()), psq.size());
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    auto nextline = [&text] {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        return line;
    };
    // The first line: "Piskvorky", the size, then the players' levels and who began, which the
    // book has no use for.
    std::string_view header = trimmed(nextline());
    constexpr std::string_view magic = "Piskvorky";
    int width = 0;
    int height = 0;
    if (!header.starts_with(magic)) {
        return PsqFault{PsqFault::Kind::notpsq, 1, {}};
    }
    header.remove_prefix(magic.size());
    const std::string_view size = trimmed(header.substr(0, header.find(',')));
    std::string_view dims = size;
    if (!takenumber(dims, width) || !takechar(dims, 'x') || !takenumber(dims, height) ||
        !dims.empty()) {
        return PsqFault{PsqFault::Kind::notpsq, 1, {}};
    }
    if (width != core::boardsize || height != core::boardsize) {
        return PsqFault{PsqFault::Kind::boardsize, 1, printable(size, 40)};
    }
    tree.beginline(0);
    bool ended = false;
    std::size_t number = 1;
    while (!text.empty()) {
        ++number;
        const std::string_view line = trimmed(nextline());
        if (line.empty()) {
            continue;  // Piskvork's reader passes over empty lines between moves too
        }
        int x = 0;
        int y = 0;
        const bool move = moveline(line, x, y);
        if (!move && !brokenmove(line)) {
            break;  // the trailer: names, the result, the rule
        }
        ++counts.moves;
        if (ended) {
            ++counts.below;
            continue;
        }
        if (!move) {
            ++counts.unreadable;
            counts.unreadableline = number;
            counts.unreadabletext = line.substr(0, 256);
            ended = true;
            continue;
        }
        if (x < 1 || x > core::boardsize || y < 1 || y > core::boardsize) {
            ++counts.offboard;
            ended = true;
            continue;
        }
        const std::uint8_t packed = packpoint(x - 1, y - 1);
        const SourceTree::Entered entered = tree.entermove(packed, score, false);
        if (entered == SourceTree::Entered::samecell) {
            ++counts.takencell;
            ended = true;
            continue;
        }
        counts.entered += entered == SourceTree::Entered::beyond ? 0 : 1;
    }
    tree.finish(counts.fit, counts.defaultednodes);
    return std::nullopt;
}

}  // namespace library
