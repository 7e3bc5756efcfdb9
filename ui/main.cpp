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
    parser.setApplicationDescription(
        QStringLiteral("Edits the opening book Opening.lib in the working directory."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption bookfolder(
        QStringLiteral("book-folder"),
        QStringLiteral(
            "Edit Opening.lib in the per-user book folder, $XDG_DATA_HOME/opening-editor "
            "(by default ~/.local/share/opening-editor), made on first use, instead "
            "of the working directory. The desktop's launcher starts the editor so."));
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
    form.startup();
    form.showstarted();
    return QApplication::exec();
}
