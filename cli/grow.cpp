// SPDX-License-Identifier: GPL-3.0-or-later
// opening-book grow: the engine's best replies added to the book as new moves, ply after ply.

#include "cli/grow.h"

#include "cli/engine.h"
#include "library/analysis/book_positions.h"
#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/engine/engine_command.h"
#include "library/engine/engine_growth.h"
#include "library/engine/engine_pool.h"
#include "library/engine/engine_results.h"
#include "library/exchange/book_text.h"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engines {

// Extends a book by asking an engine for replies, one ply at a time, and prints or writes the
// moves gained. growbook reads options, book and saved rows, then loops: engine::Growth names the
// positions of the current ply, Answers supplies those already in the results, the engine pool
// evaluates the rest, and growth.next() opens the following ply. Since a ply builds on the answers
// to the one before, a failure, an interruption or a share left to another shard ends the loop
// early. Only a run that meets none of these, and whose plies fit, goes on to print the moves and
// call writemoves.
const char* const growdetails = library::trlater(
    "Asks the engine for its best --width N replies (default 3) in each position grown and adds\n"
    "them to BOOK as new moves, each with the engine's score for the player who makes it; then\n"
    "the same in the positions they reach, down to --depth D plies (default 1) below where it\n"
    "started: the book's leaves (a book of no move: the empty board), or the position --from\n"
    "MOVES, which the book must hold. --side black (or white) asks for N replies only where\n"
    "that side is to move, and for the best reply alone where the other side is. The replies\n"
    "come from the engine's YXNBEST where it has one; an engine without it gives its best reply\n"
    "alone, and the summary says so. Prints one row per move added, as dump writes its line\n"
    "(\"h8:50 i9:62\"), in dump order; standard error gets a progress line while it is a\n"
    "terminal and a summary.\n"
    "A position is asked about once, however many move orders reach it: each of them gets the\n"
    "same replies (a position reached another way is joined, not grown twice). A position where\n"
    "the game ended under the rule, by five in a row or by black's move onto a forbidden point\n"
    "under renju, is not grown; a reply that makes five scores 100, and under renju a reply of\n"
    "black's on a forbidden point is left out. A reply the engine gives no win rate for scores\n"
    "50. When a ply would not fit the tables (100 continuations a position, 30000 nodes a book)\n"
    "grow stops before it and says where, and writes nothing.\n"
    "The engine, --time, --nodes, --rule, --jobs and --results are as for analyse (opening-book\n"
    "analyse --help); a results file holds analyse's rows and grow's own (\"nbest N  moves\n"
    "...\"), and each command reuses what it can of the other's. --known FILE reads more rows\n"
    "from FILE and writes none to it (the other shards' results, joined).\n"
    "--shard K/N evaluates only the K-th of every N positions of the first ply not yet\n"
    "evaluated, and goes on to the next ply only when that ply is complete: N machines grow\n"
    "one ply at a time, each run with the others' results as --known (contrib/slurm/\n"
    "grow.sbatch), and one more run with their files joined as --results finds every answer.\n"
    "--write adds the moves to BOOK as a save writes it, under the folder's lock: moves added to\n"
    "the book meanwhile stay, and nothing is added under a move taken out meanwhile. It writes\n"
    "only when every ply was grown.\n"
    "Exit status: 0 success (a shard: its share done); 1 an engine failed, a ply does not fit,\n"
    "or a file error; 2 usage error; 130 interrupted (Ctrl+C).\n");

