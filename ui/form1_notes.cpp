// SPDX-License-Identifier: GPL-3.0-or-later
// Form1 and the book's notes: read with the book and written with it, the current move's comment
// under the board and edited with F3 (a step of the history), the position's labels and the bars
// under commented continuations on the board, and what the unsaved marker knows of them.
#include "ui/form1.h"

#include "library/disk/file_io.h"
#include "library/notes/noted_book.h"
#include "library/tree/book_bytes.h"
#include "library/tree/book_outline.h"
#include "ui/messages.h"

#include "core/tree_walk.h"

#include <QInputDialog>

namespace ui {

std::optional<QString> ModalBoxes::editcomment(QWidget* parent, const QString& title,
                                               const QString& label, const QString& text) {
    bool ok = false;
    const QString given = QInputDialog::getMultiLineText(parent, title, label, text, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return given;
}

namespace {

// A comment as the notes hold it, made as an import makes one: its lines joined by LF, and a
// control character other than the tab and the line break as U+FFFD.
std::string commenttext(const QString& given) {
    QString text = given;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        if (c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = QLatin1Char('\n');
        } else if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) {
            c = QChar(QChar::ReplacementCharacter);
        }
    }
    return text.toStdString();
}

library::MoveOrder orderof(const core::EditorState& state) {
    library::MoveOrder order;
    order.reserve(static_cast<std::size_t>(state.moveno - 1));
    for (int k = 1; k < state.moveno; ++k) {
        const core::histentry& stone = state.movehist[static_cast<std::size_t>(k)];
        order += static_cast<char>(library::packpoint(stone.x, stone.y));
    }
    return order;
}

std::filesystem::path notesfile(const std::filesystem::path& book) {
    std::filesystem::path file;
    if (library::notesfileof(book, file)) {
        file = library::notesbeside(book);
    }
    return file;
}

}  // namespace

library::MoveOrder Form1::currentorder() const {
    return orderof(*state_);
}

const library::MoveNote* Form1::currentnote() const {
    return notes_.notes.size() == 0 ? nullptr : notes_.notes.find(currentorder());
}

void Form1::annotate(const core::EditorState& state, board::Scene& scene) const {
    if (notes_.notes.size() == 0) {
        return;
    }
    library::MoveOrder order = orderof(state);
    if (const library::MoveNote* note = notes_.notes.find(order)) {
        for (const library::BoardLabel& label : note->labels) {
            const library::Cell cell = library::unpackpoint(label.cell);
            scene.labels.push_back({static_cast<std::uint8_t>(cell.x),
                                    static_cast<std::uint8_t>(cell.y),
                                    QString::fromStdString(label.text)});
        }
    }
    order += '\0';
    for (int i = 0; i < scene.markcount; ++i) {
        board::Scene::Mark& m = scene.marks[static_cast<std::size_t>(i)];
        order.back() = static_cast<char>(library::packpoint(m.x, m.y));
        const library::MoveNote* note = notes_.notes.find(order);
        m.commented = note != nullptr && !note->comment.empty();
    }
}

QString Form1::commentline() const {
    const library::MoveNote* note = currentnote();
    if (note == nullptr || note->comment.empty()) {
        return {};
    }
    const std::string_view comment = note->comment;
    const std::size_t newline = comment.find('\n');
    QString line = QString::fromUtf8(comment.data(),
                                     static_cast<qsizetype>(std::min(newline, comment.size())));
    if (newline != std::string_view::npos) {
        line += QStringLiteral(" …");  // more lines: the tip under the pointer shows them all
    }
    return line;
}

QString Form1::withnotes(const QString& tip, int x, int y) const {
    if (notes_.notes.size() == 0) {
        return tip;
    }
    QStringList parts;
    if (!tip.isEmpty()) {
        parts << tip;
    }
    library::MoveOrder order = currentorder();
    const std::uint8_t cell = library::packpoint(x, y);
    if (const library::MoveNote* note = notes_.notes.find(order)) {
        for (const library::BoardLabel& label : note->labels) {
            if (label.cell == cell) {
                parts << labeltip(QString::fromStdString(label.text));
            }
        }
    }
    if (core::childat(*state_, state_->curnode, x, y) > 0) {
        order += static_cast<char>(cell);
        if (const library::MoveNote* note = notes_.notes.find(order);
            note != nullptr && !note->comment.empty()) {
            parts << commenttip(QString::fromStdString(note->comment));
        }
    }
    return parts.join(QLatin1Char('\n'));
}

