// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tool speaks the user's language: its messages, summaries and help (not what it prints for
// scripts, which is the same in every locale).

namespace tool {

// Takes the user's language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as every
// gettext program does) and binds the message catalog: share/locale beside the program's own
// folder, so that an installed tool and the tool in the build folder each find their own. Only
// the locale's messages and characters are taken: numbers and everything the tool reads or
// prints for scripts stay as in the C locale.
void uselanguage();

}  // namespace tool
