// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/engine_command.h"

#include "library/disk/file_io.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace library::engine {

namespace {

// Finds the command that starts the engine and the limits it plays under, and keeps both in the
// user's setting file. For reading, readengine has findcommand read the file and choose the
// command's source, then splits that command into words. For writing, writesettings reads the file
// again, has rewritesettings change only the lines that need it, and replaces the file under the
// stamp of that reading. Both ways rest on the same classification of lines, so what is written
// has to read back as what was meant.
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

namespace {

// The words of command; where each ends in it (one past its last character) goes to *ends.
std::variant<std::vector<std::string>, SplitFault> split(std::string_view command,
                                                         std::vector<std::size_t>* ends) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that quotes with nothing between them still make a
    // word: a '' b gives three words, the second one empty.
    bool inword = false;
    const auto endword = [&](std::size_t at) {
        words.push_back(std::move(word));
        word.clear();
        inword = false;
        if (ends != nullptr) {
            ends->push_back(at);
        }
    };
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '\0') {
            return SplitFault{SplitFault::Kind::nul};
        }
        if (isseparator(c)) {
            if (inword) {
                endword(i);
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
                // In double quotes a backslash escapes only a double quote or another backslash;
                // before anything else it stays in the word, so "a\b" keeps all three characters.
                // In single quotes nothing is escaped.
                if (c == '"' && command[i] == '\\' && i + 1 < command.size() &&
                    (command[i + 1] == '"' || command[i + 1] == '\\')) {
                    ++i;
                }
                word += command[i];
            }
            if (i == command.size()) {
                // The position is counted from 1 for the message: in x 'y the quote is at index 2
                // and is reported as character 3. A closed quote does not end the word, so a"b c"d
                // is the one word ab cd.
                return SplitFault{SplitFault::Kind::openquote, c, open + 1};
            }
        } else {
            word += c;
        }
    }
    // A word that runs up to the end of the command has no separator after it to end it.
    if (inword) {
        endword(command.size());
    }
    return words;
}

// A word in quotes, whatever it holds: '...' when it holds no ', else "..." with " and \ escaped.
std::string inquotes(std::string_view word) {
    // Single quotes need no escapes when the word has no single quote, as split takes everything
    // between them literally.
    if (word.find('\'') == std::string_view::npos) {
        return "'" + std::string(word) + "'";
    }
    std::string text = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

}  // namespace

std::variant<std::vector<std::string>, SplitFault> splitcommand(std::string_view command) {
    return split(command, nullptr);
}

// Adds quotes only where split would otherwise break the word up, change it or, when it is empty,
// lose it: my engine becomes 'my engine', and it's becomes "it's".
std::string quoteword(std::string_view word) {
    // A # first would make the line a remark in the setting file.
    const bool plain = !word.empty() && word.front() != '#' &&
                       word.find_first_of(" \t\n\r'\"\\") == std::string_view::npos;
    return plain ? std::string(word) : inquotes(word);
}

// Puts program in place of the command's first word and keeps what follows byte for byte, blanks
// and quotes included: old --a  "b c" with new gives new --a  "b c". A command that does not
// split, or has no words, gives the program alone.
std::string withprogram(std::string_view command, std::string_view program) {
    std::vector<std::size_t> ends;
    const auto words = split(command, &ends);
    if (std::holds_alternative<SplitFault>(words) || ends.empty()) {
        return quoteword(program);
    }
    return quoteword(program) + std::string(command.substr(ends.front()));
}

namespace {

// $NAME when it is an absolute path, else the home folder ($HOME, else the user's) and fallback.
std::filesystem::path xdgfolder(const char* name, const char* fallback) {
    // A relative path in the variable is passed over, as the XDG rules ask.
    if (const char* folder = std::getenv(name); folder != nullptr && folder[0] == '/') {
        return folder;
    }
    std::filesystem::path home;
    // An empty HOME counts as unset, and the user database is asked instead.
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
        home = env;
    } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr) {
        home = user->pw_dir;
    }
    return home / fallback;
}

}  // namespace

// Worked out from the environment at each call. With XDG_CONFIG_HOME unset and HOME set to /home/u
// it is /home/u/.config/opening-editor/engine.
std::filesystem::path settingfile() {
    return xdgfolder("XDG_CONFIG_HOME", ".config") / "opening-editor" / "engine";
}

