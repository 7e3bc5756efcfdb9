// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book eval and analyse: the scores of a Gomocup engine, for one position or for every
// move of a book.

#include "cli/engine.h"

#include "cli/rules.h"
#include "library/analysis/book_fouls.h"
#include "library/analysis/book_merge.h"
#include "library/analysis/book_positions.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/engine/analysis_plan.h"
#include "library/engine/engine_command.h"
#include "library/engine/engine_pool.h"
#include "library/engine/engine_results.h"
#include "library/exchange/book_text.h"
#include "library/exchange/source_read.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engines {

// Gets scores from a Gomocup engine, for one position in evaluateone and for each move of a book
// in analysebook. Both settle the limits in a fixed order: command line, then rule, then the
// engine's setting file, where the last step fills only what is still open. What can be decided
// without an engine is decided first: fives, forbidden points and, for a book, rows of the results
// file. The rest goes to engine::evaluate, which reports each answer through a callback while
// Interrupts turns signals into a readable descriptor. analysebook collects the answers in one
// table, known, from which the printed rows and the scores written to the book are both taken.
const char* const evaldetails = library::trlater(
    "MOVES is the position as cells in move order, e.g. \"h8 i9 j10\" (one argument; the 1st,\n"
    "3rd, ... cell is black; scores as in h8:50 are ignored). Prints one row:\n"
    "  engine W  best CELL  line CELL CELL ...\n"
    "W is the engine's score of the position for the player who made the last move, 0 to 100\n"
    "(its win rate for the side to move, turned round), CELL its move and line its best line,\n"
    "in the board's labels; - where the engine gives none (win rate and line are extensions of\n"
    "the protocol that not every engine has). A position whose last move made five in a row is\n"
    "won: engine 100, and no engine is asked; moves played on past a five are refused.\n"
    "--rule NAME is the rule the position is played under: freestyle (five or more in a row\n"
    "wins), standard (exactly five wins) or renju (exactly five wins for black, five or more\n"
    "for white; black may not play on a forbidden point: a double three, a double four or an\n"
    "overline). The engine is told it (INFO rule 0, 1 or 4) before the position, and the row\n"
    "ends in \"  rule NAME\". Under renju a last move of black's onto a forbidden point loses:\n"
    "engine 0, \"  forbidden double-three\" (double-four, overline) at the row's end, and no\n"
    "engine is asked; moves after one are refused. Without --rule the setting file's rule line\n"
    "(below) is the rule; with none the engine is told no rule and plays its default,\n"
    "freestyle. An engine that answers INFO rule with ERROR does not play that rule, and is\n"
    "asked nothing.\n"
    "The engine is any program that speaks the Gomocup protocol: --engine CMD, else the\n"
    "environment variable OPENING_ENGINE, else the setting file\n"
    "$XDG_CONFIG_HOME/opening-editor/engine (~/.config/opening-editor/engine), which holds the\n"
    "command (a line of it that begins with # is a remark), else the engine installed as\n"
    "$XDG_DATA_HOME/opening-editor/engines/pbrain-rapfi (~/.local/share/...), where\n"
    "scripts/get-engine.sh of the source tree puts one. A command is the program and its\n"
    "arguments, split at blanks; '...' and \"...\" quote (inside \"...\", \\\" and \\\\ stand for\n"
    "\" and \\), a backslash outside quotes takes the next character as it is. It is run\n"
    "without a shell, so nothing else in it is interpreted ($, *, ;, | and > reach the program\n"
    "as they are). The program is found as a shell finds it (a name with a slash from the\n"
    "working folder, any other on PATH) and runs in an empty folder of its own: relative names\n"
    "among its arguments are relative to that folder.\n"
    "--time MS is the engine's time per position (default 1000); --nodes N a node limit\n"
    "(INFO max_node), under which an engine like Rapfi gives the same answer every time; with\n"
    "--nodes the engine has 60000 ms unless --time is given too. Without either, the setting\n"
    "file's lines \"time = MS\" and \"nodes = N\" are the limits; its line \"rule = NAME\"\n"
    "(freestyle, standard or renju) is the rule without --rule (the editor's F6 writes these\n"
    "lines). An engine that takes longer than its time and a grace (1 s and a quarter of\n"
    "its time), crashes, prints what is no move, answers a position twice or refuses the\n"
    "position is stopped and reported (exit status 1).\n");

const char* const analysedetails = library::trlater(
    "Asks the engine about every move of BOOK and prints one row per move, in dump order:\n"
    "  h8:50 i9:55  engine 45  best j10\n"
    "the line up to the move as dump writes it, the engine's score for the player who made the\n"
    "move (- when the engine gives no win rate) and the engine's reply. A position reached by\n"
    "several move orders (with --symmetric also as a rotation or reflection of the board) is\n"
    "evaluated once, and its answer holds for every move that reaches it. Standard error gets a\n"
    "progress line while it is a terminal (positions done, the rate, the time left) and a\n"
    "summary (\"N positions evaluated\", the time). The engine (--engine, OPENING_ENGINE, the\n"
    "setting file ~/.config/opening-editor/engine or the installed one, run without a shell),\n"
    "--time, --nodes and --rule are as for eval (opening-book eval --help); under a rule the\n"
    "summary names it, and under renju a black move onto a forbidden point gets engine 0,\n"
    "best - and \"  forbidden double-three\" (double-four, overline), with no engine asked for\n"
    "it.\n"
    "--jobs J runs J engines at once (default: the cores this process may use).\n"
    "--results FILE appends each evaluation to FILE as it arrives (a row: the position, engine\n"
    "W, best CELL, line CELLS and the limits, separated by two blanks) and reuses the rows\n"
    "already there that were made under the same limits and rule (\"time 1000 rule renju\"): a\n"
    "run interrupted with Ctrl+C goes on where it stopped when it is run again. One run at a\n"
    "time uses a results file.\n"
    "--shard K/N evaluates only the K-th of every N positions (in the order they first appear),\n"
    "so that N machines share the work: each runs its shard of the same book with the same\n"
    "options and its own results file; the files concatenated (cat) and given to one more run\n"
    "with --results leave it nothing to evaluate.\n"
    "--write stores the engine's scores into BOOK as a save writes it: when they change any\n"
    "score of the book, the book is first kept as BOOK.kept-<date>-<time>, and standard error\n"
    "says so. It writes only when every position of the run was evaluated; a move the engine\n"
    "gave no win rate for keeps its score. With --only-default it changes only the scores equal\n"
    "to the one a move gets when nothing scores it: 50 (import's --score, the bar's start), or\n"
    "--default N. A book does not say who set a score, so a move someone scored 50 by hand is\n"
    "taken for unscored too; every other score is left as it is, and standard error counts\n"
    "those moves.\n"
    "Exit status: 0 success; 1 an engine failed on a position or could not be started, or a file\n"
    "error; 2 usage error; 130 interrupted (Ctrl+C).\n");

