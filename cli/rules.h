// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// opening-book forbidden: renju's forbidden points for black in a position; and what the other
// commands say of black's moves onto them.

#include "cli/tool.h"
#include "core/forbidden.h"
#include "library/tree/book_outline.h"

#include <string>

namespace rules {

int runforbidden(const tool::Args& args);

// check's notes under a rule: under renju a row "note: ..." for each black move of the book onto
// a forbidden point, the first `shown` of them in save order and then how many more; nothing
// under another rule.
std::string foulnotes(const library::Outline& tree, core::Rule rule, std::size_t shown);

extern const char* const forbiddendetails;

}  // namespace rules
