// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The words of the tool's messages in the user's language. Every message is written here in
// English and looked up in the message catalog "opening-book" (gettext); the tool binds the
// catalog and the user's locale at start. A program that binds neither (the editor, which has
// words of its own, and the tests) gets the English as it is written.
//
// The English texts are printf formats, checked against their arguments by the compiler
// (format_arg); a catalog's text may take the arguments in another order (%2$s before %1$s),
// and msgfmt --check holds it to the same arguments.

#include <cstdint>
#include <string>

namespace library {

// The catalog's name, which is also the name of its files (opening-book.mo).
inline constexpr char wordsdomain[] = "opening-book";

// english in the user's language.
[[gnu::format_arg(1)]] const char* tr(const char* english);

// The form of a text for the number n: one for 1 and many otherwise in English; a catalog has
// as many forms as its language needs (Chinese one).
[[gnu::format_arg(1), gnu::format_arg(2)]] const char* trn(const char* one, const char* many,
                                                           std::uint64_t n);

// A text marked for the catalog where it is written down (a table, a constant) and put in the
// user's language by tr where it is shown.
constexpr const char* trlater(const char* english) {
    return english;
}

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string fill(const char* format, ...);

}  // namespace library
