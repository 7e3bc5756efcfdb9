// SPDX-License-Identifier: GPL-3.0-or-later
// Another book in the window without a restart: Ctrl+O and its file dialog, the recent books on
// Ctrl+R, a file dropped onto the window (Qt's drag and drop events, as the window system hands
// them over); and files that are not books (RenLib libraries, SGF, psq, text) named for what
// they are, with the command that imports them, wherever a book is expected.

#include "library/disk/book_file.h"
#include "ui/form1.h"
#include "ui/messages.h"

#include "support/book_support.h"
#include "support/renlib_support.h"
#include "support/temp_dir.h"
#include "support/window_support.h"

#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {

using testsupport::cellpoint;
using testsupport::Line;
using testsupport::writebook;

const Line mine = {{7, 7, 50}, {8, 6, 60}};
const Line friends = {{3, 3, 40}, {4, 4, 45}, {5, 5, 55}};

}  // namespace

class BooksTest : public QObject {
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
    std::filesystem::path other() const { return dir->path() / "friend.lib"; }

    // A new window over the book in the test's folder, started and shown.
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
    std::vector<Line> lines() { return testsupport::linesof(f().state()); }
    QString title(const std::filesystem::path& book, bool unsaved = false) {
        return ui::Form1::caption() +
               ui::bookcaption(std::filesystem::absolute(book), qgetenv("HOME").toStdString()) +
               (unsaved ? QStringLiteral(" *") : QString());
    }
    // The recent books' menu Ctrl+R pops up, and the texts of its entries.
    QMenu* recentmenu() {
        key(Qt::Key_R, Qt::ControlModifier);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    QStringList entries(QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions())
            texts << a->text();
        return texts;
    }
    // A drag of these files over the window; then, when it was accepted, their drop.
    bool drop(const std::vector<std::filesystem::path>& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& file : files)
            urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
        data.setUrls(urls);
        const QPoint at = cellpoint(7, 7);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f(), &dropped);
        return true;
    }
    void unsavedwork() {
        testsupport::clickat(f(), cellpoint(7, 7));
        testsupport::clickat(f(), cellpoint(0, 0));  // a new move
        QVERIFY(f().unsaved());
    }
    // An entry of the menu chosen, as a click on it chooses it: the menu closes.
    void choose(QMenu* menu, int entry) {
        QAction* action = menu->actions()[entry];
        action->trigger();
        menu->close();
    }

