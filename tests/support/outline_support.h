// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small books written as text, laid out as the tool's commands see them, and their nodes read
// back as move orders.

#include "library/tree/book_outline.h"
#include "library/exchange/book_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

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

}  // namespace testsupport
