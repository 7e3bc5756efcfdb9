/*
 * Renders a book as text, and decides whether a file about to be overwritten has to be kept. The
 * two recognisers parse the old bytes into a tree, export that tree again and compare byte for
 * byte, so a single differing byte makes them answer no. A caller hands one of them to the writer,
 * which consults it only for an existing file that is not empty.
 */
#include "library/book_export.h"

#include "library/book_renlib.h"
#include "library/book_text.h"
#include "library/file_io.h"

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <new>

namespace library {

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

bool istextexport(std::span<const std::uint8_t> bytes) {
    TreeBuilder builder;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A fault converts to true here, so text that does not parse is no export.
    if (parsetext(text, builder)) {
        return false;
    }
    const std::string again = linestext(outline(builder));
    return same(bytes, {reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
}

bool isrenlibexport(std::span<const std::uint8_t> bytes) {
    TreeBuilder builder;
    if (parserenlib(bytes, builder, 0)) {
        return false;
    }
    return same(bytes, writerenlib(outline(builder)));
}

Outcome writeexport(const std::filesystem::path& out, std::span<const std::uint8_t> bytes,
                    bool (*earlier)(std::span<const std::uint8_t>), std::filesystem::path* kept) {
    // Cleared before anything can fail, so an early return leaves no stale path from a previous
    // call.
    if (kept != nullptr) {
        kept->clear();
    }
    try {
        Replaceable found;
        if (auto failure = replaceable(out, found)) {
            return failure;
        }
        const std::filesystem::path& target = found.target;
        // A file that cannot be read, or is too large to be an export, cannot be told apart from
        // one worth keeping.
        bool keep = false;
        if (found.exists && found.size > 0) {
            Bytes old;
            // The order matters: after a failed read the file is kept at once, and the recogniser
            // never sees partial bytes.
            keep = readfile(target, old).has_value() || !earlier(old);
        }
        Outcome failure = replacefile(target, bytes, keep, kept);
        // The failure may name the link's target; the caller gets back the path it passed in.
        if (failure && failure->kind == Failure::Kind::file) {
            failure->file = out;
        }
        return failure;
    } catch (const std::bad_alloc&) {
        return memoryfailure(out);
    }
}

}  // namespace library
