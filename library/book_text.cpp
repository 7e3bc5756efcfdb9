/*
 * Turns lines of moves into text and reads such text back into a tree builder or a list of packed
 * points. Both readers cut the text into tokens at blanks and share one cell parser and one number
 * parser, so they agree on what a cell and a score may look like. A refusal comes back as a reason
 * that quotes the token; success is an empty optional. The text is read in a single pass that
 * stops at the first fault, and what was read before it stays in the output.
 */
#include "library/book_text.h"

#include "library/printable.h"

#include <array>

namespace library {

namespace {

bool isblank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool isdigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits only, no sign; at most maxdigits of them; the value into out.
bool readnumber(std::string_view digits, std::size_t maxdigits, int& out) {
    // The length limit also keeps the sum below from overflowing: three digits reach 999 at most.
    // Leading zeros count as digits, so "050" gives 50 and "0050" is refused at a limit of 3.
    if (digits.empty() || digits.size() > maxdigits) {
        return false;
    }
    // From here on a refusal leaves a partial value in out ("12x" leaves 12), so out is good only
    // when the result is true.
    out = 0;
    for (const char c : digits) {
        if (!isdigit(c)) {
            return false;
        }
        out = out * 10 + (c - '0');
    }
    return true;
}

struct ParsedMove {
    std::uint8_t packed;
    std::uint8_t score;
};

// A cell as the board labels it: a column letter a..o in either case and a row 1..15.
bool parsecell(std::string_view cell, std::uint8_t& packed) {
    if (cell.size() < 2) {
        return false;
    }
    // Setting this bit maps A..O onto a..o, and no character other than those letters lands in
    // that range.
    const char letter = static_cast<char>(cell[0] | 0x20);  // lower case
    int row = 0;
    // The test of cell[1] refuses a padded row such as "h08", which readnumber alone would take as
    // 8.
    if (letter < 'a' || letter > 'o' || !readnumber(cell.substr(1), 2, row) || row < 1 ||
        row > core::boardsize || cell[1] == '0') {
        return false;
    }
    // Rows are labelled from the bottom but y counts from the top: h8 gives x = 7 and y = 15 - 8 =
    // 7.
    packed = packpoint(letter - 'a', core::boardsize - row);
    return true;
}

std::optional<std::string> parsemove(std::string_view token, ParsedMove& move) {
    const std::string quoted = "\"" + printable(token, 40) + "\"";
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos) {
        return "no score in " + quoted + " (a move is written like h8:50)";
    }
    const std::string_view cell = token.substr(0, colon);
    if (cell.size() < 2) {
        return "bad cell in " + quoted;
    }
    if (!parsecell(cell, move.packed)) {
        return "bad cell in " + quoted + " (columns a..o, rows 1..15)";
    }
    int score = 0;
    // A second colon ends up in the score and fails as a non-digit; "h8:" fails as an empty
    // number.
    if (!readnumber(token.substr(colon + 1), 3, score) || score > 255) {
        return "bad score in " + quoted + " (0..255)";
    }
    move.score = static_cast<std::uint8_t>(score);
    return std::nullopt;
}

}  // namespace

// The inverse of parsemove: x = 7, y = 7 and score 50 give "h8:50".
std::string formatmove(const Move& move) {
    std::string text(1, static_cast<char>('a' + move.x));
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

std::optional<TextFault> parsetext(std::string_view text, TreeBuilder& builder) {
    builder.clear();
    // Editors on some desktops start a UTF-8 text with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::size_t row = 0;
    while (!text.empty()) {
        ++row;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last row may lack a line end; find then gives npos, the row takes all that remains,
        // and the empty text ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        std::size_t i = 0;
        while (i < line.size() && isblank(line[i])) {
            ++i;
        }
        if (i == line.size() || line[i] == '#') {
            continue;
        }
        // Reached only when the row holds a token, so skipped rows never open a line in the
        // builder.
        builder.beginline();
        int moves = 0;
        while (i < line.size()) {
            std::size_t j = i;
            while (j < line.size() && !isblank(line[j])) {
                ++j;
            }
            const std::string_view token = line.substr(i, j - i);
            ParsedMove move{};
            if (auto reason = parsemove(token, move)) {
                return TextFault{row, *reason};
            }
            // Counted before the move is entered, so the 226th never reaches the builder.
            if (++moves > core::maxmoves) {
                return TextFault{row, "more than 225 moves in one line"};
            }
            switch (builder.entermove(move.packed, move.score)) {
            case TreeBuilder::Status::ok: break;
            case TreeBuilder::Status::samecell:
                return TextFault{row, "cell " + printable(token.substr(0, token.find(':')), 40) +
                                          " is used twice in the line"};
            case TreeBuilder::Status::toomanycontinuations:
                return TextFault{row, "a position would have more than 100 continuations"};
            case TreeBuilder::Status::toomanyrecords:
                return TextFault{row, "the book would need more than 30000 tree nodes"};
            }
            // Skipping the blanks here keeps i on a token's first character or at the row's end,
            // so trailing blanks, the '\r' of a CRLF included, yield no empty token.
            i = j;
            while (i < line.size() && isblank(line[i])) {
                ++i;
            }
        }
        builder.endline();
    }
    return std::nullopt;
}

std::optional<std::string> parsecells(std::string_view text, std::vector<std::uint8_t>& cells) {
    cells.clear();
    // Indexed by packed point, so "h8 H8" counts as a repeat although the spellings differ.
    std::array<bool, cellcount> used{};
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && (isblank(text[i]) || text[i] == '\n')) {
            ++i;
        }
        if (i == text.size()) {
            // The only successful way out; a text of blanks alone succeeds with an empty list.
            return std::nullopt;
        }
        std::size_t j = i;
        while (j < text.size() && !isblank(text[j]) && text[j] != '\n') {
            ++j;
        }
        const std::string_view token = text.substr(i, j - i);
        i = j;
        const std::string quoted = "\"" + printable(token, 40) + "\"";
        const std::size_t colon = token.find(':');
        std::uint8_t packed = 0;
        // Without a colon, substr up to npos is the whole token.
        if (!parsecell(token.substr(0, colon), packed)) {
            return "bad cell in " + quoted + " (columns a..o, rows 1..15)";
        }
        int score = 0;
        if (colon != std::string_view::npos &&
            (!readnumber(token.substr(colon + 1), 3, score) || score > 255)) {
            return "bad score in " + quoted + " (0..255)";
        }
        if (used[packed]) {
            return "cell " + printable(token.substr(0, colon), 40) + " is named twice";
        }
        used[packed] = true;
        cells.push_back(packed);
    }
}

}  // namespace library
