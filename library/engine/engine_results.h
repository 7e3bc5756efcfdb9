// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A results file: one row per evaluation, appended as each arrives, so that an interrupted
// analysis resumes from it, and the files of several machines, concatenated, are one file.
//
//   h8 i9 j10  engine 66  best h9  line h9 i10 j11  nodes 20000
//
// The fields are separated by two blanks: the position as the move order that was evaluated
// (cells as the board labels them), the score for the player who made its last move (- when the
// engine gave no win rate), the engine's move, its best line (- when it gave none) and the limits
// it ran under (describe(Limits)), so that rows made under other limits are not taken for
// these. Every row ends in a newline and is written with one write().

#include "library/engine/gomocup.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace library::engine {

struct ResultRow {
    std::vector<std::uint8_t> cells;  // the position, in the move order evaluated
    std::optional<int> score;         // 0..100; nullopt: no win rate
    std::uint8_t best = 0;
    std::vector<std::uint8_t> line;
    std::string limits;
};

// "nodes 20000", "time 1000", "nodes 20000 time 500", and " rule standard" or " rule renju" after
// them under another rule than freestyle.
std::string describe(const Limits& limits);

// The row as the file holds it, with its newline.
std::string formatrow(const ResultRow& row);
// A row (without its newline), or why it is none.
std::variant<ResultRow, std::string> parserow(std::string_view text);

class ResultsFile {
public:
    ResultsFile() = default;
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;
    ~ResultsFile();

    // Opens the file, making it when it is missing, takes a lock on it that other runs ask for
    // too, and reads its rows. Refused, with a message naming the file: it cannot be opened or
    // read, it is not a regular file, another run holds it, or a row of it is no result (with the
    // row's number; nothing is changed then). A file whose last row has no newline (written by
    // hand) is given one, so that files the tool has held always join by cat.
    std::optional<std::string> open(const std::filesystem::path& file);
    [[nodiscard]] const std::vector<ResultRow>& rows() const { return rows_; }
    // Appends one row; when it cannot be written whole, the file is cut back to where it was.
    std::optional<std::string> append(const ResultRow& row);
    // Flushes what was appended to the disk and closes the file.
    std::optional<std::string> finish();

private:
    // Appends the bytes with one write; when they cannot be written whole, cuts the file back.
    std::optional<std::string> appendbytes(std::string_view text);

    std::filesystem::path file_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<ResultRow> rows_;
};

}  // namespace library::engine
