// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/words.h"

#include <libintl.h>

#include <cstdarg>
#include <cstdio>

namespace library {

const char* tr(const char* english) {
    return ::dgettext(wordsdomain, english);
}

const char* trn(const char* one, const char* many, std::uint64_t n) {
    return ::dngettext(wordsdomain, one, many, static_cast<unsigned long>(n));
}

std::string fill(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // vsnprintf uses up args, so the second pass for a long text needs its own copy, taken before
    // the first.
    std::va_list again;
    va_copy(again, args);
    char small[256];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length < 0) {
        va_end(again);
        return text;  // a format the C library refuses: no words rather than wrong ones
    }
    // length excludes the terminating NUL: 255 still fits small, 256 takes the second pass.
    if (static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else {
        text.resize(static_cast<std::size_t>(length));
        // The extra one lets the NUL land on the string's own terminator; without it the last
        // character would be cut.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

}  // namespace library
