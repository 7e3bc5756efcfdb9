// SPDX-License-Identifier: GPL-3.0-or-later
// The window's engine keys: F5 asks the engine about the position without blocking the window,
// then its move is marked on the board and its score shown in the caption; Shift+F5 stores that
// score into the current move as "修改当前着法评分" does; Esc stops the engine or takes its answer
// away; a position change stops it. Against the fake engine (tools/fake_engine.cpp) and against
// the real engine when it is built. No engine is ever left behind (support/engine_window.h).

#include "library/disk/book_file.h"
#include "ui/ending.h"
#include "ui/messages.h"

#include "support/book_support.h"
#include "support/engine_window.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include <csignal>
#include <fstream>

using testsupport::cellpoint;

class EngineKeysTest : public QObject, public testsupport::EngineWindow {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setup(); }
    void init() { begin(); }
    void cleanup() { end(); }

private:
    // What an image shows on a cell of the engine's line: a translucent black stone (the board
    // dark under it), a translucent white one (the board pale), or the board's own yellow; read
    // off the centre, where neither the grid nor the number is.
    enum class Ghost { none, black, white };
    static Ghost lineat(const QImage& image, int x, int y) {
        const QPoint at =
            (testsupport::cellpoint(x, y) + QPoint(-6, -6)) * image.devicePixelRatio();
        const QColor c = image.pixelColor(at);
        if (c.red() < 160 && c.green() < 160)
            return Ghost::black;
        if (c.blue() > 120)
            return Ghost::white;
        return Ghost::none;
    }
    // The cells where two images of the window differ on the board (the controls beside it are
    // in a grab and not on the surface).
    static QSet<QPoint> differing(const QImage& a, const QImage& b) {
        QSet<QPoint> cells;
        const qreal ratio = a.devicePixelRatio();
        const int side = static_cast<int>(board::picturesize * ratio);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    cells.insert(QPoint(board::cellat(x / ratio * board::twipsperpixel),
                                        board::cellat(y / ratio * board::twipsperpixel)));
        return cells;
    }
    // The rows of a fake engine's log: one per position it was given.
    static std::size_t rowsin(const std::filesystem::path& log) {
        std::ifstream in(log);
        std::size_t rows = 0;
        for (std::string line; std::getline(in, line);)
            ++rows;
        return rows;
    }

