#include "ui/form1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("opening-editor"));
    ui::Form1 form;
    form.startup();
    form.showstarted();
    return QApplication::exec();
}
