// SPDX-License-Identifier: GPL-3.0-or-later
// Another book in the window without a restart: Ctrl+O and its file dialog, the recent books on
// Ctrl+R, a file dropped onto the window (Qt's drag and drop events, as the window system hands
// them over); and files that are not books (RenLib libraries, SGF, psq, text) named for what
// they are, with the command that imports them, wherever a book is expected.

#include "library/disk/book_aside.h"
#include "library/disk/book_file.h"
#include "library/disk/file_io.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/words.h"

#include "support/book_support.h"
#include "support/renlib_support.h"
#include "support/temp_dir.h"
#include "support/window_support.h"

#include <QFile>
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
    // Unsaved work of these lines left beside the book as an editor ended by a signal leaves
    // it, seconds after the book was last written (before it, when negative).
    std::filesystem::path aside(const std::vector<Line>& work, int seconds = 10,
                                const std::filesystem::path& folder = {}) {
        core::EditorState state;
        for (const Line& line : work)
            testsupport::enterline(state, line);
        std::filesystem::path written;
        static std::int64_t when = 1'798'195'925;
        if (library::writeaside(state, lib(), folder, written, ++when))
            return {};
        // The book written an hour ago, so that a save now is newer than any of it.
        const auto ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        if (std::filesystem::last_write_time(lib()) > ago)
            std::filesystem::last_write_time(lib(), ago);
        std::filesystem::last_write_time(written, std::filesystem::last_write_time(lib()) +
                                                      std::chrono::seconds(seconds));
        return written;
    }
    // An entry of the menu chosen, as a click on it chooses it: the menu closes.
    void choose(QMenu* menu, int entry) {
        QAction* action = menu->actions()[entry];
        action->trigger();
        menu->close();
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

    // A file chosen that is not a sound book leaves the window's book as it was: a damaged book
    // is said as damaged; a RenLib library (a ".lib" too), an SGF, a psq record and a text of
    // lines are named for what they are, never as damaged, and asked about.
    void notABook_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("format");  // the import's --format; empty: no source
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
        QCOMPARE(testsupport::readbytes(file),
                 (std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        if (format.isEmpty()) {
            QCOMPARE(sink.boxes.size(), std::size_t{2});
            const QString box = sink.boxes[1].text;
            QVERIFY2(box.contains(said), qPrintable(box));
            QVERIFY2(box.contains(QStringLiteral("from elsewhere.lib")), qPrintable(box));
            QVERIFY2(box.contains(QStringLiteral("保持不变")), qPrintable(box));
            QVERIFY(sink.sources.empty());
            return;
        }
        // A source is asked about (取消 here): added, made a book, or left.
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QCOMPARE(sink.sources.size(), std::size_t{1});
        const QString question = sink.sources[0].text;
        QVERIFY2(question.contains(said), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("from elsewhere.lib")), qPrintable(question));
        QVERIFY2(!question.contains(QStringLiteral("已损坏")), qPrintable(question));
        for (const QString& part :
             {QStringLiteral("选“添加到定式库”"), QStringLiteral("选“作为新定式库打开”"),
              QStringLiteral("选“取消”：什么都不做")})
            QVERIFY2(question.contains(part), qPrintable(question));
    }

    // A RenLib library given as FILE is asked about at start-up; 取消 names it as one, with the
    // command that makes a book of it, and the editor starts with the empty book, the library
    // untouched.
    void renlibAsFile() {
        using testsupport::Library;
        const std::filesystem::path file = dir->path() / "renju.lib";
        const std::vector<std::uint8_t> renlib =
            Library().header().root().node("h8", testsupport::renlibflag::leaf).bytes;
        testsupport::writebytes(file, renlib);
        form = std::make_unique<ui::Form1>(&sink, file);
        window = form.get();
        QVERIFY(f().startup(true));
        QCOMPARE(sink.sources.size(), std::size_t{1});  // 取消: read as before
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
    // unsaved work; a source is asked about without that question (取消: the window's book
    // unchanged); a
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
        QCOMPARE(sink.sources.size(), std::size_t{1});
        QVERIFY2(sink.sources[0].text.contains(QStringLiteral("SGF")),
                 qPrintable(sink.sources[0].text));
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

    // Work an editor left aside when it ended without asking is offered at the next start,
    // after the count box and before the window is shown: 合并到定式库 adds what it holds to the
    // window's tree (the book's scores first), one undo step, the marker set, nothing written;
    // 以后再说 leaves it, and it is offered again; 删除它 removes it at once when the book holds
    // all of it, and otherwise says how much would go and asks once more.
    void unsavedWorkOffered_data() {
        QTest::addColumn<bool>("more");  // the work holds a line the book lacks
        QTest::addColumn<ui::Offer>("offer");
        QTest::addColumn<bool>("confirmed");  // the answer to the second question, if any
        QTest::addColumn<bool>("removed");    // the file is gone afterwards
        QTest::addColumn<bool>("merged");     // the window's tree holds the work
        QTest::addColumn<QString>("says");    // in the offer
        const QString lacks =
            QStringLiteral("其中有 1 条线路和 1 手不同的评分是“Opening.lib”里没有的");
        const QString holds = QStringLiteral("它的线路和评分“Opening.lib”里都已经有了");
        QTest::newRow("合并到定式库")
            << true << ui::Offer::merge << false << false << true << lacks;
        QTest::newRow("以后再说") << true << ui::Offer::later << false << false << false << lacks;
        QTest::newRow("删除它, 取消")
            << true << ui::Offer::remove << false << false << false << lacks;
        QTest::newRow("删除它, 删除")
            << true << ui::Offer::remove << true << true << false << lacks;
        QTest::newRow("删除它, nothing more")
            << false << ui::Offer::remove << false << true << false << holds;
        // A line the book lacks and no score of its own: asked once more all the same.
        QTest::newRow("删除它, a line only") << true << ui::Offer::remove << false << false << false
                                             << QStringLiteral("其中有 1 条线路是");
    }
    void unsavedWorkOffered() {
        QFETCH(bool, more);
        QFETCH(ui::Offer, offer);
        QFETCH(bool, confirmed);
        QFETCH(bool, removed);
        QFETCH(bool, merged);
        QFETCH(QString, says);
        // More: h8 scored otherwise (but for a line only), and g7 after it.
        const bool scores = !says.contains(QStringLiteral("1 条线路是"));
        const std::uint8_t h8 = scores ? 90 : 50;
        const std::filesystem::path file =
            aside(more ? std::vector<Line>{{{7, 7, h8}, {8, 6, 60}}, {{7, 7, h8}, {6, 8, 30}}}
                       : std::vector<Line>{mine});
        QVERIFY(!file.empty());
        const auto book = testsupport::readbytes(lib());
        sink.offer = offer;
        sink.confirmed = confirmed;
        // The count box comes first.
        sink.duringbox = [&] {
            if (sink.boxes.size() == 1)
                QVERIFY(sink.offers.empty());
        };
        start();
        QCOMPARE(sink.boxes[0].text, QStringLiteral("3"));
        QCOMPARE(sink.offers.size(), std::size_t{1});
        QVERIFY(!sink.offers[0].windowvisible);
        QVERIFY2(sink.offers[0].text.contains(QString::fromStdString(
                     std::filesystem::absolute(file).lexically_normal().string())),
                 qPrintable(sink.offers[0].text));
        QVERIFY2(sink.offers[0].text.contains(says), qPrintable(sink.offers[0].text));
        QCOMPARE(sink.confirmations.size(), std::size_t(offer == ui::Offer::remove && more));
        if (!sink.confirmations.empty()) {
            QVERIFY2(sink.confirmations[0].text.contains(
                         scores ? QStringLiteral("有 1 条线路和 1 手不同的评分是定式库里没有的")
                                : QStringLiteral("有 1 条线路是定式库里没有的")),
                     qPrintable(sink.confirmations[0].text));
            QCOMPARE(sink.actions[0], QStringLiteral("删除"));
            QVERIFY(!sink.enteracts[0]);
        }
        QCOMPARE(std::filesystem::exists(file), !removed);
        QCOMPARE(testsupport::readbytes(lib()), book);  // nothing written
        const std::vector<Line> read = {mine};
        const std::vector<Line> both = {mine, {{7, 7, 50}, {6, 8, 30}}};
        QCOMPARE(lines(), merged ? both : read);
        QCOMPARE(f().windowTitle(), title(lib(), merged));
        if (merged) {
            QCOMPARE(sink.boxes.size(), std::size_t{2});
            QVERIFY2(sink.boxes[1].text.contains(QStringLiteral("1 手新着法")),
                     qPrintable(sink.boxes[1].text));
            QVERIFY2(
                sink.boxes[1].text.contains(QStringLiteral("评分不同的 1 手保留了定式库的评分")),
                qPrintable(sink.boxes[1].text));
            // One step: Ctrl+Z takes all of it out again, Ctrl+Shift+Z puts it back.
            key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(lines(), read);
            QCOMPARE(f().windowTitle(), title(lib()));
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(lines(), both);
            // Saved, the book holds it, and the next start offers it no more.
            sink.clear();
            key(Qt::Key_S, Qt::ControlModifier);
            QVERIFY(sink.questions.empty());
            core::EditorState disk;
            QVERIFY(!library::readbook(lib(), disk));
            QCOMPARE(testsupport::linesof(disk), both);
            form.reset();
            start();
            QVERIFY(sink.offers.empty());
            QVERIFY(std::filesystem::exists(file));
        } else if (!removed) {
            // Left: the next start offers it again.
            form.reset();
            sink.clear();
            start();
            QCOMPARE(sink.offers.size(), std::size_t{1});
        }
    }

    // Only this book's unsaved work written after its last save is offered, each file in turn,
    // oldest first; kept copies never are, and nothing removes one. The per-user book folder's
    // work is this book's only when the book's own folder takes no file (the folder the editor
    // then writes it to).
    void unsavedWorkOfThisBookOnly() {
        const Line a1 = {{0, 14, 1}};
        const Line b1 = {{1, 14, 2}};
        const std::filesystem::path second = aside({mine, b1}, 20);
        const std::filesystem::path first = aside({mine, a1}, 10);
        QVERIFY(!aside({mine, {{2, 14, 3}}}, -10).empty());  // before the book's last save
        const std::filesystem::path user = dir->path() / "user";
        std::filesystem::create_directory(user);
        QVERIFY(!aside({mine, {{3, 14, 4}}}, 5, user).empty());
        const auto kept = library::keptname(lib(), 1'798'195'925);
        testsupport::writebytes(kept, testsupport::readbytes(first));
        testsupport::writebytes(dir->path() / "friend.lib.unsaved-2026-12-22-103205",
                                testsupport::readbytes(first));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir->path().string()));
        std::filesystem::rename(user, dir->path() / "opening-editor");
        sink.offer = ui::Offer::merge;
        start();
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(sink.offers.size(), std::size_t{2});
        QVERIFY(sink.offers[0].text.contains(QString::fromStdString(first.filename().string())));
        QVERIFY(sink.offers[1].text.contains(QString::fromStdString(second.filename().string())));
        QCOMPARE(lines(), (std::vector<Line>{mine, a1, b1}));
        QVERIFY(std::filesystem::exists(kept));
    }

    // A source dropped onto the window (Qt's drop event) and 添加到定式库: its lines go into the
    // window's tree as opening-book import --add adds them (the book's moves keep their scores),
    // one undo step, the marker set, nothing written until Ctrl+S; a box says how many moves
    // were new and what the source held that was not kept. Each form with the suite's fixtures.
    void dropSourceAdded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("tree");  // the window's tree afterwards, as dump rows
        QTest::addColumn<QStringList>("says");  // parts of the box after it
        using testsupport::Library;
        namespace flag = testsupport::renlibflag;
        const std::vector<std::uint8_t> renlib = Library()
                                                     .header()
                                                     .root()
                                                     .node("h8", 0)
                                                     .node("j10", flag::comment | flag::leaf)
                                                     .text("nice")
                                                     .bytes;
        const auto fixture = [](const char* path) {
            QFile file(QStringLiteral(OPENING_TEST_CORPUS "/") + QLatin1String(path));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QString mine = QStringLiteral("h8:50 i9:60");
        QTest::newRow("RenLib") << QStringLiteral("renju.lib")
                                << QByteArray(reinterpret_cast<const char*>(renlib.data()),
                                              static_cast<qsizetype>(renlib.size()))
                                << QStringList{mine, QStringLiteral("h8:50 j10:50")}
                                << QStringList{QStringLiteral("1 手新着法"),
                                               QStringLiteral("没有保留：1 条注释"),
                                               QStringLiteral("原文件中 2 手没有评分")};
        QTest::newRow("SGF") << QStringLiteral("small.sgf") << fixture("sgf/export-small.sgf")
                             << QStringList{mine, QStringLiteral("h8:50 i7:60 j6:255"),
                                            QStringLiteral("h8:50 g9:0")}
                             << QStringList{QStringLiteral("3 手新着法")};
        QTest::newRow("psq") << QStringLiteral("game.psq") << fixture("psq/as-piskvork-writes.psq")
                             << QStringList{QStringLiteral("h8:50 i9:60 a15:50 o1:50")}
                             << QStringList{QStringLiteral("2 手新着法"),
                                            QStringLiteral("评分不同的 1 手保留了定式库的评分")};
        QTest::newRow("text") << QStringLiteral("lines.txt") << QByteArray("d4:10 e5\nh8:90 g7\n")
                              << QStringList{mine, QStringLiteral("h8:50 g7:50"),
                                             QStringLiteral("d4:10 e5:50")}
                              << QStringList{QStringLiteral("3 手新着法"),
                                             QStringLiteral("原文件中 2 手没有评分"),
                                             QStringLiteral("评分不同的 1 手保留了定式库的评分")};
    }
    void dropSourceAdded() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, says);
        QVERIFY(!bytes.isEmpty());
        const std::filesystem::path file = dir->path() / name.toStdString();
        testsupport::writebytes(file, {bytes.begin(), bytes.end()});
        const auto book = testsupport::readbytes(lib());
        start();
        sink.clear();
        sink.take = ui::Take::add;
        QVERIFY(drop({file}));
        QCOMPARE(sink.sources.size(), std::size_t{1});
        QVERIFY(sink.questions.empty());
        QCOMPARE(testsupport::dumprows(f().state()), tree);
        QCOMPARE(f().windowTitle(), title(lib(), true));
        QCOMPARE(testsupport::readbytes(lib()), book);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        for (const QString& part : says)
            QVERIFY2(sink.boxes[0].text.contains(part), qPrintable(sink.boxes[0].text));
        // One step back and forth.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lines(), std::vector<Line>{mine});
        QCOMPARE(f().windowTitle(), title(lib()));
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(testsupport::dumprows(f().state()), tree);
        // Saved, the book holds it; the source is as it was.
        key(Qt::Key_S, Qt::ControlModifier);
        core::EditorState disk;
        QVERIFY(!library::readbook(lib(), disk));
        QCOMPARE(testsupport::dumprows(disk), tree);
        QCOMPARE(testsupport::readbytes(file),
                 (std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    }

    // 作为新定式库打开: after the question about unsaved work, the save dialog opens beside the
    // source on a name of its own; the book written there is what opening-book import makes of
    // the source, and the window opens it. Through a drop, Ctrl+O and a FILE; a dialog given up
    // changes nothing, and the source itself is never the new book.
    void sourceAsNewBook() {
        const std::filesystem::path sgf = dir->path() / "game.sgf";
        testsupport::writebytes(
            sgf, {'(', ';', 'B', '[', 'h', 'h', ']', ';', 'W', '[', 'g', 'g', ']', ')'});
        const std::filesystem::path made = dir->path() / "game-book.lib";
        start();
        unsavedwork();
        sink.clear();
        sink.take = ui::Take::open;
        sink.answer = ui::Answer::discard;
        QVERIFY(drop({sgf}));  // the dialog given up
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QCOMPARE(sink.suggestions, std::vector<std::filesystem::path>{made});
        QVERIFY(!std::filesystem::exists(made));
        QCOMPARE(f().book().file(), std::filesystem::path(library::libname));

        sink.newbook = sgf;  // over the source
        QVERIFY(drop({sgf}));
        QCOMPARE(testsupport::readbytes(sgf).size(), std::size_t{14});
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("不能写在")),
                 qPrintable(sink.boxes.back().text));

        // Over another file that is no book: named for what it is, and left as it is.
        const std::filesystem::path other = dir->path() / "other.sgf";
        const std::vector<std::uint8_t> tree = {'(', ';', 'B', '[', 'a', 'a', ']', ')'};
        testsupport::writebytes(other, tree);
        sink.newbook = other;
        QVERIFY(drop({sgf}));
        QCOMPARE(testsupport::readbytes(other), tree);
        QCOMPARE(f().book().file(), std::filesystem::path(library::libname));
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("是一棵 SGF 棋谱树，不是定式库")),
                 qPrintable(sink.boxes.back().text));
        std::filesystem::remove(other);

        sink.newbook = made;
        QVERIFY(drop({sgf}));
        QCOMPARE(f().book().file(), made);
        QCOMPARE(testsupport::dumprows(f().state()), QStringList{QStringLiteral("h8:50 g9:50")});
        QCOMPARE(f().windowTitle(), title(made));
        core::EditorState disk;
        QVERIFY(!library::readbook(made, disk));
        QCOMPARE(testsupport::dumprows(disk), QStringList{QStringLiteral("h8:50 g9:50")});
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("做成新的定式库")),
                 qPrintable(sink.boxes.back().text));

        // Ctrl+O of the source: the same question, the book made anew (the old one kept, since
        // the new one would drop its line).
        testsupport::clickat(f(), cellpoint(0, 0));
        sink.clear();
        sink.take = ui::Take::open;
        sink.answer = ui::Answer::write;
        sink.chosen = sgf;
        sink.newbook = made;
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QCOMPARE(sink.sources.size(), std::size_t{1});
        QCOMPARE(testsupport::dumprows(f().state()), QStringList{QStringLiteral("h8:50 g9:50")});
        QCOMPARE(testsupport::entries(dir->path()).size(), std::size_t{5});  // and one kept

        // As FILE, 添加到定式库 adds it to the working folder's book once that is read.
        form.reset();
        sink.clear();
        sink.take = ui::Take::add;
        form = std::make_unique<ui::Form1>(&sink, sgf);
        window = form.get();
        QVERIFY(f().startup(true));
        QCOMPARE(f().book().file(), std::filesystem::path(library::libname));
        QCOMPARE(testsupport::dumprows(f().state()),
                 (QStringList{QStringLiteral("h8:50 i9:60"), QStringLiteral("h8:50 g9:50")}));
        QCOMPARE(sink.boxes[0].text, QStringLiteral("3"));
        QVERIFY(f().unsaved());
    }
};

QTEST_MAIN(BooksTest)
#include "books_test.moc"
