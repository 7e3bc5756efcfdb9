// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The imports of SGF trees and Piskvork game records (cli/sources.cpp), of a source's bytes
// (read from source, a name for messages), each read into the lines of one source of the import.

#include "cli/import.h"

#include <cstdint>
#include <span>
#include <string>

namespace exchange {

// Each reads the source into into (its lines and what the report says of it) and returns 0, or
// says why it cannot and returns the exit status.
int importsgf(const ImportOptions& options, const std::string& source,
              std::span<const std::uint8_t> bytes, ReadSource& into);
int importpsq(const ImportOptions& options, const std::string& source,
              std::span<const std::uint8_t> bytes, ReadSource& into);

}  // namespace exchange
