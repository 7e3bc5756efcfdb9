// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// opening-book eval and analyse: what a Gomocup engine thinks of one position, or of every move
// of a book (in parallel, resumable, split among machines), and its scores written into the book.

#include "cli/tool.h"

namespace engines {

int runeval(const tool::Args& args);
int runanalyse(const tool::Args& args);

extern const char* const evaldetails;
extern const char* const analysedetails;

}  // namespace engines
