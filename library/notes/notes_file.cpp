// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/notes/notes_file.h"

#include "library/disk/file_io.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/notes/note_text.h"
#include "library/tree/book_labels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace library {

namespace {

// Reads and writes the text form of a book's notes. Parser takes the text row by row: a "[MOVES]"
// row closes the note before and opens a new one, comment and label rows gather beside it, and
// finish gives them to the note in one piece. The first fault stops the reading, and parsenotes
// then hands back no notes at all. writenotes lists the notes in the order of placenotes, in which
// neighbouring rows tend to begin alike, and Parser uses that to skip moves it has just read. The
// functions at the end join both directions to the file beside the book.
constexpr std::string_view header =
    "# opening-book notes: comments and board labels by move order (see opening-book(1))";
constexpr std::string_view settingsword = "settings";

bool isblankchar(char c) {
    return c == ' ' || c == '\t';
}

// The column of the byte at `at` in a row that is UTF-8 up to there: 1 and a character more for
// every character before it.
std::size_t columnof(std::string_view row, std::size_t at) {
    // Bytes 0x80 to 0xBF continue a character and do not count. In a row that begins with the two
    // bytes C3 A9, the byte at 2 is in column 2.
    std::size_t column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        column += (static_cast<std::uint8_t>(row[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return column;
}

// Neither a blank nor "=" can be in a name, so the " NAME=VALUE" that writenotes puts out splits
// again at the same places.
bool issettingname(std::string_view name) {
    if (name.empty() || name[0] < 'a' || name[0] > 'z') {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
            return false;
        }
    }
    return true;
}

// Where the first control character but the tab is in row from `from` on (npos: none), eight
// bytes at a time while none of them is below 0x20.
std::size_t firstcontrol(std::string_view row, std::size_t from) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::size_t i = from;
    while (i < row.size()) {
        if (row.size() - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, row.data() + i, 8);
            // In each byte the top bit is left set when the byte is below 0x20: 0x09 - 0x20 gives
            // 0xE9, while 0x41 gives 0x21, and "& ~w" clears bytes from 0x80 up. A borrow can mark
            // a byte wrongly, but only above one that is truly below 0x20, so zero means there is
            // none. A tab marks its word too; the step by single bytes then sorts it out.
            if (((w - 0x20 * ones) & ~w & 0x80 * ones) == 0) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<std::uint8_t>(row[i]);
        if (c < 0x20 && c != '\t') {
            return i;
        }
        ++i;
    }
    return std::string_view::npos;
}

// The cells of the move orders read, for the row that gave one first (only when a move order
// is given twice).
MoveOrder cellsof(std::string_view inside) {
    MoveOrder cells;
    std::size_t i = 0;
    while (i < inside.size()) {
        while (i < inside.size() && isblankchar(inside[i])) {
            ++i;
        }
        std::size_t j = i;
        while (j < inside.size() && !isblankchar(inside[j])) {
            ++j;
        }
        // A token that is no cell is passed over: the rows before the faulty one have been
        // accepted already, and the faulty one's cells were read before it was found to be a
        // repeat.
        if (const std::optional<std::uint8_t> cell = cellof(inside.substr(i, j - i))) {
            cells += static_cast<char>(*cell);
        }
        i = j;
    }
    return cells;
}

// Reads the rows of a notes file into notes, each note made when its "[MOVES]" row is read and
// filled by the rows after it. A row of a move order that begins with the bytes of the one
// before (a written file's move orders share nearly all their moves with the one before) takes
// those moves from it without reading them again.
class Parser {
public:
    Parser(Notes& notes, std::string_view text, std::size_t firstline)
        : notes_(notes), text_(text), firstline_(firstline), line_(firstline) {}

    // The remarks read other than the header a write gives every file.
    [[nodiscard]] std::size_t remarks() const { return remarks_; }

    std::optional<NotesFault> run() {
        std::string_view text = text_;
        // A byte order mark would otherwise stand before the first row's own mark and make it an
        // unknown row. firstrow skips it in the same way.
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        while (!text.empty()) {
            const auto* newline =
                static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
            const std::size_t length =
                newline != nullptr ? static_cast<std::size_t>(newline - text.data()) : text.size();
            std::string_view row = text.substr(0, length);
            text.remove_prefix(newline != nullptr ? length + 1 : length);
            // Only one CR at the end belongs to the line break. Any other stays in the row and is
            // reported by take as a control character.
            if (row.ends_with('\r')) {
                row.remove_suffix(1);
            }
            if (auto fault = take(row)) {
                return fault;
            }
            ++line_;
        }
        // No "[MOVES]" row follows the last note to close it.
        finish();
        for (const MoveOrder& order : empty_) {
            notes_.erase(order);
        }
        return std::nullopt;
    }

private:
    using Kind = NotesFault::Kind;

    NotesFault fault(Kind kind, std::string_view row, std::size_t at, std::string value = {},
                     std::size_t first = 0) const {
        return NotesFault{kind, line_, columnof(row, at), std::move(value), first};
    }

    // Checks the whole row for bad bytes before it looks at what kind of row it is, so a remark is
    // held to UTF-8 as well.
    std::optional<NotesFault> take(std::string_view row) {
        std::size_t i = 0;
        while (i < row.size() && isblankchar(row[i])) {
            ++i;
        }
        // The bytes a row of a move order shares with the one before were read with it.
        const std::size_t known =
            i < row.size() && row[i] == '[' && !orderrow_.empty()
                ? commonbytes(reinterpret_cast<const std::uint8_t*>(row.data()),
                              reinterpret_cast<const std::uint8_t*>(orderrow_.data()),
                              std::min(row.size(), orderrow_.size()))
                : 0;
        const std::size_t control = firstcontrol(row, known);
        const std::size_t valid = known + utf8length(row.substr(known));
        // The earlier of the two faults is told. With a bad byte at 4 and a control character at 9
        // it is the bad byte; with the control character at 2, the next test takes it. Either way
        // the row is UTF-8 up to the fault, which columnof needs. npos is above any position, so a
        // bad byte alone is caught here.
        if (valid < row.size() && valid <= control) {
            return fault(Kind::notutf8, row, valid);
        }
        if (control != std::string_view::npos) {
            return fault(Kind::control, row, control,
                         fill("U+%04X", unsigned{static_cast<std::uint8_t>(row[control])}));
        }
        // A blank row does not end a note: comment and label rows after it still belong to the
        // last move order.
        if (i == row.size()) {
            return std::nullopt;
        }
        if (row[i] == '#') {
            // Remarks are not kept in notes, so writing the file again loses them; the count lets
            // a caller keep the old file first. The header is left out because writenotes puts it
            // back.
            remarks_ += row.substr(i) != header ? 1 : 0;
            return std::nullopt;
        }
        switch (row[i]) {
        case '[': return order(row, i, known);
        case '>': return commentline(row, i);
        case '@': return label(row, i);
        default: break;
        }
        // The switch has dealt with "[" already, so only the settings word can match here.
        if (notesbegin(row.substr(i))) {
            return settings(row, i + settingsword.size());
        }
        return fault(Kind::unknownrow, row, i);
    }

    // Reads a move order into cells_ and opens its note. "[]" is the empty board. The bracket and
    // what follows it are checked first, so nothing of the note before has changed when one of
    // these faults is returned.
    std::optional<NotesFault> order(std::string_view row, std::size_t open, std::size_t known) {
        const std::size_t close = row.find(']', open);
        if (close == std::string_view::npos) {
            return fault(Kind::unclosed, row, open);
        }
        for (std::size_t j = close + 1; j < row.size(); ++j) {
            if (!isblankchar(row[j])) {
                return fault(Kind::unclosed, row, j);
            }
        }
        // Must come before cells_ changes: finish records the move order of an empty note from it.
        finish();
        // The moves of the order before that end within the shared bytes, at a blank or the
        // bracket in both rows, are this order's too.
        std::size_t shared = static_cast<std::size_t>(
            std::lower_bound(ends_.begin(),
                             ends_.begin() + static_cast<std::ptrdiff_t>(cells_.size()),
                             static_cast<std::uint16_t>(std::min<std::size_t>(known, 0xFFFF))) -
            ends_.begin());
        // A move that ends just where the shared bytes end is the same only if the new row ends it
        // there too. After "[h8 i9]", the row "[h8 i9 j10]" shares 6 bytes and has a blank at 6,
        // so i9 is taken over. After "[h8 j1]", the row "[h8 j10]" also shares 6 bytes but has a 0
        // there, so only h8 is taken over and j10 is read.
        if (shared < cells_.size() && ends_[shared] == known && known < row.size() &&
            (isblankchar(row[known]) || row[known] == ']')) {
            ++shared;
        }
        // Only the dropped moves are unmarked. The shared ones stay marked, so a later move that
        // repeats one of them is still caught.
        for (std::size_t d = shared; d < cells_.size(); ++d) {
            used_[static_cast<std::uint8_t>(cells_[d])] = false;
        }
        cells_.resize(shared);
        // Reading goes on right after the last shared move, or after the bracket when there is
        // none.
        std::size_t i = shared > 0 ? ends_[shared - 1] : open + 1;
        orderrow_ = {};
        while (true) {
            while (i < close && isblankchar(row[i])) {
                ++i;
            }
            if (i == close) {
                break;
            }
            std::size_t j = i;
            while (j < close && !isblankchar(row[j])) {
                ++j;
            }
            const std::string_view token = row.substr(i, j - i);
            const std::optional<std::uint8_t> cell = cellof(token);
            if (!cell) {
                return fault(Kind::badcell, row, i, printable(token, 40));
            }
            if (used_[*cell]) {
                return fault(Kind::twice, row, i, printable(token, 40));
            }
            used_[*cell] = true;
            // cells_ has not grown yet, so its size is this move's index. It stays below
            // cellcount, because used_ refuses a cell that is named again.
            ends_[cells_.size()] = static_cast<std::uint16_t>(j);
            cells_ += static_cast<char>(*cell);
            i = j;
        }
        // The note goes into the map before it has any content, so a later row with the same moves
        // gets nullptr here, even if this note turns out to be empty.
        note_ = notes_.add(cells_);
        if (note_ == nullptr) {
            return fault(Kind::ordertwice, row, open, {}, firstrow(cells_));
        }
        // ends_ holds 16-bit positions, so a longer row is not kept for sharing, and the next
        // "[MOVES]" row then has no known bytes.
        orderrow_ = row.size() <= 0xFFFF ? row : std::string_view{};
        labelled_.clear();
        lines_ = 0;
        return std::nullopt;
    }

    std::optional<NotesFault> commentline(std::string_view row, std::size_t at) {
        if (note_ == nullptr) {
            return fault(Kind::beforeorder, row, at);
        }
        std::string_view text = row.substr(at + 1);
        // Only the one blank that writenotes adds is removed; further blanks are part of the
        // comment.
        if (text.starts_with(' ')) {
            text.remove_prefix(1);
        }
        // Counts rows instead of asking whether comment_ is empty, since the first row may be
        // empty: ">" and then "> a" give an empty line followed by a.
        if (lines_++ > 0) {
            comment_ += '\n';
        }
        comment_ += text;
        return std::nullopt;
    }

    std::optional<NotesFault> label(std::string_view row, std::size_t at) {
        if (note_ == nullptr) {
            return fault(Kind::beforeorder, row, at);
        }
        std::size_t i = at + 1;
        while (i < row.size() && isblankchar(row[i])) {
            ++i;
        }
        std::size_t j = i;
        while (j < row.size() && !isblankchar(row[j])) {
            ++j;
        }
        if (i == j) {
            return fault(Kind::badcell, row, i);
        }
        const std::string_view token = row.substr(i, j - i);
        const std::optional<std::uint8_t> cell = cellof(token);
        if (!cell) {
            return fault(Kind::badcell, row, i, printable(token, 40));
        }
        // One blank separates the cell from the text, and the text is the rest of the row, further
        // blanks included. "@ h8" and "@ h8 " therefore both have no text.
        if (j + 1 >= row.size()) {
            return fault(Kind::nolabeltext, row, j);
        }
        // labelled_ keeps the row of each label so that a second one on the cell can point to the
        // first. It starts empty with each move order.
        for (const auto& [labelled, first] : labelled_) {
            if (labelled == *cell) {
                return fault(Kind::labeltwice, row, i, std::string(token), first);
            }
        }
        labelled_.emplace_back(*cell, line_);
        labels_.push_back(BoardLabel{*cell, std::string(row.substr(j + 1))});
        return std::nullopt;
    }

    // Settings rows may stand anywhere and be several. They all fill the same settings, so a name
    // given in two rows is a repeat just as in one.
    std::optional<NotesFault> settings(std::string_view row, std::size_t i) {
        BookSettings& s = notes_.settings;
        while (true) {
            while (i < row.size() && isblankchar(row[i])) {
                ++i;
            }
            if (i == row.size()) {
                return std::nullopt;
            }
            std::size_t j = i;
            while (j < row.size() && !isblankchar(row[j])) {
                ++j;
            }
            const std::string_view item = row.substr(i, j - i);
            const std::size_t equals = item.find('=');
            // The first "=" ends the name, and the value may hold more of them: "a=b=c" is a with
            // the value b=c. An empty value is refused here, an empty name by issettingname.
            if (equals == std::string_view::npos || equals + 1 == item.size() ||
                !issettingname(item.substr(0, equals))) {
                return fault(Kind::badsetting, row, i);
            }
            const std::string_view name = item.substr(0, equals);
            const std::string_view value = item.substr(equals + 1);
            bool known = false;
            for (const auto& [other, ignored] : s.others) {
                known = known || other == name;
            }
            // The rule never goes into others, so a second one has to be looked for apart.
            if (known || (name == "rule" && s.rule)) {
                return fault(Kind::settingtwice, row, i, std::string(name));
            }
            if (name == "rule") {
                s.rule = rulenamed(value);
                if (!s.rule) {
                    return fault(Kind::badrule, row, i + equals + 1, printable(value, 40));
                }
            } else {
                s.others.emplace_back(name, value);
            }
            i = j;
        }
    }

    // The note being read is whole: its labels go in order of their cells, and a note with
    // nothing in it is none (taken out at the end: until then its move order is given). The
    // comment and labels are gathered apart and given to the note once, each in one piece.
    void finish() {
        // No note is open at the first "[MOVES]" row, nor at the end of a text that has none.
        if (note_ == nullptr) {
            return;
        }
        if (comment_.empty() && labels_.empty()) {
            empty_.push_back(cells_);
        } else {
            note_->comment = comment_;
            // labelon in noted_book.cpp searches by halves, so labels out of order could be missed
            // by a merge. No two have the same cell, since label refuses the second.
            std::sort(labels_.begin(), labels_.end(),
                      [](const BoardLabel& a, const BoardLabel& b) { return a.cell < b.cell; });
            note_->labels.assign(std::make_move_iterator(labels_.begin()),
                                 std::make_move_iterator(labels_.end()));
        }
        comment_.clear();
        labels_.clear();
        note_ = nullptr;
    }

    // The row that gave a move order first, read again (only for the fault).
    std::size_t firstrow(std::string_view order) const {
        // Counts rows from the start just as run does. The search finds a row at the latest at the
        // repeated one itself, whose cells are the same.
        std::size_t line = firstline_;
        std::string_view text = text_;
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            const std::string_view row = text.substr(0, end);
            const std::size_t open = row.find_first_not_of(" \t");
            if (open != std::string_view::npos && row[open] == '[' &&
                cellsof(row.substr(open + 1, row.find(']') - open - 1)) == order) {
                return line;
            }
            text.remove_prefix(std::min(end + 1, text.size()));
            ++line;
        }
        return line;
    }

    Notes& notes_;
    std::string_view text_;
    // The number that faults give the first row of the text.
    std::size_t firstline_;
    std::size_t line_;
    std::size_t remarks_ = 0;
    MoveNote* note_ = nullptr;  // the note being read, and its comment and labels so far
    std::string comment_;
    std::vector<BoardLabel> labels_;
    std::size_t lines_ = 0;  // its comment's rows so far
    std::vector<std::pair<std::uint8_t, std::size_t>> labelled_;  // its labels' cells and rows
    std::vector<MoveOrder> empty_;  // the move orders given without a note
    // The move order of the last "[MOVES]" row, the row (empty when no later row may share its
    // bytes), where each of its moves ends in it, and the cells it names.
    MoveOrder cells_;
    // A view into text_, so the text must stay in place while the parser runs.
    std::string_view orderrow_;
    // Goes by the same index as cells_: the position just after each move's last byte. Entries
    // from cells_.size() on are left over from earlier rows.
    std::array<std::uint16_t, cellcount + 1> ends_{};
    // Marks the cells that are in cells_, and is carried from one "[MOVES]" row to the next along
    // with it.
    std::array<bool, cellcount> used_{};
};

// Only a file that is not there counts as missing. One that exists but cannot be opened remains a
// failure, so it is not taken for a book without notes.
bool missing(const Outcome& failure) {
    return failure && failure->kind == Failure::Kind::file &&
           failure->action == Failure::Action::open &&
           failure->error == std::errc::no_such_file_or_directory;
}

}  // namespace

