// SPDX-License-Identifier: GPL-3.0-or-later
// Engines as child processes: the fake engine (tools/fake_engine.cpp) answering, and breaking
// down in each way an engine can, and the real engine when it is built. After every run no
// child of the test is left, running or a zombie.

#include "library/engine/engine_pool.h"
#include "library/engine/engine_process.h"
#include "library/exchange/book_text.h"

#include "support/children.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace engine = library::engine;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> cellsof(const std::string& text) {
    std::vector<std::uint8_t> cells;
    EXPECT_FALSE(library::parsecells(text, cells)) << text;
    return cells;
}

const std::vector<std::vector<std::uint8_t>> positions = {
    cellsof("h8"),     cellsof("h8 i9"),          cellsof("h8 i9 j10"), cellsof("h8 g9"),
    cellsof("a1 o15"), cellsof("h8 i8 j8 k8 l8"), cellsof("c3"),        cellsof("h8 i9 j10 k11")};

// What the fake engine answers: the first empty cell from the centre on in row order, and a win
// rate of 0.05 + 0.1 * (stones mod 10).
std::uint8_t fakemove(const std::vector<std::uint8_t>& cells) {
    for (int k = 0; k < 225; ++k) {
        const int at = (112 + k) % 225;
        const std::uint8_t cell = library::packpoint(at % 15, at / 15);
        if (std::find(cells.begin(), cells.end(), cell) == cells.end()) {
            return cell;
        }
    }
    return 0;
}

engine::EngineSetup fake(const std::vector<std::string>& modes, int timems = 300) {
    engine::EngineSetup setup;
    setup.argv = {FAKE_ENGINE};
    setup.argv.insert(setup.argv.end(), modes.begin(), modes.end());
    setup.limits.timems = timems;
    setup.startlimit = milliseconds(1500);
    return setup;
}

struct Outcome {
    engine::PoolEnd end;
    std::vector<engine::Evaluation> got;
    double seconds = 0;
};

Outcome run(const engine::EngineSetup& setup, int jobs,
            const std::vector<std::vector<std::uint8_t>>& asked = positions, int interruptfd = -1) {
    Outcome r;
    const auto start = Clock::now();
    r.end = engine::evaluate(setup, asked, jobs, interruptfd, [&](const engine::Evaluation& e) {
        r.got.push_back(e);
        return true;
    });
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

class EngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(testsupport::children(), std::vector<pid_t>{}) << "children left behind";
        testsupport::reapleftovers();
    }
};

// Every position is evaluated exactly once, whatever the number of engines, with the engine's
// answers; no more engines start than there are positions.
TEST_F(EngineTest, EvaluatesEachPositionOnce) {
    for (const int jobs : {1, 3, 20}) {
        const Outcome r = run(fake({}), jobs);
        EXPECT_EQ(r.end.how, engine::PoolEnd::How::done) << r.end.fault;
        EXPECT_EQ(r.end.started, std::min<int>(jobs, static_cast<int>(positions.size())));
        EXPECT_EQ(r.end.about, "name=\"fake\", version=\"1\"");
        EXPECT_TRUE(r.end.clearshash);
        ASSERT_EQ(r.got.size(), positions.size()) << jobs;
        std::vector<int> seen(positions.size(), 0);
        for (const engine::Evaluation& e : r.got) {
            ASSERT_TRUE(e.ok) << e.fault;
            ++seen[e.position];
            const auto& cells = positions[e.position];
            EXPECT_EQ(e.answer.best, fakemove(cells));
            ASSERT_TRUE(e.answer.winrate);
            EXPECT_NEAR(*e.answer.winrate, 0.05 + 0.1 * static_cast<double>(cells.size() % 10),
                        1e-9);
            EXPECT_EQ(e.answer.line.size(), 2u);
        }
        EXPECT_EQ(seen, std::vector<int>(positions.size(), 1)) << jobs;
    }
    const Outcome none = run(fake({}), 4, {});
    EXPECT_EQ(none.end.how, engine::PoolEnd::How::done);
    EXPECT_EQ(none.end.started, 0);
}

