// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The words of the messages. Every message is written here in English and looked up in the
// message catalog "opening-book": the tool binds gettext's catalog of the user's locale at start;
// the editor binds the simplified Chinese catalog compiled into it (usecatalog), whatever the
// locale. A program that binds neither (the tests) gets the English as it is written.
//
// The English texts are printf formats, checked against their arguments by the compiler
// (format_arg); a catalog's text may take the arguments in another order (%2$s before %1$s),
// and msgfmt --check holds it to the same arguments.

#include <cstdint>
#include <string>
#include <string_view>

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

// Binds the compiled catalog mo (the bytes of a .mo file, as msgfmt writes it) in place of
// gettext's: every later tr and trn looks there, whatever the user's locale, and a message it
// lacks stays in English. False, with the binding as it was, for bytes that are no such catalog,
// or one whose texts are not UTF-8 or whose language has more than one plural form (the one
// catalog bound so, simplified Chinese, has one). A later call binds another in its place; texts
// looked up in the one before stay valid.
bool usecatalog(std::string_view mo);

// The lines of both programs' --version after the first (which names the program and its
// version): the copyright holders and the licence.
std::string licencewords(const char* copyright);

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string fill(const char* format, ...);

}  // namespace library
