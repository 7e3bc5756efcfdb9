// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A tree cut to the first moves of every line, built afresh from its outline: what a source read
// with --depth should give.

#include "library/exchange/book_export.h"
#include "library/tree/book_outline.h"

#include <string>

namespace testsupport {

// The dump of tree's lines cut to their first depth moves.
inline std::string cuttext(const library::Outline& tree, int depth) {
    library::TreeBuilder builder;
    // In save order a node's parent is on the line of the node before it.
    for (std::int32_t i = 1; i < tree.size(); ++i) {
        if (tree[i].depth <= depth) {
            builder.beginline(tree[i].depth - 1);
            builder.entermove(tree[i].cell, tree[i].score);
            builder.endline();
        }
    }
    return library::linestext(library::outline(builder));
}

}  // namespace testsupport
