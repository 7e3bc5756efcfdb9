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
//
// The engine's best few moves in a position (grow, YXNBEST) have rows of their own in the same
// file:
//
//   h8 i9  nbest 3  moves i8:62 h9:58 g7:51  nodes 20000
//
// the position, the number of moves asked for, the moves it gave, best first, each with its
// score for the player who makes it (i8:- when the engine gave no win rate), and the limits.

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

// A move an engine proposes, and its score for the player who makes it (0..100; nullopt: the
// engine gave no win rate).
struct Reply {
    std::uint8_t cell = 0;
    std::optional<int> score;
    friend bool operator==(const Reply&, const Reply&) = default;
};

struct RepliesRow {
    std::vector<std::uint8_t> cells;  // the position, in the move order asked about
    int width = 0;                    // the moves asked for
    std::vector<Reply> replies;       // what the engine gave, best first
    std::string limits;
};

// "nodes 20000", "time 1000", "nodes 20000 time 500", and " rule standard" or " rule renju" after
// them under another rule than freestyle (core::rulename).
std::string describe(const Limits& limits);

// The row as the file holds it, with its newline.
std::string formatrow(const ResultRow& row);
// A row (without its newline), or why it is none.
std::variant<ResultRow, std::string> parserow(std::string_view text);
std::string formatrow(const RepliesRow& row);
std::variant<RepliesRow, std::string> parserepliesrow(std::string_view text);

// The rows of a results file another run may still be writing (the other shards' files, joined),
// read without a lock and changing nothing: a last row without its newline is one being written,
// and is left out. Refused as open refuses a file.
std::optional<std::string> readresults(const std::filesystem::path& file,
                                       std::vector<ResultRow>& rows,
                                       std::vector<RepliesRow>& replies);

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
    [[nodiscard]] const std::vector<RepliesRow>& replies() const { return replies_; }
    // Appends one row; when it cannot be written whole, the file is cut back to where it was.
    std::optional<std::string> append(const ResultRow& row);
    std::optional<std::string> append(const RepliesRow& row);
    // Flushes what was appended to the disk and closes the file.
    std::optional<std::string> finish();

private:
    // Appends the bytes with one write; when they cannot be written whole, cuts the file back.
    std::optional<std::string> appendbytes(std::string_view text);

    std::filesystem::path file_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<ResultRow> rows_;
    std::vector<RepliesRow> replies_;
};

}  // namespace library::engine
