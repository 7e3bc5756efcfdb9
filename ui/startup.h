// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the program sets up before its window: Qt's own texts in the window's language, and the
// folder whose Opening.lib it edits.
//
// A start from a terminal edits the book in the working directory. A start from the desktop's
// menu has no useful working directory (usually the home folder), so the launcher passes
// --book-folder, and the editor works in the per-user book folder instead.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace ui {

// The command line: opening-editor [--book-folder] [FILE], opening-editor --picture MOVES OUT
// [--scale N] [--force] [FILE], opening-editor --help | --version. Qt's own options (-platform,
// -display,
// ...) are taken out by the application before these are read.
struct Arguments {
    enum class Mode { window, picture, help, version };
    Mode mode = Mode::window;
    bool bookfolder = false;                    // --book-folder
    std::optional<std::filesystem::path> file;  // FILE: the book, instead of Opening.lib
    std::string moves;                          // --picture: the moves, as "h8 i9 j10"
    std::filesystem::path out;                  // --picture: OUT.png or OUT.svg
    double scale = 1.0;                         // --scale
    bool force = false;                         // --force: OUT replaced whatever it is, kept first
    std::string error;  // why the command line is refused; empty when it is not
};
// Reads the arguments after the program's name. --help and --version win over everything else,
// so they answer even beside a mistake.
Arguments parsearguments(const std::vector<std::string>& arguments);
// The help and the version (with the copyright and the licence), for standard output.
std::string helptext();
std::string versiontext();

// Makes simplified Chinese the application's default locale and installs Qt's Chinese
// translation (qtbase_zh_CN from Qt's translations folder, Debian's qt6-translations-l10n) into
// the running application, whatever the user's locale: the message boxes' buttons, the text
// box's menu and the file dialog's texts then read like the rest of the window, and Qt's widgets
// write numbers and dates as in China. False when the translation is not installed; Qt's own
// texts stay in English (the locale is set all the same).
bool installqttranslation();

// The per-user book folder: "opening-editor" under $XDG_DATA_HOME when that is an absolute path,
// otherwise under $HOME/.local/share (the XDG base directory rules; without HOME, the home folder
// of the user's entry in the user database). The variables are taken as bytes, whatever they are.
std::filesystem::path userbookfolder();

// Creates the folder where it is missing, each new folder readable by the user alone, as the XDG
// rules ask.
std::error_code makebookfolder(const std::filesystem::path& folder);
// The same, and makes it the working directory.
std::error_code enterbookfolder(const std::filesystem::path& folder);

}  // namespace ui
