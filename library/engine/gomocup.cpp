// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/gomocup.h"

#include "core/five.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"

#include <charconv>
#include <cmath>

namespace library::engine {

namespace {

bool isblank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isblank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isblank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The first word of a line and the rest after the blanks that follow it.
std::string_view firstword(std::string_view line, std::string_view* rest) {
    std::size_t end = 0;
    while (end < line.size() && !isblank(line[end])) {
        ++end;
    }
    if (rest != nullptr) {
        *rest = trimmed(line.substr(end));
    }
    return line.substr(0, end);
}

// Whether a word is the keyword, in any case (engines write them in upper case; some do not).
bool iskeyword(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 32) : word[i];
        if (c != keyword[i]) {
            return false;
        }
    }
    return true;
}

// Lines any engine may print at any time, which carry nothing the conversation needs.
bool isremark(std::string_view word) {
    return word.empty() || iskeyword(word, "MESSAGE") || iskeyword(word, "DEBUG");
}

bool isrefusal(std::string_view word) {
    return iskeyword(word, "ERROR") || iskeyword(word, "UNKNOWN");
}

std::string quotedline(std::string_view line) {
    return library::quoted(line, 60);
}

std::optional<double> parsewinrate(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || !(value >= 0.0 && value <= 1.0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int graceof(const Limits& limits) {
    return 1000 + limits.timems / 4;
}

std::string enginecell(std::uint8_t packed) {
    const Cell cell = unpackpoint(packed);
    return std::to_string(cell.x) + "," + std::to_string(cell.y);
}

std::optional<std::uint8_t> parseenginecell(std::string_view text) {
    text = trimmed(text);
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    int xy[2] = {-1, -1};
    const std::string_view parts[2] = {trimmed(text.substr(0, comma)),
                                       trimmed(text.substr(comma + 1))};
    for (int k = 0; k < 2; ++k) {
        const char* end = parts[k].data() + parts[k].size();
        const auto [at, error] = std::from_chars(parts[k].data(), end, xy[k]);
        if (parts[k].empty() || parts[k].size() > 2 || error != std::errc() || at != end ||
            xy[k] < 0 || xy[k] >= core::boardsize) {
            return std::nullopt;
        }
    }
    return packpoint(xy[0], xy[1]);
}

int scoreforlastmove(double winrate) {
    const long score = std::lround(100.0 * (1.0 - winrate));
    return static_cast<int>(score < 0 ? 0 : score > 100 ? 100 : score);
}

bool lastmovemakesfive(std::span<const std::uint8_t> cells, core::Rule rule) {
    if (cells.empty()) {
        return false;
    }
    core::Stones stones;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell c = unpackpoint(cells[i]);
        stones.put(c.x, c.y, i % 2 == 0 ? core::Stone::black : core::Stone::white);
    }
    const Cell last = unpackpoint(cells.back());
    return core::fiveruns(stones, last.x, last.y, rule).count > 0;
}

std::optional<std::size_t> firstfive(std::span<const std::uint8_t> cells, core::Rule rule) {
    for (std::size_t n = 1; n <= cells.size(); ++n) {
        if (lastmovemakesfive(cells.first(n), rule)) {
            return n;
        }
    }
    return std::nullopt;
}

Conversation::Conversation(const Limits& limits) : limits_(limits) {}

std::string Conversation::begin() {
    phase_ = Phase::starting;
    return "START " + std::to_string(core::boardsize) + "\n";
}

std::string Conversation::output() {
    std::string text;
    text.swap(output_);
    return text;
}

const char* Conversation::waitingfor() const {
    switch (phase_) {
    case Phase::starting: return trlater("its answer to START");
    case Phase::probing: return trlater("its answer to ABOUT");
    case Phase::thinking: return trlater("its move");
    case Phase::fencing: return trlater("its answer to ABOUT after its move");
    case Phase::ready:
    case Phase::failed: break;
    }
    return trlater("nothing");
}

Conversation::Event Conversation::fail(Fault kind, std::string_view line, std::string reason) {
    phase_ = Phase::failed;
    fault_ = std::move(reason);
    faultkind_ = kind;
    faultline_ = std::string(line);
    return Event::failed;
}

std::string Conversation::ask(std::span<const std::uint8_t> cells) {
    taken_ = {};
    answer_ = Answer{};
    firstanswer_.clear();
    // Freestyle is every engine's default; another rule is said before each position, so that
    // no engine can judge one under the rule of another.
    std::string text = limits_.rule == Rule::freestyle
                           ? std::string()
                           : "INFO rule " + std::to_string(static_cast<int>(limits_.rule)) + "\n";
    text += clearshash_ ? "YXHASHCLEAR\nBOARD\n" : "BOARD\n";
    const bool blacktomove = cells.size() % 2 == 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool black = i % 2 == 0;
        text += enginecell(cells[i]);
        text += black == blacktomove ? ",1\n" : ",2\n";
        taken_[cells[i]] = true;
    }
    text += "DONE\n";
    phase_ = Phase::thinking;
    return text;
}