// Engines kept for several lists start once: the next list goes to the engines the last one left
// waiting, and more start only when a list has more positions than there are engines; the
// engines go with the Engines. YXNBEST tried at each start is found, and a position asked for
// more moves gets them.
TEST_F(EngineTest, EnginesStayForTheNextList) {
    testsupport::TempDir dir;
    engine::EngineSetup setup = fake({"log=" + (dir / "log").string()});
    setup.trynbest = true;
    {
        engine::Engines engines(setup, 3, -1);
        const std::vector<std::vector<std::uint8_t>> two(positions.begin(), positions.begin() + 2);
        const std::vector<int> widths = {3, 1};
        std::vector<engine::Evaluation> got;
        const auto keep = [&](const engine::Evaluation& e) {
            got.push_back(e);
            return true;
        };
        for (const std::size_t expected : {2u, 0u, 1u}) {
            const engine::PoolEnd end = expected == 1 ? engines.evaluate(positions, keep)
                                                      : engines.evaluate(two, keep, widths);
            EXPECT_EQ(end.how, engine::PoolEnd::How::done) << end.fault;
            EXPECT_EQ(end.started, static_cast<int>(expected));
            EXPECT_TRUE(end.nbest);
            EXPECT_EQ(end.about, "name=\"fake\", version=\"1\"");
        }
        ASSERT_EQ(got.size(), 4u + positions.size());
        for (const engine::Evaluation& e : got) {
            ASSERT_TRUE(e.ok) << e.fault;
        }
        const auto wide = std::find_if(got.begin(), got.begin() + 2,
                                       [](const engine::Evaluation& e) { return e.position == 0; });
        EXPECT_TRUE(wide->answer.nbest);
        EXPECT_EQ(wide->answer.choices.size(), 3u);
        EXPECT_EQ(testsupport::children().size(), 3u);
    }
    // Three engines, each started once, each trying YXNBEST once; gone with the Engines.
    std::size_t tries = 0;
    std::istringstream log(testsupport::slurp(dir, "log"));
    for (std::string row; std::getline(log, row);) {
        tries += row.ends_with(" nbest 1") ? 1 : 0;
    }
    EXPECT_EQ(tries, 3u);
}

// An engine that breaks down on a position (the one of three stones) is stopped and the position
// reported with what it did; a fresh engine takes the rest, which are evaluated. A hang costs the
// time, the grace and at most the SIGTERM grace; SIGPIPE, at its default, never reaches this
// process.
TEST_F(EngineTest, BreakdownsAreReportedAndTheRestGoesOn) {
    struct sigaction pipe {};
    pipe.sa_handler = SIG_DFL;
    struct sigaction old {};
    ::sigaction(SIGPIPE, &pipe, &old);
    struct Case {
        std::vector<std::string> modes;
        const char* fault;
        const char* more;  // also in the fault
    };
    const std::vector<Case> cases = {
        {{"crash=3"},
         "was killed by signal 11 (Segmentation fault) while thinking about it",
         "its last words on standard error: \"fake-engine: crashing on a position of 3 stones\""},
        // Its last line alone, also after more than 1 KiB of others before it.
        {{"stderr=2000", "crash=3"},
         "was killed by signal 11 (Segmentation fault) while thinking about it",
         "standard error: \"fake-engine: crashing on a position of 3 stones\")"},
        {{"hang=3"}, "gave no move within 1375 ms (waiting for its move)", ""},
        {{"hang=3", "stubborn"}, "gave no move within 1375 ms", ""},
        {{"garbage=3"}, "answered the position with \"banana\", which is no move", ""},
        {{"refuse=3"}, "refused the position: \"ERROR this is not a position I like\"", ""},
        {{"taken=3"}, "a cell that already holds a stone", ""},
        {{"endless=3"}, "printed a line of more than 64 KiB", ""},
        {{"chatter=3"}, "gave no move within 1375 ms", ""},
        {{"long=3"}, "printed a line of more than 64 KiB", ""},
        {{"twice=3"}, "answered the position twice, \"8,7\" and then \"9,7\"", ""},
        {{"twicelate=3"}, "answered the position twice, \"8,7\" and then \"9,7\"", ""},
        {{"strayafter=3"}, "printed \"0,0\" unasked", ""},
        {{"mute=3"},
         "gave no answer within 1075 ms (waiting for its answer to ABOUT after its move)",
         ""},
    };
    for (const Case& c : cases) {
        const std::string name = testing::PrintToString(c.modes);
        const Outcome r = run(fake(c.modes), 1);
        EXPECT_EQ(r.end.how, engine::PoolEnd::How::done) << name << r.end.fault;
        EXPECT_EQ(r.end.started, 2) << name;
        ASSERT_EQ(r.got.size(), positions.size()) << name;
        for (const engine::Evaluation& e : r.got) {
            if (e.position != 2) {
                EXPECT_TRUE(e.ok) << name << ": position " << e.position << ": " << e.fault;
                continue;
            }
            EXPECT_FALSE(e.ok) << name;
            EXPECT_NE(e.fault.find(c.fault), std::string::npos) << name << ": " << e.fault;
            EXPECT_NE(e.fault.find(c.more), std::string::npos) << name << ": " << e.fault;
        }
        EXPECT_LT(r.seconds, 1.375 + 0.5 + 1.0) << name;
    }
    // An engine that no longer reads its input fails each position it is given.
    const Outcome closed = run(fake({"closeinput"}), 2);
    ASSERT_EQ(closed.got.size(), positions.size());
    for (const engine::Evaluation& e : closed.got) {
        EXPECT_FALSE(e.ok);
        EXPECT_NE(e.fault.find("stopped reading its input"), std::string::npos) << e.fault;
    }
    ::sigaction(SIGPIPE, &old, nullptr);
}

