// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/source_kind.h"

#include "library/exchange/book_renlib.h"
#include "library/exchange/book_text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace library {

namespace {

constexpr std::array<std::uint8_t, 8> renlibmagic = {0xFF, 'R', 'e', 'n', 'L', 'i', 'b', 0xFF};

bool blank(std::uint8_t c) {
    return isblank(static_cast<char>(c)) || c == '\n';
}

// Every row a line of moves, a comment or empty, and one line at least.
bool lines(std::string_view text) {
    bool any = false;
    std::vector<std::uint8_t> cells;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view row = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        while (!row.empty() && isblank(row.front())) {
            row.remove_prefix(1);
        }
        if (row.empty() || row.front() == '#') {
            continue;
        }
        if (parsecells(row, cells)) {
            return false;
        }
        any = true;
    }
    return any;
}

}  // namespace

SourceKind sourcekind(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= renlibmagic.size() &&
        std::equal(renlibmagic.begin(), renlibmagic.end(), bytes.begin())) {
        return SourceKind::renlib;
    }
    std::span<const std::uint8_t> rest = bytes;
    if (rest.size() >= 3 && rest[0] == 0xEF && rest[1] == 0xBB && rest[2] == 0xBF) {
        rest = rest.subspan(3);
    }
    const auto first = std::find_if_not(rest.begin(), rest.end(), blank);
    if (first != rest.end() && *first == '(') {
        const auto next = std::find_if_not(first + 1, rest.end(), blank);
        if (next != rest.end() && *next == ';') {
            return SourceKind::sgf;
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    if (text.starts_with("Piskvorky ")) {
        return SourceKind::psq;
    }
    if (lines(text)) {
        return SourceKind::text;
    }
    if (!bytes.empty() && bytes[0] == renlibcentre && !checkrenlib(bytes)) {
        return SourceKind::renlib;
    }
    return SourceKind::unknown;
}

}  // namespace library
