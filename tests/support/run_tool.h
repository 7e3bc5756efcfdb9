// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the built opening-book tool the way a user does, in a test's own folder, with a given
// standard input (and, when asked, only the environment given), and returns its exit status and
// what it printed.

#include "support/temp_dir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// The whole of a file in the folder as text.
inline std::string slurp(const TempDir& dir, const std::string& name) {
    std::ifstream f(dir / name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs command (a shell command line) in dir with input on standard input.
inline Result runcommand(const TempDir& dir, const std::string& command,
                         const std::string& input = "") {
    std::ofstream(dir / "stdin") << input;
    const std::string line =
        "cd '" + dir.path().string() + "' && " + command + " < stdin > stdout 2> stderr";
    const int raw = std::system(line.c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir, "stdout"), slurp(dir, "stderr")};
    for (const char* name : {"stdin", "stdout", "stderr"}) {
        std::filesystem::remove(dir / name);
    }
    return r;
}

// Runs `tool args` in dir (args as a shell would split them) with input on standard input.
inline Result runtool(const TempDir& dir, const char* tool, const std::string& args,
                      const std::string& input = "") {
    return runcommand(dir, "'" + std::string(tool) + "' " + args, input);
}

// The same with no environment but PATH and the variables of environment ("LANG=zh_CN.UTF-8").
inline Result runtoolin(const TempDir& dir, const std::string& environment, const char* tool,
                        const std::string& args, const std::string& input = "") {
    return runcommand(dir, "env -i PATH=\"$PATH\" " + environment + " '" + tool + "' " + args,
                      input);
}

}  // namespace testsupport
