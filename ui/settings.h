// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The per-user settings of the window: a plain INI file under the application's name in the
// user's configuration folder ($XDG_CONFIG_HOME/opening-editor/opening-editor.ini).

#include <QSettings>

#include <memory>

namespace ui {

std::unique_ptr<QSettings> settings();

}  // namespace ui
