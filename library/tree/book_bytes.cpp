// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/tree/book_bytes.h"

#include "core/fresh_memory.h"
#include "library/disk/words.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace library {

std::uint8_t packpoint(int x, int y) {
    return static_cast<std::uint8_t>(core::boardsize * (core::boardsize - 1 - y) + x);
}

Cell unpackpoint(std::uint8_t packed) {
    return Cell{packed % core::boardsize, core::boardsize - 1 - packed / core::boardsize};
}

std::size_t commonbytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (same != 0xFFFF) {
            return i + static_cast<std::size_t>(std::countr_zero(~same));
        }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) {
                return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
            }
        }
    }
    for (; i < n; ++i) {
        if (a[i] != b[i]) {
            return i;
        }
    }
    return n;
}

// For an even length the keys run 1..h twice (mod 256); positions h and L, where i mod h would be
// 0, take h mod 256 instead. A file of one byte has h = 0 and gets the key 0 at its only position.
Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
        core::releasepages(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

Buffer::~Buffer() {
    core::releasepages(data_, capacity_);
}

void Buffer::resize(std::size_t size) {
    if (size > capacity_) {
        auto* grown = static_cast<std::uint8_t*>(core::freshpages(size));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        if (size_ > 0) {
            std::memcpy(grown, data_, size_);
        }
        core::releasepages(data_, capacity_);
        data_ = grown;
        capacity_ = size;
    }
    size_ = size;
}

std::uint8_t scramblekey(std::size_t position, std::size_t length) {
    const std::size_t h = length / 2;
    if (position == h || position == length) {
        return static_cast<std::uint8_t>(h % 256);
    }
    return static_cast<std::uint8_t>((position % h) % 256);
}

namespace {

// XORs bytes[i] with (first + i) mod 256 for every i. The key repeats every 256 bytes, so each
// block of 256 is XORed with the same window of a doubled 0..255 table (a loop the compiler turns
// into vector instructions).
void xorrun(std::uint8_t* bytes, std::size_t count, std::uint8_t first) {
    static const auto table = [] {
        std::array<std::uint8_t, 512> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = static_cast<std::uint8_t>(i);
        }
        return t;
    }();
    const std::uint8_t* key = table.data() + first;
    std::size_t i = 0;
    for (; i + 256 <= count; i += 256) {
        std::uint8_t* block = bytes + i;
        for (std::size_t j = 0; j < 256; ++j) {
            block[j] ^= key[j];
        }
    }
    for (std::size_t j = 0; i < count; ++i, ++j) {
        bytes[i] ^= key[j];
    }
}

}  // namespace

void scramble(std::span<std::uint8_t> bytes) {
    const std::size_t length = bytes.size();
    const std::size_t h = length / 2;
    if (h == 0) {
        return;  // lengths 0 and 1: every key is 0
    }
    // Positions 1..h-1 and h+1..2h-1 carry (position within the half) mod 256; the ends of the
    // halves carry h mod 256; for an odd length position 2h gets 0.
    const auto end = static_cast<std::uint8_t>(h % 256);
    xorrun(bytes.data(), h - 1, 1);
    bytes[h - 1] ^= end;
    xorrun(bytes.data() + h, h - 1, 1);
    if (length == 2 * h) {
        bytes[2 * h - 1] ^= end;
    } else {
        bytes[length - 1] ^= end;
    }
}

std::string describe(const BookFault& fault) {
    std::string where = fill(tr("byte %zu"), fault.position);
    if (fault.record != 0) {
        where = fault.move != 0
                    ? fill(tr("%s (record %zu, move %d)"), where.c_str(), fault.record, fault.move)
                    : fill(tr("%s (record %zu)"), where.c_str(), fault.record);
    }
    const char* at = where.c_str();
    switch (fault.kind) {
    case BookFault::Kind::onebyte:
        return fill(tr("%s: a book file of a single byte is not a book"), at);
    case BookFault::Kind::countabove225:
        return fill(tr("%s: the record counts %d moves, more than the 225 a board holds"), at,
                    fault.value);
    case BookFault::Kind::badpoint:
        return fill(tr("%s: packed point %d is not a board cell"), at, fault.value);
    case BookFault::Kind::runsintofiller:
        return fill(tr("%s: the record of %d moves runs past the end of its half"), at,
                    fault.value);
    case BookFault::Kind::samecell:
        return fill(tr("%s: the line puts a second stone on a cell it has already used"), at);
    case BookFault::Kind::toomanycontinuations:
        return fill(tr("%s: the position has more than %d continuations"), at, core::maxchildren);
    case BookFault::Kind::toomanyrecords:
        return fill(tr("%s: the book needs more than %d tree nodes"), at, core::maxnodes);
    }
    return fill(tr("%s: damaged"), at);
}

}  // namespace library
