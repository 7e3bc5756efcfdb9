// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The moves of a book that break its rule: under renju, black's moves onto forbidden points
// (core/forbidden.h), each judged on the stones of its own line before it. Such a move loses the
// game at once, whatever an engine would say of the position after it.

#include "core/forbidden.h"
#include "core/rules.h"
#include "library/tree/book_outline.h"

#include <vector>

namespace library {

// Per node of the outline, why its move is forbidden: core::Forbidden::no for the root, white's
// moves, black's allowed ones, and every move under another rule than renju.
std::vector<core::Forbidden> fouls(const Outline& outline, core::Rule rule);

}  // namespace library
