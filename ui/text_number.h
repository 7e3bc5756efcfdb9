// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the score text box as a number, and rounding it for the scroll bar.

#include <QString>

namespace ui {

// The number at the start of the text, with blanks anywhere skipped: an optional sign, digits,
// optionally "." and digits, optionally an exponent (E or e, optional sign, digits). Reading
// stops at the first character that does not fit; a text with no number at its start reads as
// 0. The decimal separator is "." whatever the locale.
double textvalue(const QString& text);

// To the nearest whole number, a half going to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
// Values outside the int range are clamped.
int roundhalfeven(double value);

}  // namespace ui