std::string reason(const NotesFault& fault) {
    using Kind = NotesFault::Kind;
    // What it holds depends on the kind: the control character as U+0007, a token as read, or a
    // setting's name. Some kinds leave it empty.
    const char* value = fault.value.c_str();
    switch (fault.kind) {
    case Kind::notutf8: return tr("bytes that are not UTF-8 (a notes file is UTF-8)");
    case Kind::control: return fill(tr("the control character %s"), value);
    case Kind::unknownrow:
        return tr("a row that is none of [MOVES], > COMMENT, @ CELL TEXT, settings or # "
                  "remark");
    case Kind::beforeorder: return tr("a comment or label before the first [MOVES]");
    case Kind::unclosed: return tr("a move order is written [MOVES], alone on its row");
    case Kind::badcell: return fill(tr("bad cell \"%s\" (columns a..o, rows 1..15)"), value);
    case Kind::twice: return fill(tr("cell %s is named twice in the move order"), value);
    case Kind::ordertwice:
        return fill(tr("the move order was given before, at line %zu"), fault.first);
    case Kind::nolabeltext: return tr("a label without a text (@ CELL TEXT)");
    case Kind::labeltwice:
        return fill(tr("a second label on %s in this position (the first at line %zu)"), value,
                    fault.first);
    case Kind::badsetting: return tr("a setting is written NAME=VALUE");
    case Kind::badrule: return fill(tr("rule=%s is not freestyle, standard or renju"), value);
    case Kind::settingtwice: return fill(tr("the setting %s is given twice"), value);
    }
    return tr("not a notes file");
}