// An engine that prints a line unasked while it has no position (all were handed out) is stopped
// and said, not taken for an engine that could not start: the answers it gave stand, and the run
// goes on.
TEST_F(EngineTest, StrayLineWhileIdleIsNoStartFailure) {
    // The first engine hangs on h8 i9; the second answers h8 and is idle when its stray comes.
    const std::vector<std::vector<std::uint8_t>> two = {positions[1], positions[0]};
    const Outcome r = run(fake({"straylate=1", "hang=2"}, 100), 2, two);
    EXPECT_EQ(r.end.how, engine::PoolEnd::How::done) << r.end.fault;
    EXPECT_EQ(r.end.idle, "printed \"0,0\" unasked");
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_TRUE(r.got[0].ok && r.got[0].position == 1) << r.got[0].fault;
    EXPECT_EQ(r.got[0].answer.best, fakemove(positions[0]));
    EXPECT_FALSE(r.got[1].ok);
    EXPECT_NE(r.got[1].fault.find("gave no move within 1125 ms"), std::string::npos)
        << r.got[1].fault;
}

// The program is found as a shell finds it: the first executable regular file of the name along
// PATH (a file without the execute bit or a folder of that name earlier on it is passed over; an
// empty entry is the working folder), and a name with a slash from the working folder; made
// absolute either way.
TEST_F(EngineTest, FindsTheProgramAsAShellDoes) {
    testsupport::TempDir dir;
    for (const char* folder : {"plain", "folder", "bin", "here"}) {
        std::filesystem::create_directory(dir / folder);
    }
    std::ofstream(dir / "plain/engine") << "#!/bin/sh\n";
    std::filesystem::create_directory(dir / "folder/engine");
    std::filesystem::copy_file(FAKE_ENGINE, dir / "bin/engine");
    std::filesystem::copy_file(FAKE_ENGINE, dir / "here/local");
    const char* oldpath = std::getenv("PATH");
    const std::string keep = oldpath != nullptr ? oldpath : "";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir / "here");
    ::setenv("PATH",
             ((dir / "plain").string() + ":" + (dir / "folder").string() + ":" +
              (dir / "bin").string() + "::")
                 .c_str(),
             1);
    EXPECT_EQ(engine::findprogram("engine"), dir / "bin/engine");
    EXPECT_EQ(engine::findprogram("local"), dir / "here/./local");
    EXPECT_EQ(engine::findprogram("../plain/engine"), dir / "here/../plain/engine");
    EXPECT_EQ(engine::findprogram("nowhere"), std::nullopt);
    ::setenv("PATH", keep.c_str(), 1);
    std::filesystem::current_path(before);
}

// The fence's answer has the grace from the move on: an engine that moves late in its grace and
// answers ABOUT a moment later has answered.
TEST_F(EngineTest, FenceHasTheGraceFromTheMove) {
    // 300 ms and a grace of 1075 ms: the move at 1200 ms, ABOUT's answer 300 ms later.
    const Outcome r = run(fake({"slow=1200", "slowabout=300"}, 300), 1, {positions[0]});
    EXPECT_EQ(r.end.how, engine::PoolEnd::How::done) << r.end.fault;
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_TRUE(r.got[0].ok) << r.got[0].fault;
}

