// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// opening-book forbidden: renju's forbidden points for black in a position.

#include "cli/tool.h"

namespace rules {

int runforbidden(const tool::Args& args);

extern const char* const forbiddendetails;

}  // namespace rules
