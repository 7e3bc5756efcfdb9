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
//
// The setting file holds the command as text (UTF-8; a byte-order mark at its start is no part
// of it); a line whose first character other than a blank is # is a remark, no part of it.
//
// readengine is where both programs read and check the command; each words its faults in its
// own language (describe here, in the user's for the tool).

#include "library/disk/failure.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace library::engine {

// Why a command cannot be split into words.
struct SplitFault {
    enum class Kind { nul, backslash, openquote };
    Kind kind = Kind::nul;
    char quote = 0;      // openquote: the quote left open
    std::size_t at = 0;  // openquote: its character, counted from 1
};
// "the quote (') at character 1 is not closed", "it ends in a backslash", "it holds a NUL byte".
std::string describe(const SplitFault& fault);

// The words of a command, or why it cannot be split.
std::variant<std::vector<std::string>, SplitFault> splitcommand(std::string_view command);

// The per-user setting file: $XDG_CONFIG_HOME/opening-editor/engine when XDG_CONFIG_HOME is an
// absolute path, else ~/.config/opening-editor/engine ($HOME, else the user's home folder).
std::filesystem::path settingfile();

// Where an engine command was found.
struct EngineCommand {
    enum class From { option, environment, setting };
    From from = From::option;
    std::string text;               // the command as given (of a setting file: without remarks)
    std::filesystem::path setting;  // the setting file, when it came from there
};

// The command to use: the option's value when given, else OPENING_ENGINE when set and not
// empty, else the setting file's command (at most 64 KiB; blanks and newlines are separators, so
// a trailing newline is harmless) when it holds any word. nullopt when none of them names one;
// a setting file that exists but cannot be read is a failure.
std::variant<std::optional<EngineCommand>, Failure> findcommand(const std::string* option);

// "--engine", "OPENING_ENGINE", "the setting file \"...\"": where a command came from, for
// messages.
std::string describe(const EngineCommand& command);

// The engine a user chose: where its command came from and its words, argv[0] the program as
// named (found later, with checkprogram).
struct EngineChoice {
    EngineCommand command;
    std::vector<std::string> argv;
};

// Why the command a user gave cannot be used.
struct CommandFault {
    enum class Kind {
        setting,    // the setting file cannot be read: failure
        unsplit,    // the command cannot be split: split
        noprogram,  // it has no word, or its first is empty
    };
    Kind kind = Kind::setting;
    Failure failure;        // setting
    EngineCommand command;  // unsplit, noprogram
    SplitFault split;       // unsplit
};
// In English for library::tr, e.g. "the engine command of --engine names no program".
std::string describe(const CommandFault& fault);

// The engine command found (findcommand) and split: nullopt when none is set anywhere.
std::variant<std::optional<EngineChoice>, CommandFault> readengine(const std::string* option);

}  // namespace library::engine
