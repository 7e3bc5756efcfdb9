// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says about a failed save and a failed start-up read, and on standard error
// about unsaved work: each text for the failures it belongs to and no others.

#include "library/disk/failure.h"
#include "ui/messages.h"
#include "ui/words.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

library::Failure failureof(library::Failure::Kind kind) {
    library::Failure f;
    f.kind = kind;
    f.file = "Opening.lib";
    f.action = library::Failure::Action::rename;
    f.error = std::make_error_code(std::errc::no_space_on_device);
    f.target = "books/main.lib";
    f.type = library::FileType::fifo;
    return f;
}

}  // namespace

class MessagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(ui::usewindowcatalog()); }
    // "The book was written" only for a save whose book is in place (committed), whatever the
    // failure; otherwise the old book is said to be as it was.
    void savefailure_data() {
        QTest::addColumn<library::Failure::Kind>("kind");
        QTest::addColumn<bool>("committed");
        using K = library::Failure::Kind;
        for (const K kind : {K::file, K::notafile, K::readonly, K::danglinglink, K::memory, K::keep,
                             K::internal}) {
            const QByteArray name = QByteArray::number(static_cast<int>(kind));
            QTest::newRow("kind " + name) << kind << false;
            QTest::newRow("kind " + name + ", committed") << kind << true;
        }
    }
    void savefailure() {
        QFETCH(library::Failure::Kind, kind);
        QFETCH(bool, committed);
        library::Failure f = failureof(kind);
        f.committed = committed;
        const QString text = ui::savefailure(f, "Opening.lib");
        QCOMPARE(text.contains(QStringLiteral("定式库已写入")), committed);
        QCOMPARE(text.contains(QStringLiteral("保持不变")), !committed);
    }

    // The system's reasons in the window's language: the common errno values in words, with no
    // English; any other as its number and the system's own text.
    void systemerror_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("words");
        QTest::newRow("EACCES") << EACCES << QStringLiteral("没有权限");
        QTest::newRow("EPERM") << EPERM << QStringLiteral("不允许这样操作");
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("磁盘空间不足");
        QTest::newRow("EDQUOT") << EDQUOT << QStringLiteral("磁盘配额已用完");
        QTest::newRow("EROFS") << EROFS << QStringLiteral("文件系统是只读的");
        QTest::newRow("ENOENT") << ENOENT << QStringLiteral("文件或文件夹不存在");
        QTest::newRow("ENOTDIR") << ENOTDIR << QStringLiteral("路径中有一项不是文件夹");
        QTest::newRow("EISDIR") << EISDIR << QStringLiteral("这是一个文件夹");
        QTest::newRow("EIO") << EIO << QStringLiteral("输入输出错误（磁盘或设备出错）");
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("文件名太长");
        QTest::newRow("ELOOP") << ELOOP << QStringLiteral("符号链接的层数太多");
        QTest::newRow("EMFILE") << EMFILE << QStringLiteral("打开的文件太多");
        QTest::newRow("a rare one")
            << EHWPOISON
            << QStringLiteral("系统错误 %1（%2）")
                   .arg(EHWPOISON)
                   .arg(QString::fromStdString(
                       std::make_error_code(std::errc(EHWPOISON)).message()));
    }
    void systemerror() {
        QFETCH(int, error);
        QFETCH(QString, words);
        QCOMPARE(ui::systemerror({error, std::generic_category()}), words);
        QCOMPARE(ui::systemerror({error, std::system_category()}), words);
    }

    // A save the book's folder refuses (the scratch halves, the plain book or the new book cannot
    // be made there) names the folder and what the save needs, never the scratch file's name,
    // in the window's language; a failure elsewhere names its file and the reason in words.
    void refusedsave_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        for (const char* name : {"Openin.dec", "Openin.de2", "Opening.dec", "Opening.lib"}) {
            const QString file = QStringLiteral("/books/") + QLatin1String(name);
            QTest::newRow(name) << EACCES << file
                                << QStringLiteral("文件夹“/books”不允许写入：写入定式库要在这个"
                                                  "文件夹中创建新文件，需要它的写权限。");
        }
        QTest::newRow("not permitted")
            << EPERM << QStringLiteral("/books/Openin.dec")
            << QStringLiteral("文件夹“/books”不允许写入：写入定式库要在这个文件夹中创建新文件，"
                              "需要它的写权限。");
        QTest::newRow("read-only file system")
            << EROFS << QStringLiteral("/books/Openin.dec")
            << QStringLiteral("文件夹“/books”所在的文件系统是只读的");
        QTest::newRow("full disk")
            << ENOSPC << QStringLiteral("/books/Openin.dec")
            << QStringLiteral("文件夹“/books”所在的磁盘已满（磁盘空间不足）");
        QTest::newRow("a relative name")
            << EACCES << QStringLiteral("Openin.dec")
            << QStringLiteral("文件夹“%1”不允许写入").arg(QDir::currentPath());
    }
    void refusedsave() {
        QFETCH(int, error);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        library::Failure f =
            library::filefailure(library::Failure::Action::create, file.toStdString(), error);
        const QString text = ui::savefailure(f, "/books/Opening.lib");
        QVERIFY2(text.contains(expected), qPrintable(text));
        for (const char* scratch : {"Openin.de", "Opening.dec", "Opening.lib”不允许"})
            QVERIFY2(!text.contains(QString::fromUtf8(scratch)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("原有的“Opening.lib”保持不变")), qPrintable(text));
        for (const char* english : {"Permission", "denied", "space", "Read-only"})
            QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));
    }

    // A save that fails while it writes or flushes a file: its scratch files are named by their
    // folder, never by their own names (a full disk as when they are made), the book by its name;
    // a scratch file that cannot be removed after the save is named by its folder too.
    void failedwrite_data() {
        QTest::addColumn<library::Failure::Action>("action");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        using A = library::Failure::Action;
        const QString full = QStringLiteral("文件夹“/books”所在的磁盘已满（磁盘空间不足）");
        for (const char* name : {"Openin.dec", "Openin.de2", "Opening.dec"}) {
            const QString file = QStringLiteral("/books/") + QLatin1String(name);
            QTest::newRow(name) << A::write << ENOSPC << file << full;
            QTest::newRow(QByteArray(name) + ", flushed")
                << A::sync << EDQUOT << file << QStringLiteral("所在的磁盘已满");
            QTest::newRow(QByteArray(name) + ", an I/O error")
                << A::write << EIO << file
                << QStringLiteral("写入定式库时无法写入文件夹“/books”中的临时文件：输入输出错误"
                                  "（磁盘或设备出错）。");
            QTest::newRow(QByteArray(name) + ", removed")
                << A::remove << EBUSY << file
                << QStringLiteral("无法删除文件夹“/books”中写入定式库时用过的临时文件：设备或资源"
                                  "正忙。");
        }
        QTest::newRow("the book") << A::write << ENOSPC << QStringLiteral("/books/Opening.lib")
                                  << QStringLiteral("无法写入“/books/Opening.lib”：磁盘空间不足。");
    }
    void failedwrite() {
        QFETCH(library::Failure::Action, action);
        QFETCH(int, error);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        const library::Failure f = library::filefailure(action, file.toStdString(), error);
        const QString text = ui::savefailure(f, "/books/Opening.lib");
        QVERIFY2(text.contains(expected), qPrintable(text));
        for (const char* scratch : {"Openin.de", "Opening.dec"})
            QVERIFY2(!text.contains(QString::fromUtf8(scratch)), qPrintable(text));
    }

    // A book behind a link into another folder: the save makes its new book beside the file the
    // link leads to, so a folder that refuses it is that file's folder, not the link's.
    void refusedSaveBehindALink() {
        const QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        std::filesystem::create_directory(root / "links");
        std::filesystem::create_directory(root / "books");
        std::ofstream(root / "books" / "main.lib");
        std::filesystem::create_symlink(root / "books" / "main.lib",
                                        root / "links" / "Opening.lib");
        const library::Failure f = library::filefailure(library::Failure::Action::create,
                                                        root / "links" / "Opening.lib", EACCES);
        const QString text = ui::savefailure(f, root / "links" / "Opening.lib");
        const QString books =
            QString::fromStdString(std::filesystem::weakly_canonical(root / "books").string());
        QVERIFY2(text.contains(QStringLiteral("文件夹“%1”不允许写入").arg(books)),
                 qPrintable(text));
    }

    // A file of a scratch name that is not ours stops the save, and is named: the user must move
    // it.
    void scratchNameInTheWay() {
        library::Failure f;
        f.kind = library::Failure::Kind::inway;
        f.file = "/books/Opening.dec";
        const QString text = ui::savefailure(f, "/books/Opening.lib");
        QVERIFY2(text.contains(QStringLiteral(
                     "文件夹“/books”中的“Opening.dec”不是本程序留下的临时文件，而写入定式库要用"
                     "这个名字的临时文件：请把它移走或改名，再写入定式库。")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("原有的“Opening.lib”保持不变")), qPrintable(text));
    }

    // A damaged book's fault names its byte, then its record and move, each where it belongs.
    void damagedBookLocation() {
        library::Failure f = failureof(library::Failure::Kind::damaged);
        f.fault = library::BookFault{library::BookFault::Kind::badpoint, 40, 3, 7, 240};
        QVERIFY2(ui::loadfailure(f, false).contains(QStringLiteral(
                     "第 40 字节（第 3 条记录，第 7 手）：坐标值 240 不是棋盘上的点")),
                 qPrintable(ui::loadfailure(f, false)));
        f.fault = library::BookFault{library::BookFault::Kind::countabove225, 12, 2, 0, 230};
        QVERIFY2(ui::loadfailure(f, false).contains(QStringLiteral(
                     "第 12 字节（第 2 条记录）：记录的着法数为 230，超过棋盘能容纳的 225 手")),
                 qPrintable(ui::loadfailure(f, false)));
    }

    // At start-up a name that is no file or a link to nothing is never replaced by a save; a
    // damaged or unreadable book is kept aside first. A link to nothing names where it leads.
    void startupfailure_data() {
        QTest::addColumn<library::Failure::Kind>("kind");
        QTest::addColumn<bool>("neverreplaced");
        using K = library::Failure::Kind;
        QTest::newRow("a link to nothing") << K::danglinglink << true;
        QTest::newRow("not a file") << K::notafile << true;
        QTest::newRow("damaged") << K::damaged << false;
        QTest::newRow("unreadable") << K::file << false;
        QTest::newRow("too large") << K::toolarge << false;
        QTest::newRow("no memory") << K::memory << false;
    }
    void startupfailure() {
        QFETCH(library::Failure::Kind, kind);
        QFETCH(bool, neverreplaced);
        const QString text = ui::loadfailure(failureof(kind), true);
        QVERIFY2(text.contains(QStringLiteral("以空的定式库启动")), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("不会替换它")), neverreplaced);
        QCOMPARE(text.contains(QStringLiteral("另存一份")), !neverreplaced);
        if (kind == library::Failure::Kind::danglinglink)
            QVERIFY2(text.contains(QStringLiteral("“books/main.lib”")), qPrintable(text));
        QVERIFY(!ui::loadfailure(failureof(kind), false).contains(QStringLiteral("启动")));
    }

    // On standard error: one line each, the signal by name, the file of unsaved work with its
    // full name, the book said to be untouched.
    void unsavedwork() {
        const QString written =
            ui::asidewritten(std::filesystem::path("/books/Opening.lib.unsaved-x"), "Opening.lib",
                             ui::signalreason(SIGTERM));
        QVERIFY2(written.contains(QStringLiteral("SIGTERM")), qPrintable(written));
        QVERIFY2(written.contains(QStringLiteral("“/books/Opening.lib.unsaved-x”")),
                 qPrintable(written));
        QVERIFY2(written.contains(QStringLiteral("“Opening.lib”没有改动")), qPrintable(written));
        for (const QString& line :
             {written,
              ui::asidefailure(failureof(library::Failure::Kind::file), ui::sessionreason()),
              ui::asidelost(ui::displayreason())}) {
            QVERIFY2(line.endsWith(u'\n') && line.count(u'\n') == 1, qPrintable(line));
        }
        QCOMPARE(ui::signalreason(SIGHUP), QStringLiteral("收到 SIGHUP"));
        QCOMPARE(ui::signalreason(SIGINT), QStringLiteral("收到 SIGINT"));
    }

    // The caption names the book after the window's own caption: by its file name alone, or by
    // its whole path (home as ~) where the name says nothing, as every folder's book is named
    // Opening.lib (the per-user book and a terminal's among them).
    void bookcaption_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("caption");
        QTest::newRow("another name") << "/home/me/books/friend.lib"
                                      << "/home/me"
                                      << " — friend.lib";
        QTest::newRow("Opening.lib at home") << "/home/me/books/Opening.lib"
                                             << "/home/me"
                                             << " — ~/books/Opening.lib";
        QTest::newRow("the per-user book") << "/home/me/.local/share/opening-editor/Opening.lib"
                                           << "/home/me/"
                                           << " — ~/.local/share/opening-editor/Opening.lib";
        QTest::newRow("Opening.lib elsewhere") << "/srv/books/Opening.lib"
                                               << "/home/me"
                                               << " — /srv/books/Opening.lib";
        QTest::newRow("a folder beginning like home") << "/home/meat/Opening.lib"
                                                      << "/home/me"
                                                      << " — /home/meat/Opening.lib";
        QTest::newRow("no home") << "/home/me/Opening.lib"
                                 << ""
                                 << " — /home/me/Opening.lib";
    }
    void bookcaption() {
        QFETCH(QString, book);
        QFETCH(QString, home);
        QFETCH(QString, caption);
        QCOMPARE(ui::bookcaption(book.toStdString(), home.toStdString()), caption);
    }
};

QTEST_GUILESS_MAIN(MessagesTest)
#include "messages_test.moc"
