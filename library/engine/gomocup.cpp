// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/engine/gomocup.h"

#include "core/five.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace library::engine {

namespace {

// Holds the engine's side of a conversation as a state machine that does no input or output
// itself: it makes the text to send and judges the lines that came back. The caller sends what
// begin() returns, gives each line to feed() and sends what output() then holds, until feed()
// reports ready. After that each ask() opens one position, and feed() reports answered once a
// legal move has come, which makes it ready for the next. The phase decides how a line is
// understood, and a fault ends the conversation. The stones of the position asked about are kept
// in taken_, against which the move and the best line are checked.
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
    // The line must not begin with a blank: that would give an empty word, which isremark takes
    // for an empty line.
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
        // Only the engine's word is raised to upper case, so the keyword must be given in upper
        // case.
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

// Those, and OK or INFO, which answer nothing the conversation waits for outside a search.
bool isaside(std::string_view word) {
    return isremark(word) || iskeyword(word, "OK") || iskeyword(word, "INFO");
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
    // Written as a negated range so that NaN, which from_chars can read, is refused too. "0.34"
    // passes; "34%" does not, as the number must fill the text.
    if (error != std::errc() || at != end || !(value >= 0.0 && value <= 1.0)) {
        return std::nullopt;
    }
    return value;
}

// The position YXNBEST is tried on at the start: black, to move, makes five at once (at 4,7 or
// 9,7), exactly five and on no forbidden point, which wins under every rule, so that an engine
// that has YXNBEST answers without a search.
constexpr std::string_view nbestprobe = "YXBOARD\n5,7,1\n0,0,2\n6,7,1\n2,0,2\n7,7,1\n4,0,2\n"
                                        "8,7,1\n6,0,2\nDONE\nYXNBEST 1\n";

// The number after INFO PV, or -1 for DONE and anything else.
int pvnumber(std::string_view text) {
    int value = -1;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && value >= 0 && value < 256 ? value : -1;
}

}  // namespace

// A fixed second and a quarter of the time limit: 2000 ms gives 1500 ms.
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
        // At most two characters each, so "007" is refused, and so is "7,7,1", whose second part
        // is "7,1". The range is checked before packpoint sees the numbers.
        if (parts[k].empty() || parts[k].size() > 2 || error != std::errc() || at != end ||
            xy[k] < 0 || xy[k] >= core::boardsize) {
            return std::nullopt;
        }
    }
    return packpoint(xy[0], xy[1]);
}

namespace {

int percent(double share) {
    const long score = std::lround(100.0 * share);
    return static_cast<int>(score < 0 ? 0 : score > 100 ? 100 : score);
}

}  // namespace

int scoreforlastmove(double winrate) {
    return percent(1.0 - winrate);
}