// An engine that cannot be started ends the run, saying why, and evaluates nothing.
TEST_F(EngineTest, EnginesThatDoNotStartEndTheRun) {
    testsupport::TempDir dir;
    std::ofstream(dir / "text") << "not a program\n";
    std::ofstream(dir / "script") << "not a program either\n";
    std::filesystem::permissions(dir / "script", std::filesystem::perms::owner_all);
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::vector<std::string> argv;
        std::string fault;
    };
    const std::vector<Case> cases = {
        {{FAKE_ENGINE, "exit=3"}, "exited with status 3 while starting"},
        {{FAKE_ENGINE, "silent"},
         "gave no answer within 1500 ms (waiting for its answer to START)"},
        {{FAKE_ENGINE, "refusestart"}, "refused START 15: \"ERROR no board of that size\""},
        {{FAKE_ENGINE, "noabout"},
         "gave no answer within 1500 ms (waiting for its answer to ABOUT)"},
        {{"no-such-engine-anywhere"},
         "there is no program \"no-such-engine-anywhere\" in the folders of PATH"},
        {{(dir / "missing").string()}, "No such file or directory"},
        {{(dir / "text").string()}, "text\" is not executable (it has no execute permission)"},
        {{(dir / "folder").string()}, "folder\" is a folder, not a program"},
        {{(dir / "script").string()}, "Exec format error"},
        {{}, "the command names no program"},
    };
    for (const Case& c : cases) {
        engine::EngineSetup setup = fake({});
        setup.argv = c.argv;
        const Outcome r = run(setup, 3);
        EXPECT_EQ(r.end.how, engine::PoolEnd::How::nostart) << c.fault;
        EXPECT_NE(r.end.fault.find(c.fault), std::string::npos) << r.end.fault;
        EXPECT_TRUE(r.got.empty()) << c.fault;
        EXPECT_LT(r.seconds, 1.5 + 1.0) << c.fault;
    }
}

// Nothing an engine started outlives the run, ignoring SIGTERM, in a session of its own or
// detached from it as a daemon is, whether the engine ends well or crashes: it is gone and
// reaped when evaluate returns.
TEST_F(EngineTest, StopsWhatTheEngineStarted) {
    testsupport::TempDir dir;
    const std::string marker = "marker=" + dir.path().string();
    for (const char* child : {"spawn", "setsid", "daemon"}) {
        for (const char* mode : {"crash=1", "marker"}) {
            const Outcome r = run(fake({child, mode, marker}), 1, {positions[0]});
            EXPECT_EQ(r.end.how, engine::PoolEnd::How::done);
            EXPECT_EQ(testsupport::processeswith(marker), std::vector<pid_t>{})
                << child << " " << mode;
            EXPECT_EQ(testsupport::children(), std::vector<pid_t>{}) << child << " " << mode;
        }
    }
}

