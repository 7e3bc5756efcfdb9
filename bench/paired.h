// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What process-bench and startup-time share: the ratio of a command to its floor taken run by run
// (both ran in the same turn, so both saw the machine in the same state), its median and
// quartiles, and the tab-separated rows of --record that scripts/figures.sh writes the page from.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The q-quantile of v (0.5 the median), interpolated between the two values around it.
inline double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (v[above] - v[below]) * (at - static_cast<double>(below));
}

// The ratio of each run to the floor's run of the same turn.
inline std::vector<double> paired(const std::vector<double>& seconds,
                                  const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < seconds.size(); ++r) {
        ratios.push_back(seconds[r] / floor[r]);
    }
    return ratios;
}

// One measured command beside its floor.
struct Figure {
    std::string floor;  // the floor's label
    std::string what;   // the command's label
    std::vector<double> seconds;
    std::vector<double> floorseconds;
    double peakmb = 0;
    std::string command;  // as it was run
};

// Appends the figures as rows to file (its header first when the file is empty);
// false when the file cannot be written.
inline bool record(const std::string& file, const std::vector<Figure>& figures) {
    std::FILE* rows = std::fopen(file.c_str(), "a");
    if (rows == nullptr) {
        return false;
    }
    if (std::fseek(rows, 0, SEEK_END) != 0 || std::ftell(rows) == 0) {
        std::fprintf(rows, "floor\twhat\truns\tmedian_ms\tfastest_ms\tx_floor\tx_floor_q1\t"
                           "x_floor_q3\tfloor_median_ms\tpeak_mb\tcommand\n");
    }
    for (const Figure& f : figures) {
        const std::vector<double> ratios = paired(f.seconds, f.floorseconds);
        std::fprintf(rows, "%s\t%s\t%zu\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.1f\t%s\n",
                     f.floor.c_str(), f.what.c_str(), f.seconds.size(),
                     quantile(f.seconds, 0.5) * 1e3,
                     *std::min_element(f.seconds.begin(), f.seconds.end()) * 1e3,
                     quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75),
                     quantile(f.floorseconds, 0.5) * 1e3, f.peakmb, f.command.c_str());
    }
    return std::fclose(rows) == 0;
}

}  // namespace bench
