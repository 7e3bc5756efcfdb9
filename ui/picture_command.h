// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// opening-editor --picture MOVES OUT [--scale N] [--force] [FILE]: the position after MOVES as
// the window draws it, written to OUT without a window: a PNG of the board's pixels at the scale
// (at 1 exactly the window's board at pixel ratio 1), or an SVG drawn from the same description.
// OUT is written as the tool's exports are (library::writeexport): an existing file is replaced
// only when it is an earlier picture that nobody changed since, unless --force, which keeps it
// first. Needs a QGuiApplication (any platform, offscreen included) for the faces.

#include "ui/startup.h"

#include <QString>

namespace ui {

// Writes the picture; returns the exit status (0 written, 1 refused or failed) and puts what went
// wrong, or what was kept, into error, in the window's language.
int writepicture(const Arguments& arguments, QString& error);

}  // namespace ui
