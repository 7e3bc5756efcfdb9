// SPDX-License-Identifier: GPL-3.0-or-later
// The book's notes in the window: read with the book (a start-up, another book opened or
// dropped), the current move's comment under the board and edited with F3, the position's
// labels and the bars under commented continuations on the board, undo and redo of a comment,
// the unsaved marker, and the notes written with the book (a plain save, 合并 with the notes on
// disk, unsaved work kept aside); a notes file that cannot be read is said and left alone.

#include "library/disk/book_file.h"
#include "library/notes/noted_book.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/words.h"

#include "library/exchange/book_text.h"
#include "library/tree/book_labels.h"
#include "library/tree/book_outline.h"

#include "support/book_support.h"
#include "support/temp_dir.h"
#include "support/window_support.h"

#include <QMimeData>
#include <QToolTip>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using testsupport::cellpoint;

const std::string lines = "h8:50 i9:60 j10:70\nh8:50 g7:40\nh8:50 i8:55\n";
const std::string notes = "[]\n"
                          "> the empty board\n"
                          "@ h8 天元\n"
                          "[h8]\n"
                          "> the first move\n"
                          "> and a second line\n"
                          "@ i9 A\n"
                          "@ g7 黑胜\n"
                          "@ j10 VCF\n"
                          "@ i7 B\n"
                          "[h8 i9]\n"
                          "> the usual answer\n"
                          "[h8 i8]\n"
                          "@ a1 a label, no comment\n";

