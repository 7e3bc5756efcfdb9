// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command that starts an engine, as the user gives it: on the tool's command line
// (--engine), in the environment (OPENING_ENGINE) or in a per-user setting file. It is split into
// the program and its arguments here and started without a shell, so nothing in it is
// interpreted: no variables, no globbing, no redirection, no second command.
//
// Splitting: blanks (space, tab, newline) separate words. Inside '...' every character stands for
// itself; inside "..." too, except that \" and \\ stand for " and \. Outside quotes a backslash
// makes the next character an ordinary one. Quoted and plain parts that touch make one word
// ('my engine'/pbrain is one word). A quote left open, a backslash at the very end or a NUL byte
// is refused.

#include "library/disk/failure.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace library::engine {

// The words of a command, or why it cannot be split (e.g. "a quote (\") is not closed").
std::variant<std::vector<std::string>, std::string> splitcommand(std::string_view command);

// The per-user setting file: $XDG_CONFIG_HOME/opening-editor/engine when XDG_CONFIG_HOME is an
// absolute path, else ~/.config/opening-editor/engine ($HOME, else the user's home folder).
std::filesystem::path settingfile();

// Where an engine command was found.
struct EngineCommand {
    enum class From { option, environment, setting };
    From from = From::option;
    std::string text;               // the command as given
    std::filesystem::path setting;  // the setting file, when it came from there
};

// The command to use: the option's value when given, else OPENING_ENGINE when set and not
// empty, else the setting file's bytes (at most 64 KiB; blanks and newlines are separators, so a
// trailing newline is harmless) when it holds any word. nullopt when none of them names one;
// a setting file that exists but cannot be read is a failure.
std::variant<std::optional<EngineCommand>, Failure> findcommand(const std::string* option);

// "--engine", "OPENING_ENGINE", "the setting file \"...\"": where a command came from, for
// messages.
std::string describe(const EngineCommand& command);

}  // namespace library::engine
