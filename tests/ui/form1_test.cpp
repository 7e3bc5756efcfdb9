// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window: controls and their layout, start-up, the score controls, the mouse on the
// board, and what the window says when a load, a save or a stone cannot be done.

#include "board/board_geometry.h"
#include "core/five.h"
#include "core/rules.h"
#include "core/tree_walk.h"
#include "library/disk/book_file.h"
#include "library/exchange/book_sgf.h"
#include "ui/ending.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/picture_command.h"
#include "ui/startup.h"
#include "ui/words.h"

#include "support/book_support.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "support/window_support.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>

// The library's unlink goes through the test (the linker's --wrap), so that a save can be made to
// fail removing a temporary file after it has replaced the book.
// Its fsync too, so that a second signal can arrive while unsaved work is being written.
// And its flock, so that the folder can be one whose file system does not lock.
extern "C" int __real_unlink(const char* path);
extern "C" int __real_fsync(int fd);
extern "C" int __real_flock(int fd, int operation);
namespace seam {
std::function<int(const char*)> unlink;
std::function<void()> fsync;
bool nolocks = false;
}  // namespace seam
extern "C" int __wrap_flock(int fd, int operation) {
    if (seam::nolocks) {
        errno = ENOLCK;
        return -1;
    }
    return __real_flock(fd, operation);
}
extern "C" int __wrap_unlink(const char* path) {
    return seam::unlink ? seam::unlink(path) : __real_unlink(path);
}
extern "C" int __wrap_fsync(int fd) {
    if (seam::fsync)
        seam::fsync();
    return __real_fsync(fd);
}

namespace {

using testsupport::Box;
using testsupport::cellpoint;
using testsupport::Recorder;
using testsupport::writebook;

}  // namespace

