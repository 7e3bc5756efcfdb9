// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The imports of SGF trees and Piskvork game records (cli/sources.cpp).

#include "cli/import.h"

namespace exchange {

int importsgf(const tool::Args& args, const ImportOptions& options);
int importpsq(const tool::Args& args, const ImportOptions& options);

}  // namespace exchange
