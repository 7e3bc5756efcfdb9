// SPDX-License-Identifier: GPL-3.0-or-later
// Form1 and other books: Ctrl+O and its file dialog, the recent books on Ctrl+R, a file dropped
// onto the window, and files that are not books named for what they are.
#include "ui/form1.h"

#include "board/board_geometry.h"
#include "library/disk/book_rewrite.h"
#include "library/disk/file_io.h"
#include "library/exchange/source_kind.h"
#include "library/exchange/source_read.h"
#include "library/notes/noted_book.h"
#include "library/tree/book_staging.h"
#include "ui/messages.h"
#include "ui/settings.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace ui {

namespace {

constexpr const char* recentkey = "books/recent";
constexpr std::size_t recentcount =
    8;  // the books the list keeps, the one in the window among them

std::filesystem::path wholepath(const std::filesystem::path& file) {
    std::error_code ignored;
    return std::filesystem::absolute(file, ignored).lexically_normal();
}

bool missing(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::symlink_status(file, error).type() ==
           std::filesystem::file_type::not_found;
}

// What a file holds by its bytes, when it can be read.
library::SourceKind kindof(const std::filesystem::path& file) {
    library::Bytes bytes;
    if (library::readfile(file, bytes)) {
        return library::SourceKind::unknown;
    }
    return library::sourcekind(bytes);
}

// Whether a file of that kind holds one of the forms import reads rather than a book (a book,
// sound or damaged, and bytes of no form are read as a book).
bool otherform(library::SourceKind kind) {
    return kind != library::SourceKind::book && kind != library::SourceKind::unknown;
}

// The one local file of a drag, which is not a folder; none for anything else.
std::optional<std::filesystem::path> draggedfile(const QMimeData* data) {
    if (data == nullptr || data->urls().size() != 1 || !data->urls()[0].isLocalFile()) {
        return std::nullopt;
    }
    const std::filesystem::path file =
        QFile::encodeName(data->urls()[0].toLocalFile()).toStdString();
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        return std::nullopt;
    }
    return file;
}

}  // namespace

std::optional<std::filesystem::path> ModalBoxes::choosebook(QWidget* parent,
                                                            const std::filesystem::path& folder) {
    const QString chosen = QFileDialog::getOpenFileName(
        parent, opentitle(), QFile::decodeName(folder.c_str()), openfilters());
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(chosen).toStdString();
}

std::optional<std::filesystem::path>
ModalBoxes::choosenewbook(QWidget* parent, const std::filesystem::path& suggested) {
    const QString chosen = QFileDialog::getSaveFileName(
        parent, newbooktitle(), QFile::decodeName(suggested.c_str()), openfilters());
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(chosen).toStdString();
}

void Form1::openbook() {
    if (!maydrop(openquestion(book_.file()))) {
        return;
    }
    if (const auto file = boxes_->choosebook(nullptr, wholepath(book_.file()).parent_path())) {
        openfile(*file, true);
    }
}

bool Form1::openfile(const std::filesystem::path& file, bool asked) {
    if (!asked && !maydrop(openquestion(book_.file()))) {
        return false;
    }
    // A library, an SGF, a game record or a text is no book, even where its bytes would load as
    // one (a small library can): it is asked about.
    if (const library::SourceKind kind = kindof(file); otherform(kind)) {
        return takesource(file, kind, true);
    }
    library::Book next(file);
    library::NotesFound found;
    library::NotesParse notes;
    if (const auto failure = next.load(*state_, &found, &notes)) {
        message(loadfailure(*failure, false), QMessageBox::Warning);
        return false;
    }
    book_ = std::move(next);
    asidetaken_ = false;  // what was written aside belongs to the book before
    bookread();
    takenotes(notes);
    namebook();
    stopengine();  // what the engine said belongs to the book before
    board_.refreshscr();
    update();
    return true;
}

QString Form1::notabook(const std::filesystem::path& file,
                        const std::filesystem::path& into) const {
    const library::SourceKind kind = kindof(file);
    return otherform(kind) ? sourcecause(file, kind, into) : QString();
}

void Form1::showrecent() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::filesystem::path current = wholepath(book_.file());
    const char* home = std::getenv("HOME");
    int n = 0;
    for (const std::filesystem::path& book : recentbooks()) {
        if (book == current) {
            continue;
        }
        QAction* entry = menu->addAction(recententry(++n, book, home != nullptr ? home : ""));
        connect(entry, &QAction::triggered, this, [this, book] {
            if (missing(book)) {
                forgetbook(book);
                message(bookgone(book), QMessageBox::Information);
                return;
            }
            openfile(book);
        });
    }
    if (n == 0) {
        menu->addAction(norecentbooks())->setEnabled(false);
    }
    menu->popup(mapToGlobal(QPoint(board::firstline, board::firstline)));
}

std::vector<std::filesystem::path> Form1::recentbooks() const {
    std::vector<std::filesystem::path> books;
    for (const QString& name : settings()->value(QLatin1String(recentkey)).toStringList()) {
        books.emplace_back(QFile::encodeName(name).toStdString());
    }
    return books;
}

