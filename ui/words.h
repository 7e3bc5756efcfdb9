// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's words. Every text the window says (its messages and questions, the tooltips, the
// line under the board, the lines on standard error, the help) is written in English and looked
// up in the one catalog of both programs, po/zh_CN.po, which the editor carries compiled in and
// binds at start whatever the user's locale: the window is simplified Chinese in every locale,
// and the library's words within its messages (library::describe and friends) are the tool's
// own, in the same Chinese. The names the window's layout fixes (its caption, the buttons'
// captions, "着法评分") stay literal in the code: they are names, not messages.
//
// said("English %1 and %2", a, b): the English is a Qt format, its places %1..%N filled in one
// pass (a value with a % in it stays as it is), and the compiler holds the arguments to the
// number of places; a catalog's text may take them in another order, and msgfmt --check (Qt's
// formats) holds it to the same places.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace ui {

// Binds the catalog compiled into the program (library::usecatalog). False when the program
// holds no catalog that reads: a broken build, which the editor refuses to start with.
bool usewindowcatalog();

// The library's words (UTF-8) as the window shows them.
QString fromlibrary(const std::string& text);

// A message's English, checked while compiling: its places are %1..%N, each at least once.
template <std::size_t N> struct Message {
    consteval Message(const char* english) : text(english) {
        bool seen[10] = {};
        std::size_t highest = 0;
        for (const char* c = english; *c != '\0'; ++c) {
            if (c[0] == '%' && c[1] >= '1' && c[1] <= '9') {
                const auto place = static_cast<std::size_t>(c[1] - '0');
                if (c[2] >= '0' && c[2] <= '9') {
                    placesbeyondnine();
                }
                seen[place] = true;
                highest = place > highest ? place : highest;
            }
        }
        if (highest != N) {
            placesdonotmatcharguments();
        }
        for (std::size_t place = 1; place <= N; ++place) {
            if (!seen[place]) {
                placesdonotmatcharguments();
            }
        }
    }
    const char* text;

private:
    // Not constexpr: a call in the constructor above stops the compiler with its name.
    static void placesdonotmatcharguments() {}
    static void placesbeyondnine() {}
};

namespace detail {

QString looked(const char* english);
QString lookedn(const char* one, const char* many, std::uint64_t n);

inline QString argument(const QString& value) {
    return value;
}
inline QString argument(const std::string& value) {
    return fromlibrary(value);
}
template <typename Number>
requires std::is_arithmetic_v<Number> QString argument(Number value) {
    return QString::number(value);
}

template <typename... Args> QString filled(const QString& format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        return format.arg(argument(args)...);
    }
}

}  // namespace detail

// A message of the window in its language, its places filled with args (QString, the library's
// std::string, numbers).
template <typename... Args>
QString said(std::type_identity_t<Message<sizeof...(Args)>> english, const Args&... args) {
    return detail::filled(detail::looked(english.text), args...);
}

// The same for a message about a count n: its English in the forms for one and for many.
template <typename... Args>
QString saidn(std::type_identity_t<Message<sizeof...(Args)>> one,
              std::type_identity_t<Message<sizeof...(Args)>> many, std::uint64_t n,
              const Args&... args) {
    return detail::filled(detail::lookedn(one.text, many.text, n), args...);
}

}  // namespace ui
