// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/language.h"

#include "library/disk/words.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>

namespace tool {

void uselanguage() {
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    // The catalogs' folder relative to the program's (OPENING_LOCALE_FROM_BIN, from the install
    // layout); the build folder lays them out the same way. Without /proc, the install folder.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder =
        error ? std::filesystem::path(OPENING_LOCALE_DIR)
              : (program.parent_path() / OPENING_LOCALE_FROM_BIN).lexically_normal();
    ::bindtextdomain(library::wordsdomain, folder.c_str());
}

}  // namespace tool