std::filesystem::path installedengine() {
    return xdgfolder("XDG_DATA_HOME", ".local/share") / "opening-editor" / "engines" /
           "pbrain-rapfi";
}

namespace {

// Taken off by linesof, since it would otherwise stick to the first line's first word and hide a
// key or a #; rewritesettings puts it back.
constexpr std::string_view byteordermark = "\xEF\xBB\xBF";

// The keys of the settings, in the order a new file gets them.
enum class Key { time, nodes, rule };
// Indexed by Key, with casts both ways, so the order here must be that of the enum.
constexpr std::array<std::string_view, 3> keys = {"time", "nodes", "rule"};

// One line of the setting file: its text without its end, its end ("\n", "\r\n" or none, for the
// last line), and what it is.
struct Line {
    enum class Kind { blank, remark, setting, command };
    // The views point into the text given to linesof, which must outlive the line. Text and end
    // together are the line's exact bytes, which lets rewritesettings copy a line unchanged.
    std::string_view text;
    std::string_view end;
    Kind kind = Kind::command;
    Key key = Key::time;     // setting
    std::string_view value;  // setting, blanks at its ends trimmed
};

std::string_view trimmedblanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Whatever is not blank, a remark or a known key followed by = is part of the command. So time = 5
// is a setting, while timer = 5 and time 5 are command lines.
Line classify(std::string_view text, std::string_view end) {
    Line line;
    line.text = text;
    line.end = end;
    const std::string_view body = trimmedblanks(text);
    if (body.empty()) {
        line.kind = Line::Kind::blank;
        return line;
    }
    if (body.front() == '#') {
        line.kind = Line::Kind::remark;
        return line;
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // The key as the line's first word: what follows it, blanks passed over, is the =.
        const std::string_view rest = body.substr(std::min(keys[k].size(), body.size()));
        // The min above keeps substr from throwing on a body shorter than the key; starts_with
        // below then turns such a body down.
        const std::string_view after = trimmedblanks(rest);
        // The order matters: rest.front() is looked at only once after is known to start with =,
        // so rest is not empty. As trimmedblanks has passed over blanks, the last test turns down
        // just a carriage return right behind the key.
        if (body.starts_with(keys[k]) && after.starts_with('=') &&
            (rest.front() == '=' || rest.front() == ' ' || rest.front() == '\t')) {
            line.kind = Line::Kind::setting;
            line.key = static_cast<Key>(k);
            // Everything behind the = is the value. A remark there is not cut off, so time = 5 #
            // fast gives the value 5 # fast, which take refuses.
            line.value = trimmedblanks(after.substr(1));
            return line;
        }
    }
    return line;
}

// The text's lines, after a byte-order mark at its start.
std::vector<Line> linesof(std::string_view text) {
    if (text.starts_with(byteordermark)) {
        text.remove_prefix(byteordermark.size());
    }
    std::vector<Line> lines;
    // A line break at the very end of the text starts no further line, and an empty text has no
    // lines.
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::size_t length = newline == std::string_view::npos ? text.size() : newline;
        std::string_view body = text.substr(0, length);
        std::size_t endlength = newline == std::string_view::npos ? 0 : 1;
        // A carriage return belongs to the end only when a line feed follows it. From a\r\nb come
        // the line a with a two-character end and the line b with an empty one.
        if (endlength == 1 && body.ends_with('\r')) {
            body.remove_suffix(1);
            endlength = 2;
        }
        lines.push_back(classify(body, text.substr(body.size(), endlength)));
        text.remove_prefix(body.size() + endlength);
    }
    return lines;
}

// Takes a setting line's value into settings; false when it does not read.
bool take(const Line& line, EngineSettings& settings) {
    // A value that does not read leaves settings as they were, so an earlier good line of the same
    // key still counts.
    switch (line.key) {
    case Key::time:
        if (const auto ms = wholenumber(line.value, maxtimems)) {
            settings.timems = static_cast<int>(*ms);
            return true;
        }
        return false;
    case Key::nodes:
        if (const auto n = wholenumber(line.value, maxnodes)) {
            settings.nodes = *n;
            return true;
        }
        return false;
    case Key::rule:
        if (const auto rule = core::rulenamed(line.value)) {
            settings.rule = *rule;
            return true;
        }
        return false;
    }
    return false;
}