private Q_SLOTS:

    // F5 asks about the position on the board and the window goes on: the caption says the
    // engine thinks, then shows its score for the player who made the last move and its move,
    // which is marked on the board (nothing else of the board changes). The engine ran in an
    // empty folder of its own, is ended after its answer and the folder is gone. Esc takes the
    // answer away: the board is pixel for pixel as before.
    void answerMarkedAndShown() {
        testsupport::writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        const std::filesystem::path where = dir->path() / "where.txt";
        fake(QStringLiteral("slow=300 where=") + QString::fromStdString(where.string()));
        start();
        click(7, 7);
        click(8, 6);  // h8 i9: the fake engine plays i8 and scores 95 - 10 * 2 for i9
        const QImage before = f().surface().image().copy();
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        key(Qt::Key_F5);
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎思考中…（Esc 停止）")));
        QVERIFY(f().engine().thinking());
        QVERIFY(settled());
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));  // a live loop meanwhile
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 75　最佳着法 i8")));
        QVERIFY(marked(8, 7));
        const QImage& now = f().surface().image();
        const QRect square(board::engineleft(8), board::engineleft(7), board::stonediameter,
                           board::stonediameter);
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (!square.contains(x, y))
                    QCOMPARE(now.pixel(x, y), before.pixel(x, y));
        QCOMPARE(sink.boxes.size(), std::size_t{1});  // the count box alone
        QCOMPARE(score(), 60);                        // nothing stored
        QVERIFY(!f().unsaved());

        QTRY_VERIFY(!f().engine().running());
        noengineleft();
        std::ifstream in(where);
        std::string folder;
        std::getline(in, folder);
        const std::string tmp = QDir::tempPath().toStdString();
        QVERIFY2(folder.starts_with(tmp + "/opening-engine-"), folder.c_str());
        std::string name;
        QVERIFY2(!std::getline(in, name), name.c_str());  // nothing was in it
        QVERIFY(!std::filesystem::exists(folder));

        key(Qt::Key_Escape);
        QCOMPARE(f().windowTitle(), title());
        QCOMPARE(f().surface().image(), before);
    }

    // Shift+F5 stores the engine's score into the current move through the score controls and
    // "修改当前着法评分": the bar and the text box show it, the caption gets " *", Ctrl+Z takes it
    // back and Ctrl+Y brings it again, and a save writes it.
    void storeUndoRedoSave() {
        testsupport::writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        fake();
        start();
        click(7, 7);
        click(8, 6);
        key(Qt::Key_F5);
        QVERIFY(settled());
        const QString answer = QStringLiteral("引擎评分 75　最佳着法 i8");
        key(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(score(), 75);
        QCOMPARE(f().HScroll1->value(), 75);
        QCOMPARE(f().Text1->text(), QStringLiteral("75"));
        QCOMPARE(f().windowTitle(), title(answer, true));
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(score(), 60);
        QCOMPARE(f().windowTitle(), title(answer, false));  // the same position: still marked
        QVERIFY(marked(8, 7));
        key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(score(), 75);
        QCOMPARE(f().windowTitle(), title(answer, true));
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f().windowTitle(), title(answer, false));
        core::EditorState saved;
        QVERIFY(!library::readbook(lib(), saved));
        QCOMPARE(testsupport::linesof(saved),
                 (std::vector<testsupport::Line>{{{7, 7, 50}, {8, 6, 75}}}));
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // Shift+F5 before the engine has answered asks it (or, while it thinks, waits for it) and
    // stores the score once it comes; the caption says so meanwhile.
    void storeOnceAnswered_data() {
        QTest::addColumn<bool>("askedfirst");
        QTest::newRow("Shift+F5 alone") << false;
        QTest::newRow("Shift+F5 while it thinks") << true;
    }
    void storeOnceAnswered() {
        QFETCH(bool, askedfirst);
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        fake(QStringLiteral("slow=300"));
        start();
        click(7, 7);  // one stone: the fake engine plays i8 and scores 85 for h8
        if (askedfirst) {
            key(Qt::Key_F5);
            QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎思考中…（Esc 停止）")));
        }
        key(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(f().windowTitle(),
                 title(QStringLiteral("引擎思考中…（答复后存入评分；Esc 停止）")));
        QCOMPARE(score(), 50);
        QVERIFY(settled());
        QCOMPARE(score(), 85);
        QCOMPARE(f().HScroll1->value(), 85);
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8"), true));
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // The engine is found as opening-book finds it: without OPENING_ENGINE and a setting file
    // both keys say in a box how to set one and start nothing; the setting file's command (its
    // program in a folder with a blank, quoted) is then used; OPENING_ENGINE comes before it;
    // a setting file that is a folder and a command that does not split are said.
    void engineFoundAsTheToolFindsIt() {
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        start();
        click(7, 7);
        for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            const std::size_t boxes = sink.boxes.size();
            key(Qt::Key_F5, modifiers);
            QCOMPARE(sink.boxes.size(), boxes + 1);
            const QString& text = sink.boxes.back().text;
            QVERIFY2(text.contains(QString::fromStdString(settingfile().string())) &&
                         text.contains(QStringLiteral("OPENING_ENGINE")),
                     qPrintable(text));
            QCOMPARE(text, ui::noengine(settingfile(), installedengine()));
            QVERIFY2(text.contains(QStringLiteral("scripts/get-engine.sh")), qPrintable(text));
            QVERIFY(!f().engine().running());
            QCOMPARE(f().windowTitle(), title());
        }
        QCOMPARE(score(), 50);

        const std::filesystem::path folder = dir->path() / "my engines";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(FAKE_ENGINE, folder / "pbrain-fake");
        std::filesystem::create_directories(settingfile().parent_path());
        std::ofstream(settingfile())
            << "\xEF\xBB\xBF# the engine\n'" << (folder / "pbrain-fake").string()
            << "' marker=" << marker.toStdString() << "\n";
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8")));

        fake(QStringLiteral("exit=3"));
        key(Qt::Key_F5);
        QVERIFY(settled());
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("来自环境变量 OPENING_ENGINE")) &&
                     sink.boxes.back().text.contains(QStringLiteral("退出状态为 3")),
                 qPrintable(sink.boxes.back().text));

        qunsetenv("OPENING_ENGINE");
        std::filesystem::remove(settingfile());
        std::filesystem::create_directory(settingfile());
        key(Qt::Key_F5);
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("是一个文件夹")),
                 qPrintable(sink.boxes.back().text));
        std::filesystem::remove(settingfile());
        std::ofstream(settingfile()) << "'" << (folder / "pbrain-fake").string() << "\n";
        key(Qt::Key_F5);
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("无法拆分成程序和参数")),
                 qPrintable(sink.boxes.back().text));
        QVERIFY(!f().engine().running());
        QCOMPARE(f().windowTitle(), title());

        // With neither, the engine get-engine.sh installed is asked; one there that fails is
        // said with where it was found.
        std::filesystem::remove(settingfile());
        std::filesystem::create_directories(installedengine().parent_path());
        std::filesystem::copy_file(FAKE_ENGINE, installedengine());
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8")));
        std::filesystem::remove(installedengine());
        std::ofstream(installedengine()) << "#!/bin/sh\nexit 3\n";
        std::filesystem::permissions(installedengine(), std::filesystem::perms::owner_all);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("来自 get-engine.sh 安装的引擎")) &&
                     sink.boxes.back().text.contains(QStringLiteral("退出状态为 3")),
                 qPrintable(sink.boxes.back().text));
    }

    // A position change while the engine thinks stops it at once (killed and reaped: its answer
    // about the position before is never shown): a stone, a right click, the keys that take back
    // or walk, an undo, a delete, Ctrl+click on a stone, a read of the book. The caption loses
    // the engine's part and no box is shown.
    void positionChangeStopsTheEngine_data() {
        QTest::addColumn<QString>("action");
        for (const char* action : {"a stone", "right click", "Backspace", "←", "Home", "↑",
                                   "Ctrl+Z", "删除当前点", "Ctrl+click on h8", "读取澜枰定式库"})
            QTest::newRow(action) << QString::fromUtf8(action);
    }
    void positionChangeStopsTheEngine() {
        QFETCH(QString, action);
        testsupport::writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        fake(QStringLiteral("slow=3000"));
        start();
        click(7, 7);
        click(3, 3);  // d12, a new move beside i9
        key(Qt::Key_F5);
        QVERIFY(f().engine().thinking());
        const qint64 pid = f().engine().pid();
        if (action == QStringLiteral("a stone")) {
            click(10, 10);
        } else if (action == QStringLiteral("right click")) {
            click(0, 0, Qt::RightButton);
        } else if (action == QStringLiteral("Backspace")) {
            key(Qt::Key_Backspace);
        } else if (action == QStringLiteral("←")) {
            key(Qt::Key_Left);
        } else if (action == QStringLiteral("Home")) {
            key(Qt::Key_Home);
        } else if (action == QStringLiteral("↑")) {
            key(Qt::Key_Up);  // i9, the continuation before d12
        } else if (action == QStringLiteral("Ctrl+Z")) {
            key(Qt::Key_Z, Qt::ControlModifier);
        } else if (action == QStringLiteral("删除当前点")) {
            QTest::mouseClick(f().Command7, Qt::LeftButton);
        } else if (action == QStringLiteral("Ctrl+click on h8")) {
            testsupport::sendmouse(f(), QEvent::MouseMove, cellpoint(7, 7), Qt::NoButton);
            testsupport::sendmouse(f(), QEvent::MouseButtonPress, cellpoint(7, 7), Qt::LeftButton,
                                   Qt::ControlModifier);
        } else {
            sink.answer = ui::Answer::discard;
            QTest::mouseClick(f().Command1, Qt::LeftButton);
        }
        QVERIFY(!f().engine().running());
        QVERIFY(!f().engine().thinking());
        QVERIFY(pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0);
        noengineleft();
        QVERIFY2(!f().windowTitle().contains(QStringLiteral("引擎")),
                 qPrintable(f().windowTitle()));
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        // An answer shown goes with its position too (a stone first: the fake engine takes the
        // empty board for a position its modes name).
        fake();
        click(11, 11);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QVERIFY(f().windowTitle().contains(QStringLiteral("引擎评分")));
        QVERIFY(engineink() > 0);
        click(12, 12);
        QVERIFY2(!f().windowTitle().contains(QStringLiteral("引擎")),
                 qPrintable(f().windowTitle()));
        QCOMPARE(engineink(), 0);
    }

    // What does not move to another position leaves the engine at work and its answer comes:
    // storing a score, F2, typing a score, a click on a stone or off the board, the pointer's
    // tooltip.
    void otherActionsLeaveTheEngine() {
        testsupport::writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        fake(QStringLiteral("slow=400"));
        start();
        click(7, 7);
        key(Qt::Key_F5);
        f().HScroll1->setValue(70);
        QTest::mouseClick(f().Command5, Qt::LeftButton);
        key(Qt::Key_F2);
        f().Text1->setFocus();
        QTest::keyClicks(f().Text1, QStringLiteral("1"));
        f().setFocus();
        click(7, 7);                                                   // the stone: nothing
        testsupport::clickat(f(), QPoint(425, 5));                     // off the grid
        testsupport::clickat(f(), QPoint(420, 420), Qt::RightButton);  // off the grid
        QHelpEvent tip(QEvent::ToolTip, cellpoint(7, 7), f().mapToGlobal(cellpoint(7, 7)));
        qApp->notify(&f(), &tip);
        QVERIFY(f().engine().thinking());
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8"), true));
        QVERIFY(marked(8, 7));
        QCOMPARE(score(), 70);
    }

    // Esc stops the engine while it thinks, whatever has the focus (the text box too), and the
    // caption is as before; with nothing asked it does nothing.
    void escapeStops() {
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        fake(QStringLiteral("slow=3000"));
        start();
        click(7, 7);
        key(Qt::Key_Escape);
        QCOMPARE(f().windowTitle(), title());
        key(Qt::Key_F5);
        f().Text1->setFocus();
        QVERIFY(f().engine().running());
        key(Qt::Key_Escape);
        QVERIFY(!f().engine().running());
        noengineleft();
        QCOMPARE(f().windowTitle(), title());
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // The window's close, a signal that ends the editor, Esc and the engine's own end after its
    // answer stop the engine and what it started, in its group, in a session of its own or
    // detached as a daemon is, all ignoring SIGTERM: killed and reaped before the editor goes
    // on, and its folder removed.
    void endingStopsTheEngine_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("child");
        for (const char* end : {"close", "SIGTERM", "Esc", "answer"})
            for (const char* child : {"spawn", "setsid", "daemon"})
                QTest::addRow("%s, %s", end, child)
                    << QString::fromUtf8(end) << QString::fromUtf8(child);
    }
    void endingStopsTheEngine() {
        QFETCH(QString, end);
        QFETCH(QString, child);
        const std::filesystem::path where = dir->path() / "where";
        const bool answers = end == QStringLiteral("answer");
        fake((answers ? QStringLiteral("slow=500 ") : QStringLiteral("slow=5000 ")) + child +
             QStringLiteral(" where=") + QString::fromStdString(where.string()));
        // A minute a position: no deadline comes before the ending the row is about.
        setting(QStringLiteral("engine/time"), answers ? QVariant() : QVariant(60000));
        start();
        click(7, 7);
        key(Qt::Key_F5);
        QTRY_VERIFY(std::filesystem::exists(where));
        QTRY_VERIFY2(testsupport::processeswith(marker.toStdString()).size() == 2, marked());
        std::string folder;
        std::getline(std::ifstream(where), folder);
        QVERIFY(std::filesystem::is_directory(folder));
        if (end == QStringLiteral("close")) {
            sink.answer = ui::Answer::discard;  // h8 is a new move
            f().close();
            QVERIFY(!f().isVisible());
        } else if (end == QStringLiteral("SIGTERM")) {
            std::vector<int> quits;
            ui::Ending ending(f(), [&](int status) { quits.push_back(status); });
            ::raise(SIGTERM);
            QTRY_COMPARE(quits.size(), std::size_t{1});
        } else if (end == QStringLiteral("Esc")) {
            key(Qt::Key_Escape);
        } else {
            QVERIFY(settled());
            QTRY_VERIFY(!f().engine().running());
        }
        QVERIFY(!f().engine().running());
        noengineleft();
        QVERIFY2(!std::filesystem::exists(folder), folder.c_str());
    }

    // Under renju a black move onto a forbidden point loses at once: 0, and no engine is asked;
    // Shift+F5 stores the 0, and a stone played on past it is no position to ask about.
    void forbiddenMoveAsksNoEngine() {
        setting(QStringLiteral("engine/rule"), QStringLiteral("renju"));
        start();
        // h8 a1 j8 a2 i10 a3 i11 a5, then i8: a double three for black.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {7, 7}, {0, 14}, {9, 7}, {0, 13}, {8, 5}, {0, 12}, {8, 4}, {0, 10}, {8, 7}})
            click(x, y);
        key(Qt::Key_F5);
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 0（黑方禁手，已负）"), true));
        QVERIFY(!f().engine().running());
        key(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(score(), 0);
        click(0, 0);
        key(Qt::Key_F5);
        QVERIFY(!sink.boxes.empty());
        QCOMPARE(sink.boxes.back().text,
                 QStringLiteral("第 9 手（i8）是黑方的禁手（三三），按连珠规则黑方当即判负，对局到此"
                                "结束；之后的棋子不构成对局中的局面，所以没有请引擎评估。"));
        QVERIFY(!f().engine().running());
        setting(QStringLiteral("engine/rule"), QVariant());
    }

    // A position whose last move made five in a row is won: 100, and no engine is asked (none
    // needs to be set); Shift+F5 stores the 100. One played on past a five is none to ask about.
    void wonPositionAsksNoEngine() {
        start();
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {3, 7}, {3, 0}, {4, 7}, {5, 0}, {5, 7}, {7, 0}, {6, 7}, {9, 0}, {7, 7}})
            click(x, y);
        key(Qt::Key_F5);
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 100（五连，已胜）"), true));
        QVERIFY(!f().engine().running());
        key(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(score(), 100);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        // A stone played on past the five: no position of a game, so no engine is asked (and
        // none is set: the box says why, not that there is no engine).
        click(0, 0);
        key(Qt::Key_F5);
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        QCOMPARE(
            sink.boxes.back().text,
            QStringLiteral("第 9 手（h8）已经连成五子，对局到此结束；之后的棋子不构成对局中的局面，"
                           "所以没有请引擎评估。"));
        QVERIFY(!f().engine().running());
        QVERIFY2(!f().windowTitle().contains(QStringLiteral("引擎")),
                 qPrintable(f().windowTitle()));
    }

    // An engine without win rates, or with one that is none: its move is marked, the caption says
    // it has no score, and Shift+F5 says there is none to store and why, storing nothing.
    void noWinRate() {
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        fake(QStringLiteral("nowinrate"));
        start();
        click(7, 7);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎没有评分　最佳着法 i8")));
        QVERIFY(marked(8, 7));
        key(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        QCOMPARE(sink.boxes.back().text, ui::enginenoscore(""));
        QCOMPARE(score(), 50);
        QVERIFY(!f().unsaved());
        // A value that is no win rate is said as what it is.
        fake(QStringLiteral("winrate=1.5"));
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎没有评分　最佳着法 i8")));
        key(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(sink.boxes.size(), std::size_t{3});
        QCOMPARE(
            sink.boxes.back().text,
            QStringLiteral("引擎给出的胜率（INFO WINRATE）是“1.5”，不在 0 到 1 之间，不是胜率，"
                           "所以这个局面没有引擎评分可以存入。"));
        QCOMPARE(score(), 50);
    }

    // The limits come from the per-user settings (engine/time, engine/nodes), as eval's --time
    // and --nodes: an engine that takes 1.2 s answers within the default 1000 ms and its grace,
    // and is stopped at 100 ms and its grace; a value that does not read is said and nothing
    // starts.
    void limitsFromTheSettings() {
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        fake(QStringLiteral("slow=1200"));
        start();
        click(7, 7);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8")));
        setting(QStringLiteral("engine/time"), 100);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QVERIFY2(sink.boxes.back().text.contains(QStringLiteral("思考时间 100 毫秒")),
                 qPrintable(sink.boxes.back().text));
        // The fence's answer has the grace from the move on: a move at 1000 ms (within 100 ms
        // and the grace of 1025 ms) and ABOUT's answer 300 ms later is an answer.
        fake(QStringLiteral("slow=1000 slowabout=300"));
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8")));
        fake(QStringLiteral("slow=1200"));
        // The node limit reaches the engine with its 60 s a position, or the time also set.
        const std::filesystem::path told = dir->path() / "told";
        fake(QStringLiteral("told=") + QString::fromStdString(told.string()));
        for (const auto& [time, turn] : std::vector<std::pair<int, std::string>>{
                 {0, "INFO timeout_turn 60000"}, {300, "INFO timeout_turn 300"}}) {
            setting(QStringLiteral("engine/time"), time > 0 ? QVariant(time) : QVariant());
            setting(QStringLiteral("engine/nodes"), 5);
            std::filesystem::remove(told);
            key(Qt::Key_F5);
            QVERIFY(settled());
            QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8")));
            std::vector<std::string> lines;
            std::ifstream in(told);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            QVERIFY2(std::find(lines.begin(), lines.end(), turn) != lines.end(), turn.c_str());
            QVERIFY(std::find(lines.begin(), lines.end(), "INFO max_node 5") != lines.end());
        }
        setting(QStringLiteral("engine/nodes"), QVariant());
        fake(QStringLiteral("slow=1200"));
        for (const auto& [name, value] : std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("engine/time"), QStringLiteral("fast")},
                 {QStringLiteral("engine/time"), QStringLiteral("0")},
                 {QStringLiteral("engine/nodes"), QStringLiteral("-5")}}) {
            setting(QStringLiteral("engine/time"), QVariant());
            setting(name, value);
            const std::size_t boxes = sink.boxes.size();
            key(Qt::Key_F5);
            QCOMPARE(sink.boxes.size(), boxes + 1);
            QVERIFY2(sink.boxes.back().text.startsWith(
                         QStringLiteral("设置文件“%1”中“%2”的值“%3”无效")
                             .arg(QString::fromStdString(
                                      (config / "opening-editor" / "opening-editor.ini").string()),
                                  name, value)),
                     qPrintable(sink.boxes.back().text));
            QVERIFY(!f().engine().running());
            setting(name, QVariant());
        }
    }

    // After its answer the engine is sent END and has half a second to end; one that ignores END
    // and the end of its input is killed then, not at the deadline of its position.
    void lingeringEngineKilledAfterHalfASecond() {
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        fake(QStringLiteral("lingers"));
        start();
        click(7, 7);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(f().engine().running());
        QTRY_VERIFY_WITH_TIMEOUT(!f().engine().running(), 5000);
        QVERIFY2(clock.elapsed() >= 450 && clock.elapsed() < 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8")));
    }

    // The engine's line (INFO BESTLINE) is drawn over the board as translucent stones of the
    // side that plays each move, numbered on from the stones: on the window only, never into the
    // board's surface, which shows its mark alone. Esc and a move take the line away; an engine
    // that prints no line has only its move marked.
    void engineLineOverTheBoard() {
        testsupport::writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        fake();
        start();
        click(7, 7);
        click(8, 6);  // h8 i9, black to play: the fake engine's line is i8 (black), j8 (white)
        key(Qt::Key_F5);
        QVERIFY(settled());
        QVERIFY(marked(8, 7));
        const QImage shown = f().grab().toImage();
        const QImage& board = f().surface().image();
        QCOMPARE(shown.size(), board.size());
        QCOMPARE(lineat(shown, 8, 7), Ghost::black);
        QCOMPARE(lineat(shown, 9, 7), Ghost::white);
        QCOMPARE(lineat(board, 8, 7), Ghost::none);  // the surface holds the mark alone
        QCOMPARE(lineat(board, 9, 7), Ghost::none);
        QCOMPARE(differing(shown, board), (QSet<QPoint>{{8, 7}, {9, 7}}));

        key(Qt::Key_Escape);
        QCOMPARE(differing(f().grab().toImage(), f().surface().image()), QSet<QPoint>{});
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(lineat(f().grab().toImage(), 9, 7), Ghost::white);
        click(3, 3);  // a move: the line is about the position before
        QCOMPARE(differing(f().grab().toImage(), f().surface().image()), QSet<QPoint>{});

        fake(QStringLiteral("nowinrate"));  // prints neither a win rate nor a line
        key(Qt::Key_F5);
        QVERIFY(settled());
        QVERIFY(f().windowTitle().contains(QStringLiteral("最佳着法")));
        QCOMPARE(differing(f().grab().toImage(), f().surface().image()), QSet<QPoint>{});

        // White to play: the line starts with a white stone.
        fake();
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        click(3, 3);
        click(4, 4);  // h8 d12 e11
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(lineat(f().grab().toImage(), 8, 7), Ghost::white);
        QCOMPARE(lineat(f().grab().toImage(), 9, 7), Ghost::black);
    }

    // Ctrl+F5 adds the engine's move to the position asked about, as a click would: a new move
    // with the engine's score for the side that plays it (one change: Ctrl+Z takes it away, Ctrl+Y
    // brings it back), or the book's move followed with the score someone gave it kept; the line
    // under the board says which. With the engine's answer on the board it asks no engine again;
    // while the engine thinks it adds once the answer comes.
    void addTheEnginesMove_data() {
        QTest::addColumn<QString>("how");     // how Ctrl+F5 meets the engine
        QTest::addColumn<QString>("modes");   // the fake engine's
        QTest::addColumn<bool>("held");       // the book holds i8 below h8 i9 (score 40)
        QTest::addColumn<int>("expected");    // the score of i8 afterwards
        QTest::addColumn<QString>("status");  // the line under the board
        const QString added = QStringLiteral("加入了引擎的着法 i8，评分 25。Ctrl+Z 撤销。");
        QTest::newRow("new move") << "alone"
                                  << "" << false << 25 << added;
        QTest::newRow("after F5's answer") << "answered"
                                           << "" << false << 25 << added;
        QTest::newRow("while it thinks") << "thinking"
                                         << "slow=300" << false << 25 << added;
        QTest::newRow("no win rate: the bar's score")
            << "alone"
            << "nowinrate" << false << 70
            << QStringLiteral("加入了引擎的着法 i8；引擎没有评分，用了评分条的 70。Ctrl+Z 撤销。");
        QTest::newRow("the book's move")
            << "alone"
            << "" << true << 40
            << QStringLiteral("定式库已有引擎的着法 i8，保留了它的评分 40（引擎的评分 25）。");
        QTest::newRow("the book's move, no win rate")
            << "alone"
            << "nowinrate" << true << 40
            << QStringLiteral("定式库已有引擎的着法 i8，保留了它的评分 40。");
    }
    void addTheEnginesMove() {
        QFETCH(QString, how);
        QFETCH(QString, modes);
        QFETCH(bool, held);
        QFETCH(int, expected);
        QFETCH(QString, status);
        std::vector<testsupport::Line> lines = {{{7, 7, 50}, {8, 6, 60}}};
        if (held)
            lines.push_back({{7, 7, 50}, {8, 6, 60}, {8, 7, 40}});
        testsupport::writebook(lib(), lines);
        const std::filesystem::path log = dir->path() / "log";
        fake(modes + QStringLiteral(" log=") + QString::fromStdString(log.string()));
        start();
        click(7, 7);
        click(8, 6);  // h8 i9: the fake engine plays i8, its win rate for black 0.25
        f().HScroll1->setValue(70);
        if (how != QStringLiteral("alone")) {
            key(Qt::Key_F5);
            if (how == QStringLiteral("answered"))
                QVERIFY(settled());
            else
                QVERIFY(f().engine().thinking());
        }
        key(Qt::Key_F5, Qt::ControlModifier);
        if (how == QStringLiteral("thinking")) {
            QCOMPARE(f().windowTitle(),
                     title(QStringLiteral("引擎思考中…（答复后加入它的着法；Esc 停止）")));
        }
        QVERIFY(settled());
        QTRY_COMPARE(f().state().moveno, 4);
        QCOMPARE(f().state().board[8][7], 3);
        QCOMPARE(score(), expected);
        QCOMPARE(f().status(), status);
        QCOMPARE(f().windowTitle(), title(QString(), !held));  // the answer went with its position
        QCOMPARE(rowsin(log), std::size_t{1});                 // one question
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        key(Qt::Key_S, Qt::ControlModifier);
        core::EditorState saved;
        QVERIFY(!library::readbook(lib(), saved));
        QCOMPARE(testsupport::linesof(saved),
                 (std::vector<testsupport::Line>{
                     {{7, 7, 50}, {8, 6, 60}, {8, 7, static_cast<std::uint8_t>(expected)}}}));
        if (held)
            return;
        key(Qt::Key_Z, Qt::ControlModifier);  // one step takes the move out again
        QCOMPARE(f().state().moveno, 3);
        QCOMPARE(core::childat(f().state(), f().state().curnode, 8, 7), -1);
        key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f().state().moveno, 4);
        QCOMPARE(score(), expected);
    }

    // Ctrl+F5 where no move can be added changes nothing and says why: a won position (no engine
    // is asked), a position with 100 continuations, all 30 000 records in use. With the tables
    // full, the book's own move is still followed.
    void addRefusedSoundly_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("box");  // "": none, the move followed
        QTest::newRow("won") << "won"
                             << QStringLiteral("这个局面的最后一手已经连成五子，对局已经结束，"
                                               "没有着法可以加入定式库。");
        QTest::newRow("100 continuations")
            << "children"
            << QStringLiteral("这个局面已有 100 个后续着法，定式库放不下引擎的着法 i8，没有加入。");
        QTest::newRow("30 000 records")
            << "records"
            << QStringLiteral("定式库的 30000 个节点已经用完，放不下引擎的着法 i8，没有加入。"
                              "可以先删除不需要的着法，写入定式库后再重新读取。");
        QTest::newRow("30 000 records, the book's move") << "records held" << QString();
    }
    void addRefusedSoundly() {
        QFETCH(QString, fixture);
        QFETCH(QString, box);
        std::vector<testsupport::Line> lines = {{{7, 7, 50}}};
        if (fixture == QStringLiteral("children")) {
            // 100 continuations of h8, none of them i8 (packed points from a1 on).
            lines.clear();
            for (int cell = 0; static_cast<int>(lines.size()) < core::maxchildren; ++cell) {
                const library::Cell c = library::unpackpoint(static_cast<std::uint8_t>(cell));
                if ((c.x != 7 || c.y != 7) && (c.x != 8 || c.y != 7))
                    lines.push_back(
                        {{7, 7, 50},
                         {static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 50}});
            }
        }
        if (fixture == QStringLiteral("records held"))
            lines.push_back({{7, 7, 50}, {8, 7, 30}});
        testsupport::writebook(lib(), lines);
        fake();
        start();
        if (fixture == QStringLiteral("won")) {
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                     {3, 7}, {3, 0}, {4, 7}, {5, 0}, {5, 7}, {7, 0}, {6, 7}, {9, 0}, {7, 7}})
                click(x, y);
        } else {
            click(7, 7);  // h8: the fake engine plays i8
        }
        key(Qt::Key_S, Qt::ControlModifier);  // the unsaved marker of the won line goes
        if (fixture.startsWith(QStringLiteral("records")))
            f().state().nodecount = core::maxnodes;
        const std::vector<testsupport::Line> before = testsupport::linesof(f().state());
        const int moveno = f().state().moveno;
        key(Qt::Key_F5, Qt::ControlModifier);
        QVERIFY(settled());
        if (box.isEmpty()) {
            QCOMPARE(sink.boxes.size(), std::size_t{1});
            QCOMPARE(f().state().moveno, moveno + 1);
            QCOMPARE(score(), 30);
        } else {
            QCOMPARE(sink.boxes.size(), std::size_t{2});
            QCOMPARE(sink.boxes.back().text, box);
            QCOMPARE(f().state().moveno, moveno);
            QVERIFY(f().status().isEmpty());
        }
        QCOMPARE(testsupport::linesof(f().state()), before);
        QVERIFY(!f().unsaved());
        if (fixture == QStringLiteral("won"))
            QVERIFY(!f().engine().running());
    }

    // The real engine (Rapfi, built by the test-engine target) under a node limit answers the
    // window as it answers opening-book eval with --nodes: the same score and move, the move
    // marked; Shift+F5 stores that score.
    void realEngine() {
        const QString rapfi = QStringLiteral(OPENING_TEST_ENGINE);
        if (!QFileInfo(rapfi).isExecutable())
            QSKIP("skipped: no engine");
        QProcess eval;
        eval.start(QStringLiteral(OPENING_BOOK_EXE),
                   {QStringLiteral("eval"), QStringLiteral("--engine"), rapfi,
                    QStringLiteral("--nodes"), QStringLiteral("20000"),
                    QStringLiteral("h8 i7 h7")});
        QVERIFY(eval.waitForFinished(60000));
        const QString row = QString::fromUtf8(eval.readAllStandardOutput());
        const QRegularExpressionMatch said =
            QRegularExpression(QStringLiteral("^engine (\\d+)  best ([a-o])(\\d+)  ")).match(row);
        QVERIFY2(said.hasMatch(), qPrintable(row));
        const int w = said.captured(1).toInt();
        const int bx = said.captured(2).at(0).unicode() - u'a';
        const int by = core::boardsize - said.captured(3).toInt();

        useengine(testsupport::quoted(rapfi));
        setting(QStringLiteral("engine/nodes"), 20000);
        start();
        click(7, 7);
        click(8, 8);
        click(7, 8);  // h8 i7 h7
        key(Qt::Key_F5);
        QVERIFY(settled(60000));
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 %1　最佳着法 %2%3")
                                              .arg(w)
                                              .arg(said.captured(2), said.captured(3)),
                                          true));
        QVERIFY(marked(bx, by));
        // Its line, as eval prints it, over the board: white plays first after h8 i7 h7.
        const QStringList cells =
            row.section(QStringLiteral("  line "), 1).trimmed().split(QLatin1Char(' '));
        QVERIFY2(cells.size() >= 2, qPrintable(row));
        const QImage shown = f().grab().toImage();
        QSet<QPoint> drawn;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QPoint cell(cells[i].at(0).unicode() - u'a',
                              core::boardsize - cells[i].mid(1).toInt());
            drawn.insert(cell);
            QCOMPARE(lineat(shown, cell.x(), cell.y()), i % 2 == 0 ? Ghost::white : Ghost::black);
        }
        QCOMPARE(differing(shown, f().surface().image()), drawn);
        key(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(score(), w);
        QTRY_VERIFY(!f().engine().running());
        // Ctrl+F5 adds that move, scored for white, who plays it: the win rate for the side to
        // move, so 100 - W but for the rounding of each.
        key(Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(f().state().moveno, 5);
        QCOMPARE(f().state().board[bx][by], 4);
        QVERIFY2(std::abs(score() - (100 - w)) <= 1, qPrintable(QString::number(score())));
    }
};

QTEST_MAIN(EngineKeysTest)
#include "engine_keys_test.moc"
