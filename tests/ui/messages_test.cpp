// What the window says about a failed save and a failed start-up read, and on standard error
// about unsaved work: each text for the failures it belongs to and no others.

#include "library/failure.h"
#include "ui/messages.h"

#include <QtTest>

#include <csignal>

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
        const QString text = ui::savefailure(f);
        QCOMPARE(text.contains(QStringLiteral("定式库已写入")), committed);
        QCOMPARE(text.contains(QStringLiteral("保持不变")), !committed);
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
};

QTEST_GUILESS_MAIN(MessagesTest)
#include "messages_test.moc"