std::string textof(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writetext(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

library::Notes parsed(const std::string& text) {
    library::Notes n;
    if (const auto fault = library::parsenotes(text, n)) {
        qWarning("not a notes file: %s", library::describe(*fault).c_str());
    }
    return n;
}

// A book given as import text, written as a save writes it; the outline of such a text.
library::Outline outlineof(const std::string& text) {
    library::TreeBuilder builder;
    if (library::parsetext(text, builder)) {
        qWarning("not a book's text: %s", text.c_str());
    }
    return library::outline(builder);
}
void writetextbook(const std::filesystem::path& file, const std::string& text) {
    library::TreeBuilder builder;
    static_cast<void>(library::parsetext(text, builder));
    library::Bytes bytes = library::writebook(builder);
    library::scramble(bytes);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
// The book file's lines as dump writes them.
std::vector<std::string> rowsof(const std::filesystem::path& file) {
    library::TreeBuilder builder;
    if (library::readbook(file, builder)) {
        return {};
    }
    const library::Outline tree = library::outline(builder);
    library::OrderText order(tree, true);
    std::vector<std::string> rows;
    for (std::int32_t i = 1; i < tree.size(); ++i) {
        if (tree.leaf(i)) {
            rows.emplace_back(order.of(i));
        }
    }
    return rows;
}
library::MoveOrder orderof(const std::string& cells) {
    std::vector<std::uint8_t> packed;
    static_cast<void>(library::parsecells(cells, packed));
    return library::moveorder(packed);
}
std::uint8_t packedof(const std::string& cell) {
    return library::cellof(cell).value_or(0);
}

}  // namespace

class NotesWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TempDir> dir;
    QWidget* window = nullptr;
    testsupport::Recorder sink{&window};
    std::unique_ptr<ui::Form1> form;
    testsupport::TempDir configdir;
    std::filesystem::path config = configdir.path() / "config";
    QString home;

    ui::Form1& f() { return *form; }
    std::filesystem::path lib() const { return dir->path() / "Opening.lib"; }
    std::filesystem::path notesfile() const { return dir->path() / "Opening.lib.notes"; }

    void start() {
        form = std::make_unique<ui::Form1>(&sink);
        window = form.get();
        f().startup();
        f().showstarted();
        QVERIFY(QTest::qWaitForWindowExposed(&f()));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        testsupport::keyto(f(), k, modifiers);
    }
    QString comment(const std::string& cells) {
        const library::MoveNote* note = f().notes().find(orderof(cells));
        return note != nullptr ? QString::fromStdString(note->comment) : QString();
    }
    QString tipat(const QPoint& at) {
        QHelpEvent event(QEvent::ToolTip, at, f().mapToGlobal(at));
        qApp->notify(&f(), &event);
        return event.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    bool unsavedcaption() const { return form->windowTitle().endsWith(QStringLiteral(" *")); }
    // The window's pixels in the band under the column letters that are not the board's colour.
    int inkunderboard() {
        const QImage shown = f().grab().toImage();
        int ink = 0;
        for (int y = 422; y < board::clientheight; ++y) {
            for (int x = board::firstline; x < board::picturesize; ++x) {
                ink += (shown.pixel(x, y) & 0xFFFFFFu) != board::background ? 1 : 0;
            }
        }
        return ink;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(ui::usewindowcatalog());
        home = QDir::currentPath();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    }
    void init() {
        std::filesystem::remove_all(config);
        dir = std::make_unique<testsupport::TempDir>();
        QDir::setCurrent(QString::fromStdString(dir->path().string()));
        sink.clear();
        writetextbook(lib(), lines);
        writetext(notesfile(), notes);
    }
    void cleanup() {
        form.reset();
        window = nullptr;
        QDir::setCurrent(home);
    }

    // The line under the board is the current move's comment, its first line (and "…" for more);
    // the tip over it the whole comment; a move without one shows nothing there, as a book
    // without notes.
    void commentUnderTheBoard() {
        start();
        QCOMPARE(f().commentline(), QStringLiteral("the empty board"));
        QVERIFY(inkunderboard() > 20);
        key(Qt::Key_Right);
        QCOMPARE(f().state().moveno, 2);
        QCOMPARE(f().commentline(), QStringLiteral("the first move …"));
        QCOMPARE(tipat(QPoint(100, 428)),
                 ui::commenttip(QStringLiteral("the first move\nand a second line")));
        key(Qt::Key_Right);
        QCOMPARE(f().commentline(), QStringLiteral("the usual answer"));
        key(Qt::Key_Right);
        QCOMPARE(f().commentline(), QString());
        QCOMPARE(inkunderboard(), 0);
        QCOMPARE(tipat(QPoint(100, 428)), QString());

        std::filesystem::remove(notesfile());
        f().openfile(lib(), true);
        QCOMPARE(f().notes().size(), std::size_t{0});
        QCOMPARE(inkunderboard(), 0);
    }

    // F3 edits the current move's comment in a dialog that shows it; the text given back is the
    // comment (CR LF as LF), one step of the history: the marker comes, Ctrl+Z takes it back and
    // the marker goes, Ctrl+Y gives it again; an empty text takes the comment away; 取消 and the
    // same text change nothing. The save writes the notes file.
    void commentEditedUndoneAndSaved() {
        start();
        key(Qt::Key_Right);
        sink.typed = QStringLiteral("edited\r\nover two lines");
        key(Qt::Key_F3);
        QCOMPARE(sink.commentdialogs.size(), std::size_t{1});
        QCOMPARE(sink.commentdialogs[0].title, ui::commenttitle());
        QCOMPARE(sink.commentdialogs[0].text,
                 ui::commentprompt(1, packedof("h8")) +
                     QStringLiteral("\nthe first move\nand a second line"));
        QCOMPARE(comment("h8"), QStringLiteral("edited\nover two lines"));
        QVERIFY(f().unsaved());
        QVERIFY(unsavedcaption());

        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(comment("h8"), QStringLiteral("the first move\nand a second line"));
        QVERIFY(!f().unsaved());
        QVERIFY(!unsavedcaption());
        key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(comment("h8"), QStringLiteral("edited\nover two lines"));
        QVERIFY(f().unsaved());

        // The undone step is shown where it was made, whatever the board showed.
        key(Qt::Key_Home);
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f().state().moveno, 2);
        key(Qt::Key_Y, Qt::ControlModifier);

        sink.typed.reset();
        key(Qt::Key_F3);
        sink.typed = QStringLiteral("edited\nover two lines");
        key(Qt::Key_F3);
        QCOMPARE(f().board().history().undoable(), std::size_t{1});

        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!f().unsaved());
        QCOMPARE(parsed(textof(notesfile())).find(orderof("h8"))->comment,
                 std::string("edited\nover two lines"));
        QCOMPARE(rowsof(lib()),
                 (std::vector<std::string>{"h8:50 i9:60 j10:70", "h8:50 g7:40", "h8:50 i8:55"}));

        // A comment taken away; the last one taken away takes the file with it.
        sink.typed = QString();
        key(Qt::Key_F3);
        QCOMPARE(comment("h8"), QString());
        key(Qt::Key_Home);
        key(Qt::Key_F3);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        key(Qt::Key_F3);
        QVERIFY(f().unsaved());
        key(Qt::Key_S, Qt::ControlModifier);
        library::Notes left = parsed(textof(notesfile()));
        QCOMPARE(left.comments(), std::size_t{0});
        QCOMPARE(left.labels(), std::size_t{6});
    }

    // A line deleted and saved keeps its notes in the file, as one the book lacks (notes belong to
    // move orders): the save of unchanged notes leaves their file as it is.
    void deletedLineKeepsItsNotes() {
        start();
        struct stat before {};
        ::stat(notesfile().c_str(), &before);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QCOMPARE(f().state().moveno, 3);
        key(Qt::Key_Delete);  // h8 i9 j10 and its note go from the tree
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!f().unsaved());
        struct stat after {};
        ::stat(notesfile().c_str(), &after);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(textof(notesfile()), notes);
        const library::Notes kept = parsed(textof(notesfile()));
        QVERIFY(kept.find(orderof("h8 i9")) != nullptr);
        const auto places = library::placenotes(kept, outlineof("h8:50 g7:40\nh8:50 i8:55\n"));
        QCOMPARE(std::count_if(places.begin(), places.end(),
                               [](const library::NotePlace& p) { return !p.inbook(); }),
                 1);
        // The line entered again finds its note.
        testsupport::clickat(f(), cellpoint(8, 6));
        QCOMPARE(f().commentline(), QStringLiteral("the usual answer"));
    }

    // The board draws the position's labels and a bar under each continuation with a comment,
    // and nothing of them for a book without notes; a screenshot of the window with a comment
    // under the board and labels on it is the one kept (at ratio 1, where the faces draw in two
    // colours).
    void labelsOnTheBoard() {
        start();
        key(Qt::Key_Right);
        const QImage image = f().surface().image();
        // The device pixel of a logical one, whatever the scale.
        const qreal r = image.devicePixelRatio();
        const auto at = [&](int x, int y) {
            return image.pixel(static_cast<int>((x + 0.5) * r), static_cast<int>((y + 0.5) * r)) &
                   0xFFFFFFu;
        };
        // i9, a continuation with a label and a comment: the label's plate is its mark, the bar
        // under it.
        const QPoint i9 = cellpoint(8, 6);
        QCOMPARE(at(i9.x() - 4, i9.y() - 5), board::markcolour);
        QCOMPARE(at(i9.x() + 2, i9.y() + board::commentbartop), board::markcolour);
        // i8, a continuation with no note: the dot alone, no bar.
        const QPoint i8 = cellpoint(8, 7);
        QCOMPARE(at(i8.x(), i8.y()), board::markcolour);
        QCOMPARE(at(i8.x() + 2, i8.y() + board::commentbartop), board::background);
        // i7, an empty cell's label: its ink on a patch of board colour over the grid.
        const QPoint i7 = cellpoint(8, 8);
        int ink = 0;
        for (int y = i7.y() - 7; y < i7.y() + 7; ++y)
            for (int x = i7.x() - 12; x <= i7.x() + 12; ++x)
                ink +=
                    qRed(at(x, y)) < 0x80 && qGreen(at(x, y)) > 0x40 ? 1 : 0;  // the label's green
        QVERIFY(ink > 10);
        QCOMPARE(at(i7.x() - 1, i7.y() - 6), board::background);  // the vertical grid line, covered

        if (qFuzzyCompare(f().devicePixelRatioF(), 1.0)) {
            const QImage shown = f().grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage kept = QImage(QStringLiteral(OPENING_TEST_DATA "/notes-at-ratio-1.png"))
                                    .convertToFormat(QImage::Format_RGB32);
            if (shown != kept) {
                const QString file = QDir::temp().filePath(QStringLiteral("notes-at-ratio-1.png"));
                shown.save(file);
                QFAIL(qPrintable(QStringLiteral("the window differs from the screenshot kept; "
                                                "it is in %1")
                                     .arg(file)));
            }
        }

        // The labels under the pointer are whole in the tip; a continuation's tip has its
        // comment.
        QVERIFY(tipat(cellpoint(6, 8)).contains(ui::labeltip(QStringLiteral("黑胜"))));
        QVERIFY(tipat(i9).contains(ui::commenttip(QStringLiteral("the usual answer"))));

        std::filesystem::remove(notesfile());
        const QImage before = f().surface().image();
        f().openfile(lib(), true);
        key(Qt::Key_Right);
        const QImage plain = f().surface().image();
        QVERIFY(plain != before);
        QCOMPARE(plain.pixel(i9 * r), 0xFF000000u | board::markcolour);
        QCOMPARE(plain.pixel(i7 * r) & 0xFFFFFFu, 0x000000u);  // the grid line, uncovered
    }

    // Another book opened or dropped brings its notes, and the window's go with its book.
    void otherBooksBringTheirNotes() {
        start();
        const auto other = dir->path() / "friend.lib";
        writetextbook(other, "d4:50\n");
        writetext(dir->path() / "friend.lib.notes", "[]\n> the friend's book\n");
        QVERIFY(f().openfile(other, true));
        QCOMPARE(f().commentline(), QStringLiteral("the friend's book"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(lib().string()))});
        QDragEnterEvent enter(cellpoint(7, 7), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&f(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(cellpoint(7, 7)), Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(&f(), &dropped);
        QCOMPARE(f().commentline(), QStringLiteral("the empty board"));
    }

    // 合并 brings the notes on disk too, the window's first where both have one; the notes file
    // then holds both sides' notes.
    void mergeAtASaveCarriesTheNotes() {
        start();
        key(Qt::Key_Right);
        sink.typed = QStringLiteral("the window's");
        key(Qt::Key_F3);
        // Another writer meanwhile: a line and notes of its own.
        writetextbook(lib(), lines + "a1:10\n");
        writetext(notesfile(), notes + "[a1]\n> the other side's\n");
        sink.reconcile = ui::Reconcile::merge;
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QVERIFY(!f().unsaved());
        QCOMPARE(comment("h8"), QStringLiteral("the window's"));
        QCOMPARE(comment("a1"), QStringLiteral("the other side's"));
        const library::Notes written = parsed(textof(notesfile()));
        QCOMPARE(written.find(orderof("h8"))->comment, std::string("the window's"));
        QCOMPARE(written.find(orderof("a1"))->comment, std::string("the other side's"));
        // The notes changed on disk alone ask too.
        sink.clear();
        sink.typed = QStringLiteral("again");
        key(Qt::Key_F3);
        writetext(notesfile(), textof(notesfile()) + "[o15]\n> theirs\n");
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QVERIFY(f().unsaved());
    }

    // A notes file that cannot be read is said once the book is read; the window then shows and
    // edits no note, and a save leaves the file byte for byte.
    void unreadableNotesAreLeftAlone() {
        writetext(notesfile(), "[h8]\n@ a1\n");
        start();
        QCOMPARE(sink.boxes.size(), std::size_t{2});  // the notes, then the count
        QVERIFY(sink.boxes[0].text.contains(QStringLiteral("第 2 行第 5 列")));
        QCOMPARE(f().commentline(), QString());
        key(Qt::Key_F3);
        QCOMPARE(sink.commentdialogs.size(), std::size_t{0});
        QCOMPARE(sink.boxes.back().text, ui::notesnotread("Opening.lib.notes"));
        testsupport::clickat(f(), cellpoint(0, 0));
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!f().unsaved());
        QCOMPARE(textof(notesfile()), std::string("[h8]\n@ a1\n"));
    }

    // Unsaved notes go aside with the work when the editor ends without asking, beside the book
    // written aside.
    void unsavedNotesGoAside() {
        start();
        sink.typed = QStringLiteral("written aside");
        key(Qt::Key_F3);
        f().keepunsaved(ui::sessionreason());
        std::filesystem::path aside;
        for (const std::string& name : testsupport::entries(dir->path())) {
            if (name.find(".unsaved-") != std::string::npos && !name.ends_with(".notes"))
                aside = dir->path() / name;
        }
        QVERIFY(!aside.empty());
        const std::filesystem::path asidenotes = library::notesbeside(aside);
        QVERIFY(std::filesystem::exists(asidenotes));
        QCOMPARE(parsed(textof(asidenotes)).find(orderof(""))->comment,
                 std::string("written aside"));
        QCOMPARE(textof(notesfile()), notes);
    }
};

QTEST_MAIN(NotesWindowTest)
#include "notes_test.moc"
