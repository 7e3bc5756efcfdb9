// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/engine_results.h"

#include "library/disk/failure.h"
#include "library/disk/file_io.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>

namespace library::engine {

namespace {

// The largest results file read: a row per position of the largest book takes a few MB.
constexpr std::uint64_t maxresultsbytes = std::uint64_t{1} << 30;

std::string cellstext(std::span<const std::uint8_t> cells) {
    std::string text;
    for (const std::uint8_t cell : cells) {
        if (!text.empty()) {
            text += ' ';
        }
        text += celltext(cell);
    }
    return text;
}

// The field after a keyword ("engine 66" -> "66"), or nullopt when the field is another.
std::optional<std::string_view> after(std::string_view field, std::string_view keyword) {
    if (field.size() <= keyword.size() + 1 || !field.starts_with(keyword) ||
        field[keyword.size()] != ' ') {
        return std::nullopt;
    }
    return field.substr(keyword.size() + 1);
}

}  // namespace

std::string describe(const Limits& limits) {
    std::string text;
    if (limits.nodes <= 0) {
        text = "time " + std::to_string(limits.timems);
    } else {
        text = "nodes " + std::to_string(limits.nodes);
        if (limits.timems != nodelimittimems) {
            text += " time " + std::to_string(limits.timems);
        }
    }
    switch (limits.rule) {
    case Rule::freestyle: break;
    case Rule::standard: text += " rule standard"; break;
    case Rule::renju: text += " rule renju"; break;
    }
    return text;
}

std::string formatrow(const ResultRow& row) {
    std::string text = cellstext(row.cells);
    text += "  engine ";
    text += row.score ? std::to_string(*row.score) : std::string("-");
    text += "  best ";
    text += celltext(row.best);
    text += "  line ";
    text += row.line.empty() ? std::string("-") : cellstext(row.line);
    text += "  ";
    text += row.limits;
    text += '\n';
    return text;
}

std::variant<ResultRow, std::string> parserow(std::string_view text) {
    std::array<std::string_view, 5> fields{};
    std::size_t count = 0;
    while (true) {
        const std::size_t gap = text.find("  ");
        if (count == fields.size()) {
            return std::string(tr("more than five fields (fields are separated by two blanks)"));
        }
        fields[count++] = text.substr(0, gap);
        if (gap == std::string_view::npos) {
            break;
        }
        text.remove_prefix(gap + 2);
    }
    if (count < fields.size()) {
        return std::string(tr("fewer than five fields (the position, engine W, best CELL, line "
                              "CELLS and the limits, separated by two blanks)"));
    }
    ResultRow row;
    if (auto reason = parsecells(fields[0], row.cells)) {
        return fill(tr("the position: %s"), reason->c_str());
    }
    if (row.cells.empty()) {
        return std::string(tr("no position"));
    }
    const auto score = after(fields[1], "engine");
    if (!score) {
        return std::string(tr("no \"engine W\" after the position"));
    }
    if (*score != "-") {
        int value = -1;
        const auto [at, error] =
            std::from_chars(score->data(), score->data() + score->size(), value);
        if (error != std::errc() || at != score->data() + score->size() || value < 0 ||
            value > 100 || score->size() > 3) {
            return fill(tr("the score %s is not one from 0 to 100"),
                        library::quoted(*score, 20).c_str());
        }
        row.score = value;
    }
    const auto best = after(fields[2], "best");
    std::vector<std::uint8_t> cells;
    if (!best || parsecells(*best, cells) || cells.size() != 1) {
        return std::string(tr("no \"best CELL\" after the score"));
    }
    row.best = cells[0];
    for (const std::uint8_t cell : row.cells) {
        if (cell == row.best) {
            return std::string(tr("the best move is on a stone of the position"));
        }
    }
    const auto line = after(fields[3], "line");
    if (!line) {
        return std::string(tr("no \"line CELLS\" after the best move"));
    }
    if (*line != "-") {
        if (auto reason = parsecells(*line, row.line)) {
            return fill(tr("the line: %s"), reason->c_str());
        }
    }
    if (fields[4].empty()) {
        return std::string(tr("no limits after the line"));
    }
    row.limits = std::string(fields[4]);
    return row;
}

ResultsFile::~ResultsFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<std::string> ResultsFile::open(const std::filesystem::path& file) {
    file_ = file;
    // Without waiting, so that a FIFO of that name does not block; its type is looked at first.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        return describe(filefailure(Failure::Action::open, file, errno));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return describe(filefailure(Failure::Action::read, file, errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return fill(tr("%s is %s, not a results file"), library::quoted(file.string()).c_str(),
                    describe(filetypeof(st.st_mode)).c_str());
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return fill(tr("another analysis is writing %s now"),
                    library::quoted(file.string()).c_str());
    }
    Bytes bytes;
    if (auto failure = readall(fd_, file, bytes, maxresultsbytes)) {
        return describe(*failure);
    }
    size_ = bytes.size();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t number = 0;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos) {
            to = text.size();
        }
        ++number;
        std::string_view row = text.substr(from, to - from);
        from = to + 1;
        if (!row.empty() && row.back() == '\r') {
            row.remove_suffix(1);
        }
        if (row.empty()) {
            continue;
        }
        auto parsed = parserow(row);
        if (auto* reason = std::get_if<std::string>(&parsed)) {
            rows_.clear();
            return fill(tr("%s, row %zu: %s (%s); it is no results file, or that row was damaged "
                           "(delete it to go on)"),
                        library::quoted(file.string()).c_str(), number, reason->c_str(),
                        library::quoted(row, 60).c_str());
        }
        rows_.push_back(std::move(std::get<ResultRow>(parsed)));
    }
    // A last row without its newline (written by hand) gets one now, so that the next row starts
    // on a line of its own and the file stays joinable by cat whether or not anything is added.
    if (!text.empty() && text.back() != '\n') {
        if (auto failure = appendbytes("\n")) {
            rows_.clear();
            return failure;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ResultsFile::appendbytes(std::string_view text) {
    ssize_t written = 0;
    do {
        written = ::write(fd_, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(text.size())) {
        const int error = written < 0 ? errno : ENOSPC;
        // A row cut short would be refused when the file is read again.
        [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(size_));
        return describe(filefailure(Failure::Action::write, file_, error));
    }
    size_ += text.size();
    return std::nullopt;
}

std::optional<std::string> ResultsFile::append(const ResultRow& row) {
    return appendbytes(formatrow(row));
}

std::optional<std::string> ResultsFile::finish() {
    if (fd_ < 0) {
        return std::nullopt;
    }
    const int synced = ::fdatasync(fd_);
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (synced != 0) {
        return describe(filefailure(Failure::Action::sync, file_, error));
    }
    return std::nullopt;
}

}  // namespace library::engine
