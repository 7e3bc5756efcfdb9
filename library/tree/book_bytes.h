// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The book file's bytes: packed points, the position-keyed scrambling, and the faults a reader
// reports with their byte positions. Nothing here knows the tree or the file system.
//
// Layout of the plain book: two halves of equal length N, the score half at positions 1..N and
// the move half at N+1..2N (positions count from 1). Each line of the tree is one record, laid
// side by side in the two halves: byte 0 holds 0 (score half) and the move count n (move half),
// bytes 1..n hold the scores and packed points of the line's moves. Each half ends with one
// filler byte that no reader reads.

#include "core/editor_state.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace library {

using Bytes = std::vector<std::uint8_t>;

// A whole file's bytes in fresh memory (see core/fresh_memory.h): never zero-filled here, and in
// huge pages where the system offers them, so reading a large book costs few page faults. It
// grows, keeping its bytes, when a file read into it turns out longer than it said.
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer();

    [[nodiscard]] std::uint8_t* data() { return data_; }
    [[nodiscard]] const std::uint8_t* data() const { return data_; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::span<std::uint8_t> span() { return {data_, size_}; }
    [[nodiscard]] std::span<const std::uint8_t> span() const { return {data_, size_}; }

    // Sets the size, making room first (the new bytes are whatever the memory holds); throws
    // std::bad_alloc when the memory cannot be had.
    void resize(std::size_t size);
    void clear() { size_ = 0; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

inline constexpr std::uint8_t fillerbyte = 0;
inline constexpr int cellcount = core::boardsize * core::boardsize;

struct Cell {
    int x;
    int y;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// One byte per cell, numbered row by row from the bottom-left corner: 15 * (14 - y) + x.
std::uint8_t packpoint(int x, int y);
Cell unpackpoint(std::uint8_t packed);

// How many leading bytes two runs of n bytes have in common (sixteen at a time): how much of a
// record or a row of text repeats the one before it.
std::size_t commonbytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

// Key of the byte at position (from 1) in a file of the given length.
std::uint8_t scramblekey(std::size_t position, std::size_t length);
// Scrambles or descrambles a whole file's bytes in place; the same step serves both ways.
void scramble(std::span<std::uint8_t> bytes);

// Why a book was refused. position is the 1-based byte position of the offending byte in the
// file (the same in its scrambled and plain forms); record and move are 1-based, 0 when none.
struct BookFault {
    enum class Kind {
        onebyte,               // a file of exactly one byte
        countabove225,         // a record's move count above 225
        badpoint,              // a packed point above 224
        runsintofiller,        // a record that runs into its half's filler byte or past it
        samecell,              // a line that puts two stones on one cell
        toomanycontinuations,  // a position with more continuations than a node has slots
        toomanyrecords,        // a tree with more nodes than movelist has records
    };
    Kind kind;
    std::size_t position = 0;
    std::size_t record = 0;
    int move = 0;
    int value = 0;  // the offending count or packed point, where there is one
};

// In the user's language (library/disk/words.h), for the command-line tool and logs: e.g. "byte
// 17 (record 2, move 3): packed point 230 is not a board cell".
std::string describe(const BookFault& fault);

// One move of a line: the cell (x from the left, y from the top) and its score.
struct Move {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t score = 0;
    friend bool operator==(const Move&, const Move&) = default;
};

}  // namespace library
