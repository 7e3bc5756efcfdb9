#include "ui/ending.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/startup.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("opening-editor"));  // also the WM_CLASS
    QApplication::setApplicationVersion(QStringLiteral(OPENING_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(OPENING_APP_ID));
    ui::installqttranslation();

    QCommandLineParser parser;
    // In Chinese like the window and Qt's own texts of the help.
    parser.setApplicationDescription(QStringLiteral("编辑工作目录中的定式库 Opening.lib。"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption bookfolder(
        QStringLiteral("book-folder"),
        QStringLiteral("改为编辑本用户的定式库文件夹 $XDG_DATA_HOME/opening-editor（默认为 "
                       "~/.local/share/opening-editor，首次使用时创建）中的 Opening.lib。"
                       "桌面菜单中的启动器这样启动编辑器。"));
    parser.addOption(bookfolder);
    parser.process(app);

    if (parser.isSet(bookfolder)) {
        const auto folder = ui::userbookfolder();
        if (const std::error_code error = ui::enterbookfolder(folder)) {
            ui::ModalBoxes().show(nullptr, ui::apptitle(), ui::bookfolderfailure(folder, error),
                                  QMessageBox::Critical);
            return 1;
        }
    }
    ui::Form1 form;
    // From here on a signal, the session's end or the display's loss keeps unsaved work.
    ui::Ending ending(form);
    form.startup();
    int status = 0;
    // A signal during the count box has ended the editor already.
    if (ending.signalled() == 0) {
        form.showstarted();
        status = QApplication::exec();
    }
    return ending.finish(status);
}
