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

// Joins the cells with single blanks, which keeps them one field, since fields are told apart by
// two. No cells give an empty text, so formatrow writes "-" itself for an empty line.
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
    // The size test asks for at least one character after the keyword and its blank, and it runs
    // first, so that the index below stays inside the field. For "engine 66" the size 9 is over 7
    // and the rest from 7 on is "66"; "engine " alone gives nullopt.
    if (field.size() <= keyword.size() + 1 || !field.starts_with(keyword) ||
        field[keyword.size()] != ' ') {
        return std::nullopt;
    }
    return field.substr(keyword.size() + 1);
}

// A row's fields, separated by two blanks, into fields; their number, or one more than fields
// holds when there are more.
std::size_t splitfields(std::string_view text, std::span<std::string_view> fields) {
    // Each round cuts off the text up to the next gap; the last field has no gap after it and ends
    // the count. The fields are views into text and live no longer than it does.
    std::size_t count = 0;
    while (true) {
        const std::size_t gap = text.find("  ");
        // Reached with fields full only when a gap followed the last one stored, so five fields
        // and a trailing pair of blanks count as six. Testing before the store below keeps the
        // write inside the span.
        if (count == fields.size()) {
            return count + 1;
        }
        fields[count++] = text.substr(0, gap);
        if (gap == std::string_view::npos) {
            return count;
        }
        text.remove_prefix(gap + 2);
    }
}

}  // namespace

// The text is stored in each row as its limits, so a change of wording here makes rows already in
// files differ from new ones made under the same limits. Its parts are joined by single blanks,
// because two would split the field.
std::string describe(const Limits& limits) {
    std::string text;
    if (limits.nodes <= 0) {
        text = "time " + std::to_string(limits.timems);
    } else {
        text = "nodes " + std::to_string(limits.nodes);
        // The time is named beside a node limit only when it differs from nodelimittimems, so a
        // row with that usual time reads just "nodes 20000".
        if (limits.timems != nodelimittimems) {
            text += " time " + std::to_string(limits.timems);
        }
    }
    // Freestyle told is what an engine plays untold, so its rows are the rows made before rules
    // were told.
    if (limits.rule && *limits.rule != core::Rule::freestyle) {
        text += " rule ";
        text += core::rulename(*limits.rule);
    }
    return text;
}

// Writes what parserow reads back, apart from the newline, which the reader strips first. An
// absent score and an empty line both become "-", so that no field is left without a value.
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