namespace {

// The list as the settings keep it; a name the settings cannot hold byte for byte is left out.
void keep(const std::vector<std::filesystem::path>& books) {
    QStringList names;
    for (const std::filesystem::path& book : books) {
        const QString name = QFile::decodeName(book.c_str());
        if (QFile::encodeName(name).toStdString() == book.string()) {
            names << name;
        }
    }
    // The list is a convenience: a settings file that cannot be written loses it, and nothing
    // else.
    settings()->setValue(QLatin1String(recentkey), names);
}

}  // namespace

void Form1::rememberbook() {
    const std::filesystem::path book = wholepath(book_.file());
    std::vector<std::filesystem::path> books = recentbooks();
    std::erase(books, book);
    books.insert(books.begin(), book);
    if (books.size() > recentcount) {
        books.resize(recentcount);
    }
    keep(books);
}

void Form1::forgetbook(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> books = recentbooks();
    std::erase(books, file);
    keep(books);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (draggedfile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void Form1::dropEvent(QDropEvent* event) {
    const auto file = draggedfile(event->mimeData());
    if (!file) {
        return;
    }
    event->acceptProposedAction();
    // A library, a game record or a text of lines is asked about at once: adding it drops
    // nothing, so the question about unsaved work comes only before a new book is opened. No
    // save writes the first bytes of those forms, and a small library that would also load as a
    // book is a library.
    const library::SourceKind kind = kindof(*file);
    if (otherform(kind)) {
        takesource(*file, kind, false);
        return;
    }
    openfile(*file);
}

bool Form1::takenamedsource() {
    const std::filesystem::path file = book_.file();
    const library::SourceKind kind = kindof(file);
    if (!otherform(kind)) {
        return false;
    }
    const Take answer = boxes_->asksource(nullptr, apptitle(),
                                          sourcequestion(file, kind, wholepath(library::libname)));
    if (leaving_) {
        return false;
    }
    switch (answer) {
    case Take::add:
        // Into the book the editor edits without a FILE, once it is read.
        pendingsource_.emplace(file, kind);
        book_ = library::Book(library::libname);
        namebook();
        return false;
    case Take::open: return makebook(file, kind, true);
    case Take::cancel: return false;
    }
    return false;
}

bool Form1::takesource(const std::filesystem::path& file, library::SourceKind kind, bool asked) {
    const Take answer =
        boxes_->asksource(nullptr, apptitle(), sourcequestion(file, kind, book_.file()));
    // The editor was ended while the box was open.
    if (leaving_) {
        return false;
    }
    switch (answer) {
    case Take::add: return addsource(file, kind);
    case Take::open: return makebook(file, kind, asked);
    case Take::cancel: return false;
    }
    return false;
}

bool Form1::readsource(const std::filesystem::path& file, library::SourceKind kind,
                       library::TreeBuilder& tree, library::SourceRead& read) {
    if (const auto failure =
            library::readsource(file, kind, library::defaultsourcescore, tree, read)) {
        message(sourceunreadable(file, *failure), QMessageBox::Warning);
        return false;
    }
    if (!read.fault.empty()) {
        message(sourcerefused(file, read), QMessageBox::Warning);
        return false;
    }
    return true;
}

bool Form1::addsource(const std::filesystem::path& file, library::SourceKind kind) {
    library::TreeBuilder& tree = library::stagingbuilder();
    library::SourceRead read;
    if (!readsource(file, kind, tree, read)) {
        return false;
    }
    const library::Outline lines = library::outline(tree);
    int added = 0;
    std::size_t conflicts = 0;
    if (!addlines(lines, added, conflicts)) {
        return false;
    }
    message(sourceadded(file, read, book_.file(), added, conflicts), QMessageBox::Information);
    return true;
}

bool Form1::makebook(const std::filesystem::path& file, library::SourceKind kind, bool asked) {
    if (!asked && !maydrop(openquestion(book_.file()))) {
        return false;
    }
    // Beside the source, under a name of its own: a RenLib library's ".lib" is no book's.
    const std::filesystem::path source = wholepath(file);
    std::filesystem::path suggested = source;
    suggested.replace_filename(source.stem().string() + "-book.lib");
    const auto target = boxes_->choosenewbook(nullptr, suggested);
    if (!target || leaving_) {
        return false;
    }
    if (wholepath(*target) == source) {
        message(sourcenotover(file), QMessageBox::Warning);
        return false;
    }
    library::TreeBuilder& tree = library::stagingbuilder();
    library::SourceRead read;
    if (!readsource(file, kind, tree, read)) {
        return false;
    }
    // The write opening-book import makes: a book there already that the new one would drop
    // lines of is kept first.
    library::Book made(*target);
    const library::ImportWrite how(tree, &read.defaulted(), false);
    library::BookWritten done;
    if (const auto failure = library::rewritebook(made, how.write, done)) {
        message(savefailure(*failure, *target), QMessageBox::Warning);
        return false;
    }
    if (done.refused == library::BookWritten::Refused::notabook) {
        message(sourcenotabook(*target, done.kind), QMessageBox::Warning);
        return false;
    }
    if (done.refused != library::BookWritten::Refused::no) {
        message(sourcenotmade(file, *target), QMessageBox::Warning);
        return false;
    }
    if (made.kept()) {
        message(keptcopy(*made.kept(), *target), QMessageBox::Information);
    }
    if (!openfile(*target, true)) {
        return false;
    }
    message(sourcemade(file, read, *target, state_->nodecount), QMessageBox::Information);
    return true;
}

}  // namespace ui
