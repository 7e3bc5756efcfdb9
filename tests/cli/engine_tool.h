// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests of the tool's engine commands (eval, analyse, grow) share: the tool run the way
// a user runs it, in a folder of its own, against the fake engine; the test process the reaper of
// what the tool leaves behind, so an engine the tool did not reap is found after the tool ended.

#include "support/children.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace enginetool {

using testsupport::Result;
using testsupport::TempDir;

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A word for the shell, quoted.
inline std::string q(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

inline std::vector<std::string> rowsof(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) {
        rows.push_back(row);
    }
    return rows;
}

// The command lines and states of processes, for a message.
inline std::string describe(const std::vector<pid_t>& pids) {
    std::string text;
    for (const pid_t pid : pids) {
        std::string line = testsupport::slurpfile("/proc/" + std::to_string(pid) + "/cmdline");
        for (char& c : line) {
            c = c == '\0' ? ' ' : c;
        }
        const std::string stat = testsupport::slurpfile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        text += std::to_string(pid) + " [" +
                (close == std::string::npos ? std::string("?") : stat.substr(close + 2, 1)) + "] " +
                line + "; ";
    }
    return text;
}

class EngineToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::becomesubreaper();
        std::filesystem::create_directory(dir / "home");
    }
    void TearDown() override {
        const std::vector<pid_t> left = testsupport::children();
        EXPECT_EQ(left, std::vector<pid_t>{}) << "the tool left engines: " << describe(left);
        testsupport::reapleftovers();
    }
    // The command line that runs the tool in the test's folder, with HOME there and no engine
    // set in the environment unless env sets one; its output goes to files of that folder.
    std::string commandline(const std::string& args, const std::vector<std::string>& env,
                            const std::string& out = "stdout", const std::string& err = "stderr") {
        std::string command =
            "cd " + q(dir.path().string()) +
            " && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u OPENING_ENGINE HOME=" +
            q((dir / "home").string());
        for (const std::string& assignment : env) {
            command += " " + q(assignment);
        }
        return command + " " + q(OPENING_BOOK_EXE) + " " + args + " > " + out + " 2> " + err;
    }
    Result run(const std::string& args, const std::vector<std::string>& env = {}) {
        const int raw = std::system(commandline(args, env).c_str());
        return collect(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
    }
    Result collect(int status) {
        Result r{status, testsupport::slurp(dir, "stdout"), testsupport::slurp(dir, "stderr")};
        std::filesystem::remove(dir / "stdout");
        std::filesystem::remove(dir / "stderr");
        return r;
    }
    // The tool started with args, sent SIGINT once its results file holds rows rows, and waited
    // for.
    Result interrupted(const std::string& args, const std::string& results, std::size_t rows) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string command = commandline(args, {});
            ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            ::_exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (rowsof(testsupport::slurp(dir, results)).size() < rows &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(::kill(pid, SIGINT), 0);
        int raw = 0;
        EXPECT_EQ(::waitpid(pid, &raw, 0), pid);
        return collect(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
    }
    // --engine with the fake engine and its modes, quoted for the shell.
    static std::string fake(const std::string& modes = "") {
        return "--engine " + q(std::string(FAKE_ENGINE) + (modes.empty() ? "" : " " + modes));
    }
    void book(const std::string& text, const std::string& name = "Opening.lib") {
        std::ofstream(dir / "book.txt") << text;
        const Result r = run("import --force book.txt " + name);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The rows a fake engine's log holds: one per position it was given.
    std::size_t logged(const std::string& name = "log") {
        return rowsof(testsupport::slurp(dir, name)).size();
    }
    std::string logmode(const std::string& name = "log") {
        return q("log=" + (dir / name).string());
    }
    // The kept copies of the book in the folder.
    std::vector<std::string> kept() const {
        std::vector<std::string> found;
        for (const std::string& entry : testsupport::entries(dir.path())) {
            if (entry.starts_with("Opening.lib.kept-")) {
                found.push_back(entry);
            }
        }
        return found;
    }

    TempDir dir;
};

}  // namespace enginetool