void Form1::takenotes(library::NotesParse& read) {
    notes_ = NotesView{};
    notes_.notes = std::move(read.notes);
    notes_.remarks = read.look.remarks;
    if (read.look.failure || read.look.fault) {
        notes_.readable = false;
        message(notesunreadable(notesfile(book_.file()), read.look), QMessageBox::Warning);
    }
    board_.setrule(rule());  // each book plays by its own rule, where its notes name one
}

void Form1::writebookrule(core::Rule chosen) {
    // The notes file alone, under the folder's lock, as opening-book rule writes it: the book's
    // own rule is no unsaved change of the tree, and other notes edited meanwhile stay the
    // window's until a save writes them with the rule.
    std::optional<library::Rule> before;
    library::NotesLook look;
    if (const auto failure = library::setbookrule(book_, chosen, before, look)) {
        message(savefailure(*failure, book_.file()), QMessageBox::Warning);
        return;
    }
    if (look.failure || look.fault) {
        message(notesunreadable(notesfile(book_.file()), look), QMessageBox::Warning);
        return;
    }
    notes_.notes.settings.rule = chosen;
    status_ = bookrulewritten(chosen, notesfile(book_.file()));
    if (book_.notekept()) {
        message(notekeptcopy(*book_.notekept(), book_.file()), QMessageBox::Information);
    }
}

bool Form1::notesunsaved() const {
    for (const auto& [order, saved] : notes_.saved) {
        const library::MoveNote* note = notes_.notes.find(order);
        if ((note != nullptr ? note->comment : std::string()) != saved) {
            return true;
        }
    }
    return false;
}

library::NotesWrite Form1::noteswrite(std::string& text) {
    library::NotesWrite write;
    if (!notes_.readable || !notesunsaved()) {
        return write;  // the file holds the window's notes already
    }
    if (notes_.notes.empty()) {
        write.what = library::NotesWrite::What::remove;
    } else {
        // Made while the book is written (the tree only read, the shape this save's alone).
        write.what = library::NotesWrite::What::write;
        write.make = [this, &text] {
            core::treeshape(*state_, shape_);
            text = library::writenotes(notes_.notes, library::outline(shape_));
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 text.size());
        };
    }
    write.keep = notes_.remarks > 0;
    return write;
}

void Form1::notessaved() {
    notes_.saved.clear();
    notes_.remarks = 0;
}

void Form1::editcomment() {
    if (!notes_.readable) {
        message(notesnotread(notesfile(book_.file())), QMessageBox::Information);
        return;
    }
    const library::MoveOrder order = currentorder();
    const library::MoveNote* note = notes_.notes.find(order);
    const std::string before = note != nullptr ? note->comment : std::string();
    const std::uint8_t cell = order.empty() ? 0 : static_cast<std::uint8_t>(order.back());
    const std::optional<QString> given =
        boxes_->editcomment(nullptr, commenttitle(), commentprompt(state_->moveno - 1, cell),
                            QString::fromStdString(before));
    // The editor was ended while the dialog was open: that path has kept the work.
    if (!given || leaving_) {
        return;
    }
    const std::string after = commenttext(*given);
    if (after == before) {
        return;
    }
    takesavedshape();
    notes_.saved.try_emplace(order, before);
    notes_.notes.setcomment(order, after);
    notes_.edits.push_back({order, before, after});
    board_.history().noted(*state_, static_cast<std::uint32_t>(notes_.edits.size() - 1));
    ++notes_.revision;
    status_.clear();
    board_.refreshscr();
    update();
    showchanges();
}

std::optional<std::uint32_t> Form1::nextnote(bool undo) {
    const core::History& h = board_.history();
    if (undo ? h.undoable() == 0 || h.nextundo() != core::Change::noted
             : h.redoable() == 0 || h.nextredo() != core::Change::noted) {
        return std::nullopt;
    }
    return undo ? h.undotag() : h.redotag();
}

void Form1::applynote(std::uint32_t tag, bool undo) {
    const NoteEdit& edit = notes_.edits[tag];
    const library::MoveNote* note = notes_.notes.find(edit.order);
    notes_.saved.try_emplace(edit.order, note != nullptr ? note->comment : std::string());
    notes_.notes.setcomment(edit.order, undo ? edit.before : edit.after);
    ++notes_.revision;
    board_.refreshscr();
}

}  // namespace ui
