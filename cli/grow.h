// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// opening-book grow: a book grown by a Gomocup engine's best replies, ply after ply, from its
// leaves or from one position (in parallel, resumable, split among machines ply by ply).

#include "cli/tool.h"

namespace engines {

int rungrow(const tool::Args& args);

extern const char* const growdetails;

}  // namespace engines
