// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window's engine tests share: a window over a book in a folder of the test's own, the
// engine set as a user sets it (OPENING_ENGINE, the fake engine with its modes, the per-user
// settings), the caption and the engine's mark read back, and the check that no engine is left
// behind: no child of this process, nothing carrying the test's marker. FAKE_ENGINE, the fake
// engine's path, comes from the test's target.

#include "board/board_geometry.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/startup.h"

#include "support/children.h"
#include "support/temp_dir.h"
#include "support/window_support.h"
#include "ui/words.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace testsupport {

// A word for the engine command, quoted.
inline QString quoted(const QString& word) {
    return QStringLiteral("'") + word + QStringLiteral("'");
}

// Derived from by a test class, whose initTestCase, init and cleanup call setup, begin and end.
class EngineWindow {
protected:
    std::unique_ptr<TempDir> dir;
    QWidget* window = nullptr;
    Recorder sink{&window};
    std::unique_ptr<ui::Form1> form;
    TempDir configdir;
    std::filesystem::path config = configdir.path() / "config";
    // The data folder, where an installed engine would be: the test's own, so that one the
    // developer installed is never found.
    std::filesystem::path data = configdir.path() / "data";
    QString home;
    QString marker;
    int count = 0;

    ui::Form1& f() { return *form; }
    std::filesystem::path lib() const { return dir->path() / "Opening.lib"; }
    std::filesystem::path settingfile() const { return config / "opening-editor" / "engine"; }
    std::filesystem::path installedengine() const {
        return data / "opening-editor" / "engines" / "pbrain-rapfi";
    }

    // A new window over the book in the test's folder, started (its count box recorded) and
    // shown.
    void start() {
        form = std::make_unique<ui::Form1>(&sink);
        window = form.get();
        f().startup();
        f().showstarted();
        QVERIFY(QTest::qWaitForWindowExposed(&f()));
        f().setFocus();
    }
    // The window's engine: OPENING_ENGINE, or the fake engine with its modes and the marker.
    void useengine(const QString& command) { qputenv("OPENING_ENGINE", command.toUtf8()); }
    void fake(const QString& modes = QString()) {
        useengine(quoted(QStringLiteral(FAKE_ENGINE)) + QLatin1Char(' ') + modes +
                  QStringLiteral(" marker=") + marker);
    }
    // A per-user setting of the window, as the user writes it into the settings file.
    void setting(const QString& key, const QVariant& value) {
        QSettings s(
            QString::fromStdString((config / "opening-editor" / "opening-editor.ini").string()),
            QSettings::IniFormat);
        if (value.isValid())
            s.setValue(key, value);
        else
            s.remove(key);
        s.sync();
    }
    // The caption with the engine's part and the unsaved marker.
    static QString title(const QString& engine = QString(), bool unsaved = false) {
        QString t =
            ui::Form1::caption() + ui::bookcaption(std::filesystem::absolute(library::libname),
                                                   qgetenv("HOME").toStdString());
        if (!engine.isEmpty())
            t += QString(2, QChar(0x3000)) + engine;
        return unsaved ? t + QStringLiteral(" *") : t;
    }
    void click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        clickat(f(), cellpoint(x, y), button);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        keyto(f(), k, modifiers);
    }
    QRgb pixelat(const QPoint& logical) {
        const QImage& image = f().surface().image();
        return image.pixel(logical * image.devicePixelRatio());
    }
    // The engine's mark on a cell: its colour at the four corners of the cell's stone square,
    // none at the centre.
    bool marked(int x, int y) {
        const int left = board::engineleft(x);
        const int top = board::engineleft(y);
        const QRgb ink = 0xFF000000u | board::enginecolour;
        const int far = board::stonediameter - 1;
        return pixelat(QPoint(left, top)) == ink && pixelat(QPoint(left + far, top)) == ink &&
               pixelat(QPoint(left, top + far)) == ink &&
               pixelat(QPoint(left + far, top + far)) == ink && pixelat(cellpoint(x, y)) != ink;
    }
    // The pixels of the engine's colour on the board.
    int engineink() {
        const QImage& image = f().surface().image();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == (0xFF000000u | board::enginecolour) ? 1 : 0;
        return n;
    }
    int score() {
        return f().state().movelist[static_cast<std::size_t>(f().state().curnode)].score;
    }
    // Until the engine no longer thinks: it answered, failed or was stopped.
    bool settled(int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (f().engine().thinking() && clock.elapsed() < ms)
            QTest::qWait(5);
        return !f().engine().thinking();
    }
    // The processes with the marker, each as /proc shows it, for a message.
    QByteArray marked() {
        QByteArray text;
        for (const pid_t pid : processeswith(marker.toStdString()))
            text += QByteArray::fromStdString(slurpfile("/proc/" + std::to_string(pid) + "/stat")) +
                    "; ";
        return text;
    }
    // No engine is left: not as a child of this process (running or a zombie), nor anything
    // with the marker (what an engine started).
    void noengineleft() {
        const std::vector<pid_t> left = children();
        QVERIFY2(left.empty(), qPrintable(QStringLiteral("%1 children left").arg(left.size())));
        QVERIFY(processeswith(marker.toStdString()).empty());
    }

    void setup() {
        QVERIFY(ui::usewindowcatalog());
        home = QDir::currentPath();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
        QVERIFY(ui::installqttranslation());
    }
    void begin() {
        std::filesystem::remove_all(config);
        std::filesystem::remove_all(data);
        qunsetenv("OPENING_ENGINE");
        dir = std::make_unique<TempDir>();
        QDir::setCurrent(QString::fromStdString(dir->path().string()));
        sink.clear();
        marker = QStringLiteral("engine-window-%1-%2").arg(::getpid()).arg(++count);
    }
    void end() {
        form.reset();
        window = nullptr;
        QDir::setCurrent(home);
        dir.reset();
        noengineleft();
    }
};

}  // namespace testsupport
