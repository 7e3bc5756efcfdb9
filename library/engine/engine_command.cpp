// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/engine_command.h"

#include "library/disk/file_io.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace library::engine {

namespace {

// Shared by splitcommand and findcommand, so a setting file counts as blank exactly when it would
// split into no words. Accepting the carriage return lets a file with CRLF line ends work.
bool isseparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr std::uint64_t maxsettingbytes = 64 * 1024;

}  // namespace

// Walks the command once, collecting characters in word. inword is kept apart from word because a
// pair of quotes with nothing between them is a word too, an empty one, which word.empty() could
// not tell from no word at all.
std::variant<std::vector<std::string>, std::string> splitcommand(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inword = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        // Arguments are passed on as C strings, which end at the first NUL, so the rest of the
        // word would be lost.
        if (c == '\0') {
            return std::string(tr("it holds a NUL byte"));
        }
        if (isseparator(c)) {
            if (inword) {
                words.push_back(std::move(word));
                // A string that was moved from has an unspecified value, so it is emptied before
                // the next word is collected.
                word.clear();
                inword = false;
            }
            continue;
        }
        inword = true;
        if (c == '\\') {
            if (++i == command.size()) {
                return std::string(tr("it ends in a backslash"));
            }
            word += command[i];
        } else if (c == '\'' || c == '"') {
            const std::size_t open = i;
            while (++i < command.size() && command[i] != c) {
                if (command[i] == '\0') {
                    return std::string(tr("it holds a NUL byte"));
                }
                if (c == '"' && command[i] == '\\' && i + 1 < command.size() &&
                    (command[i + 1] == '"' || command[i + 1] == '\\')) {
                    ++i;
                }
                word += command[i];
            }
            if (i == command.size()) {
                // Counted from 1 for the reader: in ab 'c the quote has index 3 and is reported as
                // character 4.
                return fill(tr("the quote (%c) at character %zu is not closed"), c, open + 1);
            }
        } else {
            word += c;
        }
    }
    if (inword) {
        words.push_back(std::move(word));
    }
    return words;
}

std::filesystem::path settingfile() {
    const std::filesystem::path tail = std::filesystem::path("opening-editor") / "engine";
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / tail;
    }
    std::filesystem::path home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
        home = env;
    } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr) {
        home = user->pw_dir;
    }
    return home / ".config" / tail;
}

// The first source that applies wins, with no falling back if its text proves unusable. An option
// given as an empty string still counts as given; it splits into no words, which
// EngineProcess::start refuses.
std::variant<std::optional<EngineCommand>, Failure> findcommand(const std::string* option) {
    if (option != nullptr) {
        return EngineCommand{EngineCommand::From::option, *option, {}};
    }
    if (const char* env = std::getenv("OPENING_ENGINE"); env != nullptr && env[0] != '\0') {
        return EngineCommand{EngineCommand::From::environment, env, {}};
    }
    const std::filesystem::path file = settingfile();
    Bytes bytes;
    if (auto failure = readfile(file, bytes, nullptr, maxsettingbytes)) {
        // A missing file is the ordinary case of a user who set nothing; other read errors are
        // passed on, so that a setting is not silently ignored.
        if (failure->kind == Failure::Kind::file &&
            failure->error == std::errc::no_such_file_or_directory) {
            return std::optional<EngineCommand>{};
        }
        return *failure;
    }
    std::string text(bytes.begin(), bytes.end());
    // One character that is no separator is enough to keep the whole text, which stays unsplit
    // here.
    for (const char c : text) {
        if (!isseparator(c)) {
            return EngineCommand{EngineCommand::From::setting, std::move(text), file};
        }
    }
    return std::optional<EngineCommand>{};
}

std::string describe(const EngineCommand& command) {
    switch (command.from) {
    case EngineCommand::From::option: return "--engine";
    case EngineCommand::From::environment: return "OPENING_ENGINE";
    case EngineCommand::From::setting:
        return fill(tr("the setting file %s"), library::quoted(command.setting.string()).c_str());
    }
    return "";
}

}  // namespace library::engine
