// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// opening-book salvage: what can still be read of a damaged book, written as a new book.

#include "cli/tool.h"

namespace rescue {

int runsalvage(const tool::Args& args);

extern const char* const salvagedetails;

}  // namespace rescue
