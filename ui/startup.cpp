// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup.h"

#include "library/disk/words.h"
#include "ui/words.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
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
    // stod stops at the first character that does not fit and puts the count it read here: "2x"
    // gives 1 of 2 characters, which the size test below refuses.
    std::size_t used = 0;
    double value = 0;
    try {
        // Throws when no number starts the text, as with an empty one, and when the number does
        // not fit a double, as with "1e999"; both end as no value.
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The range test is written as a negation because stod also reads "nan": each comparison with
    // NaN is false, so the negated form refuses it, where value < 0.5 || value > 8.0 would let it
    // through. Both ends, 0.5 and 8, are allowed.
    if (used != text.size() || !(value >= 0.5 && value <= 8.0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Goes over the arguments twice: first only for help and version, then for everything else. The
// checks after the second pass each run only while error is empty, so the first fault found is the
// one reported, and a new check has to keep that condition.
Arguments parsearguments(const std::vector<std::string>& arguments) {
    Arguments a;
    for (const std::string& argument : arguments) {
        // What follows "--" is an operand, so "-- --help" names a file called --help and shows no
        // help.
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h" || argument == "-?") {
            // Help returns at once while version is only noted and the scan goes on, so "--version
            // --help" shows the help in either order.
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
        // Guards each ++i below: an option that takes a value must not read past the end of the
        // arguments.
        const bool last = i + 1 == arguments.size();
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--book-folder") {
            a.bookfolder = true;
        } else if (options && argument == "--force") {
            a.force = true;
        } else if (options && argument == "--picture") {
            // Only the moves are required here. OUT is an ordinary operand that may stand anywhere
            // on the line, so its absence shows only after the loop.
            if (last) {
                a.error = said("--picture needs the moves and the output file (OUT.png or "
                               "OUT.svg)")
                              .toStdString();
                break;
            }
            // The moves are one argument, quoted in a shell when they hold blanks, and ++i steps
            // over them so that the loop does not read them again as an operand.
            a.mode = Arguments::Mode::picture;
            a.moves = arguments[++i];
        } else if (options && (argument == "--scale" || argument.starts_with("--scale="))) {
            // Takes both "--scale 2" and "--scale=2"; 8 is the length of "--scale=". A missing
            // value becomes an empty string, which readscale refuses, so it needs no message of
            // its own.
            const std::string value = argument == "--scale"
                                          ? (last ? std::string() : arguments[++i])
                                          : argument.substr(8);
            if (const auto scale = readscale(value)) {
                a.scale = *scale;
            } else {
                a.error =
                    said("--scale needs a number from 0.5 to 8, not \"%1\"", value).toStdString();
            }
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short to get here and counts as an operand, as does a name with a
            // leading dash after "--".
            a.error = said("unknown option \"%1\"", argument).toStdString();
        } else {
            operands.push_back(argument);
        }
    }
    // The picture's file comes first, before the book's.
    if (a.error.empty() && a.mode == Arguments::Mode::picture) {
        // With the operands "a.png b.lib", a.png becomes OUT and is removed, which leaves b.lib as
        // the book. The count below relies on this removal: it then allows one book in both modes.
        if (operands.empty()) {
            a.error = said("--picture needs the output file (OUT.png or OUT.svg)").toStdString();
        } else {
            a.out = operands.front();
            operands.erase(operands.begin());
        }
    }
    if (a.error.empty() && operands.size() > 1) {
        a.error = said("only one book file can be given, not %1", operands.size()).toStdString();
    }
    // Compares the value, not whether the option was given, so "--scale 1" passes without
    // --picture too.
    if (a.error.empty() && a.mode != Arguments::Mode::picture && a.scale != 1.0) {
        a.error = said("--scale is only for --picture").toStdString();
    }
    if (a.error.empty() && a.mode != Arguments::Mode::picture && a.force) {
        a.error = said("--force is only for --picture").toStdString();
    }
    if (a.error.empty() && a.mode == Arguments::Mode::picture && a.bookfolder) {
        a.error = said("--picture and --book-folder cannot be used together").toStdString();
    }
    // With no operand, file stays unset, which tells the caller to use the default book. An empty
    // argument, as from "" in a shell, is refused instead of passing for that default.
    if (a.error.empty() && operands.size() == 1) {
        if (operands[0].empty()) {
            a.error = said("the book's file name is empty").toStdString();
        } else {
            a.file = operands[0];
        }
    }
    return a;
}

// The adjacent literals join into a single message, looked up whole in the catalog, so a change to
// any line here needs the catalog's entry changed with it. The text takes no values, so a %
// followed by a digit from 1 to 9 would not compile.
std::string helptext() {
    return said(
               "Usage: opening-editor [--book-folder] [FILE]\n"
               "       opening-editor --picture MOVES OUT.png|OUT.svg [--scale N] [--force] "
               "[FILE]\n"
               "\n"
               "Edits the book FILE; without FILE, Opening.lib in the working directory.\n"
               "FILE has the same protection as Opening.lib: a look before writing, a changed\n"
               "file kept first, the scratch files beside it.\n"
               "When FILE is not there, asks first whether to make it.\n"
               "\n"
               "Options:\n"
               "  --book-folder        without FILE, edits Opening.lib in the user's book folder\n"
               "                       $XDG_DATA_HOME/opening-editor (by default\n"
               "                       ~/.local/share/opening-editor, made at first use) instead.\n"
               "                       The launcher in the desktop's menu starts the editor so.\n"
               "  --picture MOVES OUT  opens no window: writes the position after MOVES (e.g.\n"
               "                       \"h8 i9 j10\") as the window draws it, as the picture OUT:\n"
               "                       OUT.png (pixels) or OUT.svg (vectors). The marks of the\n"
               "                       continuations come from the book FILE (by default\n"
               "                       Opening.lib in the working directory; no marks without\n"
               "                       that file). Needs no display.\n"
               "                       An existing OUT is replaced only when it is a picture\n"
               "                       written by --picture and left unchanged since (or an\n"
               "                       empty file).\n"
               "  --scale N            the picture's scale, 0.5 to 8 (by default 1, the window's\n"
               "                       pixels at ratio 1).\n"
               "  --force              when an existing OUT is another file, keeps it as\n"
               "                       OUT.kept-<date>-<time> first, then writes the picture.\n"
               "  -h, --help           shows this help.\n"
               "  -v, --version        shows the version.\n"
               "\n"
               "Keys in the window: ← takes a move back, → plays the best-scored continuation,\n"
               "End plays on to the end, ↑/↓ go to the previous/next continuation of the same\n"
               "position, Ctrl+Z undoes, Ctrl+Shift+Z or Ctrl+Y redoes, Ctrl+C copies the\n"
               "board's picture and the line, Ctrl+V goes to the line on the clipboard (e.g.\n"
               "\"h8 i9 j10\"; the moves missing are added to the book as a click adds them),\n"
               "F2 shows or hides the continuations' scores, F3 edits the current move's note,\n"
               "F4 shows or hides the forbidden points (under renju, black to move), Ctrl+S\n"
               "writes the book, Delete deletes the current move, Ctrl+O opens another book\n"
               "(dragging it into the window does too), Ctrl+R the recent books.\n"
               "F5 asks the engine about the current position: it marks the engine's best move,\n"
               "draws the engine's line on the board as numbered stones, and the caption shows\n"
               "the engine's score. Shift+F5 stores the engine's score into the current move,\n"
               "Ctrl+F5 adds the engine's move to the book with its score, Esc stops the engine\n"
               "or takes its answer off the board. F6 sets the engine: the program, its limit\n"
               "(time or nodes) and the rule, written to ~/.config/opening-editor/engine, the\n"
               "file opening-book eval reads too (a book whose notes name a rule plays by it,\n"
               "and F6 writes its rule there); the environment variable OPENING_ENGINE, when\n"
               "set, gives the engine's command instead. With neither, the engine\n"
               "scripts/get-engine.sh installs in ~/.local/share/opening-editor/engines/.\n")
        .toStdString();
}

// OPENING_VERSION has to expand to a string literal, since it is joined to its neighbours while
// compiling.
std::string versiontext() {
    return "opening-editor " OPENING_VERSION "\n" + library::licencewords(OPENING_COPYRIGHT);
}

bool installqttranslation() {
    // Qt's own widgets write numbers and dates by the default locale, which is the user's until
    // set: simplified Chinese, as the window's words. (The file dialog's size and date columns
    // follow the system's locale, which Qt reads from the environment, and stay the user's.)
    QLocale::setDefault(
        QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    // The application object must exist by now: it is the translator's parent and deletes it at
    // the end. installTranslator itself takes no ownership, and the translator has to live as long
    // as its texts are used.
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
    // An empty or relative value is passed over as if the variable were not set, and HOME decides.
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
        // The strings of entry point into buffer, so buffer has to outlive the copy of pw_dir into
        // home.
        passwd entry{};
        passwd* found = nullptr;
        // A return of 0 alone is not enough: a user without an entry also gives 0, with found left
        // null.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            home = found->pw_dir;
        } else {
            // The last resort, which makes the result /.local/share/opening-editor.
            home = "/";
        }
    }
    return home / ".local" / "share" / "opening-editor";
}

// Makes the path one part at a time from the top, since mkdir creates only the last folder of a
// path: for /home/u/books it tries /, /home, /home/u and then /home/u/books. Stops at the first
// failure and leaves the folders already made.
std::error_code makebookfolder(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        // EEXIST is the usual answer for the upper folders, which keep the mode they have; 0700
        // goes only to new ones.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            return {errno, std::generic_category()};
        }
    }
    return {};
}

// Changes the directory of the whole process, so relative file names used afterwards, a plain
// Opening.lib among them, are looked up in the book folder. When the folder cannot be made, the
// working directory stays as it was.
std::error_code enterbookfolder(const std::filesystem::path& folder) {
    if (const std::error_code error = makebookfolder(folder)) {
        return error;
    }
    std::error_code error;
    // The overload with an error code reports a failure through it instead of throwing.
    std::filesystem::current_path(folder, error);
    return error;
}

}  // namespace ui
