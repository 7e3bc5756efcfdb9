// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/source_read.h"

#include "library/disk/file_io.h"
#include "library/disk/words.h"

#include <type_traits>

#include <string_view>

namespace library {

// Loads a source file whole, hands its bytes to the reader for the given kind, and keeps that
// reader's record in a variant from which the default-scored nodes can later be fetched. The
// record is put in the variant before parsing and filled there, so it stays available when the
// reader reports a fault.
const std::vector<std::int32_t>& SourceRead::defaulted() const {
    static const std::vector<std::int32_t> none;
    // The explicit return type keeps this a reference; plain deduction would copy the vector and
    // return a dangling one.
    return std::visit(
        [](const auto& r) -> const std::vector<std::int32_t>& {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, std::monostate>) {
                return none;
            } else {
                return r.defaultednodes;
            }
        },
        read);
}

Outcome readsource(const std::filesystem::path& file, SourceKind kind, std::uint8_t score,
                   TreeBuilder& builder, SourceRead& read) {
    // Clears a reused read, so an earlier call's fault or record can't outlast a failed file read.
    read = SourceRead{};
    read.kind = kind;
    Buffer bytes;
    if (auto failure = readfile(file, bytes, nullptr, maxtextbytes)) {
        failure->content = Content::source;
        return failure;
    }
    const std::span<const std::uint8_t> all = bytes.span();
    // Each form's reader, its record of what it read, and its fault in words.
    const auto parse = [&]<typename Read>(Read& r, auto fault) {
        if (fault) {
            read.fault = describe(*fault);
            read.toolarge = r.fit.cut;
        }
    };
    switch (kind) {
    case SourceKind::renlib: {
        RenlibRead& r = read.read.emplace<RenlibRead>();
        parse(r, parserenlib(all, builder, score, &r));
        break;
    }
    case SourceKind::sgf: {
        SgfRead& r = read.read.emplace<SgfRead>();
        parse(r, parsesgf(all, builder, score, &r));
        break;
    }
    case SourceKind::psq: {
        PsqRead& r = read.read.emplace<PsqRead>();
        parse(r, parsepsq(all, builder, score, &r));
        break;
    }
    case SourceKind::text:
    // These kinds share the text reader, yet read.kind keeps the value passed in, so the variant
    // tells which reader ran.
    case SourceKind::book:  // the window asks about the forms import reads alone
    case SourceKind::unknown: {
        TextRead& r = read.read.emplace<TextRead>();
        const std::string_view text(reinterpret_cast<const char*>(all.data()), all.size());
        if (const auto fault = parsetext(text, builder, TextOptions{score, core::maxmoves}, &r)) {
            read.fault = fill(tr("line %zu: %s"), static_cast<std::size_t>(fault->line),
                              fault->reason.c_str());
            read.toolarge = r.fit.cut;
        }
        break;
    }
    }
    // Reached after a parse fault too, so success here doesn't mean the source was accepted: check
    // read.fault.
    return std::nullopt;
}

}  // namespace library
