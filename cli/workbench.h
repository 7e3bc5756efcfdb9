// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The workbench commands of opening-book: merging books, comparing two, finding the positions a
// book reaches by more than one move order (or as a rotation or reflection of the board), and
// its figures. Each takes its parsed arguments and returns the exit status; the details are the
// extra lines COMMAND --help prints.

#include "cli/tool.h"

namespace workbench {

int runmerge(const tool::Args& args);
int rundiff(const tool::Args& args);
int runpositions(const tool::Args& args);
int runfind(const tool::Args& args);
int runstats(const tool::Args& args);

extern const char* const mergedetails;
extern const char* const diffdetails;
extern const char* const positionsdetails;
extern const char* const finddetails;
extern const char* const statsdetails;

}  // namespace workbench
