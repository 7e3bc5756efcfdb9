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

bool isseparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr std::uint64_t maxsettingbytes = 64 * 1024;

}  // namespace

std::string describe(const SplitFault& fault) {
    switch (fault.kind) {
    case SplitFault::Kind::nul: return tr("it holds a NUL byte");
    case SplitFault::Kind::backslash: return tr("it ends in a backslash");
    case SplitFault::Kind::openquote:
        return fill(tr("the quote (%c) at character %zu is not closed"), fault.quote, fault.at);
    }
    return "";
}

std::variant<std::vector<std::string>, SplitFault> splitcommand(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inword = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '\0') {
            return SplitFault{SplitFault::Kind::nul};
        }
        if (isseparator(c)) {
            if (inword) {
                words.push_back(std::move(word));
                word.clear();
                inword = false;
            }
            continue;
        }
        inword = true;
        if (c == '\\') {
            if (++i == command.size()) {
                return SplitFault{SplitFault::Kind::backslash};
            }
            word += command[i];
        } else if (c == '\'' || c == '"') {
            const std::size_t open = i;
            while (++i < command.size() && command[i] != c) {
                if (command[i] == '\0') {
                    return SplitFault{SplitFault::Kind::nul};
                }
                if (c == '"' && command[i] == '\\' && i + 1 < command.size() &&
                    (command[i + 1] == '"' || command[i + 1] == '\\')) {
                    ++i;
                }
                word += command[i];
            }
            if (i == command.size()) {
                return SplitFault{SplitFault::Kind::openquote, c, open + 1};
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
        if (failure->kind == Failure::Kind::file &&
            failure->error == std::errc::no_such_file_or_directory) {
            return std::optional<EngineCommand>{};
        }
        return *failure;
    }
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (all.starts_with("\xEF\xBB\xBF")) {
        all.remove_prefix(3);  // the byte-order mark some editors put before UTF-8
    }
    // The command is the file's lines but its remarks.
    std::string text;
    while (!all.empty()) {
        const std::size_t end = all.find('\n');
        const std::string_view line = all.substr(0, end == std::string_view::npos ? end : end + 1);
        all.remove_prefix(line.size());
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] != '#') {
            text.append(line);
        }
    }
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

std::string describe(const CommandFault& fault) {
    switch (fault.kind) {
    case CommandFault::Kind::setting:
        if (fault.failure.kind == Failure::Kind::notafile) {
            return fill(tr("the engine's setting file %s is %s, not a file"),
                        library::quoted(fault.failure.file.string()).c_str(),
                        library::describe(fault.failure.type).c_str());
        }
        return library::describe(fault.failure);
    case CommandFault::Kind::unsplit:
        return fill(tr("the engine command of %s cannot be read: %s"),
                    describe(fault.command).c_str(), describe(fault.split).c_str());
    case CommandFault::Kind::noprogram:
        return fill(tr("the engine command of %s names no program"),
                    describe(fault.command).c_str());
    }
    return "";
}

std::variant<std::optional<EngineChoice>, CommandFault> readengine(const std::string* option) {
    auto where = findcommand(option);
    if (auto* failure = std::get_if<Failure>(&where)) {
        CommandFault fault;
        fault.failure = std::move(*failure);
        return fault;
    }
    auto& given = std::get<std::optional<EngineCommand>>(where);
    if (!given) {
        return std::optional<EngineChoice>{};
    }
    auto split = splitcommand(given->text);
    if (const auto* why = std::get_if<SplitFault>(&split)) {
        CommandFault fault{CommandFault::Kind::unsplit, {}, std::move(*given), *why};
        return fault;
    }
    auto& words = std::get<std::vector<std::string>>(split);
    if (words.empty() || words[0].empty()) {
        CommandFault fault{CommandFault::Kind::noprogram, {}, std::move(*given), {}};
        return fault;
    }
    return std::optional<EngineChoice>{EngineChoice{std::move(*given), std::move(words)}};
}

}  // namespace library::engine
