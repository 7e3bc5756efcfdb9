// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text from outside (a token of an imported text, a file name) as it can be shown in one line of
// a message: control bytes and bytes that are not UTF-8 are written as \xNN, and a long text is cut
// to an excerpt.

#include <cstddef>
#include <string>
#include <string_view>

namespace library {

// At most maxchars characters of text (a character: one byte or one UTF-8 sequence), each
// control byte, DEL and byte outside a valid UTF-8 sequence written as \xNN; "..." marks a cut.
std::string printable(std::string_view text, std::size_t maxchars = 60);

// A name from outside (a file, a program) as a message shows it: printable and in the quotes of
// the user's language ("Opening.lib" in English).
std::string quoted(std::string_view text, std::size_t maxchars = 200);

// A name from outside as one word of a shell command a message suggests: as it is when it holds
// only letters, digits and ._/+,:=@%- and does not begin with '-', else in single quotes (each
// quote in it written '\'') and "./" before a name that begins with '-', so that a command
// pasted from a message reads the name as one operand and runs nothing else. Bytes printable
// would escape are escaped the same way, whole, never cut.
std::string shellword(std::string_view text);

}  // namespace library