// A setting's value as a line of the file gives it; nullopt when it is not set.
std::optional<std::string> valueof(const EngineSettings& settings, Key key) {
    switch (key) {
    case Key::time:
        return settings.timems ? std::optional(std::to_string(*settings.timems)) : std::nullopt;
    case Key::nodes:
        return settings.nodes ? std::optional(std::to_string(*settings.nodes)) : std::nullopt;
    case Key::rule:
        return settings.rule ? std::optional(std::string(core::rulename(*settings.rule)))
                             : std::nullopt;
    }
    return std::nullopt;
}

// The command as one line of the setting file, which must read back as the command: a first word
// that would make it a remark or a setting is quoted.
std::string commandline(std::string command) {
    // A line break would cut the command into two lines of the file; between words a blank
    // separates just as well.
    for (char& c : command) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    if (classify(command, "").kind == Line::Kind::command) {
        return command;
    }
    std::vector<std::size_t> ends;
    const auto words = split(command, &ends);
    // Only the first word decides how the line is classified, so quoting it is enough: nodes = 3
    // becomes 'nodes' = 3, and #x --a becomes '#x' --a. The rest is kept as typed.
    if (const auto* split = std::get_if<std::vector<std::string>>(&words); split && !ends.empty()) {
        return inquotes(split->front()) + command.substr(ends.front());
    }
    // Reached by a blank command, which rewritesettings takes as none, and by one that does not
    // split.
    return command;
}

}  // namespace

// The whole text must be one decimal number from 1 to max. With a max of 1000, 250 is read, while
// 0, -5, +5, 5s, 1001, an empty text and a number too large for 64 bits give nullopt.
std::optional<std::int64_t> wholenumber(std::string_view text, std::int64_t max) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < 1 || value > max) {
        return std::nullopt;
    }
    return value;
}

Limits limitsof(const EngineSettings& settings) {
    Limits limits;
    if (settings.nodes) {
        limits.nodes = *settings.nodes;
        limits.timems = nodelimittimems;
    }
    // Comes after the nodes so that a time the user set wins over nodelimittimems. With neither
    // set, both limits keep the defaults of Limits.
    if (settings.timems) {
        limits.timems = *settings.timems;
    }
    limits.rule = settings.rule;
    return limits;
}

std::string describe(const SettingFault& fault) {
    const std::string value = library::quoted(fault.value, 40);
    if (fault.key == keys[static_cast<std::size_t>(Key::time)]) {
        return fill(tr("sets time to %s, which is no number of milliseconds from 1 to %lld"),
                    value.c_str(), static_cast<long long>(maxtimems));
    }
    if (fault.key == keys[static_cast<std::size_t>(Key::nodes)]) {
        return fill(tr("sets nodes to %s, which is no number of nodes from 1 to %lld"),
                    value.c_str(), static_cast<long long>(maxnodes));
    }
    // Rule is the one key left here, since parsesettings takes the fault's key from keys.
    return fill(tr("sets rule to %s, which is none of freestyle, standard and renju"),
                value.c_str());
}

SettingText parsesettings(std::string_view text) {
    SettingText read;
    std::size_t number = 0;
    for (const Line& line : linesof(text)) {
        // Every line counts, blank ones and remarks too, so the number in a fault is the one an
        // editor shows.
        ++number;
        switch (line.kind) {
        case Line::Kind::blank:
        case Line::Kind::remark: break;
        case Line::Kind::command:
            // The line ends are kept because split takes them as separators: engine on one line
            // and --a on the next make two words. Settings and remarks between the command's lines
            // drop out.
            read.command.append(line.text);
            read.command.append(line.end);
            break;
        case Line::Kind::setting:
            // The value is taken before read.bad is looked at, so good lines after a bad one still
            // count, the last of a key winning. Only the first bad line is reported.
            if (!take(line, read.settings) && !read.bad) {
                read.bad =
                    SettingFault{number, std::string(keys[static_cast<std::size_t>(line.key)]),
                                 std::string(line.value)};
            }
            break;
        }
    }
    return read;
}

