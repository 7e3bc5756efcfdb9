// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/notes/note_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace library {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 character at the start of bytes, 0 when none begins there.
std::size_t utf8char(std::string_view bytes) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::size_t n = bytes.size();
    const std::uint8_t c = b(0);
    if (c < 0x80) {
        return 1;
    }
    // The second byte's range depends on the first (no overlong form, no surrogate, nothing
    // above U+10FFFF); the bytes after it are 0x80..0xBF.
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n < length || b(1) < low || b(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (b(i) < 0x80 || b(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// One of the C library's converters, opened once per thread. Where it cannot be had, nothing
// converts.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (cd_ != invalid()) {
            ::iconv_close(cd_);
        }
    }

    // Appends the conversion of bytes to out; false when it stops at a sequence that does not
    // convert (or cannot convert at all): how many bytes converted before it goes to *used.
    bool convert(std::string_view bytes, std::string& out, std::size_t* used) {
        *used = 0;
        if (cd_ == invalid()) {
            return false;
        }
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inleft = bytes.size();
        while (inleft > 0) {
            char chunk[256];
            char* to = chunk;
            std::size_t room = sizeof chunk;
            const std::size_t done = ::iconv(cd_, &in, &inleft, &to, &room);
            out.append(chunk, static_cast<std::size_t>(to - chunk));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                *used = bytes.size() - inleft;
                return false;
            }
        }
        *used = bytes.size();
        return true;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

// Bytes in charset as UTF-8, each byte that does not decode as U+FFFD.
std::string decoded(std::string_view bytes, Charset charset, bool& replaced) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    if (charset == Charset::utf8) {
        while (!bytes.empty()) {
            const std::size_t valid = utf8length(bytes);
            out.append(bytes.substr(0, valid));
            bytes.remove_prefix(valid);
            if (!bytes.empty()) {
                out += replacement;
                replaced = true;
                bytes.remove_prefix(1);
            }
        }
        return out;
    }
    thread_local Converter converter("UTF-8", "GB18030");
    while (!bytes.empty()) {
        std::size_t ascii = 0;
        while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80) {
            ++ascii;
        }
        out.append(bytes.substr(0, ascii));
        bytes.remove_prefix(ascii);
        if (bytes.empty()) {
            break;
        }
        std::size_t used = 0;
        if (!converter.convert(bytes, out, &used)) {
            out += replacement;
            replaced = true;
            ++used;
        }
        bytes.remove_prefix(used);
    }
    return out;
}

}  // namespace

std::size_t utf8length(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // ASCII eight bytes at a time.
        if (bytes.size() - at >= 8) {
            std::uint64_t w;
            std::memcpy(&w, bytes.data() + at, 8);
            if ((w & 0x8080808080808080u) == 0) {
                at += 8;
                continue;
            }
        }
        const std::size_t length = utf8char(bytes.substr(at));
        if (length == 0) {
            break;
        }
        at += length;
    }
    return at;
}

std::string notetext(std::string_view bytes, Charset charset, TextUse use, bool* replaced) {
    bool changed = false;
    const std::string text = decoded(bytes, charset, changed);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += use == TextUse::comment ? '\n' : ' ';
        } else if (static_cast<std::uint8_t>(c) < 0x20 && c != '\t') {
            out += replacement;
            changed = true;
        } else {
            out += c;
        }
    }
    if (replaced != nullptr && changed) {
        *replaced = true;
    }
    return out;
}

std::string gb18030(std::string_view text) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<std::uint8_t>(c) < 0x80; })) {
        return std::string(text);
    }
    thread_local Converter converter("GB18030", "UTF-8");
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t used = 0;
        if (converter.convert(text, out, &used)) {
            break;
        }
        // Only a C library without the converter stops here (a note's text is UTF-8, and every
        // character has a form in GB18030): the character is a question mark.
        text.remove_prefix(used);
        out += '?';
        text.remove_prefix(std::max<std::size_t>(1, utf8char(text)));
    }
    return out;
}

}  // namespace library
