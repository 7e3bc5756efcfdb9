// SPDX-License-Identifier: GPL-3.0-or-later
// An engine that cannot answer the window: one that does not start, crashes, hangs past its
// limit and the grace, prints garbage or refuses the board or the position is stopped (with what
// it started) and reaped before a box says what it did, and the window goes on meanwhile.
// Against the fake engine (tools/fake_engine.cpp) misbehaving in each way.

#include "support/engine_window.h"

#include <fstream>

class EngineFaultsTest : public QObject, public testsupport::EngineWindow {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setup(); }
    void init() { begin(); }
    void cleanup() { end(); }

    // An engine that cannot be started or breaks down on the position is stopped (killed with
    // what it started, and reaped, before the box shows) and reported in a box naming it, where
    // its command came from and what it did; the caption and the board are as before, and the
    // window went on meanwhile. Each waits no longer than its deadline (the start limit is
    // shortened to 300 ms here, the time per position to 100 ms where it matters).
    void faults_data() {
        QTest::addColumn<QString>("command");  // %F the fake engine, %D the test's folder
        QTest::addColumn<int>("timems");       // 0: the default
        QTest::addColumn<bool>("starting");
        QTest::addColumn<QString>("cause");
        const auto row = [](const char* name, const char* command, int timems, bool starting,
                            const QString& cause) {
            QTest::newRow(name) << QString::fromUtf8(command) << timems << starting << cause;
        };
        row("no such program", "no-such-engine-anywhere", 0, true,
            QStringLiteral("PATH 的文件夹中没有程序“no-such-engine-anywhere”"));
        row("no such file", "%D/nowhere/engine", 0, true, QStringLiteral("：文件或文件夹不存在"));
        row("not executable", "%D/plain", 0, true, QStringLiteral("没有执行权限"));
        row("a folder", "%D", 0, true, QStringLiteral("是一个文件夹，不是程序"));
        row("no #! line", "%D/script", 0, true, QStringLiteral("系统无法运行"));
        row("exits at once", "%F exit=3", 0, true, QStringLiteral("它退出了，退出状态为 3"));
        row("never answers START", "%F silent", 0, true,
            QStringLiteral("它在 300 毫秒内没有回答 START 15"));
        row("never reads", "%F deaf", 0, true, QStringLiteral("它在 300 毫秒内没有回答 START 15"));
        row("never answers ABOUT", "%F noabout", 0, true,
            QStringLiteral("它在 300 毫秒内没有回答 ABOUT"));
        row("refuses the board", "%F refusestart", 0, true,
            QStringLiteral("它拒绝了 START 15：“ERROR no board of that size”"));
        row("crashes", "%F crash=1", 0, false,
            QStringLiteral("它被信号 11（段错误）终止了；它在标准错误上的最后一行是“fake-engine: "
                           "crashing on a position of 1 stones”"));
        row("crashes after 2000 bytes of other lines", "%F stderr=2000 crash=1", 0, false,
            QStringLiteral("它在标准错误上的最后一行是“fake-engine: crashing on a position of 1 "
                           "stones”"));
        row("hangs", "%F hang=1", 100, false,
            QStringLiteral("它在 1125 毫秒内没有给出着法（思考时间 100 毫秒，另有 1025 "
                           "毫秒的宽限）"));
        row("hangs ignoring SIGTERM", "%F stubborn hang=1", 100, false,
            QStringLiteral("它在 1125 毫秒内没有给出着法"));
        row("hangs with a child of its own", "%F spawn hang=1", 100, false,
            QStringLiteral("它在 1125 毫秒内没有给出着法"));
        row("prints without end", "%F chatter=1", 100, false,
            QStringLiteral("它在 1125 毫秒内没有给出着法"));
        row("garbage", "%F garbage=1", 0, false,
            QStringLiteral("它对这个局面的回答是“banana”，这不是着法"));
        row("refuses the position", "%F refuse=1", 0, false,
            QStringLiteral("它拒绝了这个局面：“ERROR this is not a position I like”"));
        row("a taken cell", "%F taken=1", 0, false,
            QStringLiteral("它对这个局面的回答是“7,7”，这个点上已经有棋子"));
        row("an endless line", "%F endless=1", 0, false,
            QStringLiteral("它输出了一行超过 64 KiB 还没有结束的文字"));
        row("answers twice", "%F twice=1", 0, false,
            QStringLiteral("它对这个局面答复了两次，先是“8,7”，然后是“9,7”"));
        row("answers twice, the second 50 ms later", "%F twicelate=1", 0, false,
            QStringLiteral("它对这个局面答复了两次，先是“8,7”，然后是“9,7”"));
        row("answers, then nothing more", "%F mute=1", 100, false,
            QStringLiteral("它给出着法后在 1025 毫秒内没有回答随后的 ABOUT"));
        row("a line of 100 KiB", "%F long=1", 0, false,
            QStringLiteral("它输出了一行超过 64 KiB 还没有结束的文字"));
        row("closes its input", "%F closeinput", 0, false,
            QStringLiteral("它关闭了自己的输入，不再读取发给它的命令"));
    }
    void faults() {
        QFETCH(QString, command);
        QFETCH(int, timems);
        QFETCH(bool, starting);
        QFETCH(QString, cause);
        const QString folder = QString::fromStdString(dir->path().string());
        std::ofstream(dir->path() / "plain") << "#!/bin/sh\n";
        std::ofstream(dir->path() / "script") << "hello\n";
        std::filesystem::permissions(dir->path() / "script", std::filesystem::perms(0755));
        command.replace(QStringLiteral("%F"), testsupport::quoted(QStringLiteral(FAKE_ENGINE)))
            .replace(QStringLiteral("%D"), folder);
        useengine(command + QStringLiteral(" marker=") + marker);
        if (timems > 0)
            setting(QStringLiteral("engine/time"), timems);
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        start();
        f().setenginestartlimit(std::chrono::milliseconds(300));
        click(7, 7);
        const QImage before = f().surface().image().copy();
        std::optional<std::size_t> childrenatbox;
        bool leftatbox = true;
        sink.duringbox = [&] {
            childrenatbox = testsupport::children().size();
            leftatbox = !testsupport::processeswith(marker.toStdString()).empty();
        };
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QElapsedTimer clock;
        clock.start();
        key(Qt::Key_F5);
        QVERIFY(settled());
        const qint64 took = clock.elapsed();
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        const testsupport::Box& box = sink.boxes.back();
        const QString name = command.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('\''));
        const QString head =
            starting ? QStringLiteral("无法启动引擎“%1”（来自环境变量 OPENING_ENGINE）：")
                     : QStringLiteral("引擎“%1”（来自环境变量 OPENING_ENGINE）没有给出答复：");
        QVERIFY2(box.text.startsWith(head.arg(name)), qPrintable(box.text));
        QVERIFY2(box.text.contains(cause), qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(childrenatbox && *childrenatbox == 0);
        QVERIFY(!leftatbox);
        QVERIFY(!f().engine().running());
        QCOMPARE(f().windowTitle(), title());
        QCOMPARE(f().surface().image(), before);
        QCOMPARE(score(), 50);
        // The deadline, and no longer than it and a moment: the window went on meanwhile.
        if (cause.contains(QStringLiteral("毫秒内"))) {
            const int deadline =
                cause.section(QStringLiteral(" 毫秒内"), 0, 0).section(u' ', -1).toInt();
            QVERIFY2(took >= deadline && took < deadline + 1500, qPrintable(QString::number(took)));
            QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        }
    }
};

QTEST_MAIN(EngineFaultsTest)
#include "engine_faults_test.moc"
