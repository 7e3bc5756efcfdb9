// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fresh_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace core {

namespace {

constexpr std::size_t hugepage = std::size_t{2} << 20;
constexpr std::size_t page = 4096;

std::size_t roundup(std::size_t bytes, std::size_t to) {
    return (bytes + to - 1) / to * to;
}

// The length of the mapping behind a region of bytes bytes.
std::size_t mappedlength(std::size_t bytes) {
    return bytes >= hugepage ? roundup(bytes, hugepage) : roundup(bytes == 0 ? 1 : bytes, page);
}

}  // namespace

void* freshpages(std::size_t bytes) {
    const std::size_t length = mappedlength(bytes);
    if (length < hugepage) {
        void* p =
            ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    // Map a huge page more than needed and trim both ends, so the region starts on a 2 MiB
    // boundary and every one of its huge pages lies within it.
    void* raw = ::mmap(nullptr, length + hugepage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundup(start, hugepage);
    if (aligned > start) {
        ::munmap(raw, aligned - start);
    }
    const std::uintptr_t end = start + length + hugepage;
    if (end > aligned + length) {
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    void* region = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
    ::madvise(region, length, MADV_HUGEPAGE);  // a hint; without it the pages are small
#endif
    return region;
}

void releasepages(void* memory, std::size_t bytes) {
    if (memory != nullptr) {
        ::munmap(memory, mappedlength(bytes));
    }
}

}  // namespace core
