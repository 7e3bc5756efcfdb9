#include "ui/startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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

// The variables' bytes go into the path as they are: a folder's name need not be UTF-8, and a
// trip through QString would turn such bytes into other ones, and so into another folder.
std::filesystem::path userbookfolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr) {
        if (std::filesystem::path folder(data); folder.is_absolute()) {
            return folder / "opening-editor";
        }
    }
    std::filesystem::path home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0') {
        home = variable;
    } else {
        // No HOME: the home folder the user database names.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            home = found->pw_dir;
        } else {
            home = "/";
        }
    }
    return home / ".local" / "share" / "opening-editor";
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
