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
// Besides the command it holds what the user chose for every question an engine is asked, one
// line each:
//   time = MS      the time per position, 1 to 86400000 ms (as eval's --time)
//   nodes = N      a node limit, 1 to 2^50 (as eval's --nodes)
//   rule = NAME    freestyle, standard or renju
// A line is such a setting when its first word is one of these keys, in lower case, and = follows
// it (blanks about the = are free); it is no part of the command. The window's engine dialog
// writes the file (writesettings), keeping the remarks and every line it does not change.
//
// readengine is where both programs read and check the command and the settings; each words
// its faults in its own language (describe here, in the user's for the tool).

#include "core/rules.h"
#include "library/disk/failure.h"
#include "library/disk/file_io.h"
#include "library/engine/gomocup.h"

#include <cstddef>
#include <cstdint>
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

// A word as a command holds it: as it is when splitting gives it back so, else quoted.
std::string quoteword(std::string_view word);
// The command with its program (its first word, as written) replaced by program, quoted where it
// must be, and the rest as it stands; a command that has no first word, or does not split, is
// replaced whole.
std::string withprogram(std::string_view command, std::string_view program);

// A whole number from 1 to max as a user writes it (decimal digits alone), or nullopt.
std::optional<std::int64_t> wholenumber(std::string_view text, std::int64_t max);

// The largest limits a user can set.
inline constexpr std::int64_t maxtimems = 24LL * 3600 * 1000;
inline constexpr std::int64_t maxnodes = std::int64_t{1} << 50;

// What the setting file sets besides the command; nullopt: not set there.
struct EngineSettings {
    std::optional<int> timems;
    std::optional<std::int64_t> nodes;
    std::optional<core::Rule> rule;
    bool operator==(const EngineSettings&) const = default;
};
// The limits the settings give: a node limit with 60 s a position unless a time is set too, the
// time, the rule; the defaults of Limits where they set nothing.
Limits limitsof(const EngineSettings& settings);

// A setting line whose value does not read.
struct SettingFault {
    std::size_t line = 0;  // counted from 1
    std::string key;       // time, nodes or rule
    std::string value;     // as written, blanks at its ends trimmed
};
// "sets time to \"fast\", which is no number of milliseconds from 1 to 86400000", ...
std::string describe(const SettingFault& fault);

// The setting file's text read: its command (the lines that are neither remarks nor settings, as
// they stand; empty when none), its settings, and the first setting that does not read, if any
// (the settings before and after it are read all the same).
struct SettingText {
    std::string command;
    EngineSettings settings;
    std::optional<SettingFault> bad;
};
SettingText parsesettings(std::string_view text);
// The text with the command and the settings replaced: every other line (remarks, blank lines)
// kept as it stands, and so is every line whose value stays the same. With command nullopt the
// command's lines stay as they are; otherwise the command, on one line (a line end in it becomes
// a blank), takes the place of the first of them and the others go (an empty command: all go).
// A setting whose value changes is written on the line of the first one with its key ("time =
// 500"), the others with that key go; one newly set is added at the end; one no longer set goes.
std::string rewritesettings(std::string_view text, const std::optional<std::string>& command,
                            const EngineSettings& settings);

// The per-user setting file: $XDG_CONFIG_HOME/opening-editor/engine when XDG_CONFIG_HOME is an
// absolute path, else ~/.config/opening-editor/engine ($HOME, else the user's home folder).
std::filesystem::path settingfile();
// Where scripts/get-engine.sh installs the engine: $XDG_DATA_HOME/opening-editor/engines/
// pbrain-rapfi when XDG_DATA_HOME is an absolute path, else ~/.local/share/opening-editor/
// engines/pbrain-rapfi.
std::filesystem::path installedengine();

// Where an engine command was found.
struct EngineCommand {
    enum class From { option, environment, setting, installed };
    From from = From::option;
    std::string text;               // the command as given (of a setting file: without remarks)
    std::filesystem::path setting;  // the setting file or the installed engine, for those
};

// The command to use: the option's value when given, else OPENING_ENGINE when set and not
// empty, else the setting file's command (at most 64 KiB; blanks and newlines are separators, so
// a trailing newline is harmless) when it holds any word, else the installed engine
// (installedengine, as one word) when anything is at its name. nullopt when none of them names
// one.
// The setting file is read in every case, for its settings (to *file when given); one that
// exists but cannot be read is a failure.
std::variant<std::optional<EngineCommand>, Failure> findcommand(const std::string* option,
                                                                SettingText* file = nullptr);

// "--engine", "OPENING_ENGINE", "the setting file \"...\"", "the engine get-engine.sh
// installed": where a command came from, for messages.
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
        setting,     // the setting file cannot be read: failure
        unsplit,     // the command cannot be split: split
        noprogram,   // it has no word, or its first is empty
        badsetting,  // a setting of the file does not read: bad (failure.file names the file)
    };
    Kind kind = Kind::setting;
    Failure failure;        // setting, badsetting
    EngineCommand command;  // unsplit, noprogram
    SplitFault split;       // unsplit
    SettingFault bad;       // badsetting
};
// In English for library::tr, e.g. "the engine command of --engine names no program".
std::string describe(const CommandFault& fault);

// What a user set for the engine's questions: the engine, when a command names one (nullopt when
// none is set anywhere), and the settings of the setting file, whichever gives the command.
struct EngineUse {
    std::optional<EngineChoice> engine;
    EngineSettings settings;
};

// The engine command found (findcommand) and split, and the setting file's settings.
std::variant<EngineUse, CommandFault> readengine(const std::string* option);

// The setting file as it is now: its text (empty when there is no file) and what it says; a file
// that exists but cannot be read is a failure.
struct SettingFile {
    std::string text;
    SettingText read;
    Stamp stamp;  // of the bytes read, for the write that replaces them
};
std::variant<SettingFile, Failure> readsettingfile();
// Writes the command and the settings into the setting file as rewritesettings does, in a
// read-modify-write: the file read now, the new text written beside it, flushed and renamed over
// it (through a link, to the file it names); a file changed in between by another writer is kept
// under a new name beside it first. A missing file, and missing folders on the way (0700), are
// made.
Outcome writesettings(const std::optional<std::string>& command, const EngineSettings& settings);

}  // namespace library::engine