// Checks the fields from left to right and returns the reason for the first that fails, so a row
// comes back only when all five hold. The row owns copies of what it keeps, and text may go
// afterwards.
std::variant<ResultRow, std::string> parserow(std::string_view text) {
    std::array<std::string_view, 5> fields{};
    const std::size_t count = splitfields(text, fields);
    if (count > fields.size()) {
        return std::string(tr("more than five fields (fields are separated by two blanks)"));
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
    // With "-" the score stays nullopt, which is distinct from a score of 0.
    if (*score != "-") {
        int value = -1;
        const auto [at, error] =
            std::from_chars(score->data(), score->data() + score->size(), value);
        // from_chars stops at the first character it cannot use, so "66x" is caught by at falling
        // short of the end. It reads a minus sign, hence the test for below 0. The length test
        // refuses padded numbers such as "0066", whose value alone would pass.
        if (error != std::errc() || at != score->data() + score->size() || value < 0 ||
            value > 100 || score->size() > 3) {
            return fill(tr("the score %s is not one from 0 to 100"),
                        library::quoted(*score, 20).c_str());
        }
        row.score = value;
    }
    const auto best = after(fields[2], "best");
    std::vector<std::uint8_t> cells;
    // The order matters: best is looked into only once it is known to hold a value, and cells is
    // counted only once parsecells gave no reason against it. Exactly one cell is accepted.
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
    // A row that ends in the two blanks after its line still splits into five fields, the last one
    // empty, and is refused here.
    if (fields[4].empty()) {
        return std::string(tr("no limits after the line"));
    }
    row.limits = std::string(fields[4]);
    return row;
}

// Each move is put after a single blank, so the whole list stays one field: "moves i8:62 h9:58". A
// row without replies would end that field at "moves", which parserepliesrow refuses.
std::string formatrow(const RepliesRow& row) {
    std::string text = cellstext(row.cells);
    text += "  nbest ";
    text += std::to_string(row.width);
    text += "  moves";
    for (const Reply& reply : row.replies) {
        text += ' ';
        text += celltext(reply.cell);
        text += ':';
        text += reply.score ? std::to_string(*reply.score) : std::string("-");
    }
    text += "  ";
    text += row.limits;
    text += '\n';
    return text;
}

// Works as parserow does, with four fields: the first failure is returned as its reason. The moves
// keep the order in which the row names them, which is what carries best first.
std::variant<RepliesRow, std::string> parserepliesrow(std::string_view text) {
    std::array<std::string_view, 4> fields{};
    const std::size_t count = splitfields(text, fields);
    if (count > fields.size()) {
        return std::string(tr("more than four fields (fields are separated by two blanks)"));
    }
    if (count < fields.size()) {
        return std::string(tr("fewer than four fields (the position, nbest N, moves CELL:W ... "
                              "and the limits, separated by two blanks)"));
    }
    RepliesRow row;
    if (auto reason = parsecells(fields[0], row.cells)) {
        return fill(tr("the position: %s"), reason->c_str());
    }
    if (row.cells.empty()) {
        return std::string(tr("no position"));
    }
    const auto width = after(fields[1], "nbest");
    // Without a width there is nothing to parse, so a failed result stands in to give both names a
    // value. The test below looks at width first and so never compares that null pointer with an
    // end.
    const auto [at, error] =
        width ? std::from_chars(width->data(), width->data() + width->size(), row.width)
              : std::from_chars_result{nullptr, std::errc::invalid_argument};
    if (!width || error != std::errc() || at != width->data() + width->size() || row.width < 1 ||
        row.width > core::maxchildren) {
        return fill(tr("no \"nbest N\" (N from 1 to %d) after the position"), core::maxchildren);
    }
    auto moves = after(fields[2], "moves");
    if (!moves) {
        return std::string(tr("no \"moves CELL:W ...\" after nbest N"));
    }
    // One mark per cell of the board, set for the stones first and then for each move as it is
    // read, so a single lookup finds both a move on a stone and a move named twice. The cells
    // index the array directly, so they must be below cellcount.
    std::array<bool, cellcount> used{};
    for (const std::uint8_t cell : row.cells) {
        used[cell] = true;
    }
    while (!moves->empty()) {
        const std::size_t blank = moves->find(' ');
        const std::string_view move = moves->substr(0, blank);
        // Drops the move and the blank after it, or all that is left when it is the last. From
        // "i8:62 h9:58" move is "i8:62" and "h9:58" remains. move stays valid, as only the view is
        // shortened, not the text.
        moves->remove_prefix(blank == std::string_view::npos ? moves->size() : blank + 1);
        const std::size_t colon = move.find(':');
        std::vector<std::uint8_t> cell;
        if (colon == std::string_view::npos || parsecells(move.substr(0, colon), cell) ||
            cell.size() != 1) {
            return fill(tr("the move %s is not CELL:W"), library::quoted(move, 20).c_str());
        }
        if (used[cell[0]]) {
            return fill(tr("the move %s is on a stone of the position or named twice"),
                        library::quoted(move, 20).c_str());
        }
        used[cell[0]] = true;
        Reply reply{cell[0], std::nullopt};
        const std::string_view score = move.substr(colon + 1);
        if (score != "-") {
            int value = -1;
            const auto [end, bad] =
                std::from_chars(score.data(), score.data() + score.size(), value);
            if (bad != std::errc() || end != score.data() + score.size() || value < 0 ||
                value > 100 || score.size() > 3) {
                return fill(tr("the score %s is not one from 0 to 100"),
                            library::quoted(score, 20).c_str());
            }
            reply.score = value;
        }
        row.replies.push_back(reply);
    }
    // An engine may give fewer moves than it was asked for but not more: nbest 3 with two moves is
    // accepted, with four it is refused.
    if (row.replies.empty() || row.replies.size() > static_cast<std::size_t>(row.width)) {
        return fill(tr("%zu moves where from 1 to %d were asked for"), row.replies.size(),
                    row.width);
    }
    if (fields[3].empty()) {
        return std::string(tr("no limits after the moves"));
    }
    row.limits = std::string(fields[3]);
    return row;
}

namespace {

// The rows of a results file's text, rows and replies apart; why not, with the row's number
// and the row. A last row without its newline is left out when partial.
std::optional<std::string> parseresults(std::string_view text, const std::filesystem::path& file,
                                        bool partial, std::vector<ResultRow>& rows,
                                        std::vector<RepliesRow>& replies) {
    // Counts blank lines as well, so that the number in a message is the line's number in the
    // file.
    std::size_t number = 0;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos) {
            if (partial) {
                break;
            }
            // The last row then ends where the text does, and from becomes one past the size,
            // which ends the loop.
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
        const std::size_t gap = row.find("  ");
        std::optional<std::string> reason;
        // The second field decides the kind of row. A row with no gap at all goes to parserow,
        // whose message says that fields are too few.
        if (gap != std::string_view::npos && row.substr(gap + 2).starts_with("nbest ")) {
            auto parsed = parserepliesrow(row);
            if (auto* r = std::get_if<RepliesRow>(&parsed)) {
                replies.push_back(std::move(*r));
            } else {
                reason = std::move(std::get<std::string>(parsed));
            }
        } else {
            auto parsed = parserow(row);
            if (auto* r = std::get_if<ResultRow>(&parsed)) {
                rows.push_back(std::move(*r));
            } else {
                reason = std::move(std::get<std::string>(parsed));
            }
        }
        // One bad row refuses the whole file. Rows are added to whatever the vectors already held,
        // but a refusal empties both, including what was there before the call.
        if (reason) {
            rows.clear();
            replies.clear();
            return fill(tr("%s, row %zu: %s (%s); it is no results file, or that row was damaged "
                           "(delete it to go on)"),
                        library::quoted(file.string()).c_str(), number, reason->c_str(),
                        library::quoted(row, 60).c_str());
        }
    }
    return std::nullopt;
}

}  // namespace

