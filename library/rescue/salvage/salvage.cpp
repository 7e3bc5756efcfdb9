// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/book_salvage.h"

#include "library/rescue/salvage/fitting.h"
#include "library/rescue/salvage/half_length.h"
#include "library/rescue/salvage/reading.h"
#include "library/rescue/salvage/report.h"

namespace library {

using namespace salvage;

SalvageReport salvageinplace(std::span<std::uint8_t> file, TreeBuilder& builder,
                             TreeBuilder* unsure) {
    TreeBuilder own;
    TreeBuilder& doubtful = unsure != nullptr ? *unsure : own;
    doubtful.clear();
    SalvageReport report;
    report.length = file.size();
    // Descrambled as loading descrambles it, in place: also half the length's reading, for a file
    // as long as two halves; every other reading reads the bytes as they lie from it.
    scramble(file);
    if (!parsebook(file, builder)) {
        describeloaded(file, report);
        return report;
    }
    builder.clear();
    const Scrambled scrambled(file);
    Erased erased(scrambled);
    if (scrambled.size() % 2 == 0) {
        erasemiddle(scrambled, scrambled.size() / 2, erased);
    }
    std::optional<Halves> plain0;  // half the length, once built
    const std::vector<Reading> readings = choosehalves(scrambled, erased, plain0);
    if (readings.empty()) {
        // No half length is borne out: the file has no book to read.
        report.skipcount = 1;
        report.skipped.assign(1, {SkippedRange::Kind::unframed, 1, scrambled.size()});
        return report;
    }
    TreeBuilder read;  // every line read but not vouched for, some of them vouched for after all
    if (readings.size() == 1) {
        readwith(scrambled, erased, readings.front(), plain0, builder, read, report);
        besides(read, builder, doubtful);
        return report;
    }
    // Several half lengths are borne out: only what they all read alike is kept.
    std::vector<TreeBuilder> trees(readings.size());
    std::vector<const TreeBuilder*> pointers;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        SalvageReport other;
        other.length = scrambled.size();
        readwith(scrambled, erased, readings[i], plain0, trees[i], read, i == 0 ? report : other);
        if (i > 0) {
            report.alsohalves.push_back(readings[i].half);
        }
        pointers.push_back(&trees[i]);
    }
    intersect(pointers, builder);
    // What one reading vouched for but the others did not read alike is unsure too.
    for (const TreeBuilder& tree : trees) {
        addlines(tree, read);
    }
    besides(read, builder, doubtful);
    return report;
}

SalvageReport salvagebook(std::span<const std::uint8_t> scrambled, TreeBuilder& builder,
                          TreeBuilder* unsure) {
    Bytes file(scrambled.begin(), scrambled.end());
    return salvageinplace(file, builder, unsure);
}

}  // namespace library
