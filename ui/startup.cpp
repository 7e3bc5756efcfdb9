// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

namespace ui {

namespace {

// A scale from 0.5 to 8, as a decimal number.
std::optional<double> readscale(const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() || !(value >= 0.5 && value <= 8.0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Arguments parsearguments(const std::vector<std::string>& arguments) {
    Arguments a;
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h" || argument == "-?") {
            a.mode = Arguments::Mode::help;
            return a;
        }
        if (argument == "--version" || argument == "-v") {
            a.mode = Arguments::Mode::version;
        }
    }
    if (a.mode == Arguments::Mode::version) {
        return a;
    }
    std::vector<std::string> operands;
    bool options = true;
    for (std::size_t i = 0; i < arguments.size() && a.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        const bool last = i + 1 == arguments.size();
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--book-folder") {
            a.bookfolder = true;
        } else if (options && argument == "--force") {
            a.force = true;
        } else if (options && argument == "--picture") {
            if (last) {
                a.error = "--picture 需要着法和输出文件（OUT.png 或 OUT.svg）";
                break;
            }
            a.mode = Arguments::Mode::picture;
            a.moves = arguments[++i];
        } else if (options && (argument == "--scale" || argument.starts_with("--scale="))) {
            const std::string value = argument == "--scale"
                                          ? (last ? std::string() : arguments[++i])
                                          : argument.substr(8);
            if (const auto scale = readscale(value)) {
                a.scale = *scale;
            } else {
                a.error = "--scale 需要 0.5 到 8 之间的数，而不是“" + value + "”";
            }
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            a.error = "不认识的选项“" + argument + "”";
        } else {
            operands.push_back(argument);
        }
    }
    // The picture's file comes first, before the book's.
    if (a.error.empty() && a.mode == Arguments::Mode::picture) {
        if (operands.empty()) {
            a.error = "--picture 需要输出文件（OUT.png 或 OUT.svg）";
        } else {
            a.out = operands.front();
            operands.erase(operands.begin());
        }
    }
    if (a.error.empty() && operands.size() > 1) {
        a.error = "只能给出一个定式库文件，而不是 " + std::to_string(operands.size()) + " 个";
    }
    if (a.error.empty() && a.mode != Arguments::Mode::picture && a.scale != 1.0) {
        a.error = "--scale 只用于 --picture";
    }
    if (a.error.empty() && a.mode != Arguments::Mode::picture && a.force) {
        a.error = "--force 只用于 --picture";
    }
    if (a.error.empty() && a.mode == Arguments::Mode::picture && a.bookfolder) {
        a.error = "--picture 与 --book-folder 不能同时使用";
    }
    if (a.error.empty() && operands.size() == 1) {
        if (operands[0].empty()) {
            a.error = "定式库文件名是空的";
        } else {
            a.file = operands[0];
        }
    }
    return a;
}

std::string helptext() {
    return "用法：opening-editor [--book-folder] [FILE]\n"
           "      opening-editor --picture MOVES OUT.png|OUT.svg [--scale N] [--force] [FILE]\n"
           "\n"
           "编辑定式库 FILE；不给出 FILE 时，编辑工作目录中的 Opening.lib。\n"
           "FILE 与 Opening.lib "
           "受同样的保护：写入前核对、先另存改动过的文件、临时文件放在它旁边。\n"
           "FILE 不存在时，先询问是否新建。\n"
           "\n"
           "选项：\n"
           "  --book-folder        不给出 FILE 时，改为编辑本用户的定式库文件夹\n"
           "                       $XDG_DATA_HOME/opening-editor（默认为 "
           "~/.local/share/opening-editor，\n"
           "                       首次使用时创建）中的 "
           "Opening.lib。桌面菜单中的启动器这样启动编辑器。\n"
           "  --picture MOVES OUT  不打开窗口，把走完 MOVES（如 \"h8 i9 "
           "j10\"）之后的局面按窗口的画法\n"
           "                       写成图片 OUT：OUT.png（位图）或 "
           "OUT.svg（矢量图）。后续着法的标记\n"
           "                       取自定式库 FILE（默认为工作目录中的 "
           "Opening.lib；没有这个文件时不画标记）。\n"
           "                       不需要显示器。\n"
           "                       已有的 OUT 只在它是之前用 --picture 写出、之后没有改动过的图片\n"
           "                       （或是空文件）时才被替换。\n"
           "  --scale N            图片的缩放比例，0.5 到 8（默认 1，即窗口在比例 1 时的像素）。\n"
           "  --force              已有的 OUT 是别的文件时，先把它另存为 OUT.kept-<日期>-<时间>，\n"
           "                       再写入图片。\n"
           "  -h, --help           显示这段说明。\n"
           "  -v, --version        显示版本。\n"
           "\n"
           "窗口中的按键：← 退一手，→ 走评分最高的后续着法，End 一直走到底，↑/↓ 换到同一局面的\n"
           "上一个/下一个后续着法，Ctrl+Z 撤销，Ctrl+Shift+Z 或 Ctrl+Y 重做，Ctrl+C "
           "复制棋盘图片和线路，\n"
           "Ctrl+V 走到剪贴板中的线路（如 \"h8 i9 j10\"，缺少的着法像点击一样加入定式库），\n"
           "F2 显示或隐藏后续着法的评分，F3 编辑当前着法的注释，\n"
           "F4 显示或隐藏禁手点（规则为连珠、轮到黑棋时），Ctrl+S 写入定式库，Delete 删除当前点，\n"
           "Ctrl+O 打开另一个定式库（也可以把它拖进窗口），Ctrl+R 最近打开的定式库。\n"
           "F5 请引擎评估当前局面（标出它的最佳着法，标题显示它的评分），Shift+F5 把引擎的评分\n"
           "存入当前着法，Esc 停止引擎。引擎的命令写在 ~/.config/opening-editor/engine 中，\n"
           "或由环境变量 OPENING_ENGINE 给出（与 opening-book eval 相同）。\n";
}

std::string versiontext() {
    return "opening-editor " OPENING_VERSION "\n"
           "版权所有 (C) " OPENING_COPYRIGHT "\n"
           "许可证 GPLv3+：GNU GPL 第 3 版或更新的版本 <https://www.gnu.org/licenses/gpl.html>。\n"
           "本软件是自由软件：您可以自由地修改和重新发布它。\n"
           "在法律允许的范围内，不提供任何担保。\n";
}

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
