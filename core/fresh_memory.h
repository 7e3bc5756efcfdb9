// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Large tables taken from the kernel as fresh memory. Such memory is already zero, so nothing is
// filled again: a page is touched (and costs its fault) only when it is first used, and where the
// system offers transparent huge pages a whole 2 MiB page comes with one fault instead of 512.
// A process that starts, loads a book and ends meets these costs once; they dominate it.

#include <cstddef>
#include <memory>

namespace core {

// Zeroed, page-aligned memory of at least bytes bytes, or nullptr when there is none; regions of
// 2 MiB or more are aligned to 2 MiB and marked for huge pages.
void* freshpages(std::size_t bytes);
void releasepages(void* memory, std::size_t bytes);

// Releases a table taken with freshtable.
template <class T> struct FreshRelease {
    std::size_t count = 0;
    void operator()(T* table) const { releasepages(table, count * sizeof(T)); }
};

template <class T> using FreshTable = std::unique_ptr<T[], FreshRelease<T>>;

// count objects of T in fresh memory, each all zero bytes (which for the tables here is their
// value); throws std::bad_alloc when the memory cannot be had.
template <class T> FreshTable<T> freshtable(std::size_t count) {
    void* memory = freshpages(count * sizeof(T));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    // The memory is zero and T is an implicit-lifetime aggregate whose value is all zero bytes:
    // no constructor needs to run (and touch every page).
    return FreshTable<T>(static_cast<T*>(memory), FreshRelease<T>{count});
}

}  // namespace core