private Q_SLOTS:
    void initTestCase() {
        home = QDir::currentPath();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    }
    void init() {
        std::filesystem::remove_all(config);
        dir = std::make_unique<testsupport::TempDir>();
        QDir::setCurrent(QString::fromStdString(dir->path().string()));
        sink.clear();
        writebook(lib(), {mine});
        writebook(other(), {friends});
    }
    void cleanup() {
        form.reset();
        window = nullptr;
        QDir::setCurrent(home);
        dir.reset();
    }

    // Ctrl+O asks about unsaved work first (as before a read), then offers the file dialog in
    // the book's folder; the book chosen replaces the tree and becomes the book the window
    // edits: the caption and the buttons name it, Ctrl+S writes it, the history is its own. 取消
    // at the question, or no file chosen, changes nothing.
    void openKey_data() {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<ui::Answer>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no unsaved work") << false << ui::Answer::cancel << true << true;
        QTest::newRow("no file chosen") << false << ui::Answer::cancel << false << false;
        QTest::newRow("unsaved, 取消") << true << ui::Answer::cancel << true << false;
        QTest::newRow("unsaved, 不写入") << true << ui::Answer::discard << true << true;
        QTest::newRow("unsaved, 写入") << true << ui::Answer::write << true << true;
    }
    void openKey() {
        QFETCH(bool, unsaved);
        QFETCH(ui::Answer, answer);
        QFETCH(bool, chosen);
        QFETCH(bool, opened);
        start();
        if (unsaved)
            unsavedwork();
        const auto before = lines();
        const auto mybytes = testsupport::readbytes(lib());
        sink.answer = answer;
        sink.chosen = chosen ? std::optional(other()) : std::nullopt;
        key(Qt::Key_O, Qt::ControlModifier);

        QCOMPARE(sink.questions.size(), std::size_t{unsaved ? 1u : 0u});
        const bool dialog = !unsaved || answer != ui::Answer::cancel;
        QCOMPARE(sink.dialogs.size(), std::size_t{dialog ? 1u : 0u});
        if (dialog)
            QCOMPARE(sink.dialogs[0], dir->path());
        if (!opened) {
            QCOMPARE(lines(), before);
            QCOMPARE(f().windowTitle(), title(lib(), unsaved));
            QCOMPARE(testsupport::readbytes(lib()), mybytes);
            return;
        }
        QCOMPARE(lines(), std::vector<Line>{friends});
        QCOMPARE(f().state().moveno, 1);
        QCOMPARE(f().windowTitle(), title(other()));
        QCOMPARE(f().book().file(), other());
        QVERIFY(f().Command2->toolTip().contains(QString::fromStdString(other().string())));
        core::EditorState read;
        QVERIFY(!library::readbook(lib(), read));
        QCOMPARE(testsupport::linesof(read).size(), answer == ui::Answer::write ? 2u : 1u);
        // The history was the other book's: nothing to undo now.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lines(), std::vector<Line>{friends});
        // A new move and Ctrl+S write the book opened, not the one before.
        testsupport::clickat(f(), cellpoint(0, 14));
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!library::readbook(other(), read));
        QCOMPARE(testsupport::linesof(read).size(), 2u);
    }

    // A file chosen that is not a sound book leaves the window's book as it was and says why: a
    // damaged book as damaged; a RenLib library (a ".lib" too), an SGF, a psq record and a text
    // of lines for what they are, with the command that adds it to the book, never as damaged.
    void notABook_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("format");  // the import's --format; empty: no command
        using testsupport::Library;
        namespace flag = testsupport::renlibflag;
        const auto text = [](const char* t) { return QByteArray(t); };
        const std::vector<std::uint8_t> renlib =
            Library().header().root().node("h8", flag::leaf).bytes;
        QTest::newRow("a damaged book") << QByteArray("\x01\x30\x3f\x04\x03\x72\xf3\x04", 8)
                                        << QStringLiteral("已损坏") << QString();
        QTest::newRow("RenLib") << QByteArray(reinterpret_cast<const char*>(renlib.data()),
                                              static_cast<qsizetype>(renlib.size()))
                                << QStringLiteral("RenLib") << QStringLiteral("renlib");
        QTest::newRow("SGF") << text("(;GM[4]SZ[15];B[hh];W[ii])") << QStringLiteral("SGF")
                             << QStringLiteral("sgf");
        QTest::newRow("psq") << text("Piskvorky 15x15, 11:11, 0\n8,8,0\n")
                             << QStringLiteral("Piskvork") << QStringLiteral("psq");
        QTest::newRow("text") << text("h8:50 i9:60\n") << QStringLiteral("每行一条线路")
                              << QStringLiteral("text");
    }
    void notABook() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QFETCH(QString, format);
        const std::filesystem::path file = dir->path() / "from elsewhere.lib";
        testsupport::writebytes(file, {bytes.begin(), bytes.end()});
        start();
        const auto before = lines();
        sink.chosen = file;
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(lines(), before);
        QCOMPARE(f().windowTitle(), title(lib()));
        QCOMPARE(f().book().file(), std::filesystem::path(library::libname));
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        const QString box = sink.boxes[1].text;
        QVERIFY2(box.contains(said), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("from elsewhere.lib")), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("保持不变")), qPrintable(box));
        QCOMPARE(testsupport::readbytes(file),
                 (std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        if (format.isEmpty())
            return;
        QVERIFY2(!box.contains(QStringLiteral("已损坏")), qPrintable(box));
        const QString command = QStringLiteral("opening-book import --add --format %1 '%2' %3")
                                    .arg(format, QString::fromStdString(file.string()),
                                         QString::fromStdString(lib().string()));
        QVERIFY2(box.contains(command), qPrintable(box + QStringLiteral("\n---\n") + command));
    }

    // A RenLib library given as FILE is named as one at start-up, with the command that makes a
    // book of it; the editor starts with the empty book, the library untouched.
    void renlibAsFile() {
        using testsupport::Library;
        const std::filesystem::path file = dir->path() / "renju.lib";
        const std::vector<std::uint8_t> renlib =
            Library().header().root().node("h8", testsupport::renlibflag::leaf).bytes;
        testsupport::writebytes(file, renlib);
        form = std::make_unique<ui::Form1>(&sink, file);
        window = form.get();
        QVERIFY(f().startup(true));
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        const QString box = sink.boxes[0].text;
        QVERIFY2(box.contains(QStringLiteral("RenLib")), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("已损坏")), qPrintable(box));
        const QString command =
            QStringLiteral("opening-book import --format renlib %1 %2")
                .arg(QString::fromStdString(file.string()),
                     QString::fromStdString((dir->path() / "renju-book.lib").string()));
        QVERIFY2(box.contains(command), qPrintable(box + QStringLiteral("\n---\n") + command));
        QCOMPARE(sink.boxes[1].text, QStringLiteral("1"));
        QCOMPARE(testsupport::readbytes(file), renlib);
    }

    // Ctrl+R pops up the books read before, the latest first, the one in the window not among
    // them; choosing one opens it as Ctrl+O would (asking about unsaved work first). The list
    // outlives the window; a book no longer there is said and taken off it.
    void recentBooks() {
        start();
        QMenu* menu = recentmenu();
        QVERIFY(menu != nullptr);
        QCOMPARE(entries(menu).size(), 1);
        QVERIFY(!menu->actions()[0]->isEnabled());  // none yet
        menu->close();

        sink.chosen = other();
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(f().book().file(), other());
        menu = recentmenu();
        QVERIFY(menu != nullptr);
        const QString mine = QString::fromStdString(std::filesystem::absolute(lib()).string());
        QCOMPARE(entries(menu), QStringList{QStringLiteral("&1 ") + mine});
        menu->close();
        unsavedwork();  // on friend.lib now: the marker is its own
        sink.answer = ui::Answer::cancel;
        choose(recentmenu(), 0);
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QCOMPARE(f().book().file(), other());
        sink.answer = ui::Answer::discard;
        menu = recentmenu();
        choose(menu, 0);
        QCOMPARE(f().book().file(), std::filesystem::absolute(lib()));
        QCOMPARE(lines(), std::vector<Line>{::mine});

        // A new window: the list is there, and a book gone from disk is said and dropped.
        form.reset();
        std::filesystem::remove(other());
        start();
        menu = recentmenu();
        QCOMPARE(entries(menu),
                 QStringList{QStringLiteral("&1 ") + QString::fromStdString(other().string())});
        const auto boxes = sink.boxes.size();
        choose(menu, 0);
        QCOMPARE(sink.boxes.size(), boxes + 1);
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("friend.lib")),
                 qPrintable(sink.boxes.back().text));
        QVERIFY(!std::filesystem::exists(other()));  // not made again
        QCOMPARE(f().book().file(), std::filesystem::path(library::libname));
        menu = recentmenu();
        QVERIFY(!menu->actions()[0]->isEnabled());
        menu->close();
    }

    // The list keeps the eight books read last, each once.
    void recentBooksAreFew() {
        start();
        for (int i = 0; i < 10; ++i) {
            const std::filesystem::path book = dir->path() / ("book" + std::to_string(i) + ".lib");
            writebook(book, {friends});
            sink.chosen = book;
            key(Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(f().book().file(), book);
        }
        sink.chosen = dir->path() / "book8.lib";
        key(Qt::Key_O, Qt::ControlModifier);
        QStringList expected;
        for (const int i : {9, 7, 6, 5, 4, 3, 2})
            expected << QStringLiteral("&%1 %2")
                            .arg(expected.size() + 1)
                            .arg(QString::fromStdString(
                                (dir->path() / ("book" + std::to_string(i) + ".lib")).string()));
        QMenu* menu = recentmenu();
        QCOMPARE(entries(menu), expected);
        menu->close();
    }

    // A book dropped onto the window opens as one chosen with Ctrl+O, after the question about
    // unsaved work; what is not a book is said without asking, the window's book unchanged; a
    // drag of two files, of a folder or of no local file is not taken.
    void dropFiles() {
        start();
        unsavedwork();
        sink.answer = ui::Answer::cancel;
        QVERIFY(drop({other()}));
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QCOMPARE(f().book().file(), std::filesystem::path(library::libname));

        const std::filesystem::path sgf = dir->path() / "game.sgf";
        testsupport::writebytes(sgf, {'(', ';', 'B', '[', 'h', 'h', ']', ')'});
        QVERIFY(drop({sgf}));
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("SGF")),
                 qPrintable(sink.boxes.back().text));
        QCOMPARE(f().windowTitle(), title(lib(), true));

        QVERIFY(!drop({other(), lib()}));
        QVERIFY(!drop({dir->path()}));
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/friend.lib"))});
        QDragEnterEvent enter(cellpoint(7, 7), Qt::CopyAction, &web, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&f(), &enter);
        QVERIFY(!enter.isAccepted());

        sink.answer = ui::Answer::discard;
        QVERIFY(drop({other()}));
        QCOMPARE(sink.questions.size(), std::size_t{2});
        QCOMPARE(f().book().file(), other());
        QCOMPARE(lines(), std::vector<Line>{friends});
        QCOMPARE(f().windowTitle(), title(other()));
    }
};

QTEST_MAIN(BooksTest)
#include "books_test.moc"
