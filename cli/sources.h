// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The imports of SGF trees and Piskvork game records (cli/sources.cpp), of a source's bytes
// (read from source, a name for messages).

#include "cli/import.h"

#include <cstdint>
#include <span>
#include <string>

namespace exchange {

int importsgf(const tool::Args& args, const ImportOptions& options, const std::string& source,
              std::span<const std::uint8_t> bytes);
int importpsq(const tool::Args& args, const ImportOptions& options, const std::string& source,
              std::span<const std::uint8_t> bytes);

}  // namespace exchange
