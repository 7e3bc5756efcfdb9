// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Damaged books that salvage's tests in more than one suite read.

#include "library/tree/book_format.h"
#include "tools/book_shapes.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// The largest book (the max shape of 30 000 nodes), as a save writes it (plain), with the count
// of every eighth record from the sixth on flipped but for the last ones: 3 477 damages, each
// more than a record's reach from the next.
struct Flipped {
    std::vector<std::uint8_t> plain;  // the sound book
    std::vector<std::uint8_t> file;   // damaged, as it lies on disk
    std::size_t damages = 0;
};

inline Flipped largestflipped() {
    core::EditorState state;
    shapes::maxbook(state, core::maxnodes, 1);
    Flipped f;
    f.plain = library::writebook(state);
    f.file = f.plain;
    library::scramble(f.file);
    const std::size_t n = f.plain.size() / 2;
    std::size_t record = 0;
    for (std::size_t p = 1; p < n; p += f.plain[n + p - 1] + 1u, ++record) {
        if (record % 8 == 5 && p + 2000 < n) {
            f.file[n + p - 1] ^= 0x55;
            ++f.damages;
        }
    }
    return f;
}

}  // namespace testsupport
