// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/source_kind.h"

#include "library/disk/words.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_text.h"
#include "library/notes/notes_file.h"
#include "library/tree/book_bytes.h"

#include <array>
#include <bitset>
#include <cstring>
#include <string_view>

namespace library {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The offset after a UTF-8 byte-order mark at the start, or 0.
std::size_t afterbom(Bytes b) {
    return b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
}

bool startswith(Bytes b, std::size_t at, std::string_view mark) {
    return b.size() - at >= mark.size() &&
           std::memcmp(b.data() + at, mark.data(), mark.size()) == 0;
}

bool renlibheader(Bytes b) {
    return startswith(b, 0, "\xFFRenLib\xFF");
}

bool renlibwithoutheader(Bytes b) {
    return b[0] == renlibcentre && !checkrenlib(b);
}

bool psq(Bytes b) {
    std::size_t at = afterbom(b);
    while (at < b.size() && isblank(static_cast<char>(b[at]))) {
        ++at;
    }
    return startswith(b, at, "Piskvorky");
}

bool sgfspace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "(", ";" and what may follow a node's ";", white space between them.
bool sgf(Bytes b) {
    std::size_t at = afterbom(b);
    const auto next = [&] {
        while (at < b.size() && sgfspace(b[at])) {
            ++at;
        }
        return at < b.size() ? static_cast<int>(b[at++]) : -1;
    };
    if (next() != '(' || next() != ';') {
        return false;
    }
    const int c = next();
    return c == -1 || c == ';' || c == '(' || c == ')' || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

// A cell as a text writes it at b[at]: a column a..o in either case and a row 1..15, then ':',
// a blank, the row's end or the file's.
bool cellat(Bytes b, std::size_t at) {
    const auto c = [&](std::size_t i) {
        return at + i < b.size() ? static_cast<int>(b[at + i]) : -1;
    };
    const int column = c(0) | 0x20;
    if (column < 'a' || column > 'o' || c(1) < '1' || c(1) > '9') {
        return false;
    }
    std::size_t end = 2;
    if (c(1) == '1' && c(2) >= '0' && c(2) <= '5') {
        end = 3;
    }
    const int after = c(end);
    return after == -1 || after == ':' || after == '\n' || isblank(static_cast<char>(after));
}

// Rows empty or of comments, then a row that begins with a cell or the notes after the lines
// (their first row as the text's reader tells it); or no such row at all.
bool text(Bytes b) {
    std::size_t at = afterbom(b);
    while (at < b.size()) {
        while (at < b.size() && isblank(static_cast<char>(b[at]))) {
            ++at;
        }
        const void* newline = std::memchr(b.data() + at, '\n', b.size() - at);
        const std::size_t end =
            newline == nullptr
                ? b.size()
                : static_cast<std::size_t>(static_cast<const std::uint8_t*>(newline) - b.data());
        if (at < end && b[at] != '#') {
            const std::string_view row(reinterpret_cast<const char*>(b.data()) + at, end - at);
            return cellat(b, at) || notesbegin(row);
        }
        at = end + 1;
    }
    return true;
}

// The book's framing: records laid within the halves, each count at most 225, each packed point
// a cell, no cell twice in a record. Scores can be anything, so only the move half is read.
bool bookframing(Bytes b) {
    const std::size_t length = b.size();
    if (length == 1) {
        return false;
    }
    const std::size_t n = length / 2;
    // A byte of the move half before its filler has the key of its place in the half (see
    // scramblekey), whatever the file's length.
    const auto plain = [&](std::size_t position) {  // 1-based
        return static_cast<std::uint8_t>(b[position - 1] ^ static_cast<std::uint8_t>(position - n));
    };
    for (std::size_t p = 1; p < n;) {
        const std::size_t countpos = n + p;
        const std::size_t count = plain(countpos);
        if (count > static_cast<std::size_t>(core::maxmoves) || p + count >= n) {
            return false;
        }
        std::bitset<cellcount> line;
        for (std::size_t i = 1; i <= count; ++i) {
            const std::uint8_t point = plain(countpos + i);
            if (point >= cellcount || line.test(point)) {
                return false;
            }
            line.set(point);
        }
        p += count + 1;
    }
    return true;
}

}  // namespace

SourceKind sourcekind(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return SourceKind::book;
    }
    if (renlibheader(bytes)) {
        return SourceKind::renlib;
    }
    if (psq(bytes)) {
        return SourceKind::psq;
    }
    if (sgf(bytes)) {
        return SourceKind::sgf;
    }
    if (renlibwithoutheader(bytes)) {
        return SourceKind::renlib;
    }
    if (text(bytes)) {
        return SourceKind::text;
    }
    // What every save writes first: the first record's unread score byte, 0, scrambled by key 1.
    if (bytes[0] == 1 || bookframing(bytes)) {
        return SourceKind::book;
    }
    return SourceKind::unknown;
}

std::string describe(SourceKind kind) {
    switch (kind) {
    case SourceKind::book: return tr("a book");
    case SourceKind::text: return tr("a text");
    case SourceKind::renlib: return tr("a RenLib library");
    case SourceKind::sgf: return tr("an SGF tree");
    case SourceKind::psq: return tr("a Piskvork game record");
    case SourceKind::unknown: break;
    }
    return tr("none of the forms this program reads");
}

}  // namespace library
