// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/words.h"

#include <libintl.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace library {

namespace {

// A compiled catalog: each message's English (the singular of a plural) and its text, which the
// bytes end with a NUL (a plural's forms are NUL-separated; one form is all a bound catalog has).
struct Catalog {
    std::string bytes;
    std::unordered_map<std::string_view, const char*> texts;
};

// What a .mo file holds, read with the byte order its magic number shows: revision 0 (no
// system-dependent strings, which msgfmt writes only for <PRIu64>-like formats, not used here),
// the number of messages and the offsets of the tables of their English and their texts.
std::unique_ptr<Catalog> readcatalog(std::string_view mo) {
    auto catalog = std::make_unique<Catalog>();
    catalog->bytes.assign(mo);
    const std::string& bytes = catalog->bytes;
    const auto word = [&](std::size_t at, bool swapped) -> std::optional<std::uint32_t> {
        if (at > bytes.size() || bytes.size() - at < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<std::uint8_t>(bytes[at + (swapped ? i : 3 - i)]);
        }
        return value;
    };
    constexpr std::uint32_t magic = 0x950412de;
    const bool swapped = word(0, true) == magic;
    if (!swapped && word(0, false) != magic) {
        return nullptr;
    }
    const auto revision = word(4, swapped);
    const auto count = word(8, swapped);
    const auto englishes = word(12, swapped);
    const auto texts = word(16, swapped);
    if (!revision || !count || !englishes || !texts || *revision != 0) {
        return nullptr;
    }
    // Where the string an entry of a table names begins; nullopt unless it and the NUL after it
    // are in the file.
    const auto string = [&](std::uint32_t table, std::uint32_t i) -> std::optional<std::size_t> {
        const std::size_t entry = std::size_t{table} + std::size_t{i} * 8;
        const auto length = word(entry, swapped);
        const auto offset = word(entry + 4, swapped);
        if (!length || !offset || std::size_t{*offset} + *length >= bytes.size() ||
            bytes[std::size_t{*offset} + *length] != '\0') {
            return std::nullopt;
        }
        return std::size_t{*offset};
    };
    bool header = false;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto english = string(*englishes, i);
        const auto text = string(*texts, i);
        if (!english || !text) {
            return nullptr;
        }
        const char* const key = bytes.data() + *english;
        const char* const value = bytes.data() + *text;
        if (*key == '\0') {
            // The header: the texts' charset and the language's plural forms.
            const std::string_view fields = value;
            if (fields.find("charset=UTF-8") == std::string_view::npos ||
                fields.find("nplurals=1;") == std::string_view::npos) {
                return nullptr;
            }
            header = true;
        } else {
            catalog->texts.emplace(key, value);
        }
    }
    if (!header) {
        return nullptr;
    }
    return catalog;
}

// The catalog bound by usecatalog last, after those it replaced (their texts may still be shown).
std::vector<std::unique_ptr<Catalog>>& catalogs() {
    static std::vector<std::unique_ptr<Catalog>> bound;
    return bound;
}

const Catalog* bound() {
    return catalogs().empty() ? nullptr : catalogs().back().get();
}

}  // namespace

bool usecatalog(std::string_view mo) {
    std::unique_ptr<Catalog> catalog = readcatalog(mo);
    if (!catalog) {
        return false;
    }
    catalogs().push_back(std::move(catalog));
    return true;
}

const char* tr(const char* english) {
    if (const Catalog* catalog = bound()) {
        const auto found = catalog->texts.find(english);
        return found == catalog->texts.end() ? english : found->second;
    }
    return ::dgettext(wordsdomain, english);
}

const char* trn(const char* one, const char* many, std::uint64_t n) {
    if (const Catalog* catalog = bound()) {
        const auto found = catalog->texts.find(one);
        return found != catalog->texts.end() ? found->second : n == 1 ? one : many;
    }
    return ::dngettext(wordsdomain, one, many, static_cast<unsigned long>(n));
}

std::string licencewords(const char* copyright) {
    return fill(tr("Copyright (C) %s\n"
                   "License GPLv3+: GNU GPL version 3 or later "
                   "<https://www.gnu.org/licenses/gpl.html>.\n"
                   "This is free software: you are free to change and redistribute it.\n"
                   "There is NO WARRANTY, to the extent permitted by law.\n"),
                copyright);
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
