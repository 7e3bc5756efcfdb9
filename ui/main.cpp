// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ending.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/picture_command.h"
#include "ui/startup.h"
#include "ui/words.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> argumentsafter(int argc, char** argv) {
    return {argv + std::min(argc, 1), argv + argc};
}

void print(const QString& text, std::FILE* to) {
    std::fputs(text.toUtf8().constData(), to);
}

}  // namespace

int main(int argc, char** argv) {
    // The window's words are simplified Chinese whatever the locale; a program without its
    // catalog is a broken build, which says so rather than show English in a Chinese window.
    if (!ui::usewindowcatalog()) {
        std::fputs("opening-editor: the catalog of the window's words is missing from the program "
                   "(a broken build); it does not start\n",
                   stderr);
        return 1;
    }
    // The help and the version need no window system, so they come before any application.
    const ui::Arguments first = ui::parsearguments(argumentsafter(argc, argv));
    if (first.mode == ui::Arguments::Mode::help) {
        std::fputs(ui::helptext().c_str(), stdout);
        return 0;
    }
    if (first.mode == ui::Arguments::Mode::version) {
        std::fputs(ui::versiontext().c_str(), stdout);
        return 0;
    }
    // A mistake in our own options (Qt's all begin with a single dash) is said before the window
    // system is needed too.
    const bool qtoptions = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return a[0] == '-' && a[1] != '-' && a[1] != '\0';
    });
    if (!first.error.empty() && !qtoptions) {
        print(ui::usageerror(QString::fromStdString(first.error)), stderr);
        return 2;
    }
    if (first.mode == ui::Arguments::Mode::picture) {
        // No window and no display: the faces and the painter need a QGuiApplication, which the
        // offscreen platform gives anywhere.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const ui::Arguments arguments = ui::parsearguments(argumentsafter(argc, argv));
        if (!arguments.error.empty()) {
            print(ui::usageerror(QString::fromStdString(arguments.error)), stderr);
            return 2;
        }
        QString error;
        const int status = ui::writepicture(arguments, error);
        print(error, stderr);
        return status;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("opening-editor"));  // also the WM_CLASS
    QApplication::setApplicationVersion(QStringLiteral(OPENING_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(OPENING_APP_ID));
    ui::installqttranslation();

    // Qt has taken its own options (-platform, -display, ...) out of argv by now.
    const ui::Arguments arguments = ui::parsearguments(argumentsafter(argc, argv));
    if (!arguments.error.empty()) {
        print(ui::usageerror(QString::fromStdString(arguments.error)), stderr);
        return 2;
    }
    // A FILE named from a terminal or a file manager is taken where it is, before the editor
    // may move to the per-user book folder.
    std::filesystem::path book = library::libname;
    if (arguments.file) {
        std::error_code ignored;
        book = arguments.bookfolder ? std::filesystem::absolute(*arguments.file, ignored)
                                    : *arguments.file;
    }
    if (arguments.bookfolder) {
        const auto folder = ui::userbookfolder();
        if (const std::error_code error = ui::enterbookfolder(folder)) {
            ui::ModalBoxes().show(nullptr, ui::apptitle(), ui::bookfolderfailure(folder, error),
                                  QMessageBox::Critical);
            return 1;
        }
    }
    ui::Form1 form(nullptr, book);
    // From here on a signal, the session's end or the display's loss keeps unsaved work.
    ui::Ending ending(form);
    // A FILE that is not there, and the user did not want it made: the editor does not start.
    if (!form.startup(arguments.file.has_value())) {
        return ending.finish(1);
    }
    int status = 0;
    // A signal during the count box has ended the editor already.
    if (ending.signalled() == 0) {
        form.showstarted();
        status = QApplication::exec();
    }
    return ending.finish(status);
}
