// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's settings in the window (F6): the dialog shows the setting file as opening-book
// reads it, checks what it holds as the tool would, and writes it so that opening-book eval and
// the window's F5 ask the engine it names under its limits and rule; the rest of what a user
// wrote in the file stays as it was.

#include "ui/engine_dialog.h"

#include "support/book_support.h"
#include "support/engine_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include <fstream>
#include <functional>

class EngineDialogTest : public QObject, public testsupport::EngineWindow {
    Q_OBJECT

    // Presses F6 and, once the dialog is open, does act with it; a dialog that act leaves open
    // is closed with 取消.
    void withdialog(const std::function<void(ui::EngineDialog&)>& act) {
        bool met = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<ui::EngineDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || met)
                return;
            met = true;
            poll.stop();
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start();
        key(Qt::Key_F6);
        QVERIFY(met);
        QVERIFY(QTest::qWaitForWindowActive(&f()));
    }
    QByteArray settingtext() {
        return QByteArray::fromStdString(testsupport::slurpfile(settingfile().string()));
    }
    void writesetting(const std::string& text) {
        std::filesystem::create_directories(settingfile().parent_path());
        std::ofstream(settingfile(), std::ios::binary) << text;
    }
    QVariant windowsetting(const QString& key) {
        QSettings s(
            QString::fromStdString((config / "opening-editor" / "opening-editor.ini").string()),
            QSettings::IniFormat);
        return s.value(key);
    }
    // The lines the fake engine was told (its told= mode), then forgotten.
    std::vector<std::string> told(const std::filesystem::path& file) {
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::filesystem::remove(file);
        return lines;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The fake engine copied into a folder whose name has a blank.
    std::filesystem::path fakecopy() {
        const std::filesystem::path folder = dir->path() / "my engines";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(FAKE_ENGINE, folder / "pbrain-fake",
                                   std::filesystem::copy_options::overwrite_existing);
        return folder / "pbrain-fake";
    }

private Q_SLOTS:
    void initTestCase() { setup(); }
    void init() { begin(); }
    void cleanup() { end(); }

    // A new user's way: F6, the program chosen in the file dialog (the folder's blank quoted),
    // arguments typed after it, a node limit and renju. The setting file holds exactly that, the
    // window's own rule is renju, and opening-book eval then asks that engine under those limits
    // and that rule, as F5 does.
    void dialogWritesWhatTheToolUses() {
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        const std::filesystem::path program = fakecopy();
        const std::filesystem::path heard = dir->path() / "told";
        sink.program = program;
        start();
        click(7, 7);
        withdialog([&](ui::EngineDialog& d) {
            QCOMPARE(d.command->text(), QString());
            QVERIFY(d.bytime->isChecked());
            QCOMPARE(d.time->text(), QStringLiteral("1000"));
            QCOMPARE(d.rule->currentIndex(), 0);
            QVERIFY(d.note->text().isEmpty());
            QTest::mouseClick(d.choose, Qt::LeftButton);
            QCOMPARE(d.command->text(),
                     QStringLiteral("'%1'").arg(QString::fromStdString(program.string())));
            d.command->end(false);
            QTest::keyClicks(d.command, QStringLiteral(" told=%1 marker=%2")
                                            .arg(QString::fromStdString(heard.string()), marker));
            QTest::keyClicks(d.nodes, QStringLiteral("5"));
            QVERIFY(d.bynodes->isChecked());
            d.rule->setCurrentIndex(2);
            QTest::mouseClick(d.ok, Qt::LeftButton);
            QVERIFY2(!d.isVisible(), qPrintable(d.problem->text()));
        });
        QCOMPARE(sink.programdialogs,
                 std::vector<std::filesystem::path>{QDir::homePath().toStdString()});
        QCOMPARE(settingtext(),
                 QByteArray::fromStdString("'" + program.string() + "' told=" + heard.string() +
                                           " marker=" + marker.toStdString() +
                                           "\nnodes = 5\nrule = renju\n"));
        QCOMPARE(windowsetting(QStringLiteral("engine/rule")).toString(), QStringLiteral("renju"));

        QProcess eval;
        eval.start(QStringLiteral(OPENING_BOOK_EXE),
                   {QStringLiteral("eval"), QStringLiteral("h8")});
        QVERIFY(eval.waitForFinished(20000));
        QCOMPARE(eval.exitCode(), 0);
        QCOMPARE(eval.readAllStandardOutput(),
                 QByteArray("engine 85  best i8  line i8 j8  rule renju\n"));
        const std::vector<std::string> tool = told(heard);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎评分 85　最佳着法 i8")));
        QTRY_VERIFY(!f().engine().running());
        for (const auto& lines : {tool, told(heard)}) {
            QVERIFY(has(lines, "INFO max_node 5"));
            QVERIFY(has(lines, "INFO timeout_turn 60000"));
            QVERIFY(has(lines, "INFO rule 4"));
        }
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // What cannot be used is said in the dialog, which stays open, and nothing is written: a
    // program that is not there, a folder, a file without execute permission, a name not on
    // PATH, a command that does not split or names no program, a limit out of its range, a
    // setting file that may not be written.
    void dialogRefusesWhatCannotRun_data() {
        QTest::addColumn<QString>("command");  // @: the test's folder
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("nodes");    // "": the time is the limit
        QTest::addColumn<bool>("readonly");    // the setting file's permission bits
        QTest::addColumn<QString>("problem");  // @: the test's folder, $: the setting file
        QTest::newRow("missing") << "@/none/pbrain"
                                 << "1000"
                                 << "" << false
                                 << QStringLiteral(
                                        "无法启动“@/none/pbrain”：文件或文件夹不存在。没有保存。");
        QTest::newRow("a folder") << "@"
                                  << "1000"
                                  << "" << false
                                  << QStringLiteral("“@”是一个文件夹，不是程序。没有保存。");
        QTest::newRow("not executable")
            << "'@/my engines/plain' x"
            << "1000"
            << "" << false
            << QStringLiteral("“@/my engines/plain”不能执行（没有执行权限）。没有保存。");
        QTest::newRow("not on PATH")
            << "no-such-engine-here"
            << "1000"
            << "" << false
            << QStringLiteral("PATH 的文件夹中没有程序“no-such-engine-here”。没有保存。");
        QTest::newRow("open quote")
            << "'@/my engines/pbrain-fake"
            << "1000"
            << "" << false
            << QStringLiteral(
                   "命令无法拆分成程序和参数：第 1 个字符处的引号（'）没有闭合。没有保存。");
        QTest::newRow("no program")
            << "'' x"
            << "1000"
            << "" << false << QStringLiteral("命令没有写出程序。没有保存。");
        QTest::newRow("time 0") << "'@/my engines/pbrain-fake'"
                                << "0"
                                << "" << false
                                << QStringLiteral(
                                       "思考时间“0”不是 1 到 86400000 之间的整数毫秒。没有保存。");
        QTest::newRow("nodes too many")
            << "'@/my engines/pbrain-fake'"
            << "1000"
            << "1125899906842625" << false
            << QStringLiteral(
                   "节点数“1125899906842625”不是 1 到 1125899906842624 之间的整数。没有保存。");
        QTest::newRow("read-only setting file")
            << "'@/my engines/pbrain-fake'"
            << "1000"
            << "" << true << QStringLiteral("设置文件“$”是只读的，它的权限不允许写入。没有保存。");
    }
    void dialogRefusesWhatCannotRun() {
        QFETCH(QString, command);
        QFETCH(QString, time);
        QFETCH(QString, nodes);
        QFETCH(bool, readonly);
        QFETCH(QString, problem);
        const QString folder = QString::fromStdString(dir->path().string());
        fakecopy();
        std::ofstream(dir->path() / "my engines/plain") << "#!/bin/sh\n";
        const std::string before = "# mine\nengine-of-before\n";
        writesetting(before);
        if (readonly)
            ::chmod(settingfile().c_str(), 0444);
        start();
        withdialog([&](ui::EngineDialog& d) {
            d.command->setText(QString(command).replace(QLatin1Char('@'), folder));
            d.time->setText(time);
            if (!nodes.isEmpty()) {
                d.nodes->setText(nodes);
                d.bynodes->setChecked(true);
            }
            d.rule->setCurrentIndex(2);
            QTest::mouseClick(d.ok, Qt::LeftButton);
            QVERIFY(d.isVisible());
            const QString words =
                QString(problem)
                    .replace(QLatin1Char('@'), folder)
                    .replace(QLatin1Char('$'), QString::fromStdString(settingfile().string()));
            QCOMPARE(d.problem->text(), words);
        });
        QCOMPARE(settingtext(), QByteArray::fromStdString(before));
        QVERIFY(!windowsetting(QStringLiteral("engine/rule")).isValid());
    }

    // The dialog shows the file as the tool reads it and changes only what the user changed:
    // remarks, blank lines and settings left alone stay as written, a changed setting is
    // written on its own line, a new program replaces the command's lines with one; 取消
    // writes nothing.
    void dialogKeepsWhatTheUserWrote() {
        const std::filesystem::path program = fakecopy();
        const std::string command =
            "'" + std::string(FAKE_ENGINE) + "' marker=" + marker.toStdString();
        const std::string file =
            "\xEF\xBB\xBF# my engine\r\n" + command +
            "\r\n  nowinrate\r\n\r\ntime=500\r\n# the rule\r\nrule = standard\r\n";
        writesetting(file);
        start();
        withdialog([&](ui::EngineDialog& d) {
            QCOMPARE(d.command->text(), QString::fromStdString(command + "    nowinrate"));
            QCOMPARE(d.time->text(), QStringLiteral("500"));
            QVERIFY(d.bytime->isChecked());
            QCOMPARE(d.rule->currentIndex(), 1);
            d.rule->setCurrentIndex(0);
            d.reject();
        });
        QCOMPARE(settingtext(), QByteArray::fromStdString(file));

        withdialog([&](ui::EngineDialog& d) {
            d.rule->setCurrentIndex(2);
            QTest::mouseClick(d.ok, Qt::LeftButton);
        });
        std::string expected = file;
        expected.replace(expected.find("rule = standard"), 15, "rule = renju");
        QCOMPARE(settingtext(), QByteArray::fromStdString(expected));

        withdialog([&](ui::EngineDialog& d) {
            d.time->setText(QStringLiteral("700"));
            QTest::mouseClick(d.ok, Qt::LeftButton);
        });
        expected.replace(expected.find("time=500"), 8, "time = 700");
        QCOMPARE(settingtext(), QByteArray::fromStdString(expected));

        sink.program = program;
        withdialog([&](ui::EngineDialog& d) {
            QTest::mouseClick(d.choose, Qt::LeftButton);
            QTest::mouseClick(d.ok, Qt::LeftButton);
        });
        QCOMPARE(sink.programdialogs.back(), std::filesystem::path(FAKE_ENGINE).parent_path());
        QCOMPARE(settingtext(),
                 QByteArray::fromStdString(
                     "\xEF\xBB\xBF# my engine\r\n'" + program.string() +
                     "' marker=" + marker.toStdString() +
                     "    nowinrate\r\n\r\ntime = 700\r\n# the rule\r\nrule = renju\r\n"));
        // F5 asks it, and the rule goes to the window's own settings too.
        click(7, 7);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QCOMPARE(f().windowTitle(), title(QStringLiteral("引擎没有评分　最佳着法 i8"), true));
        QCOMPARE(windowsetting(QStringLiteral("engine/rule")).toString(), QStringLiteral("renju"));
    }

    // The limits the window used before the dialog (engine/time, engine/nodes of its own
    // settings) are what it shows; 确定 moves them into the setting file, which F5 then uses,
    // and takes them out of the window's settings. A node limit chosen in the dialog gives the
    // engine 60 s a position, as the dialog says, and a time chosen takes the node limit away.
    void windowLimitsMoveToTheFile() {
        const std::filesystem::path heard = dir->path() / "told";
        fake(QStringLiteral("told=") + QString::fromStdString(heard.string()));
        setting(QStringLiteral("engine/time"), 300);
        start();
        click(7, 7);
        withdialog([&](ui::EngineDialog& d) {
            QCOMPARE(d.time->text(), QStringLiteral("300"));
            QVERIFY(d.note->text().contains(QStringLiteral("OPENING_ENGINE")));
            QTest::mouseClick(d.ok, Qt::LeftButton);
        });
        QCOMPARE(settingtext(), QByteArray("time = 300\n"));
        QVERIFY(!windowsetting(QStringLiteral("engine/time")).isValid());
        QCOMPARE(windowsetting(QStringLiteral("engine/rule")).toString(),
                 QStringLiteral("freestyle"));
        key(Qt::Key_F5);
        QVERIFY(settled());
        QVERIFY(has(told(heard), "INFO timeout_turn 300"));

        for (const auto& [choice, file, lines] :
             std::vector<std::tuple<QString, std::string, std::vector<std::string>>>{
                 {QStringLiteral("nodes"),
                  "nodes = 40\n",
                  {"INFO timeout_turn 60000", "INFO max_node 40"}},
                 {QStringLiteral("time"), "", {"INFO timeout_turn 1000"}}}) {
            withdialog([&](ui::EngineDialog& d) {
                if (choice == QStringLiteral("nodes")) {
                    QTest::keyClicks(d.nodes, QStringLiteral("40"));
                } else {
                    d.time->clear();
                    QTest::keyClicks(d.time, QStringLiteral("1000"));
                }
                QTest::mouseClick(d.ok, Qt::LeftButton);
            });
            QCOMPARE(settingtext(), QByteArray::fromStdString(file));
            key(Qt::Key_F5);
            QVERIFY(settled());
            const std::vector<std::string> heardnow = told(heard);
            for (const std::string& line : lines)
                QVERIFY2(has(heardnow, line), line.c_str());
            QCOMPARE(has(heardnow, "INFO max_node 40"), choice == QStringLiteral("nodes"));
        }
    }

    // The window's rule, as the board judges and F5 tells it: the book's own (its notes file's
    // settings line) first, then the window's engine/rule, then the setting file's, else none
    // (freestyle, told to nobody). A notes file that cannot be read names no rule.
    void windowRuleOrder_data() {
        QTest::addColumn<QString>("notes");    // the book's notes file; "" for none
        QTest::addColumn<QString>("window");   // engine/rule; "" for none
        QTest::addColumn<QString>("file");     // the setting file's rule line; "" for none
        QTest::addColumn<int>("rule");         // core::Rule the window plays by
        QTest::addColumn<QString>("told");     // the INFO rule F5 sends; "" for none
        const auto renju = static_cast<int>(core::Rule::renju);
        const auto standard = static_cast<int>(core::Rule::standard);
        const auto freestyle = static_cast<int>(core::Rule::freestyle);
        QTest::newRow("the book's before both") << "settings rule=renju\n" << "standard"
                                                << "rule = standard\n" << renju << "INFO rule 4";
        QTest::newRow("the book's freestyle before renju")
            << "settings rule=freestyle\n" << "renju" << "" << freestyle << "INFO rule 0";
        QTest::newRow("notes without a rule") << "[h8]\n> a comment\n" << "renju"
                                              << "rule = standard\n" << renju << "INFO rule 4";
        QTest::newRow("no notes, the setting file's")
            << "" << "" << "rule = standard\n" << standard << "INFO rule 1";
        QTest::newRow("none at all") << "" << "" << "" << freestyle << "";
        QTest::newRow("unreadable notes") << "settings rule=gomoku\n" << "standard" << ""
                                          << standard << "INFO rule 1";
    }
    void windowRuleOrder() {
        QFETCH(QString, notes);
        QFETCH(QString, window);
        QFETCH(QString, file);
        QFETCH(int, rule);
        QFETCH(QString, told);
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        if (!notes.isEmpty())
            std::ofstream(dir->path() / "Opening.lib.notes") << notes.toStdString();
        setting(QStringLiteral("engine/rule"), window.isEmpty() ? QVariant() : QVariant(window));
        writesetting(file.toStdString());
        const std::filesystem::path heard = dir->path() / "told";
        fake(QStringLiteral("told=") + QString::fromStdString(heard.string()));
        start();
        QCOMPARE(static_cast<int>(f().rule()), rule);
        QCOMPARE(static_cast<int>(f().board().rule()), rule);
        click(7, 7);
        key(Qt::Key_F5);
        QVERIFY(settled());
        QTRY_VERIFY(!f().engine().running());
        std::vector<std::string> rules;
        for (const std::string& line : this->told(heard))
            if (line.starts_with("INFO rule"))
                rules.push_back(line);
        QCOMPARE(rules.empty(), told.isEmpty());
        for (const std::string& line : rules)
            QCOMPARE(QString::fromStdString(line), told);
    }

    // F6 on a book whose notes name its rule shows that rule and says whose it is; another rule
    // chosen there is written to the book's notes file at once (its comments kept, the caption
    // not unsaved), the board and F5 take it, and the settings' rule for other books stays.
    void dialogSetsTheBooksRule() {
        testsupport::writebook(lib(), {{{7, 7, 50}}});
        const std::filesystem::path notesfile = dir->path() / "Opening.lib.notes";
        std::ofstream(notesfile) << "settings rule=renju\n\n[h8]\n> the first move\n";
        setting(QStringLiteral("engine/rule"), QStringLiteral("freestyle"));
        writesetting("rule = freestyle\n");
        start();
        QCOMPARE(f().rule(), core::Rule::renju);
        withdialog([&](ui::EngineDialog& d) {
            QCOMPARE(d.rule->currentIndex(), 2);
            QVERIFY(d.note->text().contains(QStringLiteral("这个定式库的注释文件规定了它的规则")));
            d.rule->setCurrentIndex(1);
            QTest::mouseClick(d.ok, Qt::LeftButton);
            QVERIFY2(!d.isVisible(), qPrintable(d.problem->text()));
        });
        const std::string written = testsupport::slurpfile(notesfile.string());
        QVERIFY2(written.find("settings rule=standard\n") != std::string::npos, written.c_str());
        QVERIFY2(written.find("[h8]\n> the first move\n") != std::string::npos, written.c_str());
        QCOMPARE(f().rule(), core::Rule::standard);
        QCOMPARE(f().board().rule(), core::Rule::standard);
        QVERIFY(!f().unsaved());
        QCOMPARE(windowsetting(QStringLiteral("engine/rule")).toString(),
                 QStringLiteral("freestyle"));
        QCOMPARE(settingtext(), QByteArray("rule = freestyle\n"));
        // The same rule again writes nothing; a window made after reads the book's new rule.
        const auto stamp = std::filesystem::last_write_time(notesfile);
        withdialog([&](ui::EngineDialog& d) {
            QCOMPARE(d.rule->currentIndex(), 1);
            QTest::mouseClick(d.ok, Qt::LeftButton);
        });
        QCOMPARE(testsupport::slurpfile(notesfile.string()), written);
        QCOMPARE(std::filesystem::last_write_time(notesfile), stamp);
        form.reset();
        start();
        QCOMPARE(f().rule(), core::Rule::standard);
    }

    // A setting line that does not read is said where it is used (F5, opening-book) and in the
    // dialog, whose 确定 writes it anew.
    void badSettingLineSaid() {
        writesetting("'" + std::string(FAKE_ENGINE) + "'\ntime = fast\n");
        start();
        click(7, 7);
        key(Qt::Key_F5);
        const QString words =
            QStringLiteral("引擎的设置文件“%1”第 2 行把 time 设为“fast”，而这不是 1 "
                           "到 86400000 之间的毫秒数。按 F6 可以重新设置。")
                .arg(QString::fromStdString(settingfile().string()));
        QCOMPARE(sink.boxes.back().text, words);
        QVERIFY(!f().engine().running());
        QProcess eval;
        eval.start(QStringLiteral(OPENING_BOOK_EXE),
                   {QStringLiteral("eval"), QStringLiteral("h8")});
        QVERIFY(eval.waitForFinished(20000));
        QCOMPARE(eval.exitCode(), 1);
        QCOMPARE(
            QString::fromUtf8(eval.readAllStandardError()),
            QStringLiteral("opening-book: line 2 of the engine's setting file \"%1\" sets time "
                           "to \"fast\", which is no number of milliseconds from 1 to "
                           "86400000\n")
                .arg(QString::fromStdString(settingfile().string())));
        withdialog([&](ui::EngineDialog& d) {
            QCOMPARE(d.note->text(), words);
            QCOMPARE(d.time->text(), QStringLiteral("1000"));
            QTest::mouseClick(d.ok, Qt::LeftButton);
        });
        QCOMPARE(settingtext(), QByteArray::fromStdString("'" + std::string(FAKE_ENGINE) + "'\n"));
    }
};

QTEST_MAIN(EngineDialogTest)
#include "engine_dialog_test.moc"
