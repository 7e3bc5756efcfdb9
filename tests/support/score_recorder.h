// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A score display that records what the tree procedures show, in call order: "bar 60",
// "text 60".

#include "core/editor_state.h"

#include <string>
#include <vector>

namespace testsupport {

class ScoreRecorder : public core::ScoreDisplay {
public:
    void setBarValue(int value) override { calls.push_back("bar " + std::to_string(value)); }
    void setText(const std::string& text) override { calls.push_back("text " + text); }
    std::vector<std::string> calls;
};

}  // namespace testsupport