namespace {

namespace engine = library::engine;
using Clock = std::chrono::steady_clock;
using library::fill;
using library::tr;
using library::trn;
using tool::say;
using tool::usageerror;

// The pointers are what args.value gives, nullptr for an option left out. They own nothing, so the
// parsed arguments have to outlive this struct.
struct Options {
    engine::EngineSetup setup;
    engine::GrowthSettings growth;
    int jobs = 1;
    engine::Shard shard;
    const std::string* results = nullptr;
    const std::string* known = nullptr;
    const std::string* from = nullptr;
    bool write = false;
};

// Fills options from the command line and stops at the first bad value with its exit status; 0
// means that the values read here are valid. The rule and the engine are read afterwards in
// growbook, where the book file that the rule may depend on is known.
int readoptions(const tool::Args& args, Options& options) {
    if (!readlimits("grow", args, options.setup.limits)) {
        return 2;
    }
    if (const int status = readjobs("grow", args, options.jobs); status != 0) {
        return status;
    }
    if (const int status = readshard("grow", args, options.shard); status != 0) {
        return status;
    }
    if (const std::string* width = args.value("--width")) {
        // wholenumber gives nothing for text that is not a number in range, so the cast to int
        // below loses nothing. The limit is core::maxchildren because a position cannot hold more
        // continuations than that.
        const auto n = engine::wholenumber(*width, core::maxchildren);
        if (!n) {
            return usageerror("grow", fill(tr("--width takes a number of replies from 1 to %d, "
                                              "not %s"),
                                           core::maxchildren, tool::quoted(*width).c_str()));
        }
        options.growth.width = static_cast<int>(*n);
    }
    if (const std::string* depth = args.value("--depth")) {
        const auto n = engine::wholenumber(*depth, core::maxmoves);
        if (!n) {
            return usageerror("grow", fill(tr("--depth takes a number of plies from 1 to %d, "
                                              "not %s"),
                                           core::maxmoves, tool::quoted(*depth).c_str()));
        }
        options.growth.depth = static_cast<int>(*n);
    }
    if (const std::string* side = args.value("--side")) {
        if (*side != "black" && *side != "white") {
            return usageerror("grow", fill(tr("--side takes black or white, not %s"),
                                           tool::quoted(*side).c_str()));
        }
        options.growth.side = *side == "black" ? engine::Side::black : engine::Side::white;
    }
    options.results = args.value("--results");
    options.known = args.value("--known");
    options.from = args.value("--from");
    options.write = args.has("--write");
    return 0;
}

// The best reply alone, from a row of one move: the row's score is the position's, for its last
// mover, and the reply's is for the reply's player. An answer's replies are taken from its row,
// so a run and a later run over its results see the same.
engine::Reply bestof(const engine::ResultRow& row) {
    // A row scored 38 for the player who moved last gives a reply scored 62 for the player now to
    // move. A row without a score gives a reply without one.
    return {row.best, row.score ? std::optional(100 - *row.score) : std::nullopt};
}

// The rows of the results file (and --known) made under the run's limits, by position.
class Answers {
public:
    // Keeps the rows whose limits text equals this run's, since an answer found under other limits
    // is not comparable, and counts the rest for a note at the end. growbook calls it for the
    // results file first and for --known second, so the run's own rows get the lower order numbers
    // and win over equal ones from elsewhere.
    void take(const std::vector<engine::ResultRow>& rows,
              const std::vector<engine::RepliesRow>& replies, const std::string& limits) {
        for (const engine::ResultRow& row : rows) {
            if (row.limits != limits) {
                ++otherlimits;
                continue;
            }
            const library::Stones stones = library::stonesof(row.cells);
            // A row of one move is stored with width 1 and the single reply bestof makes, so that
            // find treats both kinds of row alike. The key comes from the stones and not from the
            // order of moves, so h8 i9 j10 and j10 i9 h8 lead to the same entry.
            rows_.emplace(library::hashof(stones), Row{stones, 1, {bestof(row)}, count_++});
        }
        for (const engine::RepliesRow& row : replies) {
            if (row.limits != limits) {
                ++otherlimits;
                continue;
            }
            const library::Stones stones = library::stonesof(row.cells);
            rows_.emplace(library::hashof(stones), Row{stones, row.width, row.replies, count_++});
        }
    }
    // The first row of the position for that many replies.
    [[nodiscard]] const std::vector<engine::Reply>* find(const library::Stones& stones,
                                                         int width) const {
        // The hash only narrows the search: different positions may share it, so the stones are
        // compared too. The width must match exactly; a row of 3 replies does not serve a request
        // for 5. The scan goes on after a match because the map gives no promise that equal keys
        // come in order of insertion, so the lowest order number decides. No match gives nullptr,
        // and a pointer returned stays good while the row is in the map.
        const auto [from, to] = rows_.equal_range(library::hashof(stones));
        const std::vector<engine::Reply>* found = nullptr;
        std::size_t order = SIZE_MAX;
        for (auto it = from; it != to; ++it) {
            if (it->second.width == width && it->second.stones == stones &&
                it->second.order < order) {
                found = &it->second.replies;
                order = it->second.order;
            }
        }
        return found;
    }
    std::size_t otherlimits = 0;

private:
    struct Row {
        library::Stones stones;
        int width = 1;
        std::vector<engine::Reply> replies;
        std::size_t order = 0;  // the first row of a position counts
    };
    // A multimap, so that rows of several widths for one position, and positions whose hashes
    // collide, can stand side by side.
    std::unordered_multimap<std::uint64_t, Row> rows_;
    std::size_t count_ = 0;
};

// What the run has to report at its end, added up over the plies. clearshash starts true and turns
// false at the first sign of an engine without the command, while nonbest starts false and turns
// true.
struct Tally {
    std::size_t evaluated = 0;
    std::size_t reused = 0;
    std::size_t failures = 0;
    int started = 0;
    bool nonbest = false;  // an engine asked for its best few replies had no YXNBEST
    bool clearshash = true;
    BadWinrates badwinrates;
};

// The node of the book at the end of MOVES, or nullopt.
std::optional<std::int32_t> nodeat(const library::Outline& tree,
                                   std::span<const std::uint8_t> cells) {
    // Walks down from the root, node 0, one move at a time through the sibling lists. The root is
    // never a child or a sibling, so 0 also serves as the end of a list. An empty list of moves
    // gives the root itself.
    std::int32_t node = 0;
    for (const std::uint8_t cell : cells) {
        std::int32_t c = tree.firstchild(node);
        while (c != 0 && tree[c].cell != cell) {
            c = tree.nextsibling(c);
        }
        if (c == 0) {
            return std::nullopt;
        }
        node = c;
    }
    return node;
}

// Builds the closing line from three parts: the positions evaluated, the counts above zero, and in
// brackets the moves added and the plies grown. Time and number of engines are left out when
// nothing was evaluated, as after a run answered wholly from the results. The rule is named only
// when the limits hold one.
std::string summaryof(const Tally& tally, const Options& options,
                      const engine::Growth::Counts& counts, double seconds, const std::string& from,
                      const std::string& file) {
    std::string summary =
        tally.evaluated > 0 ? fill(trn("%s evaluated in %.1f s with %d engine",
                                       "%s evaluated in %.1f s with %d engines",
                                       static_cast<std::uint64_t>(tally.started)),
                                   tool::positions(tally.evaluated).c_str(), seconds, tally.started)
                            : fill(tr("%s evaluated"), tool::positions(tally.evaluated).c_str());
    std::vector<std::string> also;
    if (tally.reused > 0) {
        also.push_back(fill(tr("%zu from the results"), tally.reused));
    }
    if (tally.failures > 0) {
        also.push_back(fill(tr("%zu failed"), tally.failures));
    }
    if (counts.joined > 0) {
        also.push_back(
            fill(trn("%zu move order joined to a position reached another way",
                     "%zu move orders joined to a position reached another way", counts.joined),
                 counts.joined));
    }
    if (counts.won > 0) {
        also.push_back(fill(tr("%zu won by five in a row, not grown"), counts.won));
    }
    if (counts.forbidden > 0) {
        also.push_back(fill(tr("%zu on renju's forbidden points, left out"), counts.forbidden));
    }
    if (!also.empty()) {
        summary = fill(tr("%s; %s"), summary.c_str(), tool::joined(also).c_str());
    }
    if (const std::optional<core::Rule>& rule = options.setup.limits.rule) {
        return fill(tr("%s (%s added, %d of %d plies grown from %s of %s, under %s)"),
                    summary.c_str(), tool::moves(counts.moves).c_str(), counts.plies,
                    options.growth.depth, from.c_str(), tool::quoted(file).c_str(),
                    std::string(core::rulename(*rule)).c_str());
    }
    return fill(tr("%s (%s added, %d of %d plies grown from %s of %s)"), summary.c_str(),
                tool::moves(counts.moves).c_str(), counts.plies, options.growth.depth, from.c_str(),
                tool::quoted(file).c_str());
}

// Says what the growth could not do at its end: a ply that does not fit the tables.
void saynofit(const engine::GrowthFault& fault, const Options& options) {
    const std::string move = cellslabel(fault.line);
    const std::string where =
        fault.status == library::TreeBuilder::Status::toomanycontinuations
            ? fill(tr("the move %s would be a continuation beyond the %d a position holds"),
                   move.c_str(), core::maxchildren)
            : fill(tr("the move %s would be a node beyond the %d a book holds"), move.c_str(),
                   core::maxnodes);
    // The plies before the failing one did fit, so a fault at ply 3 of 5 suggests --depth 2. At
    // ply 1 there is no smaller depth to offer.
    say(fault.ply > 1
            ? fill(tr("ply %d of %d does not fit the tables: %s; nothing was written (--depth %d "
                      "fits)"),
                   fault.ply, options.growth.depth, where.c_str(), fault.ply - 1)
            : fill(tr("ply 1 does not fit the tables: %s; nothing was written"), where.c_str()));
}

// Adds the grown moves to the book as it is at the write.
int writemoves(const std::string& file, const library::Outline& grown,
               const std::vector<bool>& added) {
    // additions points to grown and write points to additions, so both must stay alive until
    // tool::rewrite has returned.
    library::Additions additions{&grown, added};
    library::BookWrite write;
    write.parts = {nullptr};
    write.additions = &additions;
    tool::Writing writing;
    writing.command = "grow";
    writing.source = tr("the engine's replies");
    writing.parts = {tool::quoted(file), tr("the engine's replies")};
    writing.adding = true;
    library::Book book(file);
    library::BookWritten done;
    // The book may have changed since growbook read it, so the counts in done, not those of the
    // growth, say what happened: added went in, already had been added by another writer, and gone
    // had lost the line they belong to. Each further message wraps the text before it.
    if (const int status = tool::rewrite(book, write, writing, done); status != 0) {
        return status;
    }
    std::string text =
        fill(tr("added %s to %s"), tool::moves(done.added).c_str(), tool::quoted(file).c_str());
    if (done.already > 0) {
        text = fill(trn("%s; %zu move was added to the book by another writer while grow ran and "
                        "keeps its score",
                        "%s; %zu moves were added to the book by another writer while grow ran "
                        "and keep their scores",
                        done.already),
                    text.c_str(), done.already);
    }
    if (done.gone > 0) {
        text = fill(trn("%s; %zu move was not added: its line was taken out of the book while "
                        "grow ran",
                        "%s; %zu moves were not added: their lines were taken out of the book "
                        "while grow ran",
                        done.gone),
                    text.c_str(), done.gone);
    }
    say(text);
    return 0;
}

// Runs the whole command. The steps before the loop read and check, and the loop grows a tree in
// memory; the book itself is written, if at all, by the last statement. An early return therefore
// leaves the book as it was, whatever the results file has gained by then.
int growbook(const tool::Args& args) {
    Options options;
    if (const int status = readoptions(args, options); status != 0) {
        return status;
    }
    const std::string& file = tool::bookof(args, 0);
    if (const int status = tool::readrule("grow", args, &file, options.setup.limits.rule);
        status != 0) {
        return status;
    }
    Command command;
    if (const int status = readengine("grow", args, command, options.setup.limits); status != 0) {
        return status;
    }
    options.setup.argv = command.argv;
    options.growth.rule = rulein(options.setup.limits);
    const std::optional<library::Outline> read = tool::readoutline(file);
    if (!read) {
        return 1;
    }
    const library::Outline& tree = *read;
    std::vector<std::int32_t> starts;
    std::string from;
    // With --from there is a single start node; otherwise starts stays empty, which asks the
    // growth to begin at the book's leaves. from holds only the words the summary uses for the
    // start.
    if (options.from != nullptr) {
        std::vector<std::uint8_t> cells;
        if (!tool::readmoves(*options.from, cells)) {
            return 1;
        }
        const auto node = nodeat(tree, cells);
        if (!node) {
            say(fill(tr("%s holds no line %s: grow starts from a position the book holds (import "
                        "--add adds it)"),
                     tool::quoted(file).c_str(), cellslabel(cells).c_str()));
            return 1;
        }
        starts.push_back(*node);
        from = cellslabel(cells);
    } else {
        std::uint64_t leaves = 0;
        for (std::int32_t n = 1; n < tree.size(); ++n) {
            leaves += tree.leaf(n) ? 1 : 0;
        }
        from = leaves > 0 ? fill(trn("%llu leaf", "%llu leaves", leaves),
                                 static_cast<unsigned long long>(leaves))
                          : std::string(tr("the empty board"));
    }
    engine::Growth growth(tree, starts, options.growth);

    // Saved rows are matched on this text and new rows are stored with it, so it is made only
    // after the rule and the engine's options have filled the limits.
    const std::string limits = engine::describe(options.setup.limits);
    engine::ResultsFile results;
    Answers answers;
    if (options.results != nullptr) {
        if (auto failure = results.open(*options.results)) {
            say(fill(tr("%s; nothing was evaluated"), failure->c_str()));
            return 1;
        }
        answers.take(results.rows(), results.replies(), limits);
    }
    if (options.known != nullptr) {
        std::vector<engine::ResultRow> rows;
        std::vector<engine::RepliesRow> replies;
        if (auto failure = engine::readresults(*options.known, rows, replies)) {
            say(fill(tr("%s; nothing was evaluated"), failure->c_str()));
            return 1;
        }
        answers.take(rows, replies, limits);
    }

    Tally tally;
    bool resultsfailed = false;
    bool interrupted = false;
    bool sharestop = false;  // a shard's run at a ply others' shares have yet to complete
    std::optional<engine::GrowthFault> nofit;
    const auto start = Clock::now();
    // The engines stay from one ply to the next; each start finds out whether it has YXNBEST.
    engine::EngineSetup setup = options.setup;
    setup.trynbest = options.growth.width > 1;
    // Declared before the engines, which are given its file descriptor, so that on every return it
    // is destroyed after them.
    Interrupts interrupts;
    std::optional<engine::Engines> engines;
    // ply() is 0 once no ply is left to grow. A pass handles one ply: it sorts the positions asked
    // into answered, pending and left to other shards, evaluates the pending ones and then moves
    // on.
    while (growth.ply() > 0 && !interrupted && !resultsfailed) {
        const int ply = growth.ply();
        const std::span<const std::size_t> asked = growth.asked();
        std::vector<std::size_t> pending;
        std::vector<std::vector<std::uint8_t>> cells;
        std::vector<int> widths;
        bool incomplete = false;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const std::size_t p = asked[i];
            // A saved answer is used whichever shard the position belongs to; the share test
            // applies only to unanswered ones. That test goes by the place i among all the
            // positions asked, not among the unanswered, so shards holding different results still
            // agree on who evaluates what. For --shard 2/3 the share is i = 1, 4, 7 and so on.
            if (const auto* replies = answers.find(growth.stones(p), growth.width(p))) {
                growth.answer(p, *replies);
                ++tally.reused;
            } else if (static_cast<int>(i % static_cast<std::size_t>(options.shard.count)) ==
                       options.shard.index - 1) {
                pending.push_back(p);
                cells.emplace_back(growth.cells(p).begin(), growth.cells(p).end());
                widths.push_back(growth.width(p));
            } else {
                incomplete = true;
            }
        }
        if (!pending.empty()) {
            // A missing engine matters only here: a run that finds all its answers in the results
            // completes without one.
            if (command.argv.empty()) {
                return noengine("grow");
            }
            // Created at the first ply with something to evaluate and kept from then on, so a run
            // that only reuses answers creates none.
            if (!engines) {
                engines.emplace(setup, options.jobs, interrupts.fd());
            }
            Progress progress(pending.size(),
                              fill(tr("grow, ply %d of %d"), ply, options.growth.depth));
            progress.update(0, true);
            std::size_t done = 0;
            const engine::PoolEnd end = engines->evaluate(
                cells,
                [&](const engine::Evaluation& e) {
                    // pending, cells and widths run in parallel and e.position is an index into
                    // them; pending turns it back into the number p by which Growth knows the
                    // position.
                    const std::size_t p = pending[e.position];
                    ++done;
                    if (!e.ok) {
                        // A failed position is counted and the callback returns true, so the rest
                        // of the ply can still be answered and saved. The count then ends the run
                        // after this ply.
                        ++tally.failures;
                        progress.clear();
                        say(fill(tr("%s failed on %s: %s"), command.name.c_str(),
                                 cellslabel(growth.cells(p)).c_str(), e.fault.c_str()));
                        progress.update(done);
                        return true;
                    }
                    ++tally.evaluated;
                    tally.badwinrates.add(e.answer);
                    std::optional<std::string> failure;
                    if (widths[e.position] == 1) {
                        // The best reply alone: analyse's row of the position.
                        engine::ResultRow row{cells[e.position], std::nullopt, e.answer.best,
                                              e.answer.line, limits};
                        if (e.answer.winrate) {
                            row.score = engine::scoreforlastmove(*e.answer.winrate);
                        }
                        const engine::Reply reply = bestof(row);
                        growth.answer(p, std::span(&reply, 1));
                        failure = options.results != nullptr ? results.append(row) : std::nullopt;
                    } else {
                        // The score of a choice is already that of the player who makes it, so
                        // there is no turning from 100 as in bestof. A choice without a win rate
                        // keeps an empty score.
                        engine::RepliesRow row{cells[e.position], widths[e.position], {}, limits};
                        for (const engine::Choice& choice : e.answer.choices) {
                            row.replies.push_back(
                                {choice.cell, choice.winrate ? std::optional(engine::scoreofmove(
                                                                   *choice.winrate))
                                                             : std::nullopt});
                        }
                        growth.answer(p, row.replies);
                        failure = options.results != nullptr ? results.append(row) : std::nullopt;
                    }
                    if (failure) {
                        progress.clear();
                        say(*failure);
                        // Further answers could not be saved either, so false tells the pool to
                        // stop and the flag ends the loop.
                        resultsfailed = true;
                        return false;
                    }
                    progress.update(done);
                    return true;
                },
                widths);
            progress.clear();
            tally.started += end.started;
            // An empty end.about gives no ground for a conclusion, so neither YXNBEST nor
            // YXHASHCLEAR is reported as missing in that case.
            tally.nonbest = tally.nonbest || (setup.trynbest && !end.about.empty() && !end.nbest);
            tally.clearshash = tally.clearshash && (end.about.empty() || end.clearshash);
            if (end.how == engine::PoolEnd::How::interrupted) {
                interrupted = true;
                break;
            }
            if (end.how == engine::PoolEnd::How::nostart) {
                say(fill(tr("%s could not be started: %s"), command.name.c_str(),
                         end.fault.c_str()));
                // Counted as a failure so that the loop ends just below and the command returns 1,
                // instead of opening the next ply without answers.
                ++tally.failures;
            }
            if (!end.idle.empty()) {
                say(fill(tr("note: %s %s, and was stopped; the answers it gave before stand"),
                         command.name.c_str(), end.idle.c_str()));
            }
        }
        // The order of these exits matters. next() builds on the answers to this ply, so it runs
        // only when no position failed and none was left to another shard. Failures are tested
        // first, so that a shard with a failed position is not reported as having done its share.
        if (tally.failures > 0 || resultsfailed) {
            break;
        }
        if (incomplete) {
            sharestop = true;
            break;
        }
        nofit = growth.next();
        if (nofit) {
            break;
        }
    }
    // The engines are let go before the results file is finished and the time is taken, so the
    // seconds in the summary include their shutdown.
    engines.reset();
    if (options.results != nullptr) {
        if (auto failure = results.finish()) {
            say(*failure);
            resultsfailed = true;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string summary = summaryof(tally, options, growth.counts(), seconds, from, file);
    // An interrupted run leaves here: the notes below are not given, no moves are printed and the
    // book is not written, even with --write.
    if (interrupted) {
        say(options.results != nullptr
                ? fill(tr("interrupted at ply %d of %d: %s; the results file keeps them: the "
                          "same command goes on from there"),
                       growth.ply(), options.growth.depth, summary.c_str())
                : fill(tr("interrupted at ply %d of %d: %s; --results FILE would have kept them "
                          "for the next run"),
                       growth.ply(), options.growth.depth, summary.c_str()));
        return Interrupts::status();
    }
    say(summary);
    if (answers.otherlimits > 0) {
        say(fill(trn("note: %zu row of the results was made under other limits than %s and was "
                     "not used",
                     "note: %zu rows of the results were made under other limits than %s and "
                     "were not used",
                     answers.otherlimits),
                 answers.otherlimits, limits.c_str()));
    }
    // An engine without YXNBEST gives fewer replies as a matter of course, so the note about
    // positions with fewer is kept for the other case.
    if (tally.nonbest) {
        say(fill(tr("note: %s has no YXNBEST, so each position got its best reply alone, not "
                    "--width %d"),
                 command.name.c_str(), options.growth.width));
    } else if (growth.counts().fewer > 0) {
        say(fill(trn("note: %zu position got fewer replies than were asked for",
                     "note: %zu positions got fewer replies than were asked for",
                     growth.counts().fewer),
                 growth.counts().fewer));
    }
    if (growth.counts().unscored > 0) {
        say(fill(trn("note: %zu move added has no win rate from the engine and scores %d",
                     "note: %zu moves added have no win rate from the engine and score %d",
                     growth.counts().unscored),
                 growth.counts().unscored, static_cast<int>(engine::unscoredreply)));
    }
    if (tally.badwinrates.positions > 0) {
        say(fill(tr("note: %s gave no win rate from 0 to 1 for %s (the first: INFO WINRATE %s)"),
                 command.name.c_str(), tool::positions(tally.badwinrates.positions).c_str(),
                 library::quoted(tally.badwinrates.first, 40).c_str()));
    }
    if (!tally.clearshash) {
        say(fill(tr("note: %s does not know YXHASHCLEAR; its answers may depend on what it was "
                    "asked before"),
                 command.name.c_str()));
    }
    if (nofit) {
        saynofit(*nofit, options);
        return 1;
    }
    if (sharestop) {
        say(fill(tr("shard %d/%d: ply %d of %d is complete when every shard has done its share; "
                    "the next run with their results goes on from there"),
                 options.shard.index, options.shard.count, growth.ply(), options.growth.depth));
        // A finished share is a success although the growth is not complete. Only a results file
        // that could not be finished makes it 1, as the next run needs the answers in it.
        return resultsfailed ? 1 : 0;
    }
    if (tally.failures > 0 || resultsfailed) {
        say(options.write ? fill(tr("%s was not written: not every position was evaluated"),
                                 tool::quoted(file).c_str())
                          : std::string(tr("not every position was evaluated")));
        return 1;
    }

    // The moves added, in dump order, as dump writes their lines.
    std::vector<std::int32_t> index;
    // index maps each node of the grown tree to its node in the outline, which is numbered in dump
    // order: if node 7 of the tree becomes node 4 of the outline, added[4] takes growth.added(7).
    // The flags then fit the outline that is both printed and written.
    const library::Outline grown = library::outline(growth.tree(), &index);
    std::vector<bool> added(static_cast<std::size_t>(grown.size()), false);
    for (std::size_t n = 0; n < index.size(); ++n) {
        added[static_cast<std::size_t>(index[n])] = growth.added(static_cast<std::int32_t>(n));
    }
    library::OrderText order(grown, true);
    tool::Output out;
    for (std::int32_t n = 1; n < grown.size(); ++n) {
        if (added[static_cast<std::size_t>(n)]) {
            out.add(order.of(n));
            out.add('\n');
        }
    }
    // The rows are flushed before the write, so when standard output fails the book is left as it
    // was.
    if (out.flush() != 0) {
        return 1;
    }
    return options.write ? writemoves(file, grown, added) : 0;
}

}  // namespace

int rungrow(const tool::Args& args) {
    return tool::guarded(1, [&] { return growbook(args); });
}

}  // namespace engines