class Form1Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TempDir> dir;
    QWidget* window = nullptr;
    Recorder sink{&window};
    std::unique_ptr<ui::Form1> form;
    QString home;
    testsupport::TempDir configdir;
    std::filesystem::path config = configdir.path() / "config";

    ui::Form1& f() { return *form; }
    // The surface's colour at a logical pixel, whatever the scale.
    QRgb pixelat(const QPoint& logical) {
        const QImage& image = f().surface().image();
        return image.pixel(logical * image.devicePixelRatio());
    }
    std::filesystem::path lib() const { return dir->path() / "Opening.lib"; }

    // A new window over the book in the test's folder, started and shown.
    void start(bool show = true) {
        form = std::make_unique<ui::Form1>(&sink);
        window = form.get();
        f().startup();
        if (show) {
            f().showstarted();
            QVERIFY(QTest::qWaitForWindowExposed(&f()));
        }
    }
    // Mouse events straight to the window, as the windowing system delivers them: a move, then
    // a press and a release where the pointer is.
    void send(QEvent::Type type, const QPoint& at, Qt::MouseButton button,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        testsupport::sendmouse(f(), type, at, button, modifiers);
    }
    void move(const QPoint& at) { send(QEvent::MouseMove, at, Qt::NoButton); }
    void press(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
        send(QEvent::MouseButtonPress, at, button);
        send(QEvent::MouseButtonRelease, at, button);
    }
    void click(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
        testsupport::clickat(f(), at, button);
    }
    // A left press with Ctrl held, after the pointer moved there.
    void ctrlclick(const QPoint& at) {
        move(at);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::ControlModifier);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::ControlModifier);
    }
    // The tooltip a rest of the pointer at `at` brings up; empty when it brings up none.
    QString tipat(const QPoint& at) {
        QHelpEvent event(QEvent::ToolTip, at, f().mapToGlobal(at));
        qApp->notify(&f(), &event);
        return event.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // The caption naming the book in the test's folder, and with the unsaved marker.
    QString caption(bool unsaved) const {
        return ui::Form1::caption() +
               ui::bookcaption(std::filesystem::absolute(lib()), qgetenv("HOME").toStdString()) +
               (unsaved ? QStringLiteral(" *") : QString());
    }
    // A key as the keyboard sends it: to the widget with the focus, or the window when none has.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        testsupport::keyto(f(), k, modifiers);
    }
    void ctrlz() { key(Qt::Key_Z, Qt::ControlModifier); }
    // A control by its design name, or the window itself as "board".
    QWidget* control(const QString& name) {
        const std::map<QString, QWidget*> controls = {{QStringLiteral("board"), &f()},
                                                      {QStringLiteral("Label1"), f().Label1},
                                                      {QStringLiteral("Text1"), f().Text1},
                                                      {QStringLiteral("Command5"), f().Command5},
                                                      {QStringLiteral("HScroll1"), f().HScroll1},
                                                      {QStringLiteral("Command7"), f().Command7},
                                                      {QStringLiteral("Command1"), f().Command1},
                                                      {QStringLiteral("Command2"), f().Command2},
                                                      {QStringLiteral("Command3"), f().Command3}};
        return controls.at(name);
    }
    // The position and the tree, to see that a key changed nothing.
    struct Snapshot {
        std::vector<testsupport::Line> lines;
        int moveno;
        int curnode;
        int nodecount;
        std::vector<int> board;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        const core::EditorState& s = f().state();
        Snapshot shot{testsupport::linesof(s), s.moveno, s.curnode, s.nodecount, {}};
        for (const auto& column : s.board)
            shot.board.insert(shot.board.end(), column.begin(), column.end());
        return shot;
    }

    // The stones on the board in move order, as dump writes cells, each checked against its
    // number on the board.
    QString stonesshown() {
        QStringList shown;
        for (int k = 1; k < f().state().moveno; ++k) {
            const core::histentry h = f().state().movehist[static_cast<std::size_t>(k)];
            if (f().state().board[h.x][h.y] != k)
                return QStringLiteral("stone %1 is not on its cell").arg(k);
            shown << QStringLiteral("%1%2").arg(QChar(u'a' + h.x)).arg(15 - h.y);
        }
        return shown.join(u' ');
    }

    // The files beside the book whose names begin with prefix.
    std::vector<std::string> named(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& name : testsupport::entries(dir->path()))
            if (name.starts_with(prefix))
                found.push_back(name);
        return found;
    }
    // What ends the window: "退出", the close button (the window system's close event, as a
    // window manager sends it), or a read of the book ("读取澜枰定式库").
    void act(const QString& action) {
        if (action == QStringLiteral("退出")) {
            QTest::mouseClick(f().Command3, Qt::LeftButton);
        } else if (action == QStringLiteral("close button")) {
            QCloseEvent event;
            QSpontaneKeyEvent::setSpontaneous(&event);
            qApp->notify(f().windowHandle(), &event);
        } else {
            QTest::mouseClick(f().Command1, Qt::LeftButton);
        }
    }

    // What a real box showed while `show` ran it, answered by pressing `press`: a button's text,
    // "Escape", "Enter" or "close". Noted while the box is open and checked once it is closed: a
    // failed check inside would leave the box open.
    struct BoxSeen {
        QString title, text, defaultbutton;
        QStringList buttons;  // sorted
        QMessageBox::Icon icon;
        int width;
        bool windowvisible;  // whether `watched` was visible then
    };
    std::optional<BoxSeen> answerbox(const QString& press, const std::function<void()>& show,
                                     const QWidget* watched = nullptr) {
        std::optional<BoxSeen> seen;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || seen)
                return;
            seen = BoxSeen{box->windowTitle(),
                           box->text(),
                           box->defaultButton() ? box->defaultButton()->text() : QString(),
                           {},
                           box->icon(),
                           box->width(),
                           watched != nullptr && watched->isVisible()};
            for (QAbstractButton* b : box->buttons())
                seen->buttons << b->text();
            seen->buttons.sort();
            if (press == QStringLiteral("Escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else if (press == QStringLiteral("Enter")) {
                QTest::keyClick(box, Qt::Key_Return);
            } else if (press == QStringLiteral("close")) {
                box->close();
            } else {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == press)
                        b->click();
            }
            if (QApplication::activeModalWidget() == box)
                box->done(0);  // never leave the test waiting
        });
        poll.start();
        show();
        poll.stop();
        return seen;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(ui::usewindowcatalog());
        home = QDir::currentPath();
        // The per-user settings (the scores view) in a folder of the test's own; Qt takes the
        // folder once, at the first use of settings.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
        QVERIFY2(ui::installqttranslation(),
                 "Qt's Chinese translation is missing (qt6-translations-l10n, which "
                 "scripts/setup.sh installs)");
    }
    void init() {
        std::filesystem::remove_all(config);  // every test starts with the view off
        dir = std::make_unique<testsupport::TempDir>();
        QDir::setCurrent(QString::fromStdString(dir->path().string()));
        sink.clear();
    }
    void cleanup() {
        form.reset();
        window = nullptr;
        QDir::setCurrent(home);
        dir.reset();
    }

    // Every control at its place, with its caption; pixels are twips / 15.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label1") << "Label1" << QRect(436, 14, 49, 17) << QStringLiteral("着法评分");
        QTest::newRow("Text1") << "Text1" << QRect(486, 11, 25, 18) << QStringLiteral("50");
        QTest::newRow("Command5") << "Command5" << QRect(516, 10, 107, 21)
                                  << QStringLiteral("修改当前着法评分");
        QTest::newRow("HScroll1") << "HScroll1" << QRect(436, 36, 187, 19) << QString();
        QTest::newRow("Command7") << "Command7" << QRect(436, 66, 187, 77)
                                  << QStringLiteral("删除当前点");
        QTest::newRow("Command1") << "Command1" << QRect(436, 158, 187, 79)
                                  << QStringLiteral("读取澜枰定式库");
        QTest::newRow("Command2") << "Command2" << QRect(436, 252, 187, 79)
                                  << QStringLiteral("写入澜枰定式库");
        QTest::newRow("Command3") << "Command3" << QRect(436, 346, 187, 77)
                                  << QStringLiteral("退出");
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        start(false);
        QWidget* w = control(name);
        QCOMPARE(w->geometry(), geometry);
        if (auto* b = qobject_cast<QPushButton*>(w))
            QCOMPARE(b->text(), caption);
        if (auto* l = qobject_cast<QLabel*>(w))
            QCOMPARE(l->text(), caption);
        if (auto* t = qobject_cast<QLineEdit*>(w))
            QCOMPARE(t->text(), caption);
        QCOMPARE(w->font().pixelSize(), 12);
        QVERIFY(!w->font().bold());
    }

    // Qt's own widgets and dialogs speak the window's language under another locale: Chinese
    // button texts, and numbers as a Chinese locale writes them, not as the German one the
    // user's locale would give.
    void qtsOwnWords() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(ui::installqttranslation());
        const QLocale now;
        QLocale::setDefault(saved);
        QCOMPARE(now.language(), QLocale::Chinese);
        QCOMPARE(now.script(), QLocale::SimplifiedChineseScript);
        QCOMPARE(now.territory(), QLocale::China);
        QSpinBox spin;
        QCOMPARE(spin.locale(), now);
        spin.setGroupSeparatorShown(true);
        spin.setRange(0, 2000000);
        spin.setValue(1234567);
        QCOMPARE(spin.text(), QStringLiteral("1,234,567"));
        QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    }

    // The window: fixed 634 x 435, minimize and close but no maximize, its caption, icon and
    // colour; the scroll bar's range and steps; the text box's limit.
    void window_() {
        start(false);
        QCOMPARE(f().minimumSize(), QSize(634, 435));
        QCOMPARE(f().maximumSize(), QSize(634, 435));
        const Qt::WindowFlags flags = f().windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(f().windowTitle().startsWith(QStringLiteral("澜枰定式编辑器v1.0") + QChar(0x3000) +
                                             QChar(0x3000)));
        QVERIFY(f().windowTitle().size() > 16);
        QVERIFY(f().windowIcon().availableSizes().contains(QSize(32, 32)));
        QCOMPARE(f().Label1->palette().color(f().Label1->backgroundRole()), QColor(255, 223, 2));
        QVERIFY(f().Label1->autoFillBackground());
        QCOMPARE(f().HScroll1->minimum(), 0);
        QCOMPARE(f().HScroll1->maximum(), 100);
        QCOMPARE(f().HScroll1->singleStep(), 1);
        QCOMPARE(f().HScroll1->pageStep(), 5);
        QCOMPARE(f().HScroll1->value(), 50);
        QCOMPARE(f().Text1->maxLength(), 3);
        const QString family = QFontInfo(f().Command1->font()).family();
        if (family != QStringLiteral("AR PL UMing CN") && family != QStringLiteral("NSimSun") &&
            family != QStringLiteral("SimSun")) {
            QSKIP(qPrintable(QStringLiteral("no Song-style face installed (got %1)").arg(family)));
        }
    }

    // Tab goes Command1, Command2, Command3, HScroll1, Text1, Command5, Command7; the label takes
    // no focus; after start-up the focus is on Command1.
    void tabOrder() {
        start();
        QWidget* expected[] = {f().Command1, f().Command2, f().Command3, f().HScroll1,
                               f().Text1,    f().Command5, f().Command7, f().Command1};
        QWidget* w = f().Command1;
        for (std::size_t i = 1; i < std::size(expected); ++i) {
            do {
                w = w->nextInFocusChain();
            } while (!(w->focusPolicy() & Qt::TabFocus));
            QCOMPARE(w, expected[i]);
        }
        QCOMPARE(f().Label1->focusPolicy(), Qt::NoFocus);
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        QCOMPARE(QApplication::focusWidget(), f().Command1);
    }

    // Start-up reads the book, draws it while hidden, shows the node count before the window, and
    // leaves the score controls at 50.
    void startupShowsNodeCountFirst() {
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}});
        start(false);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QCOMPARE(sink.boxes[0].text, QStringLiteral("4"));
        QCOMPARE(sink.boxes[0].title, ui::apptitle());
        QCOMPARE(sink.boxes[0].icon, QMessageBox::NoIcon);
        QVERIFY(!sink.boxes[0].windowvisible);
        QVERIFY(!f().isVisible());
        QCOMPARE(pixelat(cellpoint(7, 7)), 0xFF0020FDu);  // drawn while hidden
        QCOMPARE(f().state().movelist[0].score, 0);
        QCOMPARE(f().HScroll1->value(), 50);
        QCOMPARE(f().Text1->text(), QStringLiteral("50"));
        f().showstarted();
        QVERIFY(f().isVisible());
    }

    // No book: it is created empty and the count is 1.
    void startupWithoutBook() {
        start(false);
        QVERIFY(sink.confirmations.empty());
        QCOMPARE(sink.boxes.back().text, QStringLiteral("1"));
        QVERIFY(std::filesystem::exists(lib()));
        QCOMPARE(std::filesystem::file_size(lib()), 0u);
    }

    // A damaged book: a box names the fault before the count box and says what is true then
    // (an empty book in the editor, the file untouched, a save keeps it). The save that follows
    // keeps the damaged file under a new name, writes the tree, and a box names the kept copy.
    void startupWithDamagedBook() {
        const std::vector<std::uint8_t> damaged = {1, 48, 63, 4, 3, 114, 240 ^ 3, 4};
        testsupport::writebytes(lib(), damaged);
        start();
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        QCOMPARE(sink.boxes[0].icon, QMessageBox::Warning);
        const QString& refusal = sink.boxes[0].text;
        QVERIFY2(refusal.contains(QStringLiteral("第 7 字节")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("以空的定式库启动")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("没有被改动")), qPrintable(refusal));
        QVERIFY(!refusal.contains(QStringLiteral("内存中的定式库保持不变")));
        QCOMPARE(sink.boxes[1].text, QStringLiteral("1"));
        QCOMPARE(testsupport::readbytes(lib()), damaged);

        click(cellpoint(7, 7));
        sink.boxes.clear();
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        const auto names = testsupport::entries(dir->path());
        QCOMPARE(names.size(), std::size_t{2});
        QVERIFY2(names[1].starts_with("Opening.lib.kept-"), names[1].c_str());
        QCOMPARE(testsupport::readbytes(dir->path() / names[1]), damaged);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QCOMPARE(sink.boxes[0].icon, QMessageBox::Information);
        QVERIFY2(sink.boxes[0].text.contains(QString::fromStdString(names[1])),
                 qPrintable(sink.boxes[0].text));
        core::EditorState reread;
        QVERIFY(!library::readbook(lib(), reread));
        QCOMPARE(reread.nodecount, 2);

        // Now the file on disk is the one the editor wrote: the next save asks nothing.
        sink.boxes.clear();
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QVERIFY(sink.boxes.empty());
        QCOMPARE(testsupport::entries(dir->path()).size(), std::size_t{2});
    }

    // A book that turns out damaged at a save, after it was read sound: there is nothing to
    // merge, so nothing is asked; it is kept aside first, and the box says how to read what it
    // can (salvage), never merge, which refuses a damaged book.
    void changedIntoDamagedBook() {
        writebook(lib(), {{{7, 7, 50}}});
        start();
        testsupport::writebytes(lib(), {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
        click(cellpoint(0, 14));
        sink.clear();
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(sink.questions.empty());
        const auto kept = named("Opening.lib.kept-");
        QCOMPARE(kept.size(), std::size_t{1});
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        const QString& text = sink.boxes[0].text;
        QVERIFY2(text.contains(QStringLiteral("改动过")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("不是完好的定式库")), qPrintable(text));
        const QString name = QString::fromStdString(kept[0]);
        QVERIFY2(text.endsWith(QStringLiteral("\nopening-book salvage %1 %1.salvaged.lib\n"
                                              "opening-book merge Opening.lib Opening.lib "
                                              "%1.salvaged.lib")
                                   .arg(name)),
                 qPrintable(text));
    }

    // A save that finds the book changed on disk since the load (here by opening-book import
    // --add while the window was open) asks first, and the question says what becomes of the
    // other side's work. 合并 adds the lines on disk the tree lacks, the tree's own scores
    // first, and writes that: the window's tree is the merged book, the current line stays
    // where it was, the marker goes and the history still undoes what is the window's alone.
    // 覆盖 keeps the disk's version aside and says how to bring it back. 取消 writes nothing.
    void bookChangedOnDisk_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("book");   // the book on disk afterwards, as dump rows
        QTest::addColumn<QStringList>("windowtree");  // the window's tree afterwards
        QTest::addColumn<bool>("kept");           // the disk's version was kept aside
        QTest::addColumn<QString>("box");         // a part of the box after the save
        const QStringList mine = {QStringLiteral("h8:55 i9:60"), QStringLiteral("h8:55 g7:55")};
        const QStringList theirs = {QStringLiteral("h8:50 i9:60 j10:70"),
                                    QStringLiteral("h8:50 g7:33 f6:20"), QStringLiteral("a1:7")};
        const QStringList both = {QStringLiteral("h8:55 i9:60 j10:70"),
                                  QStringLiteral("h8:55 g7:55 f6:20"), QStringLiteral("a1:7")};
        QTest::newRow("合并") << int(ui::Reconcile::merge) << both << both << false
                            << QStringLiteral("并入了磁盘上那一份的 3 手新着法。\n"
                                              "两边都有、评分不同的 2 手保留了这里的评分。");
        QTest::newRow("覆盖") << int(ui::Reconcile::overwrite) << mine << mine << true
                            << QStringLiteral(
                                   "opening-book merge Opening.lib Opening.lib Opening.lib.kept-");
        QTest::newRow("取消") << int(ui::Reconcile::cancel) << theirs << mine << false
                            << QString();
    }
    void bookChangedOnDisk() {
        QFETCH(int, answer);
        QFETCH(QStringList, book);
        QFETCH(QStringList, windowtree);
        QFETCH(bool, kept);
        QFETCH(QString, box);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        start();
        click(cellpoint(7, 7));  // h8, followed
        f().HScroll1->setValue(55);
        QTest::mouseClick(f().Command5, Qt::LeftButton);  // h8 now 55
        click(cellpoint(6, 8));                           // g7, new, at 55
        const Snapshot before = snapshot();
        const std::string add = "cd '" + dir->path().string() +
                                "' && printf 'h8:50 i9:60 j10:70\\nh8:50 g7:33 f6:20\\na1:7\\n' | '" OPENING_BOOK_EXE
                                "' import --add - 2>/dev/null";
        QCOMPARE(std::system(add.c_str()), 0);
        const auto theirs = testsupport::readbytes(lib());
        sink.clear();
        sink.reconcile = static_cast<ui::Reconcile>(answer);
        key(Qt::Key_S, Qt::ControlModifier);

        QCOMPARE(sink.questions.size(), std::size_t{1});
        const QString question = sink.questions[0].text;
        for (const QString& part :
             {QStringLiteral("改动过"), QStringLiteral("选“合并”"),
              QStringLiteral("磁盘上那一份的着法都留在定式库里"), QStringLiteral("选“覆盖”"),
              QStringLiteral("另存为一个新文件（Opening.lib.kept-日期-时间）"),
              QStringLiteral("opening-book merge"), QStringLiteral("选“取消”：什么都不写入")}) {
            QVERIFY2(question.contains(part), qPrintable(question));
        }
        core::EditorState disk;
        QVERIFY(!library::readbook(lib(), disk));
        QCOMPARE(testsupport::dumprows(disk), book);
        QCOMPARE(testsupport::dumprows(f().state()), windowtree);
        QCOMPARE(named("Opening.lib.kept-").size(), std::size_t(kept ? 1 : 0));
        if (kept) {
            QCOMPARE(testsupport::readbytes(dir->path() / named("Opening.lib.kept-")[0]), theirs);
        }
        QCOMPARE(testsupport::entries(dir->path()).size(), std::size_t(kept ? 2 : 1));
        if (box.isEmpty()) {
            QVERIFY(sink.boxes.empty());
        } else {
            QCOMPARE(sink.boxes.size(), std::size_t{1});
            QVERIFY2(sink.boxes[0].text.contains(box), qPrintable(sink.boxes[0].text));
            QCOMPARE(sink.boxes[0].icon, QMessageBox::Information);
        }
        const bool cancelled = answer == int(ui::Reconcile::cancel);
        QCOMPARE(f().windowTitle(), caption(cancelled));
        // The current line is where it was, on the same record, and the board shows what the
        // position continues with now (f6 after 合并).
        const Snapshot after = snapshot();
        QCOMPARE(after.moveno, before.moveno);
        QCOMPARE(after.curnode, before.curnode);
        QCOMPARE(after.board, before.board);
        QCOMPARE(pixelat(cellpoint(5, 9)) == (0xFF000000u | board::markcolour),
                 answer == int(ui::Reconcile::merge));
        // The history still undoes the window's own change, and redoing it is the book written.
        // After 合并 that change (g7, new) is a move the disk holds too, with f6 below it: its
        // undo would take their line out, so it is refused and the tree stays the merged book.
        sink.clear();
        ctrlz();
        if (answer == int(ui::Reconcile::merge)) {
            QCOMPARE(sink.boxes.size(), std::size_t{1});
            QCOMPARE(sink.boxes[0].text, ui::stalehistory());
            QCOMPARE(testsupport::dumprows(f().state()), windowtree);
            QCOMPARE(f().windowTitle(), caption(false));
        } else {
            QCOMPARE(f().windowTitle(), caption(true));
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(testsupport::dumprows(f().state()), windowtree);
            QCOMPARE(f().windowTitle(), caption(cancelled));
        }

        // After 合并 or 覆盖 the book on disk is the one the window wrote: the next save asks
        // nothing.
        if (!cancelled) {
            sink.clear();
            click(cellpoint(3, 3));
            key(Qt::Key_S, Qt::ControlModifier);
            QVERIFY(sink.questions.empty());
            QVERIFY(sink.boxes.empty());
        }
    }

    // Both sides added the same move, the other side with a line below it: after 合并 the move
    // the window entered holds their line too. Undoing it would take their line away, and the
    // next save would drop it unasked; so that undo no longer matches the tree: it says so and
    // changes nothing, and a save writes both sides' lines. A move only the window added is
    // undone as before.
    void undoAfterMergeKeepsTheirLines_data() {
        QTest::addColumn<QString>("theirs");     // what the other side adds, as import --add reads
        QTest::addColumn<bool>("stale");         // Ctrl+Z refused
        QTest::addColumn<QStringList>("saved");  // the book after Ctrl+Z and Ctrl+S
        QTest::newRow("their line below the move")
            << QStringLiteral("h8:50 a1:20 b2:30") << true
            << QStringList{QStringLiteral("h8:50 a1:50 b2:30")};
        QTest::newRow("the same move")
            << QStringLiteral("h8:50 a1:20") << true << QStringList{QStringLiteral("h8:50 a1:50")};
        QTest::newRow("another move")
            << QStringLiteral("h8:50 c3:20") << false << QStringList{QStringLiteral("h8:50 c3:20")};
    }
    void undoAfterMergeKeepsTheirLines() {
        QFETCH(QString, theirs);
        QFETCH(bool, stale);
        QFETCH(QStringList, saved);
        writebook(lib(), {{{7, 7, 50}}});
        start();
        click(cellpoint(7, 7));   // h8, followed
        click(cellpoint(0, 14));  // a1, new, at 50
        const std::string add = "cd '" + dir->path().string() + "' && echo '" +
                                theirs.toStdString() +
                                "' | '" OPENING_BOOK_EXE "' import --add - 2>/dev/null";
        QCOMPARE(std::system(add.c_str()), 0);
        sink.clear();
        sink.reconcile = ui::Reconcile::merge;
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(sink.questions.size(), std::size_t{1});
        const QStringList merged = testsupport::dumprows(f().state());

        sink.clear();
        ctrlz();
        if (stale) {
            QCOMPARE(sink.boxes.size(), std::size_t{1});
            QCOMPARE(sink.boxes[0].text, ui::stalehistory());
            QCOMPARE(testsupport::dumprows(f().state()), merged);
            QCOMPARE(f().windowTitle(), caption(false));
        } else {
            QVERIFY(sink.boxes.empty());
            QCOMPARE(f().windowTitle(), caption(true));
        }
        sink.clear();
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(sink.questions.empty());
        core::EditorState disk;
        QVERIFY(!library::readbook(lib(), disk));
        QCOMPARE(testsupport::dumprows(disk), saved);
    }

    // The per-user book folder follows the XDG rules: $XDG_DATA_HOME when it is an absolute
    // path, $HOME/.local/share otherwise, both taken as bytes (a name need not be UTF-8). Entering
    // it makes the missing folders, readable by the user alone, with exactly those names, and the
    // editor started there makes its book there.
    void userBookFolder_data() {
        QTest::addColumn<QByteArray>("xdg");       // a null array: not set; "/..." under the test's
        QTest::addColumn<QByteArray>("homename");  // folder, as HOME is
        QTest::addColumn<QByteArray>("expected");  // under the test's folder
        QTest::newRow("not set") << QByteArray() << QByteArray("home")
                                 << QByteArray("home/.local/share/opening-editor");
        QTest::newRow("empty") << QByteArray("") << QByteArray("home")
                               << QByteArray("home/.local/share/opening-editor");
        QTest::newRow("relative") << QByteArray("data") << QByteArray("home")
                                  << QByteArray("home/.local/share/opening-editor");
        QTest::newRow("absolute") << QByteArray("/data") << QByteArray("home")
                                  << QByteArray("data/opening-editor");
        QTest::newRow("not UTF-8") << QByteArray("/d\xFF\xE9ta") << QByteArray("home")
                                   << QByteArray("d\xFF\xE9ta/opening-editor");
        QTest::newRow("home not UTF-8") << QByteArray() << QByteArray("h\xE9me")
                                        << QByteArray("h\xE9me/.local/share/opening-editor");
    }
    void userBookFolder() {
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, homename);
        QFETCH(QByteArray, expected);
        const QByteArray oldhome = qgetenv("HOME");
        const QByteArray oldxdg = qgetenv("XDG_DATA_HOME");
        const bool hadxdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldhome);
            if (hadxdg)
                qputenv("XDG_DATA_HOME", oldxdg);
            else
                qunsetenv("XDG_DATA_HOME");
        });
        const std::filesystem::path root = dir->path();
        const std::string under = root.native() + "/";
        qputenv("HOME", QByteArray::fromStdString(under) + homename);
        if (xdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME",
                    xdg.startsWith('/') ? QByteArray::fromStdString(root.native()) + xdg : xdg);

        const std::filesystem::path folder = ui::userbookfolder();
        QCOMPARE(QByteArray::fromStdString(folder.native()),
                 QByteArray::fromStdString(under) + expected);
        QVERIFY(!ui::enterbookfolder(folder));
        QCOMPARE(QByteArray::fromStdString(std::filesystem::current_path().native()),
                 QByteArray::fromStdString(folder.native()));
        // The folder made under the test's folder has the very name asked for, and no other.
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            made.push_back(entry.path().filename().native());
        }
        const std::string top = expected.left(expected.indexOf('/')).toStdString();
        QVERIFY2(std::find(made.begin(), made.end(), top) != made.end(), top.c_str());
        QCOMPARE(made.size(), std::size_t{1});
        for (auto m = folder; m != root; m = m.parent_path()) {
            QCOMPARE(std::filesystem::status(m).permissions(), std::filesystem::perms::owner_all);
        }
        start(false);
        QVERIFY(std::filesystem::is_regular_file(folder / "Opening.lib"));
        form.reset();
        QVERIFY(!ui::enterbookfolder(folder));  // a second start finds it there
    }

    // A folder that cannot be made is reported with its name, and nothing is entered.
    void userBookFolderRefused() {
        testsupport::writebytes(dir->path() / "file", {1});
        const std::filesystem::path folder = dir->path() / "file" / "opening-editor";
        const std::error_code error = ui::enterbookfolder(folder);
        QVERIFY(error);
        QCOMPARE(std::filesystem::current_path(), dir->path());
        const QString text = ui::bookfolderfailure(folder, error);
        QVERIFY2(text.contains(QString::fromStdString(folder.string())), qPrintable(text));
    }

    // The real count box: modal, no icon, one OK button in Qt's Chinese ("确定"), the
    // application's title, wide enough for a title bar to show that title beside an icon and
    // three buttons; the window appears only after OK.
    void realCountBox() {
        writebook(lib(), {{{7, 7, 50}}});
        ui::Form1 real;
        const std::optional<BoxSeen> seen = answerbox(
            QStringLiteral("确定"), [&] { real.startup(); }, &real);
        QVERIFY(seen);
        QCOMPARE(seen->text, QStringLiteral("2"));
        QCOMPARE(seen->icon, QMessageBox::NoIcon);
        QCOMPARE(seen->title, ui::apptitle());
        QCOMPARE(seen->buttons, QStringList{QStringLiteral("确定")});
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        QVERIFY2(seen->width >= title.horizontalAdvance(seen->title) + 100,
                 qPrintable(QString::number(seen->width)));
        QVERIFY(!seen->windowvisible);
        QVERIFY(!real.isVisible());
        real.showstarted();
        QVERIFY(real.isVisible());
    }

    // The score controls follow each other: the text is forced into 0..100 and copied, rounded
    // half to even, to the bar; a bar change writes its value into the text.
    void scoreChains_data() {
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("lone minus") << 50 << "-"
                                    << "0" << 0;
        QTest::newRow("lone minus, bar at 0") << 0 << "-"
                                              << "-" << 0;
        QTest::newRow("letters") << 50 << "abc"
                                 << "0" << 0;
        QTest::newRow("letters, bar at 0") << 0 << "abc"
                                           << "abc" << 0;
        QTest::newRow("-5") << 50 << "-5"
                            << "0" << 0;
        QTest::newRow("150") << 50 << "150"
                             << "100" << 100;
        QTest::newRow("1E2") << 50 << "1E2"
                             << "100" << 100;
        QTest::newRow("1E2, bar at 100") << 100 << "1E2"
                                         << "1E2" << 100;
        QTest::newRow(".5") << 50 << ".5"
                            << "0" << 0;
        QTest::newRow("1.5") << 50 << "1.5"
                             << "2" << 2;
        QTest::newRow("2.5") << 50 << "2.5"
                             << "2" << 2;
        QTest::newRow("2.5, bar at 2") << 2 << "2.5"
                                       << "2.5" << 2;
        QTest::newRow("007") << 50 << "007"
                             << "7" << 7;
        QTest::newRow("007, bar at 7") << 7 << "007"
                                       << "007" << 7;
        QTest::newRow("blanks inside") << 50 << "4 2"
                                       << "42" << 42;
        QTest::newRow("stops at a letter") << 50 << "3x9"
                                           << "3" << 3;
        QTest::newRow("0") << 50 << "0"
                           << "0" << 0;
        QTest::newRow("100") << 50 << "100"
                             << "100" << 100;
        QTest::newRow("empty") << 50 << ""
                               << "0" << 0;
        // Just outside the range with the bar already at its end: only the text's own check
        // brings the text back (the bar does not move, so it rewrites nothing).
        QTest::newRow("101, bar at 100") << 100 << "101"
                                         << "100" << 100;
        QTest::newRow("-1, bar at 0") << 0 << "-1"
                                      << "0" << 0;
        QTest::newRow("a lone e, bar at 100") << 100 << "e"
                                              << "0" << 0;
        QTest::newRow("e before digits, bar at 100") << 100 << "e2"
                                                     << "0" << 0;
        QTest::newRow("e after digits, none after it") << 100 << "9e"
                                                       << "9" << 9;
    }
    void scoreChains() {
        QFETCH(int, bar);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, value);
        start(false);
        f().HScroll1->setValue(bar);
        QCOMPARE(f().Text1->text(), QString::number(bar));
        f().Text1->setText(typed);
        QCOMPARE(f().Text1->text(), text);
        QCOMPARE(f().HScroll1->value(), value);
    }

    // Typing: a fourth character cannot be typed; each keystroke runs the text reaction.
    void typing() {
        start();
        f().Text1->setFocus();
        f().Text1->selectAll();
        QTest::keyClicks(f().Text1, QStringLiteral("0009"));
        QCOMPARE(f().Text1->text(), QStringLiteral("000"));
        QCOMPARE(f().HScroll1->value(), 0);
        f().Text1->selectAll();
        QTest::keyClicks(f().Text1, QStringLiteral("77"));
        QCOMPARE(f().HScroll1->value(), 77);
        QTest::keyClicks(f().Text1, QStringLiteral("7"));
        QCOMPARE(f().Text1->text(), QStringLiteral("100"));
        QCOMPARE(f().HScroll1->value(), 100);
    }

    // The bar's small step is 1 and its page step 5, and the text follows every change, at
    // every thumb position during a drag as well.
    void barSteps() {
        start();
        f().HScroll1->setFocus();
        QTest::keyClick(f().HScroll1, Qt::Key_Right);
        QCOMPARE(f().HScroll1->value(), 51);
        QCOMPARE(f().Text1->text(), QStringLiteral("51"));
        QTest::keyClick(f().HScroll1, Qt::Key_PageDown);
        QCOMPARE(f().HScroll1->value(), 56);
        QCOMPARE(f().Text1->text(), QStringLiteral("56"));
        QTest::keyClick(f().HScroll1, Qt::Key_PageUp);
        QTest::keyClick(f().HScroll1, Qt::Key_Left);
        QCOMPARE(f().HScroll1->value(), 50);
        QCOMPARE(f().Text1->text(), QStringLiteral("50"));
        QTest::keyClick(f().HScroll1, Qt::Key_Down);
        QCOMPARE(f().HScroll1->value(), 51);
        QTest::keyClick(f().HScroll1, Qt::Key_Up);
        QTest::keyClick(f().HScroll1, Qt::Key_Up);
        QCOMPARE(f().HScroll1->value(), 49);
        QTest::keyClick(f().HScroll1, Qt::Key_Right);
        QCOMPARE(f().Text1->text(), QStringLiteral("50"));
        f().HScroll1->setSliderDown(true);
        f().HScroll1->setSliderPosition(37);
        QCOMPARE(f().Text1->text(), QStringLiteral("37"));
        f().HScroll1->setSliderPosition(38);
        QCOMPARE(f().Text1->text(), QStringLiteral("38"));
        f().HScroll1->setSliderDown(false);
    }

    // The mouse wheel turns the bar as it turns a plain Qt scroll bar, either way, vertical or
    // horizontal, and the text follows.
    void wheelAsInOtherQtPrograms_data() {
        QTest::addColumn<QPoint>("delta");
        QTest::newRow("up") << QPoint(0, 120);
        QTest::newRow("down") << QPoint(0, -120);
        QTest::newRow("left") << QPoint(120, 0);
        QTest::newRow("right") << QPoint(-120, 0);
    }
    void wheelAsInOtherQtPrograms() {
        QFETCH(QPoint, delta);
        start();
        QScrollBar plain(Qt::Horizontal);
        plain.setRange(0, 100);
        plain.setPageStep(5);
        plain.setValue(50);
        for (QScrollBar* bar : {&plain, f().HScroll1}) {
            const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
        }
        QVERIFY(plain.value() != 50);
        QCOMPARE(f().HScroll1->value(), plain.value());
        QCOMPARE(f().Text1->text(), QString::number(plain.value()));
    }

    // Tabbed to, the bar shows the keyboard focus as the style draws it, in the hue of the
    // palette's highlight (Fusion: a blue frame over a blue tint), which the bar has not before
    // or after.
    void barShowsTabFocus() {
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        const auto bluish = [&] {
            const QImage bar = f().HScroll1->grab().toImage();
            int n = 0;
            for (int y = 0; y < bar.height(); ++y)
                for (int x = 0; x < bar.width(); ++x) {
                    const QRgb c = bar.pixel(x, y);
                    n += qBlue(c) > qRed(c) + 12 ? 1 : 0;
                }
            return n;
        };
        QCOMPARE(bluish(), 0);
        f().Command3->setFocus();
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f().HScroll1);
        QVERIFY2(bluish() > 2 * f().HScroll1->width(), qPrintable(QString::number(bluish())));
        key(Qt::Key_Tab);
        QCOMPARE(bluish(), 0);
    }

    // Only the window's background and the label are in the board colour: every other control
    // draws its frame in the desktop's own grey (where the yellow palette once gave (182, 159,
    // 1)), and none of its pixels is yellow.
    void controlsInTheDesktopsColours() {
        start();
        const QImage shown = f().grab().toImage();
        const auto yellow = [](QRgb c) {
            return qRed(c) > qBlue(c) + 60 && qGreen(c) > qBlue(c) + 60;
        };
        for (QWidget* w : {static_cast<QWidget*>(f().Text1), static_cast<QWidget*>(f().Command5),
                           static_cast<QWidget*>(f().HScroll1), static_cast<QWidget*>(f().Command7),
                           static_cast<QWidget*>(f().Command1), static_cast<QWidget*>(f().Command2),
                           static_cast<QWidget*>(f().Command3)}) {
            const QRect r = w->geometry();
            const QRgb frame = shown.pixel(r.center().x(), r.top());
            QVERIFY2(qRed(frame) == qGreen(frame) && qGreen(frame) == qBlue(frame) &&
                         qRed(frame) < 230,
                     qPrintable(QStringLiteral("%1: (%2, %3, %4)")
                                    .arg(w->objectName().isEmpty() ? QString::number(r.y())
                                                                   : w->objectName())
                                    .arg(qRed(frame))
                                    .arg(qGreen(frame))
                                    .arg(qBlue(frame))));
            for (int y = r.top() + 2; y <= r.bottom() - 2; ++y)
                for (int x = r.left() + 2; x <= r.right() - 2; ++x)
                    QVERIFY(!yellow(shown.pixel(x, y)));
        }
        QCOMPARE(shown.pixel(f().Label1->geometry().topLeft()) | 0xFF000000u, 0xFFFFDF02u);
    }

    // The text box's menu is Qt's, in Chinese like the window.
    void textBoxMenuInChinese() {
        start(false);
        const std::unique_ptr<QMenu> menu(f().Text1->createStandardContextMenu());
        int texts = 0;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++texts;
            QVERIFY2(action->text().at(0).unicode() >= 0x4E00, qPrintable(action->text()));
        }
        QVERIFY(texts >= 6);
    }

    // "修改当前着法评分" stores the bar's value in the current move; right after start-up that is
    // the root. Moving the bar alone stores nothing.
    void storeScore() {
        start();
        QTest::mouseClick(f().Command5, Qt::LeftButton);
        QCOMPARE(f().state().movelist[0].score, 50);

        click(cellpoint(7, 7));
        const int node = f().state().curnode;
        f().HScroll1->setValue(73);
        QCOMPARE(f().state().movelist[static_cast<std::size_t>(node)].score, 50);
        QTest::mouseClick(f().Command5, Qt::LeftButton);
        QCOMPARE(f().state().movelist[static_cast<std::size_t>(node)].score, 73);
        QVERIFY(sink.boxes.size() == 1);  // the count box only

        click(cellpoint(0, 0), Qt::RightButton);
        QCOMPARE(f().Text1->text(), QStringLiteral("50"));  // the root's score
        press(cellpoint(0, 0));  // no pointer move since the take-back: the same cell
        QCOMPARE(f().state().curnode, node);
        QCOMPARE(f().HScroll1->value(), 73);
        QCOMPARE(f().Text1->text(), QStringLiteral("73"));
    }

    // Following a stored move shows its score; a stored score above 100 shows as 100 in both
    // controls and is kept, also through a save.
    void shownScores() {
        writebook(lib(), {{{7, 7, 80}, {8, 6, 150}}});
        start();
        click(cellpoint(7, 7));
        QCOMPARE(f().HScroll1->value(), 80);
        QCOMPARE(f().Text1->text(), QStringLiteral("80"));
        click(cellpoint(8, 6));
        QCOMPARE(f().HScroll1->value(), 100);
        QCOMPARE(f().Text1->text(), QStringLiteral("100"));
        QCOMPARE(f().state().movelist[2].score, 150);
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        core::EditorState reread;
        QVERIFY(!library::readbook(lib(), reread));
        QCOMPARE(reread.movelist[2].score, 150);
    }

    // A new move takes the bar's value; the mouse places, takes back and deletes stones.
    void mouseOnTheBoard() {
        start();
        f().HScroll1->setValue(64);
        click(cellpoint(7, 7));
        QCOMPARE(f().state().board[7][7], 1);
        QCOMPARE(f().state().movelist[1].score, 64);
        click(cellpoint(8, 6));
        QCOMPARE(f().state().board[8][6], 2);
        QCOMPARE(pixelat(cellpoint(8, 6) - QPoint(7, 7)), 0xFFFFFFFFu);
        click(cellpoint(2, 2), Qt::RightButton);
        QCOMPARE(f().state().board[8][6], 0);
        QCOMPARE(pixelat(cellpoint(8, 6)), 0xFF0020FDu);  // a mark now
        QTest::mouseClick(f().Command7, Qt::LeftButton);
        QCOMPARE(f().state().moveno, 1);
        QCOMPARE(f().state().movelist[0].next[0], 0);
        QCOMPARE(pixelat(cellpoint(7, 7)), 0xFF000000u);  // grid again
        // A press over a control never reaches the board.
        move(cellpoint(3, 3));
        QTest::mouseClick(f().Command5, Qt::RightButton);
        QTest::mouseClick(f().Label1, Qt::LeftButton);
        QCOMPARE(f().state().moveno, 1);
    }

    // An SGF tree's points land where the board has them: "aa" is the top-left cell (column A,
    // row 15 by the board's labels), "oo" the bottom-right, "ao" the bottom-left, "oa" the
    // top-right; the book made from the tree is walked by clicking its marks.
    void sgfCornersOnTheBoard() {
        const std::string sgf = "(;GM[4]SZ[15];B[aa];W[oo];B[ao];W[oa])";
        library::TreeBuilder builder;
        QVERIFY(!library::parsesgf({reinterpret_cast<const std::uint8_t*>(sgf.data()), sgf.size()},
                                   builder, 50));
        core::EditorState state;
        builder.install(state);
        QVERIFY(!library::savelib(state, lib()));
        start();
        const std::array<std::array<int, 2>, 4> corners = {{{0, 0}, {14, 14}, {0, 14}, {14, 0}}};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const QPoint at = cellpoint(corners[i][0], corners[i][1]);
            QCOMPARE(pixelat(at), 0xFF0020FDu);  // the book's next move, marked
            click(at);
            QCOMPARE(f().state().board[corners[i][0]][corners[i][1]], static_cast<int>(i + 1));
        }
    }

    // A press over the window outside the controls, with any button, takes the keyboard focus
    // off the buttons: Space afterwards neither reloads the book nor deletes another move.
    void boardPressTakesFocusOffTheButtons_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("读取澜枰定式库, left press")
            << "Command1" << cellpoint(3, 3) << Qt::LeftButton;
        QTest::newRow("读取澜枰定式库, right press")
            << "Command1" << cellpoint(3, 3) << Qt::RightButton;
        QTest::newRow("读取澜枰定式库, middle press")
            << "Command1" << cellpoint(3, 3) << Qt::MiddleButton;
        QTest::newRow("删除当前点, left press") << "Command7" << cellpoint(3, 3) << Qt::LeftButton;
        QTest::newRow("删除当前点, right press")
            << "Command7" << cellpoint(3, 3) << Qt::RightButton;
        QTest::newRow("删除当前点, press between the buttons")
            << "Command7" << QPoint(530, 150) << Qt::LeftButton;
    }
    void boardPressTakesFocusOffTheButtons() {
        QFETCH(QString, focused);
        QFETCH(QPoint, at);
        QFETCH(Qt::MouseButton, button);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        QCOMPARE(QApplication::focusWidget(), f().Command1);
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        click(cellpoint(9, 5));  // new and unsaved: a reload would drop it
        QPushButton* control = focused == QStringLiteral("Command1") ? f().Command1 : f().Command7;
        if (control == f().Command7) {
            QTest::mouseClick(f().Command7, Qt::LeftButton);  // deletes j10
            QCOMPARE(f().state().moveno, 3);
        }
        control->setFocus();
        QCOMPARE(QApplication::focusWidget(), control);

        click(at, button);
        const Snapshot before = snapshot();
        key(Qt::Key_Space);
        QVERIFY(snapshot() == before);
        QCOMPARE(sink.boxes.size(), std::size_t{1});  // the count box only
        QCOMPARE(QApplication::focusWidget(), &f());
    }

    // After a press on the board Tab walks the controls in their order, from the first one.
    void tabAfterBoardPress() {
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        QCOMPARE(QApplication::focusWidget(), &f());
        const QWidget* expected[] = {f().Command1, f().Command2, f().Command3, f().HScroll1,
                                     f().Text1,    f().Command5, f().Command7, f().Command1};
        for (const QWidget* w : expected) {
            key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w);
        }
        QCOMPARE(f().state().moveno, 2);
    }

    // A delete of more than one move says under the board how many moves went and that Ctrl+Z
    // brings them back (drawn over the window, not into the board's picture); the words go with
    // the next action. A delete of one move says nothing.
    void deleteSaysWhatWent() {
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}},
                          {{7, 7, 50}, {8, 6, 60}, {10, 4, 70}},
                          {{7, 7, 50}, {6, 6, 65}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        // The band under the column letters, where the words go.
        const QRect band(0, 421, board::picturesize, board::clientheight - 421);
        const auto bandof = [&] { return f().grab(band).toImage(); };
        const QImage empty = bandof();
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        click(cellpoint(9, 5));
        key(Qt::Key_Delete);  // j10, a leaf: one move
        QCOMPARE(f().state().moveno, 3);
        QVERIFY(f().status().isEmpty());
        QCOMPARE(bandof(), empty);
        const QImage surface = f().surface().image();
        QTest::mouseClick(f().Command7, Qt::LeftButton);  // i9 and k11 below it
        QCOMPARE(f().state().moveno, 2);
        QVERIFY2(f().status().contains(QStringLiteral("2 个")), qPrintable(f().status()));
        QVERIFY2(f().status().contains(QStringLiteral("Ctrl+Z")), qPrintable(f().status()));
        QVERIFY(bandof() != empty);
        QCOMPARE(f().surface().image().copy(band), surface.copy(band));
        // Every ink of the words lies in the band, clear of the letters above it.
        const QImage words = bandof();
        for (int x = 0; x < words.width(); ++x)
            QCOMPARE(words.pixel(x, 0), empty.pixel(x, 0));
        ctrlz();
        QVERIFY(f().status().isEmpty());
        QCOMPARE(bandof(), empty);
        QCOMPARE(testsupport::linesof(f().state()).size(), std::size_t{2});
    }

    // A delete of more than 1000 moves asks first (删除 / 取消, Enter is 取消); 取消 deletes
    // nothing. 1000 moves are deleted without asking.
    void bigDeleteAsks_data() {
        QTest::addColumn<int>("replies");  // to h8, each with `below` replies of its own
        QTest::addColumn<int>("below");
        QTest::addColumn<bool>("asks");
        QTest::newRow("1000 moves") << 27 << 36 << false;
        QTest::newRow("1001 moves") << 25 << 39 << true;
    }
    void bigDeleteAsks() {
        QFETCH(int, replies);
        QFETCH(int, below);
        QFETCH(bool, asks);
        std::vector<testsupport::Line> lines;
        for (int r = 0; r < replies; ++r)
            for (int b = 0; b < below; ++b)
                lines.push_back(
                    {{7, 7, 50},
                     {static_cast<std::uint8_t>(r % 15), static_cast<std::uint8_t>(r / 15), 50},
                     {static_cast<std::uint8_t>(b % 15), static_cast<std::uint8_t>(8 + b / 15),
                      50}});
        writebook(lib(), lines);
        const int moves = 1 + replies * (1 + below);
        start();
        QCOMPARE(sink.boxes.back().text, QString::number(moves + 1));
        click(cellpoint(7, 7));
        sink.confirmed = false;
        key(Qt::Key_Delete);
        QCOMPARE(sink.confirmations.size(), std::size_t{asks ? 1u : 0u});
        if (asks) {
            QVERIFY2(sink.confirmations[0].text.contains(QString::number(moves)),
                     qPrintable(sink.confirmations[0].text));
            QCOMPARE(sink.actions[0], QStringLiteral("删除"));
            QVERIFY(!sink.enteracts[0]);
            QCOMPARE(f().state().moveno, 2);
            QCOMPARE(testsupport::linesof(f().state()).size(), lines.size());
            QVERIFY(f().status().isEmpty());
            sink.confirmed = true;
            key(Qt::Key_Delete);
        }
        QCOMPARE(f().state().moveno, 1);
        QCOMPARE(core::movesbelow(f().state(), 0), 1);  // the root alone
        QVERIFY2(f().status().contains(QStringLiteral("%1 个").arg(moves)),
                 qPrintable(f().status()));
    }

    // Two deletes taken back with Ctrl+Z, last first: the tree is the book again, the board shows
    // the move restored last as the current one with its score, and a save writes the book as it
    // was read.
    void undoDeletes() {
        writebook(lib(),
                  {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}, {{7, 7, 50}, {6, 6, 65}}, {{3, 11, 40}}});
        const auto original = testsupport::readbytes(lib());
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        const auto lines = testsupport::linesof(f().state());
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        QTest::mouseClick(f().Command7, Qt::LeftButton);  // i9 with j10 below it
        click(cellpoint(0, 0), Qt::RightButton);
        click(cellpoint(3, 11));
        QTest::mouseClick(f().Command7, Qt::LeftButton);  // d4
        QCOMPARE(testsupport::linesof(f().state()).size(), std::size_t{1});
        f().HScroll1->setValue(5);

        ctrlz();
        QCOMPARE(f().state().moveno, 2);
        QCOMPARE(f().state().board[3][11], 1);
        QCOMPARE(f().HScroll1->value(), 40);
        QCOMPARE(f().Text1->text(), QStringLiteral("40"));
        QCOMPARE(pixelat(cellpoint(3, 11) - QPoint(9, 8)), 0xFF000000u);  // black stone

        ctrlz();
        QCOMPARE(testsupport::linesof(f().state()), lines);
        QCOMPARE(f().state().moveno, 3);
        QCOMPARE(f().state().board[7][7], 1);
        QCOMPARE(f().state().board[8][6], 2);
        QCOMPARE(f().state().board[3][11], 0);
        const core::movenode& current =
            f().state().movelist[static_cast<std::size_t>(f().state().curnode)];
        QCOMPARE(std::pair(int(current.x), int(current.y)), std::pair(8, 6));
        QCOMPARE(f().HScroll1->value(), 60);
        QCOMPARE(f().Text1->text(), QStringLiteral("60"));
        QCOMPARE(pixelat(cellpoint(8, 6) - QPoint(7, 7)), 0xFFFFFFFFu);  // white stone
        QCOMPARE(pixelat(cellpoint(9, 5)), 0xFF0020FDu);                 // j10 marked again
        QCOMPARE(pixelat(cellpoint(3, 11)), 0xFF000000u);                // d4's stone gone

        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(testsupport::readbytes(lib()), original);
    }

    // Every change of the book is undone and redone in the window, one kind at a time and mixed:
    // Ctrl+Z until nothing is left leaves the book as read (the marker goes, a save writes its
    // bytes again), Ctrl+Shift+Z and Ctrl+Y until nothing is left bring every change back (a
    // save writes the changed book). Script: a cell clicks it, "R" right-clicks, "D" deletes,
    // "S<n>" stores the score n, "Z" is Ctrl+Z, "Y" Ctrl+Y, "Q" Ctrl+Shift+Z.
    void undoRedo_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("changed");  // the book afterwards, lines in slot order
        QTest::newRow("a new move") << "h8 k11"
                                    << "h8:50 i9:60 j10:70|h8:50 g9:65|h8:50 k11:50|d4:40";
        QTest::newRow("a new first move") << "a1"
                                          << "h8:50 i9:60 j10:70|h8:50 g9:65|d4:40|a1:50";
        QTest::newRow("a score") << "h8 i9 S77"
                                 << "h8:50 i9:77 j10:70|h8:50 g9:65|d4:40";
        QTest::newRow("a delete") << "h8 i9 D"
                                  << "h8:50 g9:65|d4:40";
        QTest::newRow("a delete of a first move") << "h8 D"
                                                  << "d4:40";
        QTest::newRow("mixed") << "h8 k11 S20 R R d4 D h8 g9 c3 S90 R D"
                               << "h8:50 i9:60 j10:70|h8:50 k11:20";
        QTest::newRow("undone and redone on the way") << "h8 k11 Z Y R R h8 i9 S10 Z Q D Z Y"
                                                      << "h8:50 g9:65|h8:50 k11:50|d4:40";
        QTest::newRow("a change after an undo drops the undone")
            << "h8 k11 Z h8 g9 S1"
            << "h8:50 i9:60 j10:70|h8:50 g9:1|d4:40";
    }
    void undoRedo() {
        QFETCH(QString, script);
        QFETCH(QString, changed);
        sink.answer = ui::Answer::discard;
        const auto cellof = [](const QString& name) {
            return QPoint(name[0].unicode() - u'a', 15 - name.mid(1).toInt());
        };
        const auto lines = [&](const QString& text) {
            std::vector<std::vector<library::Move>> out;
            for (const QString& row : text.split(u'|')) {
                std::vector<library::Move> line;
                for (const QString& move : row.split(u' ')) {
                    const QPoint c = cellof(move.section(u':', 0, 0));
                    line.push_back({static_cast<std::uint8_t>(c.x()),
                                    static_cast<std::uint8_t>(c.y()),
                                    static_cast<std::uint8_t>(move.section(u':', 1).toInt())});
                }
                out.push_back(line);
            }
            return out;
        };
        const std::filesystem::path expected = dir->path() / "expected.lib";
        writebook(expected, lines(changed));
        writebook(lib(), lines(QStringLiteral("h8:50 i9:60 j10:70|h8:50 g9:65|d4:40")));
        const auto original = testsupport::readbytes(lib());
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        for (const QString& step : script.split(u' ')) {
            if (step == QStringLiteral("R"))
                click(cellpoint(0, 0), Qt::RightButton);
            else if (step == QStringLiteral("D"))
                QTest::mouseClick(f().Command7, Qt::LeftButton);
            else if (step.startsWith(u'S')) {
                f().HScroll1->setValue(step.mid(1).toInt());
                QTest::mouseClick(f().Command5, Qt::LeftButton);
            } else if (step == QStringLiteral("Z"))
                ctrlz();
            else if (step == QStringLiteral("Y"))
                key(Qt::Key_Y, Qt::ControlModifier);
            else if (step == QStringLiteral("Q"))
                key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            else
                click(cellpoint(cellof(step).x(), cellof(step).y()));
        }
        QCOMPARE(f().windowTitle(), caption(true));
        const auto changedlines = testsupport::linesof(f().state());

        while (f().board().history().undoable() > 0)
            ctrlz();
        QCOMPARE(f().windowTitle(), caption(false));
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(testsupport::readbytes(lib()), original);

        for (int i = 0; f().board().history().redoable() > 0; ++i) {
            if (i % 2 == 0)
                key(Qt::Key_Y, Qt::ControlModifier);
            else
                key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QCOMPARE(f().windowTitle(), caption(true));
        QCOMPARE(testsupport::linesof(f().state()), changedlines);
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(testsupport::readbytes(lib()), testsupport::readbytes(expected));
        QCOMPARE(sink.boxes.size(), std::size_t{1});  // the count box alone
    }

    // After an undo or a redo the board shows the move concerned as the current move, with its
    // score in the controls; a new move undone shows the position it was entered in.
    void undoShowsTheMoveConcerned() {
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}, {{3, 11, 40}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        f().HScroll1->setValue(77);
        QTest::mouseClick(f().Command5, Qt::LeftButton);  // i9: 77
        click(cellpoint(10, 4));                          // k11, new with 77
        click(cellpoint(0, 0), Qt::RightButton);
        click(cellpoint(0, 0), Qt::RightButton);
        click(cellpoint(0, 0), Qt::RightButton);
        click(cellpoint(3, 11));  // d4: the board elsewhere
        f().HScroll1->setValue(5);

        ctrlz();  // k11 out again: the position after i9
        QCOMPARE(f().state().moveno, 3);
        QCOMPARE(f().state().board[7][7], 1);
        QCOMPARE(f().state().board[8][6], 2);
        QCOMPARE(f().state().board[3][11], 0);
        QCOMPARE(f().HScroll1->value(), 77);
        QCOMPARE(pixelat(cellpoint(10, 4) - QPoint(3, 3)), 0xFFFFDF02u);  // no stone, no mark
        ctrlz();  // i9's score back to 60, i9 the current move
        QCOMPARE(f().state().moveno, 3);
        QCOMPARE(f().HScroll1->value(), 60);
        QCOMPARE(f().Text1->text(), QStringLiteral("60"));
        key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f().HScroll1->value(), 77);
        key(Qt::Key_Y, Qt::ControlModifier);  // k11 back, the current move
        QCOMPARE(f().state().moveno, 4);
        QCOMPARE(f().state().board[10][4], 3);
        QCOMPARE(pixelat(cellpoint(10, 4) - QPoint(7, 7)), 0xFF000000u);  // a black stone
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // A history that no longer matches the tree (changed behind its back) undoes nothing: a box
    // says why, the tree and the board stay, and the next Ctrl+Z has nothing to undo.
    void staleHistoryIsExplained() {
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        click(cellpoint(3, 3));  // new, in h8's second slot
        f().state()
            .movelist[static_cast<std::size_t>(
                f().state().movelist[static_cast<std::size_t>(f().state().curnode)].parent)]
            .next[1] = 0;
        const Snapshot before = snapshot();
        ctrlz();
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        QCOMPARE(sink.boxes.back().icon, QMessageBox::Warning);
        QCOMPARE(sink.boxes.back().text, ui::stalehistory());
        QVERIFY(snapshot() == before);
        ctrlz();
        key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        QVERIFY(snapshot() == before);
    }

    // A book read by "读取澜枰定式库" ends the deletes that can be taken back; a refused read keeps
    // them.
    void loadClearsUndo() {
        sink.answer = ui::Answer::discard;  // the reads drop the deletes unasked
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}, {{3, 11, 40}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(3, 11));
        QTest::mouseClick(f().Command7, Qt::LeftButton);
        const auto good = testsupport::readbytes(lib());
        testsupport::writebytes(lib(), {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
        QTest::mouseClick(f().Command1, Qt::LeftButton);
        QCOMPARE(sink.boxes.back().icon, QMessageBox::Warning);
        ctrlz();
        QCOMPARE(f().state().board[3][11], 1);

        QTest::mouseClick(f().Command7, Qt::LeftButton);
        testsupport::writebytes(lib(), good);
        QTest::mouseClick(f().Command1, Qt::LeftButton);
        const Snapshot loaded = snapshot();
        QCOMPARE(loaded.lines.size(), std::size_t{2});
        const std::size_t boxes = sink.boxes.size();
        ctrlz();
        QVERIFY(snapshot() == loaded);
        QCOMPARE(sink.boxes.size(), boxes);
    }

    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y in the text box are the text box's own; the deleted move
    // stays deleted (or restored) until the key is pressed elsewhere.
    void undoKeyInTheTextBox() {
        writebook(lib(), {{{3, 11, 40}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(3, 11));
        QTest::mouseClick(f().Command7, Qt::LeftButton);
        f().Text1->setFocus();
        const Snapshot deleted = snapshot();
        ctrlz();
        QVERIFY(snapshot() == deleted);
        f().HScroll1->setFocus();
        ctrlz();
        QCOMPARE(f().state().board[3][11], 1);
        const Snapshot restored = snapshot();
        f().Text1->setFocus();
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        key(Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(snapshot() == restored);
        f().HScroll1->setFocus();
        key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f().state().board[3][11], 0);
    }

    // The caption ends with " *" exactly while a save would write another book than the one last
    // read or written: changes undone clear it, a failed save or load leaves it, a save that kept
    // the file it replaced clears it.
    void unsavedMarker() {
        sink.answer = ui::Answer::discard;  // the reads below drop the changes unasked
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        QCOMPARE(f().windowTitle(), caption(false));

        click(cellpoint(7, 7));  // following the book, and taking back, change nothing
        click(cellpoint(8, 6));
        click(cellpoint(0, 0), Qt::RightButton);
        QCOMPARE(f().windowTitle(), caption(false));
        QCOMPARE(f().HScroll1->value(), 50);
        QTest::mouseClick(f().Command5, Qt::LeftButton);  // h8's own score stored again
        QCOMPARE(f().windowTitle(), caption(false));
        f().HScroll1->setValue(55);  // the bar alone stores nothing
        QCOMPARE(f().windowTitle(), caption(false));
        QTest::mouseClick(f().Command5, Qt::LeftButton);
        QCOMPARE(f().windowTitle(), caption(true));
        f().HScroll1->setValue(50);
        QTest::mouseClick(f().Command5, Qt::LeftButton);  // back to the score read
        QCOMPARE(f().windowTitle(), caption(false));

        click(cellpoint(6, 6));  // a new move
        QCOMPARE(f().windowTitle(), caption(true));
        QTest::mouseClick(f().Command7, Qt::LeftButton);  // and deleted again
        QCOMPARE(f().windowTitle(), caption(false));
        ctrlz();  // the delete taken back
        QCOMPARE(f().windowTitle(), caption(true));
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(f().windowTitle(), caption(false));

        QTest::mouseClick(f().Command7, Qt::LeftButton);  // g9 deleted from the saved book
        QCOMPARE(f().windowTitle(), caption(true));
        ctrlz();
        QCOMPARE(f().windowTitle(), caption(false));
        QTest::mouseClick(f().Command7, Qt::LeftButton);
        QTest::mouseClick(f().Command1, Qt::LeftButton);  // read again: g9 is back
        QCOMPARE(f().windowTitle(), caption(false));
        QCOMPARE(testsupport::linesof(f().state()).size(), std::size_t{2});
        QCOMPARE(sink.boxes.size(), std::size_t{1});

        // A failed save and a refused load leave the marker.
        click(cellpoint(3, 11));
        const auto saved = testsupport::readbytes(lib());
        std::filesystem::remove(lib());
        std::filesystem::create_directory(lib());
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(sink.boxes.back().icon, QMessageBox::Warning);
        QCOMPARE(f().windowTitle(), caption(true));
        std::filesystem::remove(lib());
        testsupport::writebytes(lib(), {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
        QTest::mouseClick(f().Command1, Qt::LeftButton);
        QCOMPARE(sink.boxes.back().icon, QMessageBox::Warning);
        QCOMPARE(f().windowTitle(), caption(true));

        // A save over a file that is not the book read keeps that file first: the book is written.
        sink.boxes.clear();
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QCOMPARE(sink.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(f().windowTitle(), caption(false));
        QCOMPARE(testsupport::entries(dir->path()).size(), std::size_t{2});
        QVERIFY(testsupport::readbytes(lib()) != saved);
    }

    // Storing another score is a change also as the first action after a save, with the stone
    // still on the board: the saved shape is taken before the score is stored.
    void unsavedMarkerAfterStoringAScore() {
        start();
        click(cellpoint(7, 7));
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(f().windowTitle(), caption(false));
        f().HScroll1->setValue(70);
        QTest::mouseClick(f().Command5, Qt::LeftButton);
        QCOMPARE(f().windowTitle(), caption(true));
    }

    // A scratch file that cannot be removed: when it is one a killed save left (in the way before
    // anything is written), the save fails and says the book stayed as it was, and the marker
    // stays; when it is the save's own, after the book was written, the box says the book was
    // written and the marker goes.
    void saveThatCouldNotRemoveAScratchFile_data() {
        QTest::addColumn<bool>("leftover");
        QTest::newRow("left by a killed save") << true;
        QTest::newRow("the save's own") << false;
    }
    void saveThatCouldNotRemoveAScratchFile() {
        QFETCH(bool, leftover);
        start();
        click(cellpoint(7, 7));
        QCOMPARE(f().windowTitle(), caption(true));
        const auto before = testsupport::readbytes(lib());
        if (leftover) {
            testsupport::writebytes(dir->path() / "Openin.dec", {1, 2, 3});
        }
        seam::unlink = [](const char* path) {
            if (std::filesystem::path(path).filename() == "Openin.dec" &&
                std::filesystem::exists(path)) {
                errno = EACCES;
                return -1;
            }
            return __real_unlink(path);
        };
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        seam::unlink = nullptr;
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        const QString text = sink.boxes[1].text;
        QCOMPARE(text.contains(QStringLiteral("定式库已写入")), !leftover);
        QCOMPARE(text.contains(QStringLiteral("清理临时文件时出错")), !leftover);
        QCOMPARE(text.contains(QStringLiteral("写入澜枰定式库失败")), leftover);
        QCOMPARE(text.contains(QStringLiteral("保持不变")), leftover);
        QCOMPARE(f().windowTitle(), caption(leftover));
        if (leftover) {
            QCOMPARE(testsupport::readbytes(lib()), before);
        } else {
            core::EditorState reread;
            QVERIFY(!library::readbook(lib(), reread));
            QCOMPARE(reread.nodecount, 2);
        }
    }

    // Where the folder cannot be locked, the first save says so once, after it has written the
    // book; later saves say nothing more.
    void saveWithoutFolderLockSaysSoOnce() {
        start();
        click(cellpoint(7, 7));
        seam::nolocks = true;
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        click(cellpoint(8, 8));
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        seam::nolocks = false;
        QCOMPARE(sink.boxes.size(), std::size_t{2});  // the node count, then the note
        QVERIFY2(sink.boxes[1].text.contains(QStringLiteral("不支持文件锁")),
                 qPrintable(sink.boxes[1].text));
        QCOMPARE(f().windowTitle(), caption(false));
        core::EditorState reread;
        QVERIFY(!library::readbook(lib(), reread));
        QCOMPARE(reread.nodecount, 3);
    }

    // A book refused at start-up leaves the empty book: nothing unsaved until a move is made.
    void unsavedMarkerAfterARefusedStart() {
        testsupport::writebytes(lib(), {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
        start();
        QCOMPARE(f().windowTitle(), caption(false));
        click(cellpoint(7, 7));
        QCOMPARE(f().windowTitle(), caption(true));
    }

    // Backspace takes the last stone back and Home all of them, showing the score a right press
    // would; where the focus is on a control that uses the key (the text box for both, the scroll
    // bar for Home) the control has it and the board is left alone.
    void takeBackKeys_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<Qt::Key>("pressedkey");
        QTest::addColumn<int>("stones");  // left on the board of three
        QTest::newRow("Backspace, the board") << "board" << Qt::Key_Backspace << 2;
        QTest::newRow("Backspace, 读取澜枰定式库") << "Command1" << Qt::Key_Backspace << 2;
        QTest::newRow("Backspace, 删除当前点") << "Command7" << Qt::Key_Backspace << 2;
        QTest::newRow("Backspace, the scroll bar") << "HScroll1" << Qt::Key_Backspace << 2;
        QTest::newRow("Backspace, the text box") << "Text1" << Qt::Key_Backspace << 3;
        QTest::newRow("Home, the board") << "board" << Qt::Key_Home << 0;
        QTest::newRow("Home, 写入澜枰定式库") << "Command2" << Qt::Key_Home << 0;
        QTest::newRow("Home, the scroll bar") << "HScroll1" << Qt::Key_Home << 3;
        QTest::newRow("Home, the text box") << "Text1" << Qt::Key_Home << 3;
    }
    void takeBackKeys() {
        QFETCH(QString, focused);
        QFETCH(Qt::Key, pressedkey);
        QFETCH(int, stones);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        f().state().movelist[0].score = 33;  // the empty board's score, to see it shown
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        click(cellpoint(9, 5));
        move(cellpoint(2, 2));
        control(focused)->setFocus();
        QCOMPARE(QApplication::focusWidget(), control(focused));
        const auto lines = testsupport::linesof(f().state());
        f().Text1->setCursorPosition(2);

        key(pressedkey);
        QCOMPARE(f().state().moveno, stones + 1);
        QCOMPARE(testsupport::linesof(f().state()), lines);
        QCOMPARE(f().windowTitle(), caption(false));
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        if (stones == 3) {
            QCOMPARE(f().state().board[9][5], 3);
            if (focused == QStringLiteral("Text1") && pressedkey == Qt::Key_Backspace)
                QCOMPARE(f().Text1->text(), QStringLiteral("7"));
            if (focused == QStringLiteral("Text1") && pressedkey == Qt::Key_Home)
                QCOMPARE(f().Text1->cursorPosition(), 0);
            if (focused == QStringLiteral("HScroll1"))
                QCOMPARE(f().HScroll1->value(), 0);
            return;
        }
        const int score[] = {33, 50, 60};
        QCOMPARE(f().HScroll1->value(), score[stones]);
        QCOMPARE(f().Text1->text(), QString::number(score[stones]));
        QCOMPARE(f().state().board[9][5], 0);
        QCOMPARE(f().state().board[8][6], stones >= 2 ? 2 : 0);
        QCOMPARE(f().state().board[7][7], stones >= 1 ? 1 : 0);
        QCOMPARE(pixelat(cellpoint(9, 5)), stones == 2 ? 0xFF0020FDu : 0xFF000000u);
        // The pointer did not move: a press now lands where it is, not where the stone was.
        press(cellpoint(2, 2));
        QCOMPARE(f().state().board[2][2], stones + 1);
    }

    // The arrows and End walk the book from the board, adding nothing: → the best-scored
    // continuation (the first in slot order of equal ones), End to the end of that line, ↑ and ↓
    // the continuation before or after the current move in its position, ← the last stone back.
    // A focused button has no use for them and passes them on, so they walk from the start-up
    // focus; a focused scroll bar or text box keeps them, also on a position whose move has
    // siblings (where ↑ or ↓ reaching the board would put another move in its place).
    void walkKeys_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("before");  // pressed first, with the focus on the board
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("stones");  // on the board afterwards
        QTest::addColumn<int>("bar");         // the bar afterwards; -1: the current move's score
        const auto row = [](const char* name, const char* focused, const char* before,
                            const char* keys, const char* stones, int bar = -1) {
            QTest::newRow(name) << QString::fromUtf8(focused) << QString::fromUtf8(before)
                                << QString::fromUtf8(keys) << QString::fromUtf8(stones) << bar;
        };
        row("→ the best first move", "board", "", "Right", "h8");
        row("→ → the first of two best", "board", "", "Right Right", "h8 g9");
        row("End", "board", "", "End", "h8 g9 f10");
        row("End at the end", "board", "", "End End Right", "h8 g9 f10");
        row("↑ the one before", "board", "", "Right Right Up", "h8 i9");
        row("↑ at the first", "board", "", "Right Right Up Up", "h8 i9");
        row("↓ the one after", "board", "", "Right Right Down", "h8 i7");
        row("↓ at the last", "board", "", "Right Right Down Down", "h8 i7");
        row("↓ among first moves", "board", "", "Right Down", "d4");
        row("← after End", "board", "", "End Left", "h8 g9");
        row("← to the empty board", "board", "", "Right Left Left", "");
        row("↑ on the empty board", "board", "", "Up Down", "", 50);
        row("→ on 读取澜枰定式库, the start-up focus", "Command1", "", "Right Right", "h8 g9");
        row("End on a button", "Command1", "", "End", "h8 g9 f10");
        row("↑ ↓ ← on 删除当前点", "Command7", "", "Right Right Up Down Down Left", "h8");
        row("→ on 退出", "Command3", "", "Right Right Right", "h8 g9 f10");
        row("→ on 修改当前着法评分", "Command5", "", "End Left", "h8 g9");
        row("the scroll bar", "HScroll1", "Right Right", "Right End Up Down Left", "h8 g9", 99);
        row("the text box", "Text1", "Right Right", "Right End Down Left", "h8 g9");
        row("the text box, ↑", "Text1", "Right Right", "Up", "h8 g9");
    }
    void walkKeys() {
        QFETCH(QString, focused);
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, stones);
        QFETCH(int, bar);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}},
                          {{7, 7, 50}, {6, 6, 65}, {5, 5, 30}},
                          {{7, 7, 50}, {8, 8, 65}},
                          {{3, 11, 40}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        const auto lines = testsupport::linesof(f().state());
        const std::map<QString, Qt::Key> names = {{QStringLiteral("Left"), Qt::Key_Left},
                                                  {QStringLiteral("Right"), Qt::Key_Right},
                                                  {QStringLiteral("Up"), Qt::Key_Up},
                                                  {QStringLiteral("Down"), Qt::Key_Down},
                                                  {QStringLiteral("End"), Qt::Key_End}};
        const auto press = [&](const QString& sequence) {
            for (const QString& k : sequence.split(u' ', Qt::SkipEmptyParts))
                key(names.at(k));
        };
        f().setFocus();
        press(before);
        control(focused)->setFocus();
        press(keys);

        QCOMPARE(stonesshown(), stones);
        QCOMPARE(testsupport::linesof(f().state()), lines);
        QCOMPARE(f().windowTitle(), caption(false));
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QCOMPARE(QApplication::focusWidget(), control(focused));
        // The controls show the score of the move arrived at (the empty board's is 0), unless
        // the bar had the keys or nothing moved.
        const int score = f().state().movelist[static_cast<std::size_t>(f().state().curnode)].score;
        QCOMPARE(f().HScroll1->value(), bar >= 0 ? bar : score);
        QCOMPARE(f().Text1->text(), QString::number(f().HScroll1->value()));
    }

    // F2 shows each continuation's score on its mark, a plate bearing it, and a frame round the
    // best one, and F2 again takes them away, the board then pixel for pixel as before. The choice
    // is the user's: written to the settings file when toggled, and a new window starts with it.
    void scoresView() {
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}},
                          {{7, 7, 50}, {6, 6, 65}},
                          {{7, 7, 50}, {8, 8, 7}},
                          {{7, 7, 50}, {5, 9, 100}}});
        std::filesystem::remove_all(config);
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        const QImage off = f().surface().image().copy();
        QVERIFY(!f().board().scores());

        key(Qt::Key_F2);
        QVERIFY(f().board().scores());
        const QImage on = f().surface().image().copy();
        QVERIFY(on != off);
        // Each score read back from the small digits on its mark's plate; the frame round f6
        // (100) alone.
        const QRgb blue = 0xFF0020FDu;
        const QRgb yellow = 0xFFFFDF02u;
        const auto plateat = [&](int x, int y) {
            QRect plate;
            const QPoint mark = cellpoint(x, y);
            for (int py = mark.y() - 5; py <= mark.y() + 5; ++py)
                for (int px = mark.x() - 8; px <= mark.x() + 8; ++px)
                    if (pixelat(QPoint(px, py)) == blue)
                        plate = plate.united(QRect(px, py, 1, 1));
            return plate;
        };
        const auto read = [&](int x, int y) {
            const QRect plate = plateat(x, y);
            QRect ink;
            for (int py = plate.top(); py <= plate.bottom(); ++py)
                for (int px = plate.left(); px <= plate.right(); ++px)
                    if (pixelat(QPoint(px, py)) == yellow)
                        ink = ink.united(QRect(px, py, 1, 1));
            // Digits of 4 x 9 grid cells one pixel apart, each as the small digits draw it.
            if (ink.height() != board::digitheight || (ink.width() + 1) % 5 != 0)
                return QStringLiteral("?");
            QString text;
            for (int d = 0; d < (ink.width() + 1) / 5; ++d) {
                QChar shown = u'?';
                for (int digit = 0; digit < 10; ++digit) {
                    const auto& rows = board::Surface::smalldigit(digit);
                    bool same = true;
                    for (int row = 0; row < board::digitheight && same; ++row)
                        for (int col = 0; col < 4 && same; ++col)
                            same = (pixelat(QPoint(ink.left() + 5 * d + col, ink.top() + row)) ==
                                    yellow) == ((rows[row] >> (3 - col) & 1) != 0);
                    if (same)
                        shown = QChar(u'0' + digit);
                }
                text += shown;
            }
            return text;
        };
        QCOMPARE(read(8, 6), QStringLiteral("60"));
        QCOMPARE(read(6, 6), QStringLiteral("65"));
        QCOMPARE(read(8, 8), QStringLiteral("7"));
        QCOMPARE(read(5, 9), QStringLiteral("100"));
        // Off the grid lines through the centre: one row below the plate's top, one column
        // right of the centre.
        const auto framed = [&](int x, int y) {
            const QRect plate = plateat(x, y);
            const int row = plate.top() + 1;
            const int column = cellpoint(x, y).x() + 1;
            return pixelat(QPoint(plate.left() - 2, row)) == blue &&
                   pixelat(QPoint(plate.left() - 1, row)) == yellow &&
                   pixelat(QPoint(plate.right() + 2, row)) == blue &&
                   pixelat(QPoint(column, plate.top() - 2)) == blue &&
                   pixelat(QPoint(column, plate.bottom() + 2)) == blue;
        };
        QVERIFY(framed(5, 9));
        QVERIFY(!framed(8, 6) && !framed(6, 6) && !framed(8, 8));

        const QString file =
            QString::fromStdString((config / "opening-editor" / "opening-editor.ini").string());
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QSettings written(file, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("view/scores")).toBool(), true);

        key(Qt::Key_F2);
        QCOMPARE(f().surface().image(), off);
        QCOMPARE(
            QSettings(file, QSettings::IniFormat).value(QStringLiteral("view/scores")).toBool(),
            false);
        key(Qt::Key_F2);
        form.reset();
        start();
        QVERIFY(f().board().scores());
        QCOMPARE(sink.boxes.size(), std::size_t{2});  // the two count boxes
    }

    // The window's rule, as the per-user settings name it (engine/rule), written before the
    // window is made; an empty name removes it.
    void setrule(const QString& name) {
        const QString file =
            QString::fromStdString((config / "opening-editor" / "opening-editor.ini").string());
        QSettings settings(file, QSettings::IniFormat);
        if (name.isEmpty())
            settings.remove(QStringLiteral("engine/rule"));
        else
            settings.setValue(QStringLiteral("engine/rule"), name);
        settings.sync();
    }
    // Whether a forbidden point's cross is drawn: every pixel of its strokes in its colour, and
    // beside a stroke and in the open middle not.
    bool crossat(int x, int y) {
        const QRgb red = 0xFF000000u | board::forbiddencolour;
        for (const auto& [px, py] : board::forbiddenpixels(x, y))
            if (pixelat(QPoint(px, py)) != red)
                return false;
        const QPoint point = cellpoint(x, y);
        const int reach = board::forbiddenreach;
        return pixelat(point + QPoint(reach, reach - 1)) != red &&
               pixelat(point + QPoint(reach / 2, reach / 2)) != red;
    }

    // Under renju (the setting engine/rule, until books keep their rule) each point where black
    // may not play gets a cross through it while black is to move: i8 (a double three) and o14 (an
    // overline, on the board's edge), with i8 a continuation of the book under its mark. F4 takes
    // them away, remembers that, and brings them back; a window made after starts as F4 left it.
    // White to move shows none; nor does another rule, nor a setting that names no rule.
    void forbiddenPointsShown() {
        const std::vector<library::Move> game = {
            {7, 7, 50},  {0, 14, 50}, {9, 7, 50},  {0, 13, 50}, {8, 5, 50},  {0, 12, 50},
            {8, 4, 50},  {0, 10, 50}, {14, 0, 50}, {2, 14, 50}, {14, 2, 50}, {2, 12, 50},
            {14, 3, 50}, {2, 10, 50}, {14, 4, 50}, {2, 8, 50},  {14, 5, 50}, {4, 14, 50}};
        std::vector<library::Move> onto = game;
        onto.push_back({8, 7, 40});
        writebook(lib(), {onto, game});
        setrule(QStringLiteral("renju"));
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        QCOMPARE(f().rule(), core::Rule::renju);
        for (const library::Move& m : game)
            click(cellpoint(m.x, m.y));
        QCOMPARE(f().state().moveno, 19);
        QVERIFY(crossat(8, 7));
        QVERIFY(crossat(14, 1));
        QVERIFY(!crossat(9, 8));
        // The continuation's mark is still there, in the cross's open middle.
        QCOMPARE(pixelat(cellpoint(8, 7)), 0xFF000000u | board::markcolour);
        const QImage shown = f().surface().image().copy();

        key(Qt::Key_F4);
        QVERIFY(!f().board().forbidden());
        QVERIFY(!crossat(8, 7));
        QVERIFY(!crossat(14, 1));
        const QString file =
            QString::fromStdString((config / "opening-editor" / "opening-editor.ini").string());
        QCOMPARE(
            QSettings(file, QSettings::IniFormat).value(QStringLiteral("view/forbidden")).toBool(),
            false);
        form.reset();
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        QVERIFY(!f().board().forbidden());
        key(Qt::Key_F4);
        for (const library::Move& m : game)
            click(cellpoint(m.x, m.y));
        QCOMPARE(f().surface().image(), shown);
        // White to move: none.
        click(cellpoint(12, 14));
        QVERIFY(!crossat(8, 7));
        QVERIFY(!crossat(14, 1));

        for (const QString& other :
             {QStringLiteral("standard"), QStringLiteral("Renju"), QString()}) {
            setrule(other);
            form.reset();
            start();
            QVERIFY(QTest::qWaitForWindowActive(&f()));
            QCOMPARE(f().rule(), other == QStringLiteral("standard") ? core::Rule::standard
                                                                     : core::Rule::freestyle);
            for (const library::Move& m : game)
                click(cellpoint(m.x, m.y));
            QVERIFY2(!crossat(8, 7), qPrintable(other));
        }
    }

    // The line through five in a row is the window's rule's: black's six is marked in freestyle
    // only, white's six in freestyle and renju, an exact five in every rule.
    void fiveMarkUnderTheRule_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("black");  // black's run, else white's
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("marked");
        for (const char* rule : {"freestyle", "standard", "renju"}) {
            const std::string r = rule;
            QTest::newRow((r + ", black's five").c_str())
                << QString::fromLatin1(rule) << true << 5 << true;
            QTest::newRow((r + ", black's six").c_str())
                << QString::fromLatin1(rule) << true << 6 << (r == "freestyle");
            QTest::newRow((r + ", white's six").c_str())
                << QString::fromLatin1(rule) << false << 6 << (r != "standard");
        }
    }
    void fiveMarkUnderTheRule() {
        QFETCH(QString, rule);
        QFETCH(bool, black);
        QFETCH(int, length);
        QFETCH(bool, marked);
        // The run on row 8 (y 7), the other side's stones on row 14 far apart; the run's stones
        // come in from both ends and close in its middle, so that six is made by the last stone.
        std::vector<library::Move> line;
        const std::vector<int> run =
            length == 5 ? std::vector<int>{2, 3, 5, 6, 4} : std::vector<int>{2, 3, 5, 6, 7, 4};
        if (!black)
            line.push_back({14, 14, 50});
        for (std::size_t i = 0; i < run.size(); ++i) {
            line.push_back({static_cast<std::uint8_t>(run[i]), 7, 50});
            if (i + 1 < run.size())
                line.push_back({static_cast<std::uint8_t>(2 * i), 1, 50});
        }
        writebook(lib(), {line});
        setrule(rule);
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        key(Qt::Key_End);
        QCOMPARE(f().state().moveno, static_cast<int>(line.size()) + 1);
        // Between the run's first two stones, on row 8's grid line.
        const QPoint gap = (cellpoint(2, 7) + cellpoint(3, 7)) / 2;
        QCOMPARE(pixelat(gap) == (0xFF000000u | board::fivecolour), marked);
    }

    // Ctrl+C puts the board as drawn on the clipboard as a picture and, beside it in the same
    // copy, the line as text, as dump writes its moves; the empty board has no line to give. In
    // the text box Ctrl+C copies the box's text.
    void copyPicture() {
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasText());
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        click(cellpoint(9, 14));
        QGuiApplication::clipboard()->clear();
        key(Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasImage());
        QCOMPARE(data->text(), QStringLiteral("h8 i9 j1"));
        const QImage copied = qvariant_cast<QImage>(data->imageData());
        const qreal ratio = f().devicePixelRatioF();
        const int side = qRound(board::picturesize * ratio);
        QCOMPARE(copied.size(), QSize(side, side));
        QCOMPARE(
            copied.convertToFormat(QImage::Format_RGB32),
            f().surface().image().copy(0, 0, side, side).convertToFormat(QImage::Format_RGB32));
        f().Text1->setFocus();
        f().Text1->selectAll();
        key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("60"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
    }

    // Ctrl+V of a line as text walks there from the empty board as clicks would: the book's
    // moves followed, those it lacks entered with the score written beside them, else the one
    // the bar shows then (the move before's, as after a click). Cells as dump writes them (any
    // case, scores after a colon) or SGF points; blanks or commas between them. What is no line
    // (a word that is no cell, a cell twice, a bad score, several rows, nothing) is refused with
    // a box, and the board and the book stay as they were.
    void pasteLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stones");   // on the board afterwards; empty: refused
        QTest::addColumn<QString>("entered");  // the new moves, as dump writes them
        QTest::addColumn<QString>("said");     // in the box of a refusal
        QTest::newRow("the book's line") << "h8 i9 j10"
                                         << "h8 i9 j10"
                                         << ""
                                         << "";
        QTest::newRow("a move the book lacks") << "h8 i9 k11"
                                               << "h8 i9 k11"
                                               << "k11:60"
                                               << "";
        QTest::newRow("with scores") << "h8:50 g9:77 f10"
                                     << "h8 g9 f10"
                                     << "g9:77 f10:77"
                                     << "";
        QTest::newRow("a new first move: the empty board's score, as after Home") << "a1"
                                                                                  << "a1"
                                                                                  << "a1:0"
                                                                                  << "";
        QTest::newRow("SGF points") << "hh ig jf"
                                    << "h8 i9 j10"
                                    << ""
                                    << "";
        QTest::newRow("the corners in SGF") << "aa oo ao"
                                            << "a15 o1 a1"
                                            << "a15:0 o1:0 a1:0"
                                            << "";
        QTest::newRow("capitals, commas, a line end") << "H8, I9\n"
                                                      << "h8 i9"
                                                      << ""
                                                      << "";
        QTest::newRow("not a cell") << "h8 z9"
                                    << ""
                                    << ""
                                    << "“z9”";
        QTest::newRow("a cell twice") << "h8 i9 hh"
                                      << ""
                                      << ""
                                      << "两次";
        QTest::newRow("a bad score") << "h8:300"
                                     << ""
                                     << ""
                                     << "“h8:300”";
        QTest::newRow("two rows") << "h8 i9\nd4"
                                  << ""
                                  << ""
                                  << "2 行";
        QTest::newRow("nothing") << "  \n "
                                 << ""
                                 << ""
                                 << "没有着法";
    }
    void pasteLine() {
        QFETCH(QString, text);
        QFETCH(QString, stones);
        QFETCH(QString, entered);
        QFETCH(QString, said);
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}, {{3, 11, 40}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(3, 11));  // d4: the paste starts from the empty board all the same
        const Snapshot before = snapshot();
        const QImage drawn = f().surface().image();
        QGuiApplication::clipboard()->setText(text);
        key(Qt::Key_V, Qt::ControlModifier);
        if (stones.isEmpty()) {
            QVERIFY(snapshot() == before);
            QCOMPARE(f().surface().image(), drawn);
            QCOMPARE(sink.boxes.size(), std::size_t{2});
            QVERIFY2(sink.boxes[1].text.contains(said), qPrintable(sink.boxes[1].text));
            QCOMPARE(f().windowTitle(), caption(false));
            return;
        }
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QCOMPARE(stonesshown(), stones);
        // The new moves are new records, in the order they were entered; the controls show the
        // last move's score.
        QStringList added;
        for (int n = before.nodecount; n < f().state().nodecount; ++n) {
            const core::movenode& m = f().state().movelist[static_cast<std::size_t>(n)];
            added << QStringLiteral("%1%2:%3").arg(QChar(u'a' + m.x)).arg(15 - m.y).arg(m.score);
        }
        QCOMPARE(added.join(u' '), entered);
        QCOMPARE(f().windowTitle(), caption(!entered.isEmpty()));
        const int score = f().state().movelist[static_cast<std::size_t>(f().state().curnode)].score;
        QCOMPARE(f().HScroll1->value(), score);
        QCOMPARE(f().Text1->text(), QString::number(score));
        // One paste is one step: Ctrl+Z takes all its new moves out, Ctrl+Y puts them back.
        if (!entered.isEmpty()) {
            const auto pasted = testsupport::linesof(f().state());
            ctrlz();
            QCOMPARE(testsupport::linesof(f().state()), before.lines);
            QCOMPARE(f().windowTitle(), caption(false));
            key(Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(testsupport::linesof(f().state()), pasted);
        }
    }

    // A line the tables cannot hold is refused whole: a position with all 100 continuations, or
    // fewer records left than the line's new moves need. Nothing is placed.
    void pasteLineWithoutRoom() {
        start();
        for (int i = 0; i < core::maxchildren; ++i) {
            click(cellpoint(i % 15, i / 15));
            click(cellpoint(14, 14), Qt::RightButton);
        }
        const Snapshot full = snapshot();
        sink.boxes.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("o1 a1"));
        key(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(snapshot() == full);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QVERIFY2(sink.boxes[0].text.contains(QStringLiteral("100 个后续着法")),
                 qPrintable(sink.boxes[0].text));

        f().state().nodecount = core::maxnodes - 1;  // one record left
        QGuiApplication::clipboard()->setText(QStringLiteral("a15 o1 n1"));
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f().state().moveno, 1);
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        QVERIFY2(sink.boxes[1].text.contains(QStringLiteral("30000")),
                 qPrintable(sink.boxes[1].text));
        QGuiApplication::clipboard()->setText(QStringLiteral("a15 o1"));
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f().state().moveno, 3);
        QCOMPARE(f().state().nodecount, core::maxnodes);
    }

    // --picture draws what the window draws: the PNG at the window's ratio is its board's
    // pixels, the marks of the book's continuations included. The suite also runs at other
    // scales.
    void pictureIsTheWindowsBoard() {
        writebook(lib(),
                  {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}, {{7, 7, 50}, {8, 6, 60}, {6, 4, 1}}});
        start();
        const qreal ratio = f().devicePixelRatioF();
        for (const auto& [x, y] :
             {std::pair{7, 7}, {8, 6}, {3, 3}, {1, 1}, {4, 4}, {2, 2}, {5, 5}, {13, 0}, {6, 6}})
            click(cellpoint(x, y));
        ui::Arguments arguments;
        arguments.mode = ui::Arguments::Mode::picture;
        arguments.moves = "h8 I9 d12 b14 e11 c13 f10 n15 g9";  // a five from b14 to g9
        arguments.out = dir->path() / "position.png";
        arguments.scale = ratio;
        QString error;
        QCOMPARE(ui::writepicture(arguments, error), 0);
        QCOMPARE(error, QString());
        const QImage written(QString::fromStdString(arguments.out.string()));
        QImage shown = f().boardpicture().convertToFormat(QImage::Format_RGB32);
        shown.setDevicePixelRatio(1.0);  // a file's pixels are plain pixels
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32), shown);
        QVERIFY(core::fiveruns(f().state()).count == 1);
        // The book read and left as it was, nothing else written beside it.
        QCOMPARE(testsupport::entries(dir->path()),
                 (std::vector<std::string>{"Opening.lib", "position.png"}));
    }

    // --picture refuses, with a message and writing nothing: a name that is no picture's, a file
    // there that is not a picture of that kind, a move that is no cell or comes twice, a book
    // named that cannot be read.
    void pictureRefused_data() {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("book");  // "" for Opening.lib
        QTest::addColumn<QString>("message");
        QTest::newRow("not .png or .svg") << "h8"
                                          << "Opening.lib"
                                          << ""
                                          << "要以 .png 或 .svg 结尾";
        QTest::newRow("a book named .png") << "h8"
                                           << "book.png"
                                           << ""
                                           << "“book.png”已经存在，而且不是之前由 --picture 写出";
        QTest::newRow("a PNG named .svg") << "h8"
                                          << "old.svg"
                                          << ""
                                          << "不是之前由 --picture 写出";
        QTest::newRow("someone's picture") << "h8"
                                           << "photo.png"
                                           << ""
                                           << "没有被替换（--force 会先把它另存为新名字";
        QTest::newRow("no cell") << "h8 p3"
                                 << "new.png"
                                 << ""
                                 << "“p3”不是棋盘上的点";
        QTest::newRow("a cell twice") << "h8 i9 H8"
                                      << "new.png"
                                      << ""
                                      << "“H8”在着法中出现了两次";
        QTest::newRow("a missing book") << "h8"
                                        << "new.svg"
                                        << "none.lib"
                                        << "无法读取定式库";
        QTest::newRow("a damaged book") << "h8"
                                        << "new.svg"
                                        << "damaged.lib"
                                        << "已损坏";
    }
    void pictureRefused() {
        QFETCH(QString, moves);
        QFETCH(QString, out);
        QFETCH(QString, book);
        QFETCH(QString, message);
        writebook(lib(), {{{7, 7, 50}}});
        std::filesystem::copy_file(lib(), dir->path() / "book.png");
        testsupport::writebytes(dir->path() / "damaged.lib", {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
        QImage(4, 4, QImage::Format_RGB32)
            .save(QString::fromStdString((dir->path() / "old.svg").string()), "PNG");
        QImage(4, 4, QImage::Format_RGB32)
            .save(QString::fromStdString((dir->path() / "photo.png").string()), "PNG");
        std::map<std::string, std::vector<std::uint8_t>> before;
        for (const std::string& name : testsupport::entries(dir->path()))
            before[name] = testsupport::readbytes(dir->path() / name);
        ui::Arguments arguments;
        arguments.mode = ui::Arguments::Mode::picture;
        arguments.moves = moves.toStdString();
        arguments.out = out.toStdString();
        if (!book.isEmpty())
            arguments.file = book.toStdString();
        QString error;
        QCOMPARE(ui::writepicture(arguments, error), 1);
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.startsWith(QStringLiteral("opening-editor：")) && error.endsWith(u'\n'),
                 qPrintable(error));
        std::map<std::string, std::vector<std::uint8_t>> after;
        for (const std::string& name : testsupport::entries(dir->path()))
            after[name] = testsupport::readbytes(dir->path() / name);
        QVERIFY(after == before);
    }

    // An existing OUT: an earlier picture of --picture that nobody changed since is replaced, and
    // so is an empty file; a copy of one (which lacks the mark of ours) is not; --force keeps
    // what is there first and writes. The name's ending is read in any case, and the largest
    // scale the help names is drawn.
    void pictureOverAnExistingFile() {
        writebook(lib(), {{{7, 7, 50}}});
        const auto book = testsupport::readbytes(lib());
        const auto picture = [&](const std::string& moves, const std::string& out,
                                 bool force = false, double scale = 1.0) {
            ui::Arguments arguments;
            arguments.mode = ui::Arguments::Mode::picture;
            arguments.moves = moves;
            arguments.out = dir->path() / out;
            arguments.force = force;
            arguments.scale = scale;
            QString error;
            const int status = ui::writepicture(arguments, error);
            return std::pair{status, error};
        };
        const auto bytes = [&](const std::string& name) {
            return testsupport::readbytes(dir->path() / name);
        };
        QCOMPARE(picture("h8", "p.png").first, 0);
        const auto first = bytes("p.png");
        QCOMPARE(picture("h8 i9", "p.png"), (std::pair{0, QString()}));
        const auto second = bytes("p.png");
        QVERIFY(second != first);
        std::filesystem::copy_file(dir->path() / "p.png", dir->path() / "copy.png");
        const auto [refused, why] = picture("h8", "copy.png");
        QCOMPARE(refused, 1);
        QVERIFY2(why.contains(QStringLiteral("没有被替换")), qPrintable(why));
        QCOMPARE(bytes("copy.png"), second);
        QCOMPARE(picture("h8 i9", "copy.png").first, 0);  // the very bytes: nothing is lost

        testsupport::writebytes(dir->path() / "empty.png", {});
        QCOMPARE(picture("h8", "empty.png"), (std::pair{0, QString()}));
        QCOMPARE(bytes("empty.png"), first);
        for (const std::string name : {"UPPER.PNG", "UPPER.SVG", "Mixed.Svg"}) {
            QCOMPARE(picture("h8", name).first, 0);
            const auto written = bytes(name);
            const std::string head(written.begin(), written.begin() + 8);
            QVERIFY2(name.ends_with("PNG") ? head == "\x89PNG\r\n\x1a\n" : head.starts_with("<"),
                     name.c_str());
        }

        QImage(4, 4, QImage::Format_RGB32)
            .save(QString::fromStdString((dir->path() / "photo.png").string()), "PNG");
        const auto photo = bytes("photo.png");
        const auto [forced, said] = picture("h8", "photo.png", true);
        QCOMPARE(forced, 0);
        QCOMPARE(bytes("photo.png"), first);
        const auto kept = named("photo.png.kept-");
        QCOMPARE(kept.size(), std::size_t{1});
        QCOMPARE(bytes(kept[0]), photo);
        QVERIFY2(said.contains(QString::fromStdString(kept[0])), qPrintable(said));

        QCOMPARE(picture("h8", "large.png", false, 8.0).first, 0);
        QCOMPARE(QImage(QString::fromStdString((dir->path() / "large.png").string())).size(),
                 QSize(3480, 3480));
        QCOMPARE(testsupport::readbytes(lib()), book);
    }

    // FILE instead of Opening.lib: a book in another folder is read, written and guarded as the
    // book is; its scratch files, its kept copies and unsaved work go beside it, nothing into
    // the working directory; the buttons' tooltips name it.
    void bookElsewhere() {
        const std::filesystem::path other = dir->path() / "other";
        std::filesystem::create_directory(other);
        const std::filesystem::path book = other / "friend.lib";
        writebook(book, {{{7, 7, 50}, {8, 6, 60}}});
        form = std::make_unique<ui::Form1>(&sink, book);
        window = form.get();
        f().startup();
        QCOMPARE(sink.boxes.back().text, QStringLiteral("3"));
        f().showstarted();
        QVERIFY(QTest::qWaitForWindowExposed(&f()));
        QVERIFY(f().Command1->toolTip().contains(QString::fromStdString(book.string())));
        QVERIFY(f().Command2->toolTip().contains(QString::fromStdString(book.string())));
        click(cellpoint(7, 7));
        click(cellpoint(3, 3));  // new
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(testsupport::entries(dir->path()), std::vector<std::string>{"other"});
        QCOMPARE(testsupport::entries(other), std::vector<std::string>{"friend.lib"});
        core::EditorState read;
        QVERIFY(!library::readbook(book, read));
        QCOMPARE(testsupport::linesof(read).size(), std::size_t{2});

        // Changed on disk by someone else: the save asks, and 覆盖 keeps it beside it first.
        writebook(book, {{{0, 0, 1}}});
        click(cellpoint(4, 4));
        sink.reconcile = ui::Reconcile::overwrite;
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QCOMPARE(sink.boxes.back().icon, QMessageBox::Information);
        const auto names = testsupport::entries(other);
        QCOMPARE(names.size(), std::size_t{2});
        QVERIFY2(names[1].starts_with("friend.lib.kept-"), names[1].c_str());

        click(cellpoint(5, 5));
        f().keepunsaved(QStringLiteral("test"));
        QCOMPARE(testsupport::entries(other).size(), std::size_t{3});
        QVERIFY(testsupport::entries(other)[2].starts_with("friend.lib.unsaved-"));
        QCOMPARE(testsupport::entries(dir->path()), std::vector<std::string>{"other"});
    }

    // The caption begins as the window's own and then names the book: a FILE by its name (the
    // working folder's Opening.lib by its whole path, as every test here checks), " *" last.
    void captionNamesTheBook() {
        const std::filesystem::path book = dir->path() / "friend.lib";
        writebook(book, {{{7, 7, 50}}});
        form = std::make_unique<ui::Form1>(&sink, book);
        window = form.get();
        f().startup(true);
        QCOMPARE(f().windowTitle(), ui::Form1::caption() + QStringLiteral(" — friend.lib"));
        QVERIFY(sink.confirmations.empty());
        click(cellpoint(3, 3));
        QCOMPARE(f().windowTitle(), ui::Form1::caption() + QStringLiteral(" — friend.lib *"));
    }

    // A FILE named on the command line that is not there is made only when the user says so
    // (新建): 取消 starts no editor and makes no file. The working folder's Opening.lib is made
    // without a question (startupWithoutBook).
    void missingFileAsks_data() {
        QTest::addColumn<bool>("make");
        QTest::newRow("新建") << true;
        QTest::newRow("取消") << false;
    }
    void missingFileAsks() {
        QFETCH(bool, make);
        const std::filesystem::path book = dir->path() / "typo-nosuch.lib";
        sink.confirmed = make;
        form = std::make_unique<ui::Form1>(&sink, book);
        window = form.get();
        QCOMPARE(f().startup(true), make);
        QCOMPARE(sink.confirmations.size(), std::size_t{1});
        QVERIFY2(sink.confirmations[0].text.contains(QStringLiteral("typo-nosuch.lib")),
                 qPrintable(sink.confirmations[0].text));
        QCOMPARE(sink.confirmations[0].title, ui::apptitle());
        QVERIFY(!sink.confirmations[0].windowvisible);
        QCOMPARE(std::filesystem::exists(book), make);
        if (make) {
            QCOMPARE(sink.boxes.size(), std::size_t{1});
            QCOMPARE(sink.boxes[0].text, QStringLiteral("1"));
        } else {
            QVERIFY(sink.boxes.empty());
            QCOMPARE(testsupport::entries(dir->path()), std::vector<std::string>{});
        }
    }

    // A damaged FILE is refused as Opening.lib is: a box names it, the editor starts with the
    // empty book, and a save keeps the damaged file beside it first. A FILE that is a link is
    // read and written where it leads, the link left a link.
    void damagedOrLinkedBookElsewhere() {
        const std::filesystem::path other = dir->path() / "other";
        std::filesystem::create_directory(other);
        const std::filesystem::path damaged = other / "damaged.lib";
        testsupport::writebytes(damaged, {1, 48, 63, 4, 3, 114, 240 ^ 3, 4});
        form = std::make_unique<ui::Form1>(&sink, damaged);
        window = form.get();
        f().startup();
        QCOMPARE(sink.boxes.size(), std::size_t{2});
        QVERIFY2(sink.boxes[0].text.contains(QStringLiteral("/other/damaged.lib”已损坏")),
                 qPrintable(sink.boxes[0].text));
        QCOMPARE(sink.boxes[1].text, QStringLiteral("1"));
        f().showstarted();
        QVERIFY(QTest::qWaitForWindowExposed(&f()));
        click(cellpoint(7, 7));
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        const auto names = testsupport::entries(other);
        QCOMPARE(names.size(), std::size_t{2});
        QVERIFY(names[1].starts_with("damaged.lib.kept-"));
        QCOMPARE(testsupport::readbytes(other / names[1]),
                 (std::vector<std::uint8_t>{1, 48, 63, 4, 3, 114, 240 ^ 3, 4}));
        form.reset();

        const std::filesystem::path target = other / "target.lib";
        writebook(target, {{{7, 7, 50}}});
        const std::filesystem::path link = dir->path() / "link.lib";
        std::filesystem::create_symlink(target, link);
        sink.boxes.clear();
        form = std::make_unique<ui::Form1>(&sink, link);
        window = form.get();
        f().startup();
        QCOMPARE(sink.boxes.back().text, QStringLiteral("2"));
        f().showstarted();
        QVERIFY(QTest::qWaitForWindowExposed(&f()));
        click(cellpoint(7, 7));
        click(cellpoint(8, 8));
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QVERIFY(std::filesystem::is_symlink(link));
        core::EditorState read;
        QVERIFY(!library::readbook(target, read));
        QCOMPARE(testsupport::linesof(read).front().size(), std::size_t{2});
        QCOMPARE(testsupport::entries(dir->path()),
                 (std::vector<std::string>{"link.lib", "other"}));
    }

    // A save the book's folder refuses (read-only, for a user without root's rights) names the
    // folder and what it needs, in Chinese, never a scratch file's name or the system's English.
    void refusedSaveNamesTheFolder() {
        writebook(lib(), {{{7, 7, 50}}});
        start();
        click(cellpoint(3, 3));
        testsupport::giveaway(dir->path());
        std::filesystem::permissions(dir->path(), std::filesystem::perms(0555));
        const QString folder = QString::fromStdString(dir->path().string());
        const auto result = testsupport::asunprivileged([&]() -> std::string {
            f().Command2->click();
            if (sink.boxes.size() != 2)
                return "no box";
            const QString text = sink.boxes.back().text;
            if (!text.contains(QStringLiteral("文件夹“%1”不允许写入").arg(folder)) ||
                text.contains(QStringLiteral("Openin.de")) ||
                text.contains(QStringLiteral("Opening.dec")) ||
                text.contains(QStringLiteral("Permission")))
                return text.toStdString();
            return std::string();
        });
        std::filesystem::permissions(dir->path(), std::filesystem::perms(0700));
        if (!result)
            QSKIP("no unprivileged user to run the case as");
        QCOMPARE(QString::fromStdString(*result), QString());
    }

    // Nothing to take back: the keys change nothing and say nothing.
    void takeBackKeysOnTheEmptyBoard() {
        writebook(lib(), {{{7, 7, 50}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        click(cellpoint(7, 7), Qt::RightButton);
        const Snapshot before = snapshot();
        const QImage drawn = f().surface().image();
        f().HScroll1->setValue(20);
        for (const Qt::Key k : {Qt::Key_Backspace, Qt::Key_Home}) {
            key(k);
            QVERIFY(snapshot() == before);
            QCOMPARE(f().surface().image(), drawn);
            QCOMPARE(f().HScroll1->value(), 20);
        }
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // Ctrl+S saves as "写入澜枰定式库" does, with the focus anywhere, also in the text box.
    void saveKey_data() {
        QTest::addColumn<QString>("focused");
        QTest::newRow("the board") << "board";
        QTest::newRow("the text box") << "Text1";
        QTest::newRow("the scroll bar") << "HScroll1";
        QTest::newRow("删除当前点") << "Command7";
    }
    void saveKey() {
        QFETCH(QString, focused);
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        QWidget* widget = focused == QStringLiteral("Text1")      ? f().Text1
                          : focused == QStringLiteral("HScroll1") ? f().HScroll1
                          : focused == QStringLiteral("Command7") ? f().Command7
                                                                  : static_cast<QWidget*>(&f());
        widget->setFocus();
        QCOMPARE(f().windowTitle(), caption(true));
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(testsupport::readbytes(lib()),
                 (std::vector<std::uint8_t>{1, 48, 50 ^ 3, 4, 3, 114, 131, 4}));
        QCOMPARE(f().windowTitle(), caption(false));
        QCOMPARE(f().state().moveno, 3);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // Ctrl+S held down saves once: the keyboard's repeats of it write nothing more.
    void saveKeyHeld() {
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        int flushes = 0;  // a save flushes its new book and the folder
        seam::fsync = [&] { ++flushes; };
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                                 : static_cast<QWidget*>(&f());
        QTest::simulateEvent(target, true, Qt::Key_S, Qt::ControlModifier, QString(), false);
        QCOMPARE(f().windowTitle(), caption(false));
        const int once = flushes;
        QVERIFY(once > 0);
        for (int repeat = 0; repeat < 5; ++repeat)
            QTest::simulateEvent(target, true, Qt::Key_S, Qt::ControlModifier, QString(), true);
        QTest::simulateEvent(target, false, Qt::Key_S, Qt::ControlModifier, QString(), false);
        seam::fsync = nullptr;
        QCOMPARE(flushes, once);
        QCOMPARE(sink.boxes.size(), std::size_t{1});  // the count box alone
    }

    // Settings that cannot be written (the settings folder's name taken by a file) are said
    // once, at the first F2; the later ones only switch the view.
    void settingsFailureSaidOnce() {
        std::filesystem::create_directories(config);
        testsupport::writebytes(config / "opening-editor", {});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        for (int press = 0; press < 4; ++press) {
            key(Qt::Key_F2);
            QCOMPARE(f().board().scores(), press % 2 == 0);
        }
        QCOMPARE(sink.boxes.size(), std::size_t{2});  // the count box and one about the settings
        QVERIFY2(sink.boxes[1].text.contains(QStringLiteral("无法把显示设置写入")),
                 qPrintable(sink.boxes[1].text));
        std::filesystem::remove(config / "opening-editor");
    }

    // Enter or Return in the score box stores the score as "修改当前着法评分" does; with the score
    // already stored nothing changes. Either way the focus then leaves the box for
    // "读取澜枰定式库", so the keys that walk the book work again at once.
    void returnInTheScoreBox_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Enter") << Qt::Key_Enter;
    }
    void returnInTheScoreBox() {
        QFETCH(Qt::Key, key);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        const auto node = static_cast<std::size_t>(f().state().curnode);
        f().Text1->setFocus();
        const Snapshot before = snapshot();
        QTest::keyClick(f().Text1, key);  // the score shown is the one stored
        QVERIFY(snapshot() == before);
        QCOMPARE(f().windowTitle(), caption(false));
        QCOMPARE(QApplication::focusWidget(), f().Command1);

        f().Text1->setFocus();
        f().Text1->selectAll();
        QTest::keyClicks(f().Text1, QStringLiteral("77"));
        f().HScroll1->setFocus();  // leaving the box stores nothing
        QCOMPARE(f().state().movelist[node].score, 50);
        f().Text1->setFocus();
        QTest::keyClick(f().Text1, key);
        QCOMPARE(f().state().movelist[node].score, 77);
        QCOMPARE(f().windowTitle(), caption(true));
        QCOMPARE(f().state().moveno, 2);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QCOMPARE(QApplication::focusWidget(), f().Command1);
        testsupport::keyto(f(), Qt::Key_Right);
        QCOMPARE(f().state().moveno, 3);
        QCOMPARE(f().state().board[8][6], 2);
    }

    // Delete does what "删除当前点" does, with the focus on the board, a button or the scroll bar
    // (none of which uses the key); in the text box it deletes a character and the book is left
    // alone.
    void deleteKey_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("the board") << "board" << true;
        QTest::newRow("读取澜枰定式库") << "Command1" << true;
        QTest::newRow("删除当前点") << "Command7" << true;
        QTest::newRow("the scroll bar") << "HScroll1" << true;
        QTest::newRow("the text box") << "Text1" << false;
    }
    void deleteKey() {
        QFETCH(QString, focused);
        QFETCH(bool, deletes);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}, {{7, 7, 50}, {6, 6, 65}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        control(focused)->setFocus();
        f().Text1->setCursorPosition(0);
        key(Qt::Key_Delete);
        if (!deletes) {
            QCOMPARE(f().state().moveno, 3);
            QCOMPARE(f().Text1->text(), QStringLiteral("0"));
            QCOMPARE(f().windowTitle(), caption(false));
            return;
        }
        QCOMPARE(f().state().moveno, 2);
        QCOMPARE(testsupport::linesof(f().state()),
                 (std::vector<testsupport::Line>{{{7, 7, 50}, {6, 6, 65}}}));
        QCOMPARE(f().windowTitle(), caption(true));
        QCOMPARE(QApplication::focusWidget(), control(focused));
        ctrlz();
        QCOMPARE(testsupport::linesof(f().state()).size(), std::size_t{2});
    }

    // Ctrl+left press on a stone takes back every stone after it, ending exactly where that many
    // right presses end (position, tree, score shown), the marker untouched.
    void jumpBack() {
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}, {10, 4, 80}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        const std::vector<QPoint> line = {cellpoint(7, 7), cellpoint(8, 6), cellpoint(9, 5),
                                          cellpoint(10, 4), cellpoint(11, 3)};
        for (const QPoint& at : line)
            click(at);
        QCOMPARE(f().windowTitle(), caption(true));  // the fifth stone is new

        ctrlclick(line[1]);
        const Snapshot jumped = snapshot();
        QCOMPARE(jumped.moveno, 3);
        QCOMPARE(f().HScroll1->value(), 60);
        QCOMPARE(f().Text1->text(), QStringLiteral("60"));
        QCOMPARE(pixelat(cellpoint(9, 5)), 0xFF0020FDu);  // j10 marked as the continuation
        QCOMPARE(f().windowTitle(), caption(true));
        QCOMPARE(QApplication::focusWidget(), &f());

        for (std::size_t i = 2; i < line.size(); ++i)
            click(line[i]);
        for (int i = 0; i < 3; ++i)
            click(cellpoint(0, 0), Qt::RightButton);
        QVERIFY(snapshot() == jumped);
        QCOMPARE(f().HScroll1->value(), 60);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // Ctrl+left press where no stone comes after takes nothing back: it is the left press it
    // would be without Ctrl (a stone on an empty or marked cell, nothing on a stone or off the
    // board).
    void jumpBackIgnored_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("placed");
        QTest::newRow("an empty cell") << cellpoint(3, 3) << true;
        QTest::newRow("a marked cell") << cellpoint(9, 5) << true;
        QTest::newRow("the last stone") << cellpoint(8, 6) << false;
        QTest::newRow("off the board") << QPoint(420, 200) << false;
    }
    void jumpBackIgnored() {
        QFETCH(QPoint, at);
        QFETCH(bool, placed);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}});
        start();
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        const Snapshot before = snapshot();
        const QImage drawn = f().surface().image();
        ctrlclick(at);
        QCOMPARE(f().state().moveno, placed ? 4 : 3);
        if (placed) {
            QCOMPARE(f().state().board[at.x() / board::cellpixels][at.y() / board::cellpixels], 3);
        } else {
            QVERIFY(snapshot() == before);
            QCOMPARE(f().surface().image(), drawn);
        }
        QCOMPARE(sink.boxes.size(), std::size_t{1});
    }

    // Resting on a marked cell shows the continuation's score and the lines of the book through
    // it; on a stone, its number and score; elsewhere nothing. The board is not redrawn.
    void scoresUnderThePointer() {
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}},
                          {{7, 7, 50}, {8, 6, 60}, {10, 4, 75}},
                          {{7, 7, 50}, {6, 6, 150}},
                          {{3, 11, 40}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        QCOMPARE(tipat(cellpoint(7, 7)), ui::continuationtip(50, 3));
        QCOMPARE(ui::continuationtip(50, 3),
                 QStringLiteral("后续着法　评分 50\n定式库中经过这一手的线路：3 条"));
        QCOMPARE(tipat(cellpoint(3, 11) + QPoint(12, -12)), ui::continuationtip(40, 1));
        QCOMPARE(tipat(cellpoint(5, 5)), QString());
        QCOMPARE(tipat(QPoint(420, 200)), QString());
        QCOMPARE(tipat(QPoint(500, 300)), QString());  // over a control the control's tip

        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        const QImage drawn = f().surface().image();
        QCOMPARE(tipat(cellpoint(7, 7)), ui::stonetip(1, 50));
        QCOMPARE(ui::stonetip(1, 50), QStringLiteral("第 1 手　评分 50"));
        QCOMPARE(tipat(cellpoint(8, 6)), ui::stonetip(2, 60));
        QCOMPARE(tipat(cellpoint(9, 5)), ui::continuationtip(70, 1));
        QCOMPARE(tipat(cellpoint(10, 4)), ui::continuationtip(75, 1));
        QCOMPARE(tipat(cellpoint(6, 6)), QString());  // h8's other reply, not a continuation here
        QCOMPARE(f().surface().image(), drawn);

        // A score above 100 is shown as stored, with why the score controls show 100 for it; the
        // tip leaves when the pointer rests elsewhere.
        click(cellpoint(0, 0), Qt::RightButton);
        QCOMPARE(tipat(cellpoint(6, 6)), ui::continuationtip(150, 1));
        QCOMPARE(ui::continuationtip(150, 1),
                 QStringLiteral("后续着法　评分 150（定式库中的评分；评分框最多显示 100）\n"
                                "定式库中经过这一手的线路：1 条"));
        QCOMPARE(ui::stonetip(2, 150),
                 QStringLiteral("第 2 手　评分 150（定式库中的评分；评分框最多显示 100）"));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(tipat(cellpoint(5, 5)), QString());
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The buttons and the score box name their keys in their tooltips.
    void controlTooltips_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("写入澜枰定式库") << "Command2"
                                        << "Ctrl+S";
        QTest::newRow("修改当前着法评分") << "Command5"
                                          << "Enter";
        QTest::newRow("修改当前着法评分, the engine's score") << "Command5"
                                                              << "Shift+F5";
        QTest::newRow("the score box") << "Text1"
                                       << "Enter";
        QTest::newRow("the score box, scores above 100") << "Text1"
                                                         << "大于 100";
        QTest::newRow("删除当前点") << "Command7"
                                    << "Ctrl+Z";
        QTest::newRow("删除当前点, its key") << "Command7"
                                             << "Delete";
    }
    void controlTooltips() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        start(false);
        const QString tip = control(name)->toolTip();
        QVERIFY2(tip.contains(key), qPrintable(tip));
    }

    // A stone without room in the tree is not placed, and a box says why.
    void noRoomIsExplained() {
        start();
        for (int i = 0; i < core::maxchildren; ++i) {
            click(cellpoint(i % 15, i / 15));
            click(cellpoint(14, 14), Qt::RightButton);
        }
        sink.boxes.clear();
        click(cellpoint(14, 14));
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QVERIFY(sink.boxes[0].text.contains(QStringLiteral("100 个后续着法")));
        QCOMPARE(f().state().board[14][14], 0);
        QCOMPARE(f().state().moveno, 1);
        QCOMPARE(f().state().nodecount, 101);

        // The full position saves whole.
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        core::EditorState reread;
        QVERIFY(!library::readbook(lib(), reread));
        QCOMPARE(testsupport::linesof(reread), testsupport::linesof(f().state()));
        QVERIFY(reread.movelist[0].next[99] != 0);
    }

    // With all 30 000 records in use a new move is refused with a box; following still works,
    // and a save writes the whole book.
    void fullTableIsExplained() {
        const auto lines = testsupport::countedlines(core::maxnodes - 1);
        testsupport::writebytes(lib(), [&] {
            auto plain = testsupport::plainbook(lines);
            library::scramble(plain);
            return plain;
        }());
        start();
        QCOMPARE(sink.boxes.back().text, QStringLiteral("30000"));
        sink.boxes.clear();
        click(cellpoint(7, 7));
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QVERIFY(sink.boxes[0].text.contains(QStringLiteral("30000")));
        QCOMPARE(f().state().board[7][7], 0);
        QCOMPARE(f().state().moveno, 1);
        click(cellpoint(0, 14));  // a stored first move (packed point 0)
        QCOMPARE(f().state().moveno, 2);
        QCOMPARE(f().state().nodecount, core::maxnodes);

        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        core::EditorState reread;
        QVERIFY(!library::readbook(lib(), reread));
        QCOMPARE(reread.nodecount, core::maxnodes);
        QCOMPARE(testsupport::linesof(reread), testsupport::linesof(f().state()));
    }

    // "读取澜枰定式库": a damaged file is refused with a box and the tree and board stay; a good
    // one replaces them and leaves the empty board with the score controls as they were.
    void loadButton() {
        sink.answer = ui::Answer::discard;
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        start();
        click(cellpoint(7, 7));
        click(cellpoint(3, 3));
        f().HScroll1->setValue(12);
        const std::vector<std::uint8_t> damaged = {1, 48, 63, 4, 3, 114, 240 ^ 3, 4};
        testsupport::writebytes(lib(), damaged);
        sink.boxes.clear();
        QTest::mouseClick(f().Command1, Qt::LeftButton);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QVERIFY(sink.boxes[0].text.contains(QStringLiteral("内存中的定式库保持不变")));
        QCOMPARE(f().state().moveno, 3);
        QCOMPARE(f().state().nodecount, 4);
        QCOMPARE(f().state().board[3][3], 2);

        writebook(lib(), {{{1, 1, 10}}, {{2, 2, 20}}});
        sink.boxes.clear();
        QTest::mouseClick(f().Command1, Qt::LeftButton);
        QVERIFY(sink.boxes.empty());
        QCOMPARE(f().state().moveno, 1);
        QCOMPARE(f().state().nodecount, 3);
        QCOMPARE(f().state().board[3][3], 0);
        QCOMPARE(f().HScroll1->value(), 12);
        QCOMPARE(pixelat(cellpoint(2, 2)), 0xFF0020FDu);
    }

    // "写入澜枰定式库" writes the book silently; a failed save says the old file is kept.
    void saveButton() {
        start();
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        sink.boxes.clear();
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QVERIFY(sink.boxes.empty());
        QCOMPARE(testsupport::readbytes(lib()),
                 (std::vector<std::uint8_t>{1, 48, 50 ^ 3, 4, 3, 114, 131, 4}));
        QCOMPARE(testsupport::entries(dir->path()), std::vector<std::string>{"Opening.lib"});

        std::filesystem::remove(lib());
        std::filesystem::create_directory(lib());
        QTest::mouseClick(f().Command2, Qt::LeftButton);
        QCOMPARE(sink.boxes.size(), std::size_t{1});
        QVERIFY(sink.boxes[0].text.contains(QStringLiteral("原有的“Opening.lib”保持不变")));
        QCOMPARE(sink.boxes[0].icon, QMessageBox::Warning);
    }

    // With " *" in the caption, "退出", the close button and "读取澜枰定式库" ask first. 写入 saves
    // as "写入澜枰定式库" does and goes on only when the book was written; 不写入 goes on with
    // the book as it is; 取消 leaves everything, the marker too.
    void questionBeforeDropping_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<ui::Answer>("answer");
        QTest::addColumn<bool>("savefails");
        for (const QString& action : {QStringLiteral("退出"), QStringLiteral("close button"),
                                      QStringLiteral("读取澜枰定式库")}) {
            const QByteArray a = action.toUtf8();
            QTest::newRow(a + ", 写入") << action << ui::Answer::write << false;
            QTest::newRow(a + ", 不写入") << action << ui::Answer::discard << false;
            QTest::newRow(a + ", 取消") << action << ui::Answer::cancel << false;
            QTest::newRow(a + ", 写入 fails") << action << ui::Answer::write << true;
        }
    }
    void questionBeforeDropping() {
        QFETCH(QString, action);
        QFETCH(ui::Answer, answer);
        QFETCH(bool, savefails);
        writebook(lib(), {{{7, 7, 50}}});
        start();
        click(cellpoint(3, 3));  // a new first move: unsaved
        QCOMPARE(f().windowTitle(), caption(true));
        std::vector<std::uint8_t> before = testsupport::readbytes(lib());
        if (savefails) {  // a save cannot replace a folder
            std::filesystem::remove(lib());
            std::filesystem::create_directory(lib());
            before.clear();
        }
        sink.boxes.clear();
        sink.answer = answer;

        act(action);
        QCOMPARE(sink.questions.size(), std::size_t{1});
        const Box& question = sink.questions[0];
        QCOMPARE(question.title, ui::apptitle());
        QVERIFY(question.windowvisible);
        QVERIFY2(question.text.contains(QStringLiteral("未写入的修改")), qPrintable(question.text));
        QVERIFY2(question.text.contains(action == QStringLiteral("读取澜枰定式库")
                                            ? QStringLiteral("重新读取")
                                            : QStringLiteral("退出")),
                 qPrintable(question.text));
        const bool written = answer == ui::Answer::write && !savefails;
        const bool goeson = written || answer == ui::Answer::discard;
        if (written) {
            core::EditorState reread;
            QVERIFY(!library::readbook(lib(), reread));
            QCOMPARE(reread.nodecount, 3);
        } else if (savefails) {
            QVERIFY(std::filesystem::is_directory(lib()));
        } else {
            QCOMPARE(testsupport::readbytes(lib()), before);
        }
        // A failed save shows its box, as from its button.
        QCOMPARE(sink.boxes.size(), std::size_t{savefails ? 1u : 0u});
        if (action == QStringLiteral("读取澜枰定式库")) {
            QVERIFY(f().isVisible());
            QCOMPARE(f().state().board[3][3], goeson ? 0 : 1);  // a read leaves the empty board
            QCOMPARE(f().state().nodecount, written ? 3 : goeson ? 2 : 3);
        } else {
            QCOMPARE(f().isVisible(), !goeson);
        }
        if (f().isVisible())
            QCOMPARE(f().windowTitle(), caption(!goeson));
    }

    // Without " *" they act at once: nothing is asked.
    void noQuestionWithoutChanges_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("退出") << QStringLiteral("退出");
        QTest::newRow("close button") << QStringLiteral("close button");
        QTest::newRow("读取澜枰定式库") << QStringLiteral("读取澜枰定式库");
    }
    void noQuestionWithoutChanges() {
        QFETCH(QString, action);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        start();
        click(cellpoint(7, 7));  // following the book changes nothing
        click(cellpoint(8, 6));
        QCOMPARE(f().windowTitle(), caption(false));
        act(action);
        QVERIFY(sink.questions.empty());
        if (action == QStringLiteral("读取澜枰定式库")) {
            QCOMPARE(f().state().moveno, 1);
        } else {
            QVERIFY(!f().isVisible());
        }
    }

    // The real question: modal, in Chinese, 写入 the default (Enter loses nothing), Escape and
    // closing the box are 取消.
    void realQuestionBox_data() {
        QTest::addColumn<QString>("press");  // a button's text, or "Escape", or "close"
        QTest::addColumn<ui::Answer>("answer");
        QTest::newRow("写入") << QStringLiteral("写入") << ui::Answer::write;
        QTest::newRow("不写入") << QStringLiteral("不写入") << ui::Answer::discard;
        QTest::newRow("取消") << QStringLiteral("取消") << ui::Answer::cancel;
        QTest::newRow("Escape") << QStringLiteral("Escape") << ui::Answer::cancel;
        QTest::newRow("closing the box") << QStringLiteral("close") << ui::Answer::cancel;
        QTest::newRow("Enter") << QStringLiteral("Enter") << ui::Answer::write;
    }
    void realQuestionBox() {
        QFETCH(QString, press);
        QFETCH(ui::Answer, answer);
        ui::ModalBoxes boxes;
        ui::Answer got = ui::Answer::cancel;
        const std::optional<BoxSeen> seen = answerbox(press, [&] {
            got = boxes.ask(nullptr, ui::apptitle(),
                            ui::exitquestion(std::filesystem::path("Opening.lib")));
        });
        QVERIFY(seen);
        QCOMPARE(got, answer);
        QCOMPARE(seen->title, ui::apptitle());
        QCOMPARE(seen->icon, QMessageBox::Question);
        QVERIFY2(seen->text.contains(QStringLiteral("“Opening.lib”")), qPrintable(seen->text));
        QStringList expected = {QStringLiteral("写入"), QStringLiteral("不写入"),
                                QStringLiteral("取消")};
        expected.sort();
        QCOMPARE(seen->buttons, expected);
        QCOMPARE(seen->defaultbutton, QStringLiteral("写入"));
    }

    // The real offer of work left aside and the real question about a file of another form:
    // modal, in Chinese, their three buttons; Enter is the answer that writes nothing yet
    // (合并到定式库, 添加到定式库), Escape and closing the box the one that does nothing
    // (以后再说, 取消).
    void realThreeWayBoxes_data() {
        QTest::addColumn<bool>("offer");     // the offer of work left aside, else the question
        QTest::addColumn<QString>("press");  // a button's text, or "Escape", "Enter", "close"
        QTest::addColumn<int>("answer");     // the Offer or the Take
        QTest::newRow("合并到定式库") << true << QStringLiteral("合并到定式库") << int(ui::Offer::merge);
        QTest::newRow("以后再说") << true << QStringLiteral("以后再说") << int(ui::Offer::later);
        QTest::newRow("删除它") << true << QStringLiteral("删除它") << int(ui::Offer::remove);
        QTest::newRow("offer, Enter") << true << QStringLiteral("Enter") << int(ui::Offer::merge);
        QTest::newRow("offer, Escape") << true << QStringLiteral("Escape") << int(ui::Offer::later);
        QTest::newRow("offer, closed") << true << QStringLiteral("close") << int(ui::Offer::later);
        QTest::newRow("添加到定式库") << false << QStringLiteral("添加到定式库") << int(ui::Take::add);
        QTest::newRow("作为新定式库打开")
            << false << QStringLiteral("作为新定式库打开") << int(ui::Take::open);
        QTest::newRow("取消") << false << QStringLiteral("取消") << int(ui::Take::cancel);
        QTest::newRow("file, Enter") << false << QStringLiteral("Enter") << int(ui::Take::add);
        QTest::newRow("file, Escape") << false << QStringLiteral("Escape") << int(ui::Take::cancel);
    }
    void realThreeWayBoxes() {
        QFETCH(bool, offer);
        QFETCH(QString, press);
        QFETCH(int, answer);
        ui::ModalBoxes boxes;
        int got = -1;
        const std::optional<BoxSeen> seen = answerbox(press, [&] {
            got = offer ? int(boxes.offeraside(nullptr, ui::apptitle(), QStringLiteral("?")))
                        : int(boxes.asksource(nullptr, ui::apptitle(), QStringLiteral("?")));
        });
        QVERIFY(seen);
        QCOMPARE(got, answer);
        QCOMPARE(seen->title, ui::apptitle());
        QCOMPARE(seen->icon, QMessageBox::Question);
        QStringList expected =
            offer ? QStringList{QStringLiteral("合并到定式库"), QStringLiteral("以后再说"),
                                QStringLiteral("删除它")}
                  : QStringList{QStringLiteral("添加到定式库"), QStringLiteral("作为新定式库打开"),
                                QStringLiteral("取消")};
        expected.sort();
        QCOMPARE(seen->buttons, expected);
        QCOMPARE(seen->defaultbutton, expected.contains(QStringLiteral("删除它"))
                                          ? QStringLiteral("合并到定式库")
                                          : QStringLiteral("添加到定式库"));
    }

    // The real box of an action and 取消 (新建 for a missing FILE, 删除 for a large delete): the
    // action's button, 取消, and Enter on the default the caller asks for; Escape and closing it
    // are 取消.
    void realConfirmBox_data() {
        QTest::addColumn<bool>("actiondefault");
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Enter on 新建") << true << QStringLiteral("Enter") << true;
        QTest::newRow("Enter on 取消") << false << QStringLiteral("Enter") << false;
        QTest::newRow("the action") << false << QStringLiteral("删除") << true;
        QTest::newRow("取消") << true << QStringLiteral("取消") << false;
        QTest::newRow("Escape") << true << QStringLiteral("Escape") << false;
        QTest::newRow("closing the box") << true << QStringLiteral("close") << false;
    }
    void realConfirmBox() {
        QFETCH(bool, actiondefault);
        QFETCH(QString, press);
        QFETCH(bool, confirmed);
        const QString action = actiondefault ? QStringLiteral("新建") : QStringLiteral("删除");
        const QString pressed = press == QStringLiteral("删除") ? action : press;
        ui::ModalBoxes boxes;
        bool got = !confirmed;
        const std::optional<BoxSeen> seen = answerbox(pressed, [&] {
            got = boxes.confirm(nullptr, ui::apptitle(), ui::deletequestion(1001), action,
                                actiondefault);
        });
        QVERIFY(seen);
        QCOMPARE(got, confirmed);
        QCOMPARE(seen->title, ui::apptitle());
        QCOMPARE(seen->icon, QMessageBox::Question);
        QStringList expected = {action, QStringLiteral("取消")};
        expected.sort();
        QCOMPARE(seen->buttons, expected);
        QCOMPARE(seen->defaultbutton, actiondefault ? action : QStringLiteral("取消"));
    }

    // A click on a button presses it and leaves the keyboard focus where it was (here the window,
    // after a press on the board), so Space afterwards never presses that button again: no
    // second delete, store, save, question or read.
    void clickLeavesTheFocus_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("删除当前点") << "Command7";
        QTest::newRow("修改当前着法评分") << "Command5";
        QTest::newRow("写入澜枰定式库") << "Command2";
        QTest::newRow("读取澜枰定式库") << "Command1";
        QTest::newRow("退出") << "Command3";
    }
    void clickLeavesTheFocus() {
        QFETCH(QString, name);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}, {9, 5, 70}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        const std::map<QString, QPushButton*> buttons = {
            {QStringLiteral("Command7"), f().Command7},
            {QStringLiteral("Command5"), f().Command5},
            {QStringLiteral("Command2"), f().Command2},
            {QStringLiteral("Command1"), f().Command1},
            {QStringLiteral("Command3"), f().Command3}};
        QPushButton* button = buttons.at(name);
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        click(cellpoint(7, 7));
        click(cellpoint(8, 6));
        click(cellpoint(9, 5));
        if (name != QStringLiteral("Command7"))
            click(cellpoint(3, 3));  // a new move: unsaved, so 读取 and 退出 ask
        QCOMPARE(QApplication::focusWidget(), &f());
        sink.answer = ui::Answer::cancel;

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), &f());
        f().HScroll1->setValue(7);  // a second store would store 7
        const auto score = [&] {
            return f().state().movelist[static_cast<std::size_t>(f().state().curnode)].score;
        };
        const auto inode = [&] {
            struct stat st {};
            return ::stat(lib().c_str(), &st) == 0 ? st.st_ino : ino_t{0};
        };
        const Snapshot before = snapshot();
        const auto questions = sink.questions.size();
        const auto stored = score();
        const auto written = inode();
        key(Qt::Key_Space);
        QVERIFY(snapshot() == before);
        QCOMPARE(sink.questions.size(), questions);
        QCOMPARE(score(), stored);
        QCOMPARE(inode(), written);  // a save makes a new file
        QVERIFY(f().isVisible());
    }

    // A click on a button with the start-up focus on "读取澜枰定式库" takes the focus to the
    // window, as a press on the board does: Space then reads nothing.
    void clickTakesTheStartupFocus() {
        writebook(lib(), {{{7, 7, 50}}});
        start();
        QVERIFY(QTest::qWaitForWindowActive(&f()));
        QCOMPARE(QApplication::focusWidget(), f().Command1);
        writebook(lib(), {{{1, 1, 10}}, {{2, 2, 20}}});  // what a read would bring
        QTest::mouseClick(f().Command5, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), &f());
        key(Qt::Key_Space);
        QCOMPARE(f().state().nodecount, 2);
    }

    // SIGTERM, SIGHUP and SIGINT with unsaved work: the tree is written as a book beside the
    // book under Opening.lib.unsaved-<date>-<time>, with the book's permissions, and the editor
    // ends with the signal; the book is untouched and nothing else is left. Without changes the
    // editor just ends.
    void signalKeepsUnsavedWork_data() {
        QTest::addColumn<int>("signo");
        QTest::addColumn<bool>("changed");
        QTest::newRow("SIGTERM") << SIGTERM << true;
        QTest::newRow("SIGHUP") << SIGHUP << true;
        QTest::newRow("SIGINT") << SIGINT << true;
        QTest::newRow("SIGTERM, nothing unsaved") << SIGTERM << false;
    }
    void signalKeepsUnsavedWork() {
        QFETCH(int, signo);
        QFETCH(bool, changed);
        writebook(lib(), {{{7, 7, 50}, {8, 6, 60}}});
        std::filesystem::permissions(lib(), std::filesystem::perms(0640));
        const auto book = testsupport::readbytes(lib());
        start();
        click(cellpoint(7, 7));
        if (changed) {
            click(cellpoint(3, 3));
            f().HScroll1->setValue(81);
            QTest::mouseClick(f().Command5, Qt::LeftButton);
        }
        const auto lines = testsupport::linesof(f().state());
        std::vector<int> quits;
        ui::Ending ending(f(), [&](int status) { quits.push_back(status); });
        ::raise(signo);
        QTRY_COMPARE(quits.size(), std::size_t{1});
        QCOMPARE(quits[0], 128 + signo);
        QCOMPARE(ending.signalled(), signo);
        QCOMPARE(testsupport::readbytes(lib()), book);
        const auto aside = named("Opening.lib.unsaved-");
        QCOMPARE(testsupport::entries(dir->path()).size(), std::size_t{changed ? 2u : 1u});
        if (changed) {
            QCOMPARE(aside.size(), std::size_t{1});
            core::EditorState kept;
            QVERIFY(!library::readbook(dir->path() / aside[0], kept));
            QCOMPARE(testsupport::linesof(kept), lines);
            QCOMPARE(std::filesystem::status(dir->path() / aside[0]).permissions(),
                     std::filesystem::perms(0640));
        }
        // The window closes without asking now.
        f().close();
        QVERIFY(!f().isVisible());
        QVERIFY(sink.questions.empty());
    }

    // A second signal while the work is being written changes nothing: one file, whole, and one
    // end.
    void secondSignalWhileWriting() {
        start();
        click(cellpoint(3, 3));
        const auto lines = testsupport::linesof(f().state());
        std::vector<int> quits;
        ui::Ending ending(f(), [&](int status) { quits.push_back(status); });
        int raised = 0;
        seam::fsync = [&] {
            if (raised++ == 0)
                ::raise(SIGTERM);
        };
        ::raise(SIGTERM);
        QTRY_COMPARE(quits.size(), std::size_t{1});
        QTest::qWait(50);
        seam::fsync = nullptr;
        QVERIFY(raised > 0);
        QCOMPARE(quits.size(), std::size_t{1});
        const auto aside = named("Opening.lib.unsaved-");
        QCOMPARE(aside.size(), std::size_t{1});
        QCOMPARE(testsupport::entries(dir->path()).size(), std::size_t{2});
        core::EditorState kept;
        QVERIFY(!library::readbook(dir->path() / aside[0], kept));
        QCOMPARE(testsupport::linesof(kept), lines);
    }

    // A signal while the question is open keeps the work aside; the answer given then (here
    // 写入) no longer writes the book, and the window closes without asking again.
    void signalWhileAsking() {
        writebook(lib(), {{{7, 7, 50}}});
        const auto book = testsupport::readbytes(lib());
        start();
        click(cellpoint(3, 3));
        std::vector<int> quits;
        ui::Ending ending(f(), [&](int status) { quits.push_back(status); });
        sink.answer = ui::Answer::write;
        sink.duringquestion = [&] {
            ::raise(SIGTERM);
            QTRY_COMPARE(quits.size(), std::size_t{1});
        };
        QTest::mouseClick(f().Command3, Qt::LeftButton);
        QCOMPARE(quits.size(), std::size_t{1});
        QCOMPARE(testsupport::readbytes(lib()), book);
        QCOMPARE(named("Opening.lib.unsaved-").size(), std::size_t{1});
        QVERIFY(f().isVisible());
        f().close();
        QVERIFY(!f().isVisible());
        QCOMPARE(sink.questions.size(), std::size_t{1});
    }

    // The desktop session's end: the session manager asks for the data (the work is written
    // aside, the editor goes on and still asks before closing), then ends the program with a
    // Quit event, which closes the window without asking after keeping what changed since. The
    // same tree is not written twice.
    void sessionEnd() {
        writebook(lib(), {{{7, 7, 50}}});
        const auto book = testsupport::readbytes(lib());
        start();
        click(cellpoint(3, 3));
        ui::Ending ending(f(), [](int) {});
        ending.commitdata();
        QCOMPARE(named("Opening.lib.unsaved-").size(), std::size_t{1});
        ending.commitdata();  // nothing changed since
        QCOMPARE(named("Opening.lib.unsaved-").size(), std::size_t{1});
        act(QStringLiteral("close button"));  // a session only saved: the editor still asks
        QCOMPARE(sink.questions.size(), std::size_t{1});
        QVERIFY(f().isVisible());

        click(cellpoint(4, 4));
        const auto lines = testsupport::linesof(f().state());
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);  // what the session manager's "die" sends
        QVERIFY(!f().isVisible());
        QCOMPARE(sink.questions.size(), std::size_t{1});
        const auto aside = named("Opening.lib.unsaved-");
        QCOMPARE(aside.size(), std::size_t{2});
        core::EditorState kept;
        QVERIFY(!library::readbook(dir->path() / aside[1], kept));
        QCOMPARE(testsupport::linesof(kept), lines);
        QCOMPARE(testsupport::readbytes(lib()), book);
    }

    // Where the book's folder takes no file (read-only, for a user without root's rights), the
    // work goes to the per-user book folder instead, and standard error says so.
    void asideInTheUserBookFolder() {
        start();
        click(cellpoint(3, 3));
        const auto lines = testsupport::linesof(f().state());
        const std::filesystem::path data = dir->path() / "data";
        std::filesystem::create_directory(data);
        testsupport::giveaway(dir->path());
        std::filesystem::permissions(dir->path(), std::filesystem::perms(0555));
        const QByteArray oldxdg = qgetenv("XDG_DATA_HOME");
        const bool hadxdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
        const auto result = testsupport::asunprivileged([&]() -> std::string {
            f().keepunsaved(QStringLiteral("test"));
            return std::string();
        });
        if (hadxdg)
            qputenv("XDG_DATA_HOME", oldxdg);
        else
            qunsetenv("XDG_DATA_HOME");
        std::filesystem::permissions(dir->path(), std::filesystem::perms(0700));
        if (!result)
            QSKIP("no unprivileged user to run the case as");
        QCOMPARE(QString::fromStdString(*result), QString());
        QVERIFY(named("Opening.lib.unsaved-").empty());
        std::vector<std::string> there;
        for (const auto& entry : std::filesystem::directory_iterator(data / "opening-editor"))
            there.push_back(entry.path().filename().string());
        QCOMPARE(there.size(), std::size_t{1});
        QVERIFY2(there[0].starts_with("Opening.lib.unsaved-"), there[0].c_str());
        core::EditorState kept;
        QVERIFY(!library::readbook(data / "opening-editor" / there[0], kept));
        QCOMPARE(testsupport::linesof(kept), lines);
    }

    // At pixel ratio 1 the board is drawn exactly as the window always drew it, pixel for pixel:
    // a picture taken of this position before the drawing learnt other ratios. It has black and
    // white stones with one-, two- and three-digit numbers, the white stones' outlines, the last
    // number highlighted and two marks.
    void drawingAtRatioOne() {
        start();
        if (f().devicePixelRatioF() != 1.0)
            QSKIP("the window is not at pixel ratio 1");
        const QString family = QFontInfo(board::Surface::numberfont()).family();
        if (family != QStringLiteral("AR PL UMing CN"))
            QSKIP(qPrintable(
                QStringLiteral("the picture was taken with AR PL UMing CN, not %1").arg(family)));
        for (int n = 0; n < 121; ++n) {
            const int c = n * 7 % 225;
            click(cellpoint(c % 15, c / 15));
        }
        click(cellpoint(0, 0), Qt::RightButton);
        click(cellpoint(0, 0), Qt::RightButton);
        click(cellpoint(1, 0));  // a second continuation of the position after 119
        click(cellpoint(1, 0), Qt::RightButton);
        QCOMPARE(f().state().moveno, 120);

        QImage before = QImage(QStringLiteral(OPENING_TEST_DATA "/board-at-ratio-1.png"))
                            .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(before.size(), QSize(board::clientwidth, board::clientheight));
        // The position holds eleven black stones in a row, the last one at its end (b5 to l15),
        // which the picture predates: the line through them is the only difference, drawn in its
        // colour under the numbers, and every other pixel is the picture's.
        const QImage now = f().surface().image().convertToFormat(QImage::Format_RGB32);
        const QLineF run(cellpoint(1, 10) + QPointF(0.5, 0.5),
                         cellpoint(11, 0) + QPointF(0.5, 0.5));
        int online = 0;
        for (int y = 0; y < now.height(); ++y) {
            for (int x = 0; x < now.width(); ++x) {
                if (now.pixel(x, y) == before.pixel(x, y))
                    continue;
                QVERIFY2(now.pixel(x, y) == (0xFF000000u | board::fivecolour),
                         qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
                // Within half the line's width of the segment between the two ends' centres.
                const QPointF p(x + 0.5, y + 0.5);
                const QPointF d = run.p2() - run.p1();
                const double t = std::clamp(
                    QPointF::dotProduct(p - run.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
                const QPointF off = p - (run.p1() + t * d);
                QVERIFY2(std::hypot(off.x(), off.y()) <= board::fivewidth / 2,
                         qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
                before.setPixel(x, y, now.pixel(x, y));
                ++online;
            }
        }
        QVERIFY2(online > 300, qPrintable(QString::number(online)));
        const QRect square(0, 0, board::picturesize, board::picturesize);
        QVERIFY(f().grab(square).toImage().convertToFormat(QImage::Format_RGB32) ==
                before.copy(square));
    }

    // What the window shows at its pixel ratio (the suite also runs at 1.25, 1.5, 2 and 3) is
    // the board drawn for that ratio: every grid line one width, and the last stone's number
    // about ratio squared times its ink at ratio 1.
    void crispAtItsRatio() {
        start();
        const qreal ratio = f().devicePixelRatioF();
        click(cellpoint(3, 3));
        click(cellpoint(8, 8));
        click(cellpoint(12, 12));
        const QImage shown = f().grab().toImage();
        QCOMPARE(shown.width(), qRound(board::clientwidth * ratio));

        const int row = static_cast<int>((15 + 13 + 0.5) * ratio);
        std::vector<int> widths;
        int run = 0;
        for (int x = 0; x <= static_cast<int>(400 * ratio); ++x) {
            if ((shown.pixel(x, row) | 0xFF000000u) == 0xFF000000u) {
                ++run;
            } else if (run > 0) {
                widths.push_back(run);
                run = 0;
            }
        }
        QCOMPARE(widths, std::vector<int>(15, std::max(1, static_cast<int>(std::lround(ratio)))));

        const auto cyan = [](const QImage& image, double r) {
            const QRect cell =
                QRectF(QPointF(cellpoint(12, 12) - QPoint(13, 13)) * r, QSizeF(27, 27) * r)
                    .toRect();
            int n = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    n += (image.pixel(x, y) | 0xFF000000u) == 0xFF00FFFFu ? 1 : 0;
            return n;
        };
        board::Surface one(1.0);
        board::Board(f().state(), one).refreshscr();
        const int atone = cyan(one.image(), 1.0);
        const int atratio = cyan(shown, ratio);
        QVERIFY(atone > 5);
        QVERIFY2(std::abs(atratio - atone * ratio * ratio) <= 0.2 * atone * ratio * ratio,
                 qPrintable(QStringLiteral("%1 pixels at ratio 1, %2 at %3")
                                .arg(atone)
                                .arg(atratio)
                                .arg(ratio)));
    }

    // At any scale the surface has the window's pixel ratio, and a click at a logical position
    // lands on the cell drawn there. The suite also runs with QT_SCALE_FACTOR 1.25 to 3.
    void scaledDrawingAgreesWithPointer() {
        start();
        const qreal ratio = f().devicePixelRatioF();
        click(cellpoint(8, 6));
        QCOMPARE(f().state().board[8][6], 1);
        const QImage& image = f().surface().image();
        QCOMPARE(image.devicePixelRatio(), ratio);
        QCOMPARE(image.width(), qRound(634 * ratio));
        // The device pixels under the middles of two logical pixels, just inside and just
        // outside the stone's edge.
        const auto under = [&](const QPoint& logical) {
            return QPoint(static_cast<int>((logical.x() + 0.5) * ratio),
                          static_cast<int>((logical.y() + 0.5) * ratio));
        };
        const QPoint inside = under(cellpoint(8, 6) - QPoint(9, 8));
        QCOMPARE(image.pixel(inside), 0xFF000000u);
        const QImage shown = f().grab().toImage();
        QCOMPARE(shown.pixel(inside) | 0xFF000000u, 0xFF000000u);
        QCOMPARE(shown.pixel(under(cellpoint(8, 6) - QPoint(10, 9))) | 0xFF000000u, 0xFFFFDF02u);
    }
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
