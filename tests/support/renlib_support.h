// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// RenLib libraries written byte by byte, the way RenLib lays them out: the header, then each node
// as its cell byte and flag byte, its extension bytes, its comment and board text; and the texts
// of a library read back byte by byte, apart from the library's own reader.

#include <cstdint>
#include <map>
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

// The bytes of a node's comment and board text, as the library holds them (without their 0 and
// pad).
struct NodeTexts {
    std::string comment;
    std::string boardtext;
    bool operator==(const NodeTexts&) const = default;
};

// Every node's texts, by the node's path: the cell bytes from the first node below the root to
// the node (a library without root starts its paths at its first move). Only nodes with a text
// are listed; a library with old comments (0x20) is not read.
inline std::map<std::string, NodeTexts> textsof(const std::vector<std::uint8_t>& bytes) {
    std::map<std::string, NodeTexts> texts;
    std::size_t at = !bytes.empty() && bytes[0] == 0xFF ? 20 : 0;
    const auto text = [&] {
        std::string t;
        while (bytes.at(at) != 0) {
            t += static_cast<char>(bytes[at++]);
        }
        at += t.size() % 2 == 0 ? 2 : 1;  // its 0, and a pad to an even length
        return t;
    };
    std::vector<std::string> promised;  // the paths the promised siblings hang from
    std::string parent;
    bool first = true;
    while (at < bytes.size()) {
        const std::uint8_t cell = bytes.at(at);
        const std::uint8_t flags = bytes.at(at + 1);
        at += 2;
        bool boardtext = false;
        if ((flags & renlibflag::extension) != 0) {
            boardtext = bytes.at(at + 1) == 0x01;
            at += 2;
        }
        const std::string path = first && cell == 0 ? std::string() : parent + char(cell);
        first = false;
        NodeTexts node;
        if ((flags & renlibflag::comment) != 0) {
            node.comment = text();
        }
        if (boardtext) {
            node.boardtext = text();
        }
        if (!node.comment.empty() || !node.boardtext.empty()) {
            texts.emplace(path, node);
        }
        if ((flags & renlibflag::sibling) != 0) {
            promised.push_back(parent);
        }
        if ((flags & renlibflag::leaf) == 0) {
            parent = path;
        } else if (!promised.empty()) {
            parent = promised.back();
            promised.pop_back();
        }
    }
    return texts;
}

}  // namespace testsupport
