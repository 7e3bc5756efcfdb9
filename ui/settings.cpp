// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings.h"

namespace ui {

// Opens the per-user INI settings afresh on each call; the caller owns the object, whose
// destructor writes pending changes.
std::unique_ptr<QSettings> settings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("opening-editor"),
                                       QStringLiteral("opening-editor"));
}

}  // namespace ui
