// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Gomocup ("brain") protocol as text: the commands an engine is sent and what the lines it
// prints mean, with no process, pipe or clock in sight. The tool drives a Conversation over pipes
// (engine_process.h, engine_pool.h); the window can drive the same one over a QProcess, feeding it
// each line the engine prints and writing whatever it has to send.
//
// A conversation, in order:
//   START 15                   -> OK             (an ERROR: the engine refuses the board)
//   INFO timeout_match 0, INFO timeout_turn MS, INFO max_node N (with a node limit),
//   INFO show_detail 2, YXHASHCLEAR, ABOUT
//                              -> one line about the engine; an ERROR or UNKNOWN before it means
//                                 it does not know YXHASHCLEAR, which is then never sent again
//   with a rule: INFO rule N, ABOUT
//                              -> the same line again; an ERROR or UNKNOWN before it means the
//                                 engine does not play that rule, and it is asked nothing
//   when asked to find out whether the engine gives its best few moves (YXNBEST), after the rule:
//   YXBOARD, a position where the side to move makes five at once, DONE, YXNBEST 1
//                              -> a move (it has YXNBEST), or ERROR or UNKNOWN (it has not)
//   ABOUT                      -> the same line as at the start; whatever came before it was
//                                 the answer to that question
//   per position: INFO rule N (with a rule), YXHASHCLEAR, BOARD, one row
//                 x,y,who per stone in move order, DONE
//                              -> INFO, MESSAGE and DEBUG lines, then its move x,y
//                 or, for its best N moves, YXBOARD, the rows, DONE, YXNBEST N
//                              -> for each of its N lines a block INFO PV k, INFO WINRATE,
//                                 INFO BESTLINE, INFO PV DONE (again at each depth it searched),
//                                 then its move x,y
//                 ABOUT        -> the same line as at the start, which closes the question
//   END
// Cells are x,y from the top-left corner, 0-based; who is 1 for the stones of the side to move
// (the engine's own) and 2 for the other side's. Of the extensions only INFO WINRATE (the side to
// move's, 0..1) and INFO BESTLINE (cells separated by blanks) are read, the last of each before
// the move; both are optional, and a value that does not read is taken as not given, as is a
// line that does not begin with the move (an engine may print the line of a shallower search
// last). Engines ignore INFO keys they do not know.
//
// Each command is sent only once the answer to the one before it came (YXHASHCLEAR and the INFO
// lines have none): some engines drop a command that arrives while they finish a move.
//
// The protocol numbers no question, so each answer is fenced: the move is held until the engine
// has answered the ABOUT sent after it. Whatever it prints between its move and that answer, but
// for remarks, is a fault of the engine (a second move: it answered twice), and the position
// has no answer; so no line printed about one position is ever taken for the answer to the
// next one.

#include "core/forbidden.h"
#include "core/rules.h"
#include "library/tree/book_bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace library::engine {

// How long an engine thinks about one position, and under which rule. With nodes alone the engine
// is still given a time per position, so that a search that never reaches the node limit ends.
struct Limits {
    int timems = 1000;       // INFO timeout_turn
    std::int64_t nodes = 0;  // INFO max_node; 0: no node limit
    // INFO rule (core::gomocuprule) at the start and before each position. None: nothing is
    // said, and the engine plays its default, which the protocol makes freestyle.
    std::optional<core::Rule> rule{};
};

// The time per position with a node limit and no time given.
inline constexpr int nodelimittimems = 60000;

// How long past its time an engine may take before it counts as hung.
int graceof(const Limits& limits);

// One of the moves an engine proposes, with its win rate for the side to move (the player of
// the move), 0..1; nullopt: not given.
struct Choice {
    std::uint8_t cell = 0;
    std::optional<double> winrate;
    friend bool operator==(const Choice&, const Choice&) = default;
};

// What an engine says about a position.
struct Answer {
    std::uint8_t best = 0;           // its move, a packed point
    std::optional<double> winrate;   // for the side to move, 0..1; nullopt: not given
    std::string badwinrate;          // the last INFO WINRATE's value when it is none (1.5, nan)
    std::vector<std::uint8_t> line;  // its best line from its move on; empty: not given
    // Its moves, best first: its move, then (asked with YXNBEST) the first moves of the other
    // lines of the depth it searched last in the order of their numbers, then those of the depth
    // before for the lines a search cut short did not reach; each once, at most as many as were
    // asked for.
    std::vector<Choice> choices;
    bool nbest = false;  // asked with YXNBEST
};

// A packed point as the protocol writes it ("7,6") and back; nullopt for text that is no cell of
// the 15 x 15 board.
std::string enginecell(std::uint8_t packed);
std::optional<std::uint8_t> parseenginecell(std::string_view text);

// The score of a position for the player who made its last move, 0..100: the engine's win rate
// for the side to move, turned round and rounded.
int scoreforlastmove(double winrate);
// The score of the engine's move to a position for the side that plays it, 0..100: the win rate
// for the side to move (of its answer, or of one of its Choices), rounded, which that move keeps.
int scoreofmove(double winrate);

// Whether the last of the cells (played in their order from the empty board) made a five that
// wins under the rule (core/five.h): the game is won, and an engine's answer about the position
// would mean nothing.
bool lastmovemakesfive(std::span<const std::uint8_t> cells,
                       core::Rule rule = core::Rule::freestyle);
// The number of the first move that made a winning five under the rule, counted from 1; nullopt
// when none did. A position played on past it is no position of a game.
std::optional<std::size_t> firstfive(std::span<const std::uint8_t> cells,
                                     core::Rule rule = core::Rule::freestyle);