Conversation::Event Conversation::feed(std::string_view line) {
    line = trimmed(line);
    std::string_view rest;
    const std::string_view word = firstword(line, &rest);
    switch (phase_) {
    case Phase::starting:
        if (isremark(word)) {
            return Event::none;
        }
        if (iskeyword(word, "OK") && rest.empty()) {
            phase_ = Phase::probing;
            output_ +=
                "INFO timeout_match 0\nINFO timeout_turn " + std::to_string(limits_.timems) + "\n";
            if (limits_.nodes > 0) {
                output_ += "INFO max_node " + std::to_string(limits_.nodes) + "\n";
            }
            output_ += "INFO show_detail 2\nYXHASHCLEAR\nABOUT\n";
            return Event::none;
        }
        if (isrefusal(word)) {
            return fail(
                Fault::refusedstart, line,
                fill(tr("refused START %d: %s"), core::boardsize, quotedline(line).c_str()));
        }
        return fail(Fault::notok, line,
                    fill(tr("answered START %d with %s, not OK"), core::boardsize,
                         quotedline(line).c_str()));
    case Phase::probing:
        if (isremark(word) || iskeyword(word, "OK") || iskeyword(word, "INFO")) {
            return Event::none;
        }
        if (isrefusal(word)) {
            // The only command before ABOUT that asks for anything is YXHASHCLEAR.
            clearshash_ = false;
            return Event::none;
        }
        about_ = std::string(line);
        phase_ = Phase::ready;
        return Event::ready;
    case Phase::ready:
        if (isremark(word) || iskeyword(word, "OK") || iskeyword(word, "INFO")) {
            return Event::none;
        }
        return fail(Fault::unasked, line, fill(tr("printed %s unasked"), quotedline(line).c_str()));
    case Phase::thinking: return think(line);
    case Phase::fencing: return fence(line);
    case Phase::failed: break;
    }
    return Event::none;
}

Conversation::Event Conversation::think(std::string_view line) {
    std::string_view rest;
    const std::string_view word = firstword(line, &rest);
    if (isremark(word) || iskeyword(word, "OK")) {
        return Event::none;
    }
    if (iskeyword(word, "INFO")) {
        std::string_view value;
        const std::string_view key = firstword(rest, &value);
        if (iskeyword(key, "WINRATE")) {
            answer_.winrate = parsewinrate(value);
            answer_.badwinrate = answer_.winrate ? std::string() : std::string(value);
        } else if (iskeyword(key, "BESTLINE")) {
            // The cells up to the first that does not read or cannot be played there.
            answer_.line.clear();
            std::array<bool, cellcount> used = taken_;
            while (!value.empty()) {
                std::string_view next;
                const auto cell = parseenginecell(firstword(value, &next));
                if (!cell || used[*cell]) {
                    break;
                }
                used[*cell] = true;
                answer_.line.push_back(*cell);
                value = next;
            }
        }
        return Event::none;
    }
    if (isrefusal(word)) {
        return fail(Fault::refusedposition, line,
                    fill(tr("refused the position: %s"), quotedline(line).c_str()));
    }
    const auto cell = parseenginecell(line);
    if (!cell) {
        return fail(
            Fault::nomove, line,
            fill(tr("answered the position with %s, which is no move"), quotedline(line).c_str()));
    }
    if (taken_[*cell]) {
        return fail(Fault::takencell, line,
                    fill(tr("answered the position with %s, a cell that already holds a stone"),
                         quotedline(line).c_str()));
    }
    answer_.best = *cell;
    if (!answer_.line.empty() && answer_.line.front() != *cell) {
        answer_.line.clear();  // the line of an earlier, shallower search
    }
    firstanswer_ = std::string(line);
    phase_ = Phase::fencing;
    output_ += "ABOUT\n";
    return Event::moved;
}

Conversation::Event Conversation::fence(std::string_view line) {
    std::string_view rest;
    const std::string_view word = firstword(line, &rest);
    if (isremark(word) || iskeyword(word, "OK") || iskeyword(word, "INFO")) {
        return Event::none;
    }
    if (line == about_) {
        phase_ = Phase::ready;
        return Event::answered;
    }
    const std::string first = quotedline(firstanswer_);
    if (parseenginecell(line)) {
        return fail(Fault::twice, line,
                    fill(tr("answered the position twice, %s and then %s"), first.c_str(),
                         quotedline(line).c_str()));
    }
    return fail(Fault::strayline, line,
                fill(tr("printed %s after its move %s, before its answer to ABOUT"),
                     quotedline(line).c_str(), first.c_str()));
}

}  // namespace library::engine
