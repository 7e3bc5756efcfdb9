#include "ui/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cerrno>
#include <sys/stat.h>

namespace ui {

bool installqttranslation() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

std::filesystem::path userbookfolder() {
    std::filesystem::path data = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
    if (!data.is_absolute()) {
        data = std::filesystem::path(QDir::homePath().toStdString()) / ".local" / "share";
    }
    return data / "opening-editor";
}

std::error_code makebookfolder(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            return {errno, std::generic_category()};
        }
    }
    return {};
}

std::error_code enterbookfolder(const std::filesystem::path& folder) {
    if (const std::error_code error = makebookfolder(folder)) {
        return error;
    }
    std::error_code error;
    std::filesystem::current_path(folder, error);
    return error;
}

}  // namespace ui
