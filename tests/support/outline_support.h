// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small books written as text, laid out as the tool's commands see them, and their nodes read
// back as move orders.

#include "library/disk/book_file.h"
#include "library/exchange/book_text.h"
#include "library/tree/book_outline.h"
#include "library/tree/book_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// The cells of a list like "h8 i9 j10", as packed points.
inline std::vector<std::uint8_t> cellsof(const std::string& text) {
    std::vector<std::uint8_t> cells;
    EXPECT_FALSE(library::parsecells(text, cells)) << text;
    return cells;
}

// The outline of a book given as import text (one line of moves per row).
inline library::Outline outlineof(const std::string& text) {
    library::TreeBuilder builder;
    const auto fault = library::parsetext(text, builder);
    EXPECT_FALSE(fault) << fault->reason << " in:\n" << text;
    return library::outline(builder);
}

// The move orders of nodes, as dump writes them (with scores) or without.
inline std::vector<std::string> ordersof(const library::Outline& outline,
                                         const std::vector<std::int32_t>& nodes,
                                         bool scores = false) {
    library::OrderText text(outline, scores);
    std::vector<std::string> orders;
    for (const std::int32_t node : nodes) {
        orders.emplace_back(text.of(node));
    }
    return orders;
}

// The lines of a book as dump rows, in save order.
inline std::vector<std::string> rowsof(const library::Outline& outline) {
    std::vector<std::int32_t> leaves;
    for (std::int32_t i = 1; i < outline.size(); ++i) {
        if (outline.leaf(i)) {
            leaves.push_back(i);
        }
    }
    return ordersof(outline, leaves, true);
}

// A book file holding the book given as import text, as a save writes it.
inline void writetextbook(const std::filesystem::path& file, const std::string& text) {
    library::TreeBuilder builder;
    ASSERT_FALSE(library::parsetext(text, builder));
    library::Bytes bytes = library::writebook(builder);
    library::scramble(bytes);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The lines of the book file as dump rows; empty when it is not a sound book.
inline std::vector<std::string> rowsof(const std::filesystem::path& file) {
    library::TreeBuilder builder;
    if (library::readbook(file, builder)) {
        return {};
    }
    return rowsof(library::outline(builder));
}

}  // namespace testsupport
