// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/book_export.h"

#include "library/exchange/book_renlib.h"
#include "library/exchange/book_text.h"
#include "library/disk/file_io.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <string_view>

namespace library {

// Turns a book into text, recognises files that an export could have produced, and puts an
// export's bytes on disk without silently replacing someone else's file. Recognition is a round
// trip: the bytes are parsed into a tree, written out again and compared. Writing first classifies
// the file already there, then passes what it learned to replacefile as a guard, and last sets a
// digest mark that the next export checks.
std::string linestext(const Outline& book) {
    OrderText order(book, true);
    std::string text;
    for (std::int32_t i = 1; i < book.size(); ++i) {
        if (book.leaf(i)) {
            text += order.of(i);
            text += '\n';
        }
    }
    return text;
}

namespace {

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

// The text written again is either empty or ends in a newline, so a text whose last line lacks one
// is not taken for an export.
bool istextexport(std::span<const std::uint8_t> bytes) {
    TreeBuilder builder;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (parsetext(text, builder)) {
        return false;
    }
    const std::string again = linestext(outline(builder));
    return same(bytes, {reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
}

bool isrenlibexport(std::span<const std::uint8_t> bytes) {
    TreeBuilder builder;
    // The default score 0 reaches only moves without a score comment; writing gives those "score
    // 0", so such a library no longer matches its own bytes.
    if (parserenlib(bytes, builder, 0)) {
        return false;
    }
    return same(bytes, writerenlib(outline(builder)));
}

namespace {

std::string markof(std::uint64_t sum) {
    // Sixteen hex digits and the closing 0: a sum of 255 gives "00000000000000ff".
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(sum));
    return text.data();
}

// Whether the file at target may be replaced without being kept: it holds the very bytes, or
// carries the mark of an export whose bytes it still holds.
bool ownexport(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
               Stamp& stamp) {
    Buffer old;
    if (readfile(target, old, &stamp)) {
        return false;
    }
    if (same(old.span(), bytes)) {
        return true;
    }
    // Larger than a mark, so that a longer value does not pass as 16 characters; a missing
    // attribute gives -1 and fails the same test.
    std::array<char, 32> mark{};
    const ssize_t n = ::getxattr(target.c_str(), exportmark, mark.data(), mark.size());
    return n == 16 && std::string_view(mark.data(), 16) == markof(stamp.digest);
}

}  // namespace

Outcome writeexport(const std::filesystem::path& out, std::span<const std::uint8_t> bytes,
                    bool force, ExportResult* result) {
    ExportResult local;
    ExportResult& done = result != nullptr ? *result : local;
    done = ExportResult{};
    try {
        Replaceable found;
        if (auto failure = replaceable(out, found)) {
            return failure;
        }
        const std::filesystem::path& target = found.target;
        Guard guard;
        if (found.exists && found.size > 0) {
            Stamp stamp;
            if (ownexport(target, bytes, stamp)) {
                guard.keep = Guard::Keep::unlessknown;  // kept after all if it changes meanwhile
                guard.known = stamp;
            } else if (force) {
                guard.keep = Guard::Keep::always;
            } else {
                // A refusal returns nullopt just as a success does; only this flag tells them
                // apart.
                done.refused = true;
                return std::nullopt;
            }
        } else {
            guard.keep = Guard::Keep::unlessknown;  // nothing known: a file that appears is kept
            guard.known = Stamp{};
        }
        Replaced replaced;
        Outcome failure = replacefile(target, bytes, guard, &replaced);
        if (failure && failure->kind == Failure::Kind::file) {
            // The caller named out, which may be a symbolic link, so the failure names that path
            // and not the target.
            failure->file = out;
        }
        if (failure) {
            return failure;
        }
        done.kept = replaced.kept;
        const std::string mark = markof(replaced.stamp.digest);
        // Failing to set the mark does not fail the export, but a later one with different bytes
        // will then refuse this file unless forced.
        done.marked = ::setxattr(target.c_str(), exportmark, mark.data(), mark.size(), 0) == 0;
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return memoryfailure(out);
    }
}

}  // namespace library