std::string describe(const NotesFault& fault) {
    return fill(tr("line %zu, column %zu: %s"), fault.line, fault.column, reason(fault).c_str());
}

// The word has to end the row or be followed by a blank, so "settings2" does not match. Blanks
// before it are not skipped; take removes them first.
bool notesbegin(std::string_view row) {
    return row.starts_with('[') ||
           (row.starts_with(settingsword) &&
            (row.size() == settingsword.size() || isblankchar(row[settingsword.size()])));
}

// All or nothing: after a fault neither the notes read before it nor the count of remarks is
// handed out.
std::optional<NotesFault> parsenotes(std::string_view text, Notes& notes, std::size_t firstline,
                                     std::size_t* remarks) {
    notes = Notes{};
    Parser parser(notes, text, firstline);
    auto fault = parser.run();
    if (fault) {
        notes = Notes{};
    }
    if (remarks != nullptr) {
        *remarks = fault ? 0 : parser.remarks();
    }
    return fault;
}

std::string writenotes(const Notes& notes, const Outline& book) {
    const std::vector<NotePlace> places = placenotes(notes, book);
    // Room for it all: a move order's cells take at most 4 bytes each, a row's marks 3.
    std::size_t room = header.size() + 256;
    for (const NotePlace& place : places) {
        // The 8 covers the fixed bytes: "\n[" and "]\n" are 4, and "> " with its LF 3 more. A
        // label's "@ ", a cell of up to 3, a blank and the LF make 7. This only reserves room, so
        // a low guess would cost another allocation and no text.
        room += 8 + place.order.size() * 4 + place.note->comment.size() +
                3 * static_cast<std::size_t>(
                        std::count(place.note->comment.begin(), place.note->comment.end(), '\n'));
        for (const BoardLabel& label : place.note->labels) {
            room += 8 + label.text.size();
        }
    }
    std::string out;
    out.reserve(room);
    out += header;
    out += '\n';
    const BookSettings& settings = notes.settings;
    if (!settings.empty()) {
        out += settingsword;
        if (settings.rule) {
            out += " rule=";
            out += rulename(*settings.rule);
        }
        for (const auto& [name, value] : settings.others) {
            out += ' ' + name + '=' + value;
        }
        out += '\n';
    }
    for (const NotePlace& place : places) {
        out += "\n[";
        appendorder(out, place.order);
        out += "]\n";
        std::string_view comment = place.note->comment;
        // An empty comment gets no row. "a\n\nb" becomes "> a", ">" and "> b", which commentline
        // joins to the same text again.
        while (!comment.empty()) {
            const std::size_t newline = comment.find('\n');
            const std::string_view line = comment.substr(0, newline);
            out += line.empty() ? ">" : "> ";
            out += line;
            out += '\n';
            if (newline == std::string_view::npos) {
                break;
            }
            comment.remove_prefix(newline + 1);
            // For "a\n" nothing is left after the first row, and the loop would end without a row
            // for the empty last line; read back, the comment would then be "a".
            if (comment.empty()) {
                out += ">\n";  // the comment ends with an empty line
            }
        }
        for (const BoardLabel& label : place.note->labels) {
            out += "@ ";
            out += celltext(label.cell);
            out += ' ';
            out += label.text;
            out += '\n';
        }
    }
    return out;
}

// The name is made from the target that resolvetarget gives, not from the path as passed in. On a
// failure file is left unchanged.
Outcome notesfileof(const std::filesystem::path& book, std::filesystem::path& file) {
    std::filesystem::path target;
    if (auto failure = resolvetarget(book, target)) {
        return failure;
    }
    file = notesbeside(target);
    return std::nullopt;
}

NotesLook readnotesfile(const std::filesystem::path& file, Notes& notes) {
    notes = Notes{};
    NotesLook look;
    Bytes bytes;
    look.failure = readfile(file, bytes, nullptr, maxtextbytes);
    // A book without a notes file is no failure: found stays false and the notes are empty.
    if (missing(look.failure)) {
        look.failure.reset();
        return look;
    }
    // Set before the failure is looked at, so a file that is there but cannot be read is told
    // apart from a missing one.
    look.found = true;
    if (look.failure) {
        look.failure->content = Content::text;
        return look;
    }
    look.fault = parsenotes({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, notes, 1,
                            &look.remarks);
    return look;
}

Outcome writenotesfile(const std::filesystem::path& file, const Notes& notes, const Outline& book) {
    const std::string text = writenotes(notes, book);
    return writefile(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                     Replace::durable);
}

}  // namespace library