// Gives the file's text with the new command and settings. No command (nullopt) leaves the
// command's lines alone; a blank one removes them; any other goes where the first of them stood
// and the rest are dropped. A changed setting is treated alike: its first line gets the new value,
// further lines of that key go, and an unset value removes them all. Blank lines and remarks stay
// as they are.
std::string rewritesettings(std::string_view text, const std::optional<std::string>& command,
                            const EngineSettings& settings) {
    const std::vector<Line> lines = linesof(text);
    const SettingText read = parsesettings(text);
    // A setting stays as written when every line of its key reads and gives the new value.
    std::array<bool, keys.size()> stays{};
    // Marks the keys that already have their new line in out, so that a key given on several lines
    // is written once.
    std::array<bool, keys.size()> written{};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const Key key = static_cast<Key>(k);
        // The values are compared as valueof writes them, not as the file spells them: time = 0500
        // stays untouched when the new time is 500.
        stays[k] = valueof(read.settings, key) == valueof(settings, key) &&
                   !(read.bad && read.bad->key == keys[k]);
    }
    const std::string newcommand = command ? commandline(*command) : std::string();
    const bool hascommand = command && !trimmedblanks(newcommand).empty();
    bool commandwritten = false;
    std::string out(text.starts_with(byteordermark) ? byteordermark : std::string_view());
    // A line written anew ends as the file's lines end ("\r\n" from some editors).
    const std::string_view newline =
        !lines.empty() && lines.front().end == "\r\n" ? std::string_view("\r\n") : "\n";
    const auto add = [&](std::string_view body, std::string_view end) {
        // Without the break, a new line would run on from a last line that has no end: nodes = 5
        // followed by a new time = 100 would read as one line. A text of nothing but the
        // byte-order mark has no line to finish.
        if (!out.empty() && out.back() != '\n' && out != byteordermark) {
            out += newline;  // the last line had no end
        }
        out.append(body);
        out.append(end.empty() ? newline : end);
    };
    for (const Line& line : lines) {
        const auto keep = [&] {
            out.append(line.text);
            out.append(line.end);
        };
        switch (line.kind) {
        case Line::Kind::blank:
        case Line::Kind::remark: keep(); break;
        case Line::Kind::command:
            if (!command) {
                // Later command lines fall through here unwritten, because the new command already
                // holds the whole of it on one line.
                keep();
            } else if (hascommand && !commandwritten) {
                add(newcommand, line.end);
                commandwritten = true;
            }
            break;
        case Line::Kind::setting: {
            const auto k = static_cast<std::size_t>(line.key);
            if (stays[k]) {
                keep();
            } else if (const auto value = valueof(settings, line.key); value && !written[k]) {
                add(std::string(keys[k]) + " = " + *value, line.end);
                written[k] = true;
            }
            break;
        }
        }
    }
    // The file had no command line to replace, so the command goes behind the lines already there.
    if (hascommand && !commandwritten) {
        add(newcommand, newline);
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // Adds the settings whose key had no line in the file. One that stays was copied in the
        // loop above and must not be written twice.
        if (const auto value = valueof(settings, static_cast<Key>(k));
            value && !stays[k] && !written[k]) {
            add(std::string(keys[k]) + " = " + *value, newline);
        }
    }
    return out;
}

std::variant<SettingFile, Failure> readsettingfile() {
    SettingFile file;
    Bytes bytes;
    if (auto failure = readfile(settingfile(), bytes, &file.stamp, maxsettingbytes)) {
        // A missing file counts as an empty one: findcommand can go on to the installed engine,
        // and writesettings can start from an empty text. Any other failure is passed on, so a
        // file that cannot be read is not taken for one without settings.
        if (failure->kind == Failure::Kind::file &&
            failure->error == std::errc::no_such_file_or_directory) {
            return file;
        }
        return *failure;
    }
    file.text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    file.read = parsesettings(file.text);
    return file;
}

Outcome writesettings(const std::optional<std::string>& command, const EngineSettings& settings) {
    // The file is read anew at each write, so that edits made since the program last read it are
    // carried into the new text.
    auto now = readsettingfile();
    if (auto* failure = std::get_if<Failure>(&now)) {
        return *failure;
    }
    const SettingFile& file = std::get<SettingFile>(now);
    const std::filesystem::path name = settingfile();
    // The folders on the way, as the XDG rules ask for new ones: the user's alone.
    std::filesystem::path folder;
    for (const auto& part : name.parent_path()) {
        folder /= part;
        // mkdir makes one level at a time, so the path grows part by part: for /a/b it tries /, /a
        // and /a/b. A folder that is already there keeps its mode.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return filefailure(Failure::Action::create, folder, errno);
        }
    }
    Replaceable found;
    if (auto failure = replaceable(name, found)) {
        return failure;
    }
    const std::string text = rewritesettings(file.text, command, settings);
    // The stamp must come from the same reading as file.text; a later one would not belong to the
    // contents this text was made from.
    const Guard guard{Guard::Keep::unlessknown, file.stamp};
    return replacefile(found.target,
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                       guard);
}