namespace engine = library::engine;
using Clock = std::chrono::steady_clock;
using engine::wholenumber;
using library::fill;
using library::tr;
using library::trn;
using tool::say;
using tool::usageerror;

// Gives the rule to judge fives and fouls by when none was chosen. limits.rule itself stays empty,
// so the output still tells an unstated rule from a chosen freestyle.
core::Rule rulein(const engine::Limits& limits) {
    return limits.rule.value_or(core::Rule::freestyle);
}

// Reads the two limits of the command line. On false the usage error has been reported already and
// the caller only returns its status.
bool readlimits(const char* command, const tool::Args& args, engine::Limits& limits) {
    const std::string* time = args.value("--time");
    const std::string* nodes = args.value("--nodes");
    if (nodes != nullptr) {
        const auto n = wholenumber(*nodes, engine::maxnodes);
        if (!n) {
            usageerror(command, fill(tr("--nodes takes a number of nodes from 1 up, not %s"),
                                     tool::quoted(*nodes).c_str()));
            return false;
        }
        limits.nodes = *n;
        // The node limit also sets the time that goes with it. The --time block must stay below:
        // with --nodes 5000 --time 2000 it replaces this value by 2000.
        limits.timems = engine::nodelimittimems;
    }
    if (time != nullptr) {
        const auto ms = wholenumber(*time, engine::maxtimems);
        if (!ms) {
            usageerror(command, fill(tr("--time takes milliseconds from 1 to 86400000, not %s"),
                                     tool::quoted(*time).c_str()));
            return false;
        }
        // The cast holds because the value is bounded: the largest time the message names,
        // 86400000, fits a 32-bit int.
        limits.timems = static_cast<int>(*ms);
    }
    return true;
}

// Finds the engine and completes the limits from its settings; 0 means go on, anything else is the
// exit status. It must run after readlimits and the rule option, since it keeps a rule already
// set. With no engine found it still returns 0 and leaves found.argv empty, which the callers test
// once they know that a position needs one.
int readengine(const char* command, const tool::Args& args, Command& found,
               engine::Limits& limits) {
    auto read = engine::readengine(args.value("--engine"));
    if (const auto* fault = std::get_if<engine::CommandFault>(&read)) {
        // A fault in the setting file is no mistake of the command line, so it is reported without
        // the usage error and ends in 1.
        if (fault->kind == engine::CommandFault::Kind::setting ||
            fault->kind == engine::CommandFault::Kind::badsetting) {
            say(engine::describe(*fault));
            return 1;
        }
        return usageerror(command, engine::describe(*fault));
    }
    auto& use = std::get<engine::EngineUse>(read);
    const engine::Limits set = engine::limitsof(use.settings);
    // The two limits are taken from the file together or not at all. With --time 500 on the
    // command line, a line "nodes = 1000" in the file has no effect, so the two sources are not
    // mixed.
    if (args.value("--time") == nullptr && args.value("--nodes") == nullptr) {
        limits.timems = set.timems;
        limits.nodes = set.nodes;
    }
    // Unlike time and nodes, the rule is settled on its own: the file's rule applies even when
    // --time or --nodes was given.
    if (!limits.rule) {
        limits.rule = set.rule;
    }
    auto& choice = use.engine;
    // Not an error yet: a finished position or a complete results file needs no engine.
    if (!choice) {
        return 0;
    }
    found.argv = std::move(choice->argv);
    // The program's name is read from found.argv, because the move above has emptied the one in
    // choice.
    found.name = fill(tr("the engine %s (from %s)"), tool::quoted(found.argv[0]).c_str(),
                      engine::describe(choice->command).c_str());
    return 0;
}

// Reports that no engine was found, with the places where one can be given. It is called only when
// a position really has to be asked about.
int noengine(const char* command) {
    return usageerror(command,
                      fill(tr("no engine: give one with --engine CMD, in OPENING_ENGINE or in the "
                              "setting file %s, or install one at %s with scripts/get-engine.sh "
                              "of the source tree"),
                           tool::quoted(engine::settingfile().string()).c_str(),
                           tool::quoted(engine::installedengine().string()).c_str()));
}

