// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A book's tree in save order, compact and read-only, for the tool's commands that look at a
// whole book (compare, search, count): node i's subtree is the run of nodes i .. end - 1, the
// children of a node follow it in slot order, and walking the nodes by index is the depth-first
// walk a save makes. It is made from the staging tree a read builds, so a look at a book never
// touches the editor's 12 MB tables.

#include "core/editor_state.h"
#include "core/tree_walk.h"
#include "library/tree/book_staging.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace library {

struct OutlineNode {
    std::int32_t parent = 0;  // the root is its own parent
    std::int32_t end = 0;     // one past the last node of its subtree
    std::uint8_t cell = 0;    // packed point of its move; 0 for the root
    std::uint8_t score = 0;
    std::uint8_t depth = 0;  // moves from the empty board
    std::uint8_t children = 0;
};

class Outline {
public:
    [[nodiscard]] std::int32_t size() const { return static_cast<std::int32_t>(nodes_.size()); }
    [[nodiscard]] const OutlineNode& operator[](std::int32_t node) const {
        return nodes_[static_cast<std::size_t>(node)];
    }
    // The first child of a node and the next child of its parent; 0 when there is none.
    [[nodiscard]] std::int32_t firstchild(std::int32_t node) const {
        return (*this)[node].children != 0 ? node + 1 : 0;
    }
    [[nodiscard]] std::int32_t nextsibling(std::int32_t node) const {
        const OutlineNode& n = (*this)[node];
        return node != 0 && n.end < (*this)[n.parent].end ? n.end : 0;
    }
    [[nodiscard]] bool leaf(std::int32_t node) const { return (*this)[node].children == 0; }

private:
    friend Outline outline(const TreeBuilder& builder, std::vector<std::int32_t>* index);
    friend Outline outline(const core::TreeShape& shape);

    std::vector<OutlineNode> nodes_;
};

// The outline of the builder's tree. When index is given, (*index)[n] is the outline's number of
// the builder's node n.
Outline outline(const TreeBuilder& builder, std::vector<std::int32_t>* index = nullptr);
// The outline of the editor's tree from its shape (core::treeshape: every move depth first,
// children in slot order, which is the order a save writes them in).
Outline outline(const core::TreeShape& shape);

// The move orders of an outline's nodes as text, as dump writes a line ("h8:50 i9:60") or without
// scores ("h8 i9"). It keeps the text of the last node asked for and rebuilds only what follows
// the part the next one shares with it, so asking in save order costs little more than the copy.
class OrderText {
public:
    OrderText(const Outline& outline, bool scores) : outline_(outline), scores_(scores) {}

    // The moves from the empty board to node (empty for the root); valid until the next call.
    std::string_view of(std::int32_t node);

private:
    const Outline& outline_;
    bool scores_;
    // At most 8 characters a move (" o15:255"), and room for a label's 4 bytes copied at once.
    std::array<char, core::maxmoves * 8 + 8> text_{};
    std::array<std::int32_t, core::maxmoves + 1> path_{};  // the node at each depth of text_
    std::array<std::uint16_t, core::maxmoves + 1> end_{};  // where text_ ends after each depth
    int depth_ = 0;
};

}  // namespace library
