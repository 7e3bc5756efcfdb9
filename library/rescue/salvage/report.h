// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the report says: a book that loads described record by record; the words for a drop and a
// skipped stretch are declared in book_salvage.h.

#include "library/rescue/book_salvage.h"

#include <span>

namespace library::salvage {

// The report of a book that loads: every record whole.
void describeloaded(std::span<const std::uint8_t> plain, SalvageReport& report);

}  // namespace library::salvage