// Turns signals into something that can be waited for: the handler writes a byte into a pipe,
// whose read end wakes whoever polls it. The handler has no object to reach, so the descriptor and
// the signal number are kept outside the instance. One instance at a time may be alive, since a
// second would take over writefd.
Interrupts::Interrupts() {
    // Non-blocking, so that a full pipe cannot hang the handler; close-on-exec, so that the
    // engines started later do not inherit the two ends.
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        fds_[0] = fds_[1] = -1;
    }
    // Set before the handlers are installed, because a signal may arrive as soon as the first one
    // is.
    writefd = fds_[1];
    struct sigaction action {};
    // Only work that is allowed in a signal handler: storing the number and calling write. The
    // result of write is dropped on purpose, as a full pipe already has something to read.
    action.sa_handler = [](int sig) {
        caught = sig;
        if (writefd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(writefd, "!", 1);
        }
    };
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        // Without the pipe the signals keep their way: Ctrl+C ends the tool, and the
        // parent-death signal its engines.
        ::sigaction(signals[i], fds_[0] >= 0 ? &action : nullptr, &old_[i]);
        // sigaction hands back the previous action only in the call that replaces it, so the check
        // for an ignored signal comes after the installation and undoes it.
        if (old_[i].sa_handler == SIG_IGN) {
            // Ignored by whoever started us (a background job, nohup): it stays so.
            ::sigaction(signals[i], &old_[i], nullptr);
        }
    }
    // With SIGPIPE ignored, a write to an engine that has exited fails with EPIPE, which can be
    // handled, where the default action would end the whole process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &oldpipe_);
}