// A move that ended the game: its number, counted from 1, and how. A five wins for the player
// who made it; under renju a black move onto a forbidden point loses for black at once, and
// foul says why black may not play there.
struct GameEnd {
    std::size_t move = 0;
    core::Forbidden foul = core::Forbidden::no;  // no: the move made a five that wins
};
// The first move of the cells (played in their order from the empty board) that ended the game
// under the rule; nullopt when the game goes on. An answer about the position after it would
// mean nothing, and a position played on past it is no position of a game.
std::optional<GameEnd> firstend(std::span<const std::uint8_t> cells, core::Rule rule);
// Why black may not play on a point, as renju players name it, in English marked for the
// catalog (tr puts it in the user's language): "overline", "double four", "double three"; "" for
// no.
const char* foulname(core::Forbidden why);

class Conversation {
public:
    enum class Phase {
        starting,  // START sent, waiting for OK
        probing,   // the settings and ABOUT sent, waiting for its answer
        ruling,    // INFO rule and ABOUT sent after it, waiting for its answer again
        trying,    // YXNBEST tried on a won position, waiting for its answer
        closing,   // ABOUT sent after that answer, waiting for its answer
        ready,     // waiting for a position
        thinking,  // a position sent, waiting for the move
        fencing,   // the move came, ABOUT sent after it, waiting for its answer
        failed,    // the engine broke the protocol; see fault()
    };
    // moved: the move came and ABOUT is to be sent (output()); the answer is answered's, once
    // ABOUT's answer closed the question.
    enum class Event { none, ready, moved, answered, failed };
    // How the engine broke the protocol, for a caller that words the fault in its own language
    // (the window): fault() says the same in English, with the line.
    enum class Fault {
        none,
        refusedstart,     // ERROR or UNKNOWN to START
        refusedrule,      // ERROR or UNKNOWN to INFO rule: it does not play that rule
        notok,            // something else than OK to START
        unasked,          // a line that is no remark while no position was asked
        refusedposition,  // ERROR or UNKNOWN to a position
        nomove,           // an answer that is no cell of the board
        takencell,        // an answer on a cell that holds a stone
        twice,            // a second move after its move, before ABOUT's answer
        strayline,        // another line after its move that is not ABOUT's answer
    };

    // With trynbest the start finds out whether the engine has YXNBEST (nbest()).
    explicit Conversation(const Limits& limits, bool trynbest = false);

    // The first command; after it, feed every line the engine prints and send what output()
    // returns.
    [[nodiscard]] std::string begin();
    // One line the engine printed, without its end ("\n" or "\r\n"). Returns what the line
    // completes: the engine is ready for a position, answered it, or failed.
    Event feed(std::string_view line);
    // The commands for one position, the cells in move order (ready only). With width > 1 and an
    // engine that has YXNBEST, it is asked for its best width moves (Answer::choices).
    [[nodiscard]] std::string ask(std::span<const std::uint8_t> cells, int width = 1);
    // What feed wants sent now; empty when nothing.
    [[nodiscard]] std::string output();
    [[nodiscard]] static std::string end() { return "END\n"; }

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] const Answer& answer() const { return answer_; }
    // Why the engine failed: e.g. "answered the position with \"banana\", which is no move".
    [[nodiscard]] const std::string& fault() const { return fault_; }
    [[nodiscard]] Fault faultkind() const { return faultkind_; }
    // The line that broke the protocol, as the engine printed it (blanks at its ends trimmed).
    [[nodiscard]] const std::string& faultline() const { return faultline_; }
    // Its move to the position, as it printed it, while the question is being closed and after a
    // fault then (twice, strayline); empty before.
    [[nodiscard]] const std::string& firstanswer() const { return firstanswer_; }
    // The engine's answer to ABOUT, e.g. name="Rapfi", version="0.43".
    [[nodiscard]] const std::string& about() const { return about_; }
    [[nodiscard]] bool clearshash() const { return clearshash_; }
    // Whether it answered YXNBEST at its start (only tried with trynbest).
    [[nodiscard]] bool nbest() const { return nbest_; }
    // What it waits for, for a message about a deadline, in English for library::tr: "its answer
    // to START", ...
    [[nodiscard]] const char* waitingfor() const;

private:
    Event fail(Fault kind, std::string_view line, std::string reason);
    // "INFO rule N\n" with a rule, else nothing.
    [[nodiscard]] std::string ruleline() const;
    Event think(std::string_view line);
    Event fence(std::string_view line);
    // The rule told (or none to tell): the trial of YXNBEST when asked for, else ready.
    Event started();
    Event tryline(std::string_view line);
    // The moves of an answer to YXNBEST, its move first.
    void choose(std::uint8_t move);

    Limits limits_;
    Phase phase_ = Phase::starting;
    std::string output_;
    std::string fault_;
    Fault faultkind_ = Fault::none;
    std::string faultline_;
    std::string firstanswer_;
    std::string about_;
    bool clearshash_ = true;
    bool trynbest_ = false;
    bool nbest_ = false;
    int width_ = 1;  // the moves asked for
    Answer answer_;
    // The blocks of each line (INFO PV k ... INFO PV DONE) of an answer to YXNBEST at the depth
    // searched last and at the one before, and the block being read (-1: none).
    std::vector<std::optional<Choice>> lines_;
    std::vector<std::optional<Choice>> previous_;
    int pv_ = -1;
    std::optional<std::uint8_t> pvcell_;
    std::optional<double> pvwinrate_;
    std::array<bool, cellcount> taken_{};  // the stones of the position being thought about
};

}  // namespace library::engine
