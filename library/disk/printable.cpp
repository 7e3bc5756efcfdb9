// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/printable.h"

#include "library/disk/words.h"

namespace library {

namespace {

// Length of the valid UTF-8 sequence at the start of text, 0 when there is none: overlong forms,
// surrogates and code points above U+10FFFF are not valid.
std::size_t utf8length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so text must not be empty; printable calls this only with at
    // least one byte left.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of text is refused here, before the loop would read past it.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // E0 80 AF gives 0x2F, below min 0x800, so it is overlong; ED A0 80 gives the surrogate
    // 0xD800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string printable(std::string_view text, std::size_t maxchars) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Tested only while text remains, so a text of exactly maxchars characters gets no dots.
        if (chars == maxchars) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = c >= 0x80 ? utf8length(text.substr(i)) : 0; n != 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // Only one byte is escaped before decoding resumes, so E2 82 41 becomes \xE2\x82A and
            // the valid A survives.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
            ++i;
        }
        ++chars;
    }
    return out;
}

std::string quoted(std::string_view text, std::size_t maxchars) {
    // A NUL in text is already written as \x00, so %s does not stop early.
    return fill(tr("\"%s\""), printable(text, maxchars).c_str());
}

std::string shellword(std::string_view text) {
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789._/+,:=@%-";
    // An empty name falls through to '' and so still counts as an operand.
    if (!text.empty() && !text.starts_with('-') &&
        text.find_first_not_of(plain) == std::string_view::npos) {
        return std::string(text);
    }
    std::string word = text.starts_with('-') ? "'./" : "'";
    for (const char c : text) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        word += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    }
    word += '\'';
    // With npos as the limit the closing quote is never cut off.
    return printable(word, std::string::npos);
}

}  // namespace library