// The first source that has a command wins: the option, OPENING_ENGINE, the setting file, the
// installed engine. The file is read first in any case, since its settings apply whichever command
// is used, and a failure to read it ends the search. An option that is given but empty still wins,
// and readengine then reports that it names no program; an empty OPENING_ENGINE is passed over.
std::variant<std::optional<EngineCommand>, Failure> findcommand(const std::string* option,
                                                                SettingText* file) {
    auto read = readsettingfile();
    if (auto* failure = std::get_if<Failure>(&read)) {
        return *failure;
    }
    SettingText& setting = std::get<SettingFile>(read).read;
    std::optional<EngineCommand> found;
    if (option != nullptr) {
        found = EngineCommand{EngineCommand::From::option, *option, {}};
    } else if (const char* env = std::getenv("OPENING_ENGINE"); env != nullptr && env[0] != '\0') {
        found = EngineCommand{EngineCommand::From::environment, env, {}};
    } else if (std::any_of(setting.command.begin(), setting.command.end(),
                           [](char c) { return !isseparator(c); })) {
        found = EngineCommand{EngineCommand::From::setting, setting.command, settingfile()};
    } else if (struct stat st {}; ::lstat(installedengine().c_str(), &st) == 0) {
        // As lstat does not follow links, a link whose target is gone is found too. The path goes
        // through quoteword because the command is split into words later, and a blank in the home
        // folder's name would break it in two.
        const std::filesystem::path installed = installedengine();
        // Anything there is the user's engine: one that cannot run is said when it is looked
        // at, never passed over as none.
        found = EngineCommand{EngineCommand::From::installed, quoteword(installed.string()),
                              installed};
    }
    if (file != nullptr) {
        *file = std::move(setting);
    }
    return found;
}

// The result is put into sentences such as "the engine command of %s names no program". The option
// and the variable are names the user types, so they are not translated.
std::string describe(const EngineCommand& command) {
    switch (command.from) {
    case EngineCommand::From::option: return "--engine";
    case EngineCommand::From::environment: return "OPENING_ENGINE";
    case EngineCommand::From::setting:
        return fill(tr("the setting file %s"), library::quoted(command.setting.string()).c_str());
    case EngineCommand::From::installed: return tr("the engine get-engine.sh installed");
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
    case CommandFault::Kind::badsetting:
        // No file operation failed here: readengine fills failure.file only to pass on the path
        // for this message.
        return fill(tr("line %zu of the engine's setting file %s %s"), fault.bad.line,
                    library::quoted(fault.failure.file.string()).c_str(),
                    describe(fault.bad).c_str());
    }
    return "";
}

// Finding no engine is no fault: the result then has an empty engine. A fault means that a source
// was found but cannot be used, or that the setting file is bad.
std::variant<EngineUse, CommandFault> readengine(const std::string* option) {
    SettingText setting;
    auto where = findcommand(option, &setting);
    if (auto* failure = std::get_if<Failure>(&where)) {
        CommandFault fault;
        fault.failure = std::move(*failure);
        return fault;
    }
    // Checked before the command, so a setting that does not read is reported even when the
    // command comes from the option or the environment.
    if (setting.bad) {
        CommandFault fault;
        fault.kind = CommandFault::Kind::badsetting;
        fault.failure.file = settingfile();
        fault.bad = std::move(*setting.bad);
        return fault;
    }
    EngineUse use{std::nullopt, setting.settings};
    auto& given = std::get<std::optional<EngineCommand>>(where);
    if (!given) {
        return use;
    }
    auto split = splitcommand(given->text);
    if (const auto* why = std::get_if<SplitFault>(&split)) {
        CommandFault fault{CommandFault::Kind::unsplit, {}, std::move(*given), *why, {}};
        return fault;
    }
    auto& words = std::get<std::vector<std::string>>(split);
    // Blanks alone split into no words, and a command that starts with '' has an empty first word;
    // neither names a program to run.
    if (words.empty() || words[0].empty()) {
        CommandFault fault{CommandFault::Kind::noprogram, {}, std::move(*given), {}, {}};
        return fault;
    }
    use.engine = EngineChoice{std::move(*given), std::move(words)};
    return use;
}

}  // namespace library::engine