// SIGTERM goes to the engine's process group: a helper of the engine that tidies up on SIGTERM
// gets to, before the SIGKILL that follows.
TEST_F(EngineTest, TermReachesTheEnginesGroup) {
    testsupport::TempDir dir;
    engine::EngineProcess deaf;
    ASSERT_FALSE(deaf.start({FAKE_ENGINE, "deaf", "helper=" + (dir / "helper").string()}));
    const auto until = Clock::now() + milliseconds(2000);
    while (testsupport::processeswith("helper=" + (dir / "helper").string()).size() < 2 &&
           Clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    engine::EngineProcess* one[] = {&deaf};
    engine::stopall(one, "END\n", milliseconds(100), milliseconds(1000));
    EXPECT_EQ(deaf.howended(), "was killed by signal 15 (Terminated)");
    // The helper writes as it ends, which may come a moment after its engine's end.
    const auto written = Clock::now() + milliseconds(2000);
    while (testsupport::slurp(dir, "helper").empty() && Clock::now() < written) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_EQ(testsupport::slurp(dir, "helper"), "TERM\n");
    testsupport::reapleftovers();
}

// The engine starts with no signal held back or ignored, whatever its starter blocks or ignores:
// one started with SIGTERM blocked would never see the SIGTERM that stops it.
TEST_F(EngineTest, EngineSignalsAtTheirDefaults) {
    testsupport::TempDir dir;
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigset_t old;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldhup {};
    ::sigaction(SIGHUP, &ignore, &oldhup);
    const Outcome r = run(fake({"signals=" + (dir / "signals").string()}), 1, {positions[0]});
    ::sigaction(SIGHUP, &oldhup, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(r.end.how, engine::PoolEnd::How::done) << r.end.fault;
    EXPECT_EQ(testsupport::slurp(dir, "signals"),
              "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// stopall gives an engine END and time to go, then SIGTERM, then SIGKILL for one that ignores
// both; each is reaped, and its folder removed.
TEST_F(EngineTest, StopallEscalates) {
    engine::EngineProcess polite;
    engine::EngineProcess stubborn;
    ASSERT_FALSE(polite.start({FAKE_ENGINE}));
    ASSERT_FALSE(stubborn.start({FAKE_ENGINE, "stubborn", "deaf"}));
    engine::EngineProcess* both[] = {&polite, &stubborn};
    const auto start = Clock::now();
    engine::stopall(both, "END\n", milliseconds(300), milliseconds(200));
    EXPECT_LT(Clock::now() - start, milliseconds(1500));
    EXPECT_FALSE(polite.running());
    EXPECT_FALSE(stubborn.running());
    EXPECT_EQ(polite.howended(), "exited with status 0");
    EXPECT_EQ(stubborn.howended(), "was killed by signal 9 (Killed)");
}

// The engine runs in an empty folder of its own, removed after it ends; a program named with a
// slash is found from the caller's working folder.
TEST_F(EngineTest, RunsInAnEmptyFolderOfItsOwn) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "bin");
    std::filesystem::create_symlink(FAKE_ENGINE, dir / "bin/engine");
    std::ofstream(dir / "config.toml") << "not for the engine\n";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    engine::EngineSetup setup = fake({"where=" + (dir / "where").string()});
    setup.argv[0] = "bin/engine";
    const Outcome r = run(setup, 1, {positions[0]});
    std::filesystem::current_path(before);
    ASSERT_EQ(r.end.how, engine::PoolEnd::How::done) << r.end.fault;
    std::ifstream where(dir / "where");
    std::string folder;
    std::string entry;
    std::getline(where, folder);
    EXPECT_FALSE(std::getline(where, entry)) << "its folder holds " << entry;
    EXPECT_NE(folder, dir.path().string());
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::temp_directory_path());
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

// The interrupt descriptor stops every engine at once, mid-thought.
TEST_F(EngineTest, InterruptStopsEveryEngine) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread later([&] {
        std::this_thread::sleep_for(milliseconds(300));
        [[maybe_unused]] const ssize_t n = ::write(fds[1], "!", 1);
    });
    const Outcome r = run(fake({"slow=5000"}, 10000), 3, positions, fds[0]);
    later.join();
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(r.end.how, engine::PoolEnd::How::interrupted);
    EXPECT_TRUE(r.got.empty());
    EXPECT_LT(r.seconds, 0.3 + 1.0);
}

// done() returning false stops the run; an engine that does not know YXHASHCLEAR is noted.
TEST_F(EngineTest, StopsWhenAskedAndNotesYxhashclear) {
    engine::PoolEnd end = engine::evaluate(fake({"nohash"}), positions, 2, -1,
                                           [](const engine::Evaluation&) { return false; });
    EXPECT_EQ(end.how, engine::PoolEnd::How::stopped);
    EXPECT_FALSE(end.clearshash);
}

// The real engine under a node limit gives the same answer every time, whatever it was asked
// before (YXHASHCLEAR): h8 i7 h7 is 0.345247 for white to move, best h9, at 20000 nodes.
TEST_F(EngineTest, RealEngineRepeatsItself) {
    if (!std::filesystem::exists(OPENING_TEST_ENGINE)) {
        GTEST_SKIP() << "skipped: no engine (" << OPENING_TEST_ENGINE << ")";
    }
    engine::EngineSetup setup;
    setup.argv = {OPENING_TEST_ENGINE};
    setup.limits = {engine::nodelimittimems, 20000};
    const std::vector<std::vector<std::uint8_t>> asked = {cellsof("h8 i7 h7"), cellsof("h8"),
                                                          cellsof("h8 i7 h7"), cellsof("a1")};
    for (const int jobs : {1, 2}) {
        const Outcome r = run(setup, jobs, asked);
        ASSERT_EQ(r.end.how, engine::PoolEnd::How::done) << r.end.fault;
        EXPECT_NE(r.end.about.find("Rapfi"), std::string::npos) << r.end.about;
        EXPECT_TRUE(r.end.clearshash);
        ASSERT_EQ(r.got.size(), asked.size());
        std::vector<engine::Answer> answers(asked.size());
        for (const engine::Evaluation& e : r.got) {
            ASSERT_TRUE(e.ok) << e.fault;
            answers[e.position] = e.answer;
        }
        EXPECT_EQ(library::celltext(answers[0].best), "h9");
        ASSERT_TRUE(answers[0].winrate);
        EXPECT_DOUBLE_EQ(*answers[0].winrate, 0.345247);
        EXPECT_EQ(library::celltext(answers[0].line.at(0)), "h9");
        EXPECT_EQ(answers[2].best, answers[0].best);
        EXPECT_EQ(answers[2].winrate, answers[0].winrate);
        EXPECT_EQ(answers[2].line, answers[0].line);
    }
}

}  // namespace