int scoreofmove(double winrate) {
    return percent(winrate);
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

namespace {

// The game played move by move: the first move that made a winning five, or with fouls also the
// first black move onto a forbidden point under renju.
std::optional<GameEnd> playout(std::span<const std::uint8_t> cells, core::Rule rule, bool fouls) {
    core::Stones stones;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell c = unpackpoint(cells[i]);
        const bool black = i % 2 == 0;
        if (fouls && black && rule == core::Rule::renju) {
            // Judged before the stone is down: an exact five is never forbidden, and is found so.
            if (const core::Forbidden why = core::forbiddenat(stones, c.x, c.y);
                why != core::Forbidden::no) {
                return GameEnd{i + 1, why};
            }
        }
        stones.put(c.x, c.y, black ? core::Stone::black : core::Stone::white);
        if (core::fiveruns(stones, c.x, c.y, rule).count > 0) {
            return GameEnd{i + 1, core::Forbidden::no};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> firstfive(std::span<const std::uint8_t> cells, core::Rule rule) {
    if (const auto end = playout(cells, rule, false)) {
        return end->move;
    }
    return std::nullopt;
}

std::optional<GameEnd> firstend(std::span<const std::uint8_t> cells, core::Rule rule) {
    return playout(cells, rule, true);
}

const char* foulname(core::Forbidden why) {
    switch (why) {
    case core::Forbidden::overline: return trlater("overline");
    case core::Forbidden::doublefour: return trlater("double four");
    case core::Forbidden::doublethree: return trlater("double three");
    case core::Forbidden::no: break;
    }
    return "";
}

Conversation::Conversation(const Limits& limits, bool trynbest)
    : limits_(limits), trynbest_(trynbest) {}

std::string Conversation::ruleline() const {
    return limits_.rule ? "INFO rule " + std::to_string(core::gomocuprule(*limits_.rule)) + "\n"
                        : std::string();
}

std::string Conversation::begin() {
    phase_ = Phase::starting;
    return "START " + std::to_string(core::boardsize) + "\n";
}

// The swap empties output_, so a command is handed out once.
std::string Conversation::output() {
    std::string text;
    text.swap(output_);
    return text;
}

const char* Conversation::waitingfor() const {
    switch (phase_) {
    case Phase::starting: return trlater("its answer to START");
    case Phase::probing: return trlater("its answer to ABOUT");
    case Phase::ruling: return trlater("its answer to ABOUT after INFO rule");
    case Phase::trying: return trlater("its answer to YXNBEST");
    case Phase::closing: return trlater("its answer to ABOUT after YXNBEST");
    case Phase::thinking: return trlater("its move");
    case Phase::fencing: return trlater("its answer to ABOUT after its move");
    case Phase::ready:
    case Phase::failed: break;
    }
    return trlater("nothing");
}

// The failed phase makes feed() ignore whatever the engine prints later, so the first fault is the
// one kept. The line is copied, as the view belongs to the caller.
Conversation::Event Conversation::fail(Fault kind, std::string_view line, std::string reason) {
    phase_ = Phase::failed;
    fault_ = std::move(reason);
    faultkind_ = kind;
    faultline_ = std::string(line);
    return Event::failed;
}

std::string Conversation::ask(std::span<const std::uint8_t> cells, int width) {
    taken_ = {};
    answer_ = Answer{};
    firstanswer_.clear();
    answer_.nbest = width > 1 && nbest_;
    width_ = answer_.nbest ? width : 1;
    lines_.clear();
    previous_.clear();
    pv_ = -1;
    // Said before each position, so that no engine judges one under a rule it was given before.
    std::string text = ruleline();
    if (clearshash_) {
        text += "YXHASHCLEAR\n";
    }
    // YXBOARD sets the position up without asking for a move; YXNBEST asks for the moves.
    text += answer_.nbest ? "YXBOARD\n" : "BOARD\n";
    const bool blacktomove = cells.size() % 2 == 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool black = i % 2 == 0;
        text += enginecell(cells[i]);
        text += black == blacktomove ? ",1\n" : ",2\n";
        taken_[cells[i]] = true;
    }
    text += "DONE\n";
    if (answer_.nbest) {
        text += "YXNBEST " + std::to_string(width_) + "\n";
    }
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
        if (isaside(word)) {
            return Event::none;
        }
        if (isrefusal(word)) {
            // The only command before ABOUT that asks for anything is YXHASHCLEAR.
            clearshash_ = false;
            return Event::none;
        }
        about_ = std::string(line);
        if (limits_.rule) {
            // INFO has no answer of its own: ABOUT's, asked again, closes what it says to the
            // rule.
            phase_ = Phase::ruling;
            output_ += ruleline() + "ABOUT\n";
            return Event::none;
        }
        return started();
    case Phase::ruling:
        if (isaside(word)) {
            return Event::none;
        }
        if (isrefusal(word)) {
            return fail(Fault::refusedrule, line,
                        fill(tr("refused INFO rule %d (%s): %s"), core::gomocuprule(*limits_.rule),
                             std::string(core::rulename(*limits_.rule)).c_str(),
                             quotedline(line).c_str()));
        }
        if (line != about_) {
            return fail(Fault::unasked, line,
                        fill(tr("printed %s unasked"), quotedline(line).c_str()));
        }
        return started();
    case Phase::trying: return tryline(line);
    case Phase::closing:
        // Whatever the engine printed before this answer was its answer to YXNBEST and to the
        // rows of a YXBOARD it may not know.
        if (line == about_) {
            phase_ = Phase::ready;
            return Event::ready;
        }
        return Event::none;
    case Phase::ready:
        if (isaside(word)) {
            return Event::none;
        }
        return fail(Fault::unasked, line, fill(tr("printed %s unasked"), quotedline(line).c_str()));
    case Phase::thinking: return think(line);
    case Phase::fencing: return fence(line);
    case Phase::failed: break;
    }
    return Event::none;
}

Conversation::Event Conversation::started() {
    // After the rule, so that the engine judges the trial's position under the rule it plays,
    // and one that refuses the rule is asked nothing more.
    if (trynbest_) {
        phase_ = Phase::trying;
        output_ += nbestprobe;
        return Event::none;
    }
    phase_ = Phase::ready;
    return Event::ready;
}

Conversation::Event Conversation::tryline(std::string_view line) {
    std::string_view rest;
    const std::string_view word = firstword(line, &rest);
    if (isaside(word)) {
        return Event::none;
    }
    // A move says it has YXNBEST; anything else (ERROR or UNKNOWN, as the protocol has an engine
    // answer a command it does not know) that it has not.
    nbest_ = parseenginecell(line).has_value();
    phase_ = Phase::closing;
    output_ += "ABOUT\n";
    return Event::none;
}

void Conversation::choose(std::uint8_t move) {
    // The lines of the depth searched last, then those of the depth before, which a search cut
    // short in the middle of a depth still holds for the lines it did not reach.
    std::vector<Choice> candidates;
    for (const auto* depth : {&lines_, &previous_}) {
        for (const std::optional<Choice>& line : *depth) {
            if (line && !taken_[line->cell]) {
                candidates.push_back(*line);
            }
        }
    }
    std::optional<double> winrate = answer_.winrate;
    for (const Choice& c : candidates) {
        if (c.cell == move) {
            winrate = c.winrate;
            break;
        }
    }
    answer_.choices = {Choice{move, winrate}};
    for (const Choice& c : candidates) {
        if (answer_.choices.size() >= static_cast<std::size_t>(width_)) {
            break;
        }
        if (std::none_of(answer_.choices.begin(), answer_.choices.end(),
                         [&](const Choice& chosen) { return chosen.cell == c.cell; })) {
            answer_.choices.push_back(c);
        }
    }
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
        if (iskeyword(key, "PV") && answer_.nbest) {
            // A line's block begins with its number and ends with DONE; an engine prints its
            // lines again at each depth it searches.
            if (iskeyword(value, "DONE")) {
                if (pv_ >= 0 && pvcell_) {
                    lines_.resize(std::max(lines_.size(), static_cast<std::size_t>(pv_) + 1));
                    lines_[static_cast<std::size_t>(pv_)] = Choice{*pvcell_, pvwinrate_};
                }
                pv_ = -1;
            } else {
                pv_ = pvnumber(value);
                pvcell_.reset();
                pvwinrate_.reset();
                if (pv_ == 0 && !lines_.empty()) {
                    previous_ = std::move(lines_);  // a new depth begins with its first line
                    lines_.clear();
                }
            }
        } else if (iskeyword(key, "WINRATE")) {
            answer_.winrate = parsewinrate(value);
            answer_.badwinrate = answer_.winrate ? std::string() : std::string(value);
            pvwinrate_ = answer_.winrate;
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
            pvcell_ = answer_.line.empty() ? std::nullopt : std::optional(answer_.line.front());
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
    if (answer_.nbest) {
        choose(*cell);
    } else {
        answer_.choices = {Choice{*cell, answer_.winrate}};
    }
    firstanswer_ = std::string(line);
    phase_ = Phase::fencing;
    output_ += "ABOUT\n";
    return Event::moved;
}

Conversation::Event Conversation::fence(std::string_view line) {
    std::string_view rest;
    const std::string_view word = firstword(line, &rest);
    if (isaside(word)) {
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
