// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// RenLib libraries written byte by byte, the way RenLib lays them out: the header, then each node
// as its cell byte and flag byte, its extension bytes, its comment and board text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

namespace renlibflag {
inline constexpr std::uint8_t sibling = 0x80;  // a sibling follows the node's subtree
inline constexpr std::uint8_t leaf = 0x40;     // the node has no child
inline constexpr std::uint8_t oldcomment = 0x20;
inline constexpr std::uint8_t mark = 0x10;
inline constexpr std::uint8_t comment = 0x08;
inline constexpr std::uint8_t start = 0x04;
inline constexpr std::uint8_t nomove = 0x02;
inline constexpr std::uint8_t extension = 0x01;
}  // namespace renlibflag

// The cell byte of a board label ("h8"): column a..o is 1..15 from the left, row 1..15 counts
// from the top, so the board's row r (counted from the bottom) is RenLib's row 16 - r.
inline std::uint8_t renlibcellof(std::string_view label) {
    const int column = label[0] - 'a' + 1;
    const int row = 16 - std::stoi(std::string(label.substr(1)));
    return static_cast<std::uint8_t>(16 * (row - 1) + column);
}

struct Library {
    std::vector<std::uint8_t> bytes;

    // 0xFF "RenLib" 0xFF, the version, ten bytes 0xFF.
    Library& header(int major = 3, int minor = 4) {
        bytes.insert(bytes.end(), {0xFF, 'R', 'e', 'n', 'L', 'i', 'b', 0xFF});
        bytes.push_back(static_cast<std::uint8_t>(major));
        bytes.push_back(static_cast<std::uint8_t>(minor));
        bytes.insert(bytes.end(), 10, 0xFF);
        return *this;
    }
    Library& node(std::uint8_t cell, std::uint8_t flags) {
        bytes.push_back(cell);
        bytes.push_back(flags);
        return *this;
    }
    Library& node(std::string_view label, std::uint8_t flags) {
        return node(renlibcellof(label), flags);
    }
    Library& root() { return node(std::uint8_t{0}, 0); }
    // A comment or board text: its bytes, a 0, and a 0 more to an even length.
    Library& text(std::string_view text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        if (bytes.size() % 2 != 0) {
            bytes.push_back(0);
        }
        return *this;
    }
    Library& raw(std::initializer_list<std::uint8_t> more) {
        bytes.insert(bytes.end(), more);
        return *this;
    }
    // The 1-based position of the next byte.
    [[nodiscard]] std::size_t next() const { return bytes.size() + 1; }
};

}  // namespace testsupport
