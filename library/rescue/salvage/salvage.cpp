// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/book_salvage.h"

#include "library/rescue/salvage/fitting.h"
#include "library/rescue/salvage/half_length.h"
#include "library/rescue/salvage/reading.h"
#include "library/rescue/salvage/report.h"

namespace library {

using namespace salvage;

SalvageReport salvagebook(std::span<const std::uint8_t> scrambled, TreeBuilder& builder,
                          TreeBuilder* unsure) {
    TreeBuilder own;
    TreeBuilder& doubtful = unsure != nullptr ? *unsure : own;
    doubtful.clear();
    SalvageReport report;
    report.length = scrambled.size();
    // Descrambled as loading descrambles it: for a file as long as two halves, also half the
    // length's reading.
    Descrambled plain;
    plain.bytes.reserve(scrambled.size() + 1);
    plain.bytes.push_back(0);
    plain.bytes.insert(plain.bytes.end(), scrambled.begin(), scrambled.end());
    scramble(std::span<std::uint8_t>(plain.bytes).subspan(1));
    if (!parsebook(plain.file(), builder)) {
        describeloaded(plain.file(), report);
        return report;
    }
    builder.clear();
    Erased erased(scrambled);
    if (scrambled.size() % 2 == 0) {
        erasemiddle(scrambled, scrambled.size() / 2, erased);
    }
    std::optional<Halves> plain0;  // half the length, once built
    const std::vector<Reading> readings = choosehalves(scrambled, erased, plain, plain0);
    if (readings.empty()) {
        // No half length is borne out: the file has no book to read.
        report.skipcount = 1;
        report.skipped.assign(1, {SkippedRange::Kind::unframed, 1, scrambled.size()});
        return report;
    }
    TreeBuilder read;  // every line read but not vouched for, some of them vouched for after all
    if (readings.size() == 1) {
        readwith(scrambled, erased, readings.front(), plain, plain0, builder, read, report);
        besides(read, builder, doubtful);
        return report;
    }
    // Several half lengths are borne out: only what they all read alike is kept.
    std::vector<TreeBuilder> trees(readings.size());
    std::vector<const TreeBuilder*> pointers;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        SalvageReport other;
        other.length = scrambled.size();
        readwith(scrambled, erased, readings[i], plain, plain0, trees[i], read,
                 i == 0 ? report : other);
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

}  // namespace library