// Undoes the constructor in an order that matters: first the old handlers return, then writefd is
// cleared, then the pipe is closed. Closing first would let a late signal write into a closed
// descriptor, or into a new file that got the same number.
Interrupts::~Interrupts() {
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        ::sigaction(signals[i], &old_[i], nullptr);
    }
    ::sigaction(SIGPIPE, &oldpipe_, nullptr);
    writefd = -1;
    for (const int fd : fds_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Joins the cells with single blanks, as in "h8 i9 j10", without a blank at either end. No cells
// give an empty string, so a caller that wants "-" has to put it there itself.
std::string cellslabel(std::span<const std::uint8_t> cells) {
    std::string text;
    for (const std::uint8_t cell : cells) {
        if (!text.empty()) {
            text += ' ';
        }
        text += library::celltext(cell);
    }
    return text;
}

// A missing score prints as "-", which keeps it apart from 0, a lost position.
std::string scoretext(const std::optional<int>& score) {
    return score ? std::to_string(*score) : std::string("-");
}

void saynowinrate(const Command& command) {
    say(fill(tr("note: %s gives no win rate (INFO WINRATE), so it has no score for the position "
                "(-)"),
             command.name.c_str()));
}

namespace {

// Evaluates the position in the first operand. The steps go from cheap to costly: options, rule,
// engine lookup, moves, then the check for a finished game, and only after that is an engine
// started. Messages go through say, the single result row through writeout.
int evaluateone(const tool::Args& args) {
    engine::EngineSetup setup;
    if (!readlimits("eval", args, setup.limits)) {
        return 2;
    }
    // The null pointer stands where analysebook passes its book: eval has no book that could name
    // a rule.
    if (const int status = tool::readrule("eval", args, nullptr, setup.limits.rule); status != 0) {
        return status;
    }
    Command command;
    if (const int status = readengine("eval", args, command, setup.limits); status != 0) {
        return status;
    }
    std::vector<std::uint8_t> cells;
    if (!tool::readmoves(args.operands[0], cells)) {
        return 1;
    }
    // The row says the rule when one was chosen; untold, the row is freestyle's as it always was.
    const std::string ruled = setup.limits.rule
                                  ? "  rule " + std::string(core::rulename(*setup.limits.rule))
                                  : std::string();
    // firstend gives the first move that ends the game, counted from 1, hence the - 1 for the
    // index. With 12 cells and an end at move 9, three moves follow a finished game and the
    // position is refused with status 1. With the end at move 12 the result is known and its row
    // is printed.
    if (const auto end = engine::firstend(cells, rulein(setup.limits))) {
        const std::string cell(library::celltext(cells[end->move - 1]));
        // This name goes through tr for the message; the printed row uses core::forbiddenname
        // untranslated, so it reads alike in each language.
        const char* why = library::engine::foulname(end->foul);
        if (end->move < cells.size()) {
            say(end->foul == core::Forbidden::no
                    ? fill(tr("MOVES: move %zu (%s) made five in a row and won the game; the moves "
                              "after it make no position of a game, and no engine was asked"),
                           end->move, cell.c_str())
                    : fill(tr("MOVES: move %zu (%s) is black's on a forbidden point (%s) under "
                              "renju and lost the game; the moves after it make no position of a "
                              "game, and no engine was asked"),
                           end->move, cell.c_str(), tr(why)));
            return 1;
        }
        if (end->foul == core::Forbidden::no) {
            say(tr("the last move makes five in a row: the game is won, and no engine was asked"));
            // The score belongs to the player who made the last move, so a five gives 100 and the
            // foul below 0. Nobody moves next, hence "-" for best and line.
            return tool::writeout("engine 100  best -  line -" + ruled + "\n");
        }
        say(fill(
            tr("the last move is black's on a forbidden point (%s) under renju: black has lost "
               "the game, and no engine was asked"),
            tr(why)));
        return tool::writeout("engine 0  best -  line -" + ruled + "  forbidden " +
                              std::string(core::forbiddenname(end->foul)) + "\n");
    }
    // Checked only here, so that a finished game gets its row even where no engine is installed.
    if (command.argv.empty()) {
        return noengine("eval");
    }
    setup.argv = command.argv;
    std::optional<engine::Evaluation> got;
    const std::vector<std::vector<std::uint8_t>> positions = {cells};
    // Created just before the engine runs; until then Ctrl+C ends the tool in the usual way.
    Interrupts interrupts;
    // The pool takes a list, so the position goes in as a list of one, with one engine. The answer
    // leaves the callback through got, which stays empty when the callback is not called.
    const engine::PoolEnd end =
        engine::evaluate(setup, positions, 1, interrupts.fd(), [&](const engine::Evaluation& e) {
            got = e;
            return true;
        });
    if (end.how == engine::PoolEnd::How::interrupted) {
        return Interrupts::status();
    }
    if (end.how == engine::PoolEnd::How::nostart) {
        say(fill(tr("%s could not be started: %s"), command.name.c_str(), end.fault.c_str()));
        return 1;
    }
    // Two failures meet here: no evaluation arrived at all, or one arrived with a fault. Only the
    // second has a text of its own, so got is tested again before fault is read.
    if (!got || !got->ok) {
        say(fill(tr("%s failed on the position: %s"), command.name.c_str(),
                 got ? got->fault.c_str() : tr("no answer")));
        return 1;
    }
    const engine::Answer& answer = got->answer;
    std::optional<int> score;
    if (answer.winrate) {
        // The engine's win rate is for the side to move, the score for the player who has just
        // moved, so the scale is turned round: a win rate of 1 means score 0.
        score = engine::scoreforlastmove(*answer.winrate);
    } else if (!answer.badwinrate.empty()) {
        say(fill(tr("note: %s gave INFO WINRATE %s, which is no win rate (win rates run from 0 to "
                    "1), so it has no score for the position (-)"),
                 command.name.c_str(), library::quoted(answer.badwinrate, 40).c_str()));
    } else {
        saynowinrate(command);
    }
    // An engine that cannot clear its hash may carry over knowledge between questions; the answer
    // is still used, with a note.
    if (!end.clearshash) {
        say(fill(tr("note: %s does not know YXHASHCLEAR; its answer may depend on what it was "
                    "asked before"),
                 command.name.c_str()));
    }
    // A missing score or line is printed as "-", so the row keeps its fields in place. ruled is
    // empty when no rule was chosen and adds nothing then.
    return tool::writeout("engine " + scoretext(score) + "  best " +
                          std::string(library::celltext(answer.best)) + "  line " +
                          (answer.line.empty() ? std::string("-") : cellslabel(answer.line)) +
                          ruled + "\n");
}

}  // namespace

// The cores this process may run on.
int cores() {
    // The affinity mask is asked first because it respects a restriction such as taskset, which
    // the number of cores in the machine does not show.
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails on machines with more processors than a cpu_set_t has room for; the count
    // below then serves instead.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    // hardware_concurrency may return 0 when it cannot tell, and at least one engine has to run.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The line is shown only when standard error is a terminal; redirected into a file, it would fill
// the file with control sequences.
Progress::Progress(std::size_t total, std::string label)
    : total_(total), label_(std::move(label)), shown_(::isatty(STDERR_FILENO) == 1) {}

// Redraws the line in place, at most once in 100 ms unless forced, so that quick answers do not
// spend their time on the terminal. An update that comes too early is dropped, not queued.
void Progress::update(std::size_t done, bool force) {
    if (!shown_) {
        return;
    }
    const auto now = Clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(100)) {
        return;
    }
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The average since the start, not the current speed. With 50 of 200 positions done in 10 s
    // the rate is 5 a second, and the remaining 150 give 30 s left. The first call, with 0 done,
    // has no rate and gets the short text, which avoids dividing by zero.
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const std::string text =
        done > 0 && rate > 0
            ? fill(tr("%s: %zu/%zu positions, %.1f a second, %.0f s left"), label_.c_str(), done,
                   total_, rate, static_cast<double>(total_ - done) / rate)
            : fill(tr("%s: %zu/%zu positions"), label_.c_str(), done, total_);
    // The carriage return goes back to the start of the line, and the escape sequence erases what
    // a longer previous text left behind it.
    std::cerr << "\r" << text << "\033[K" << std::flush;
    drawn_ = true;
}

// Erases the line so that a message can take its place. Call it before say while a run is going
// on, or the message is appended to the progress text. Without a drawn line it does nothing, so it
// may be called freely.
void Progress::clear() {
    if (drawn_) {
        std::cerr << "\r\033[K" << std::flush;
        drawn_ = false;
    }
}

// Sets jobs to the number of usable cores first, so that value stands when --jobs is absent.
// Returns 0 or the status of the usage error.
int readjobs(const char* command, const tool::Args& args, int& jobs) {
    jobs = cores();
    if (const std::string* given = args.value("--jobs")) {
        const auto n = wholenumber(*given, 1024);
        if (!n) {
            return usageerror(command,
                              fill(tr("--jobs takes a number of engines from 1 to 1024, not %s"),
                                   tool::quoted(*given).c_str()));
        }
        jobs = static_cast<int>(*n);
    }
    return 0;
}

// Accepts K/N with 1 <= K <= N: "2/3" gives index 2 of 3, while "3/2" and "0/3" are refused.
// Without the option shard keeps the value it came with.
int readshard(const char* command, const tool::Args& args, engine::Shard& shard) {
    if (const std::string* given = args.value("--shard")) {
        const std::size_t slash = given->find('/');
        // With no slash, substr takes the whole text as K. The missing N then refuses it below, so
        // "2" alone is not read as a share.
        const auto k = wholenumber(given->substr(0, slash), 1 << 20);
        const auto n = slash == std::string::npos ? std::nullopt
                                                  : wholenumber(given->substr(slash + 1), 1 << 20);
        if (!k || !n || *k > *n) {
            return usageerror(
                command, fill(tr("--shard takes K/N, the K-th share of N (1 <= K <= N), not %s"),
                              tool::quoted(*given).c_str()));
        }
        shard = {static_cast<int>(*k), static_cast<int>(*n)};
    }
    return 0;
}

namespace {

// What is known of a position: the engine's score (nullopt: no win rate) and move (nullopt: the
// game is won, no engine asked), or that the engine failed on it.
struct Known {
    std::optional<int> score;
    std::optional<std::uint8_t> best;
    bool failed = false;
};

// What analysebook takes from the command line; setup is completed later with the rule and the
// engine's command.
struct Options {
    engine::EngineSetup setup;
    int jobs = 1;
    engine::Shard shard;
    // Null without --results, which the run tests to see whether evaluations are stored. The
    // string is not owned here, so the arguments must outlive the options.
    const std::string* results = nullptr;
    bool write = false;
    // --only-default: the score a move gets when nothing scores it, the only one --write
    // replaces.
    std::optional<std::uint8_t> onlydefault;
    bool symmetric = false;
};

// Reads and checks the options before any file is opened, so a usage error leaves nothing behind.
// Returns 0 or the exit status.
int readoptions(const tool::Args& args, Options& options) {
    if (!readlimits("analyse", args, options.setup.limits)) {
        return 2;
    }
    if (const int status = readjobs("analyse", args, options.jobs); status != 0) {
        return status;
    }
    if (const int status = readshard("analyse", args, options.shard); status != 0) {
        return status;
    }
    options.results = args.value("--results");
    options.write = args.has("--write");
    options.symmetric = args.has("--symmetric");
    const std::string* given = args.value("--default");
    if (args.has("--only-default")) {
        if (!options.write) {
            return usageerror("analyse", tr("--only-default goes with --write"));
        }
        // Set to the standard value first; a --default given as well replaces it below. Its having
        // a value is also what tells writescores that the restriction is on.
        options.onlydefault = library::defaultsourcescore;
        if (given != nullptr) {
            const int score = tool::smallnumber(*given, 255);
            // smallnumber reports text that is no number in range by a negative result, which no
            // score can be.
            if (score < 0) {
                return usageerror("analyse",
                                  fill(tr("--default takes a score from 0 to 255, not %s"),
                                       tool::quoted(*given).c_str()));
            }
            options.onlydefault = static_cast<std::uint8_t>(score);
        }
    } else if (given != nullptr) {
        return usageerror("analyse", tr("--default goes with --only-default"));
    }
    return 0;
}

// What is known of every position, and how it came to be known.
struct Tally {
    // The counters use different units: share, won, reused, evaluated and failures count
    // positions, while fouls counts moves. A position shared by several moves is therefore counted
    // once in the first group.
    std::size_t share = 0;        // positions of the run's share
    std::size_t won = 0;          // by five in a row
    std::size_t fouls = 0;        // moves lost on a forbidden point
    std::size_t reused = 0;       // from the results file
    std::size_t otherlimits = 0;  // rows of the results file made under other limits
    std::size_t evaluated = 0;
    std::size_t failures = 0;
    bool nowinrate = false;  // an answer without INFO WINRATE
    BadWinrates badwinrates;
};

// The positions whose last move made five under the rule, and what the results file holds.
void takeknown(const engine::AnalysisPlan& plan, const engine::ResultsFile* results,
               const std::string& limits, core::Rule rule, std::vector<std::optional<Known>>& known,
               Tally& tally) {
    // Fives are entered before the results file is looked at, so that a stored row cannot replace
    // the certain 100. Positions outside this run's share are left unknown.
    for (std::size_t p = 0; p < plan.positions(); ++p) {
        if (plan.inshare(p)) {
            ++tally.share;
            if (engine::lastmovemakesfive(plan.cells(p), rule)) {
                known[p] = Known{100, std::nullopt, false};
                ++tally.won;
            }
        }
    }
    if (results == nullptr) {
        return;
    }
    for (const engine::ResultRow& row : results->rows()) {
        // Limits are compared as text, in the form engine::describe gives them. A change to that
        // wording would make the rows of existing results files count as made under other limits.
        if (row.limits != limits) {
            ++tally.otherlimits;
            continue;
        }
        // The lookup goes by the stones, so a row matches whatever order its moves were written
        // in. When it matches only as a rotation or reflection, its best move has to be turned by
        // the same symmetry to fit the plan's position.
        const auto found = plan.find(library::stonesof(row.cells));
        // A position already known is skipped, so of several rows for one position the first one
        // counts and reused goes up once.
        if (!found || !plan.inshare(found->position) || known[found->position]) {
            continue;
        }
        known[found->position] =
            Known{row.score, library::transform(found->symmetry, row.best), false};
        ++tally.reused;
    }
}

// "9 positions evaluated in 0.2 s with 9 engines; 2 from \"results.txt\" (11 moves of ...)".
std::string summaryof(const Tally& tally, const Options& options, const engine::PoolEnd& end,
                      double seconds, const library::Outline& tree,
                      const engine::AnalysisPlan& plan, const std::string& file) {
    // The time and the number of engines appear only when something was evaluated; a run served
    // wholly by the results file says just how many positions that was.
    std::string summary = tally.evaluated > 0
                              ? fill(trn("%s evaluated in %.1f s with %d engine",
                                         "%s evaluated in %.1f s with %d engines",
                                         static_cast<std::uint64_t>(end.started)),
                                     tool::positions(tally.evaluated).c_str(), seconds, end.started)
                              : fill(tr("%s evaluated"), tool::positions(tally.evaluated).c_str());
    // Only counts above zero get a clause, and the list is joined at the end, so the sentence
    // needs no case for each combination.
    std::vector<std::string> also;
    if (tally.reused > 0) {
        also.push_back(
            fill(tr("%zu from %s"), tally.reused, tool::quoted(*options.results).c_str()));
    }
    if (tally.won > 0) {
        also.push_back(fill(tr("%zu won by five in a row"), tally.won));
    }
    if (tally.fouls > 0) {
        also.push_back(fill(trn("%zu move lost on a forbidden point",
                                "%zu moves lost on forbidden points", tally.fouls),
                            tally.fouls));
    }
    if (tally.failures > 0) {
        also.push_back(fill(tr("%zu failed"), tally.failures));
    }
    if (options.shard.count > 1) {
        also.push_back(fill(tr("shard %d/%d: %s of %zu"), options.shard.index, options.shard.count,
                            tool::positions(tally.share).c_str(), plan.positions()));
    }
    if (!also.empty()) {
        summary = fill(tr("%s; %s"), summary.c_str(), tool::joined(also).c_str());
    }
    // Node 0 is the root and no move: an outline of 12 nodes has 11 moves.
    const auto moves = static_cast<std::size_t>(tree.size() - 1);
    const std::optional<core::Rule>& rule = options.setup.limits.rule;
    if (rule) {
        return fill(tr("%s (%s of %s, %s, under %s)"), summary.c_str(), tool::moves(moves).c_str(),
                    tool::quoted(file).c_str(), tool::positions(plan.positions()).c_str(),
                    std::string(core::rulename(*rule)).c_str());
    }
    return fill(tr("%s (%s of %s, %s)"), summary.c_str(), tool::moves(moves).c_str(),
                tool::quoted(file).c_str(), tool::positions(plan.positions()).c_str());
}

// What is known of each move: its position's evaluation, or for a black move onto a forbidden
// point under renju the lost game (score 0, no move), whatever the position.
struct Moves {
    const engine::AnalysisPlan& plan;
    const std::vector<std::optional<Known>>& known;
    std::vector<core::Forbidden> fouls;  // per node

    [[nodiscard]] core::Forbidden foul(std::int32_t node) const {
        return fouls[static_cast<std::size_t>(node)];
    }
    // nullptr while its position is not known.
    [[nodiscard]] const Known* of(std::int32_t node) const {
        // Static, so that the pointer returned for a foul stays valid after the call.
        static const Known lost{0, std::nullopt, false};
        if (foul(node) != core::Forbidden::no) {
            return &lost;
        }
        // Several moves can share a position, so one evaluation answers for each of them. The
        // pointer leads into known and reads whatever stands there at the time.
        const std::optional<Known>& k = known[plan.positionof(node)];
        return k ? &*k : nullptr;
    }
};

// Writes the engine's scores into the book as it is at the write (another writer may have
// changed it since the run read it): each move the run evaluated is found there by its move
// order and given the engine's score, unless its score was changed meanwhile; moves added
// meanwhile keep theirs. A changed score of the book's own keeps the book first.
// With onlydefault, only the moves of that score take the engine's.
int writescores(const std::string& file, const library::Outline& tree,
                const engine::AnalysisPlan& plan, const Moves& moves,
                std::optional<std::uint8_t> onlydefault) {
    // The request carries the tree as this run read it together with one entry per node; base and
    // scores use the same node numbers, so both must come from the same outline.
    library::Rescore rescore;
    rescore.base = &tree;
    rescore.scores.resize(static_cast<std::size_t>(tree.size()));
    std::size_t someones = 0;  // moves scored otherwise than the default, left alone
    // Starts at 1 because the root has no score of its own.
    for (std::int32_t n = 1; n < tree.size(); ++n) {
        const Known* k = moves.of(n);
        // A score is passed on only for a move of this run's share whose position is known, did
        // not fail and has a win rate. The share is tested as well because a foul counts as known
        // in each shard.
        if (plan.inshare(plan.positionof(n)) && k != nullptr && !k->failed && k->score) {
            // The comparison uses the score the book had when the run began. With a default of 50,
            // a move scored 50 takes the engine's score and one scored 60 is counted and left out.
            if (onlydefault && tree[n].score != *onlydefault) {
                ++someones;
                continue;
            }
            rescore.scores[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(*k->score);
        }
    }
    library::BookWrite write;
    write.parts = {nullptr};
    write.rescore = &rescore;
    tool::Writing writing;
    writing.command = "analyse";
    writing.source = tr("the engine's scores");
    writing.parts = {tool::quoted(file)};
    writing.unchosenscore = library::trlater("the engine's score");
    writing.notabook = tr("analyse --write stores scores only into a book");
    library::Book book(file);
    library::BookWritten done;
    // done is read only after success; on any other status the caller gets that status and no
    // message about scores is printed.
    if (const int status = tool::rewrite(book, write, writing, done); status != 0) {
        return status;
    }
    std::string text =
        fill(tr("wrote the engine's scores of %s into %s; %zu of them changed"),
             tool::moves(done.scored).c_str(), tool::quoted(file).c_str(), done.rescored);
    // The message grows by one clause per special case, each wrapping the text so far, so the
    // clauses appear in the order of these blocks.
    if (done.leftalone > 0) {
        text = fill(trn("%s; %zu move whose score was changed while analyse ran kept that score",
                        "%s; %zu moves whose scores were changed while analyse ran kept those "
                        "scores",
                        done.leftalone),
                    text.c_str(), done.leftalone);
    }
    if (done.gone > 0) {
        text = fill(trn("%s; %zu move evaluated was taken out of the book while analyse ran",
                        "%s; %zu moves evaluated were taken out of the book while analyse ran",
                        done.gone),
                    text.c_str(), done.gone);
    }
    if (onlydefault) {
        text = fill(trn("%s; %zu move with a score other than %d, the default, kept it",
                        "%s; %zu moves with a score other than %d, the default, kept theirs",
                        someones),
                    text.c_str(), someones, int{*onlydefault});
    }
    say(text);
    return 0;
}

// Runs in phases: options and book, what is known already, what has to be asked, the engines, the
// report and, with --write, the book. known is filled along the way, and release prints from it as
// soon as the order of the rows allows. The book is touched only in the last step, after a
// complete run.
int analysebook(const tool::Args& args) {
    Options options;
    if (const int status = readoptions(args, options); status != 0) {
        return status;
    }
    // The book goes along here, so the rule is settled with its knowledge; the engine's setting
    // file is consulted afterwards and fills in only a rule still missing.
    if (const int status =
            tool::readrule("analyse", args, &tool::bookof(args, 0), options.setup.limits.rule);
        status != 0) {
        return status;
    }
    Command command;
    if (const int status = readengine("analyse", args, command, options.setup.limits);
        status != 0) {
        return status;
    }
    options.setup.argv = command.argv;
    const std::string& file = tool::bookof(args, 0);

    // The book as it is now; --write finds it again as it is at the write.
    const std::optional<library::Outline> read = tool::readoutline(file);
    if (!read) {
        return 1;
    }
    const library::Outline& tree = *read;
    // Groups the moves by position and settles which positions belong to this shard. known, needed
    // and the indices in pending below are all numbered by the plan's positions.
    const engine::AnalysisPlan plan(tree, options.symmetric, options.shard);
    // An empty entry means not known yet. A failure is entered too, with failed set, so the rows
    // after it need not wait for it.
    std::vector<std::optional<Known>> known(plan.positions());
    const std::string limits = engine::describe(options.setup.limits);
    engine::ResultsFile results;
    if (options.results != nullptr) {
        // Opened before any engine starts, so a file that cannot be used costs no evaluation time.
        if (auto failure = results.open(*options.results)) {
            say(fill(tr("%s; nothing was evaluated"), failure->c_str()));
            return 1;
        }
    }
    Tally tally;
    const core::Rule rule = rulein(options.setup.limits);
    takeknown(plan, options.results != nullptr ? &results : nullptr, limits, rule, known, tally);
    const Moves moves{plan, known, library::fouls(tree, rule)};
    // A position is asked about when a move that is no foul reaches it.
    std::vector<bool> needed(plan.positions());
    // needed is kept per position but decided per move. If one move order reaches the stones with
    // a foul and another without, the position is still asked about for the second. One reached
    // only by fouls is not.
    for (std::int32_t n = 1; n < tree.size(); ++n) {
        const std::size_t p = plan.positionof(n);
        if (moves.foul(n) == core::Forbidden::no) {
            needed[p] = true;
        } else if (plan.inshare(p)) {
            ++tally.fouls;
        }
    }
    std::vector<std::size_t> pending;  // positions to evaluate, in their order
    std::vector<std::vector<std::uint8_t>> asked;
    for (std::size_t p = 0; p < plan.positions(); ++p) {
        if (plan.inshare(p) && !known[p] && needed[p]) {
            // pending and asked grow together: entry i of asked is the position pending[i]. The
            // pool numbers its answers by asked, and the callback translates them back.
            pending.push_back(p);
            asked.emplace_back(plan.cells(p).begin(), plan.cells(p).end());
        }
    }
    // Tested only when something is left to ask, so a results file that covers the whole book
    // needs no engine installed.
    if (!pending.empty() && command.argv.empty()) {
        return noengine("analyse");
    }

    // The rows, in save order, each as soon as its position and all before it are known.
    library::OrderText order(tree, true);
    tool::Output out;
    // The next move to print, kept between calls of release. It moves only forward, so a row is
    // printed once.
    std::int32_t cursor = 1;
    bool outfailed = false;
    // Prints from cursor on until it meets a move whose position is unknown. If the answer for the
    // second move arrives first, nothing is printed; once the first is known, both rows come out
    // together. Answers from several engines thus still appear in save order.
    const auto release = [&] {
        bool added = false;
        for (; cursor < tree.size(); ++cursor) {
            if (!plan.inshare(plan.positionof(cursor))) {
                continue;
            }
            const Known* k = moves.of(cursor);
            // Stops without moving the cursor, so the next call tries the same move again.
            if (k == nullptr) {
                break;
            }
            // A failed position gets no row, as its failure has been reported on standard error;
            // skipping it lets the following rows through.
            if (k->failed) {
                continue;
            }
            out.add(order.of(cursor));
            out.add("  engine ");
            out.add(scoretext(k->score));
            out.add("  best ");
            // The best move is stored for the position as the plan holds it. symmetryof turns it
            // into the orientation of this move's own line, without which a mirrored line would
            // show a cell on the wrong side.
            out.add(k->best
                        ? library::celltext(library::transform(plan.symmetryof(cursor), *k->best))
                        : std::string_view("-"));
            if (const core::Forbidden why = moves.foul(cursor); why != core::Forbidden::no) {
                out.add("  forbidden ");
                out.add(core::forbiddenname(why));
            }
            out.add('\n');
            added = true;
        }
        // Flushes once per batch and only when rows were added, so that a reader of a pipe sees
        // results while the run goes on. A failure is remembered and ends the run.
        if (added && out.flush() != 0) {
            outfailed = true;
        }
    };
    // Prints what fives, fouls and the results file have settled already. When nothing is pending,
    // this call prints the whole output.
    release();

    Progress progress(pending.size(), "analyse");
    bool resultsfailed = false;
    const auto start = Clock::now();
    engine::PoolEnd end;
    if (!pending.empty() && !outfailed) {
        // Lives only in this block, so the previous signal handling is back before the results
        // file is finished and before the book is written.
        Interrupts interrupts;
        progress.update(0, true);
        // The callback enters each answer, stores it, prints what has become printable and returns
        // false when the results file or the output can no longer be written.
        end = engine::evaluate(
            options.setup, asked, options.jobs, interrupts.fd(), [&](const engine::Evaluation& e) {
                const std::size_t p = pending[e.position];
                if (!e.ok) {
                    ++tally.failures;
                    // Entered as known but failed, so release can pass it. Nothing is appended to
                    // the results file, which means the next run asks about this position again.
                    known[p] = Known{std::nullopt, std::nullopt, true};
                    progress.clear();
                    say(fill(tr("%s failed on %s: %s"), command.name.c_str(),
                             cellslabel(plan.cells(p)).c_str(), e.fault.c_str()));
                } else {
                    ++tally.evaluated;
                    // The best move is kept even without a win rate; the row then shows "-" for
                    // the score and still names the reply.
                    Known k{std::nullopt, e.answer.best, false};
                    if (e.answer.winrate) {
                        k.score = engine::scoreforlastmove(*e.answer.winrate);
                    } else if (!e.answer.badwinrate.empty()) {
                        tally.badwinrates.add(e.answer);
                    } else {
                        tally.nowinrate = true;
                    }
                    known[p] = k;
                    if (options.results != nullptr) {
                        // The cells are stored as they were asked, so the best move and the line
                        // fit them as they stand. A row without a score is stored as well, which
                        // saves asking again.
                        engine::ResultRow row{asked[e.position], k.score, e.answer.best,
                                              e.answer.line, limits};
                        // Stored before its row is printed, so an evaluation that appears in the
                        // output is also in the file. If storing fails, the run stops at once,
                        // since further evaluations could not be kept.
                        if (auto failure = results.append(row)) {
                            progress.clear();
                            say(*failure);
                            resultsfailed = true;
                            return false;
                        }
                    }
                }
                release();
                // Failures count as done too, or the line would not reach the total.
                progress.update(tally.evaluated + tally.failures);
                return !outfailed;
            });
        progress.clear();
        if (end.how == engine::PoolEnd::How::interrupted) {
            release();
        }
    }
    if (options.results != nullptr) {
        // A fault can still show when the file is finished, and it makes the run incomplete just
        // as a failed append does.
        if (auto failure = results.finish()) {
            say(*failure);
            resultsfailed = true;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    const std::string summary = summaryof(tally, options, end, seconds, tree, plan, file);
    // An interrupted run ends here, ahead of the notes and of --write, so the book stays untouched
    // even when most of its positions were evaluated.
    if (end.how == engine::PoolEnd::How::interrupted) {
        say(options.results != nullptr
                ? fill(tr("interrupted: %s; the results file keeps them: the same command goes on "
                          "from there"),
                       summary.c_str())
                : fill(tr("interrupted: %s; --results FILE would have kept them for the next run"),
                       summary.c_str()));
        return Interrupts::status();
    }
    say(summary);
    if (tally.otherlimits > 0) {
        say(fill(trn("note: %zu row of %s was made under other limits than %s and was not used",
                     "note: %zu rows of %s were made under other limits than %s and were not used",
                     tally.otherlimits),
                 tally.otherlimits, tool::quoted(*options.results).c_str(), limits.c_str()));
    }
    if (tally.nowinrate) {
        saynowinrate(command);
    }
    // Collected during the run and told once with a count and the first example, so that a faulty
    // engine does not produce a message per position.
    if (tally.badwinrates.positions > 0) {
        say(fill(tr("note: %s gave no win rate from 0 to 1 for %s (the first: INFO WINRATE %s), so "
                    "they have no score (-)"),
                 command.name.c_str(), tool::positions(tally.badwinrates.positions).c_str(),
                 library::quoted(tally.badwinrates.first, 40).c_str()));
    }
    // The note needs an engine that really ran; with nothing asked, or none started, clearshash
    // says nothing about the engine.
    if (!pending.empty() && !end.about.empty() && !end.clearshash) {
        say(fill(tr("note: %s does not know YXHASHCLEAR; its answers may depend on what it was "
                    "asked before"),
                 command.name.c_str()));
    }
    if (!end.idle.empty()) {
        say(fill(tr("note: %s %s, and was stopped; the answers it gave before stand"),
                 command.name.c_str(), end.idle.c_str()));
    }
    if (end.how == engine::PoolEnd::How::nostart) {
        say(fill(tr("%s could not be started: %s"), command.name.c_str(), end.fault.c_str()));
    }
    // Each way in which an evaluation or a row can be missing is covered here: the pool's end,
    // failed positions, the output and the results file. Both the exit status and the permission
    // to write depend on it.
    const bool complete = end.how == engine::PoolEnd::How::done && tally.failures == 0 &&
                          !outfailed && !resultsfailed;
    if (!options.write) {
        return complete ? 0 : 1;
    }
    // A partial run would leave the book with a mixture of old and new scores that nothing in it
    // tells apart, so it is refused as a whole.
    if (!complete) {
        say(options.results != nullptr
                ? fill(tr("%s was not written: not every position was evaluated (the same command "
                          "goes on from the results file)"),
                       tool::quoted(file).c_str())
                : fill(tr("%s was not written: not every position was evaluated"),
                       tool::quoted(file).c_str()));
        return 1;
    }
    return writescores(file, tree, plan, moves, options.onlydefault);
}

}  // namespace

// A failure caught by tool::guarded ends in status 1, the engine and file error of these commands,
// where diff uses 2.
int runeval(const tool::Args& args) {
    return tool::guarded(1, [&] { return evaluateone(args); });
}

int runanalyse(const tool::Args& args) {
    return tool::guarded(1, [&] { return analysebook(args); });
}

}  // namespace engines