// Adds the file's rows to those in rows and replies, so several files can be gathered by calling
// it for each in turn. When the file cannot be read, both are left as they were; when a row is
// bad, both are emptied.
std::optional<std::string> readresults(const std::filesystem::path& file,
                                       std::vector<ResultRow>& rows,
                                       std::vector<RepliesRow>& replies) {
    Bytes bytes;
    if (auto failure = readfile(file, bytes, nullptr, maxresultsbytes)) {
        return describe(*failure);
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return parseresults(text, file, true, rows, replies);
}

// Closes the file, and so gives up the lock, without flushing; only finish flushes and reports a
// failure to do so.
ResultsFile::~ResultsFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The order is what makes appending sound: the type is checked before anything is read, and the
// lock is taken before the rows are, so that no other run that asks for the lock adds rows between
// the reading and the first append. A refusal after the descriptor is open leaves it to finish or
// the destructor to close.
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
    // LOCK_NB has a held lock reported at once as EWOULDBLOCK instead of waiting for the other run
    // to end. The lock lasts as long as the descriptor is open.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return fill(tr("another analysis is writing %s now"),
                    library::quoted(file.string()).c_str());
    }
    Bytes bytes;
    if (auto failure = readall(fd_, file, bytes, maxresultsbytes)) {
        return describe(*failure);
    }
    // Must be set before anything is appended, the missing newline below included, because
    // appendbytes cuts the file back to this length when a write fails.
    size_ = bytes.size();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Not partial, unlike readresults: with the lock held no other run is in the middle of a row,
    // so a last row without its newline is read as a whole one.
    if (auto failure = parseresults(text, file, false, rows_, replies_)) {
        return failure;
    }
    // A last row without its newline (written by hand) gets one now, so that the next row starts
    // on a line of its own and the file stays joinable by cat whether or not anything is added.
    if (!text.empty() && text.back() != '\n') {
        if (auto failure = appendbytes("\n")) {
            rows_.clear();
            replies_.clear();
            return failure;
        }
    }
    return std::nullopt;
}

// Relies on size_ being the file's length before the write, and moves it on only when all the
// bytes went in. rows_ and replies_ are not touched, so they keep showing what the file held when
// it was opened.
std::optional<std::string> ResultsFile::appendbytes(std::string_view text) {
    ssize_t written = 0;
    do {
        written = ::write(fd_, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    // A short write also counts as a failure. With size_ at 1000 and 25 of 60 bytes written, the
    // file is cut from 1025 back to 1000. A short count sets no errno, so ENOSPC is reported for
    // it; a real errno is saved before ftruncate can change it.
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

std::optional<std::string> ResultsFile::append(const RepliesRow& row) {
    return appendbytes(formatrow(row));
}

// Does nothing when no file is open, so a second call is harmless. The descriptor is closed even
// when the flush fails.
std::optional<std::string> ResultsFile::finish() {
    if (fd_ < 0) {
        return std::nullopt;
    }
    const int synced = ::fdatasync(fd_);
    // Kept now, because close may overwrite errno before the message is made.
    const int error = errno;
    ::close(fd_);
    // Keeps the destructor from closing the same number again, which by then may belong to another
    // file.
    fd_ = -1;
    if (synced != 0) {
        return describe(filefailure(Failure::Action::sync, file_, error));
    }
    return std::nullopt;
}

}  // namespace library::engine
