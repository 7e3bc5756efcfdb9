// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/salvage/report.h"

#include "library/disk/words.h"

namespace library {

namespace salvage {

// Turns what a salvage found into counts and words. A book that loads is walked once, count by
// count, to fill the report; drops and skipped ranges from a damaged one become one-line
// descriptions instead. Each description is built left to right: where, then why, then what became
// of the moves, with the helpers in the unnamed namespace supplying the reason as a fragment that
// reads on from the text before it. Positions are 1-based throughout, which leaves 0 free to mean
// "none".
void describeloaded(std::span<const std::uint8_t> plain, SalvageReport& report) {
    const std::size_t n = plain.size() / 2;
    report.loaded = true;
    report.bylength = true;
    report.half = n;
    // The second half holds the counts and moves, so the count of the record at p is at index n +
    // p - 1. With n = 10 and a count of 4 at p = 1, the next record begins at p = 6. Stopping at p
    // < n leaves out the last byte of each half, and the + 1 moves the walk on even past a count
    // of 0.
    for (std::size_t p = 1; p < n; p += static_cast<std::size_t>(plain[n + p - 1]) + 1) {
        ++report.records;
        // The same place in the first half should hold the 0 that marks a record; a book can load
        // without it, so it is only counted.
        if (plain[p - 1] != 0) {
            ++report.unmarked;
        }
    }
    // True only for an odd length, since n is rounded down: 21 bytes give n = 10 and the one-byte
    // range 21..21. The count is set, not added to, so the report must come in fresh.
    if (plain.size() > 2 * n) {
        report.skipcount = 1;
        report.skipped.push_back({SkippedRange::Kind::trailing, 2 * n + 1, plain.size()});
    }
}

}  // namespace salvage

namespace {

std::string span(std::size_t first, std::size_t last) {
    if (first == last) {
        return fill(tr("byte %zu"), first);
    }
    return fill(tr("bytes %zu..%zu"), first, last);
}

// The fragments follow the "record N at byte M: " that describe() has already written, so they
// start in lower case and have no full stop.
std::string faultphrase(const BookFault& fault) {
    switch (fault.kind) {
    case BookFault::Kind::onebyte: return tr("a book file of a single byte is not a book");
    case BookFault::Kind::countabove225:
        return fill(tr("it counts %d moves, more than the 225 a board holds"), fault.value);
    case BookFault::Kind::runsintofiller:
        return fill(tr("its %d moves run past the end of its half"), fault.value);
    case BookFault::Kind::badpoint:
        return fill(tr("packed point %d at byte %zu is not a board cell"), fault.value,
                    fault.position);
    case BookFault::Kind::samecell:
        return fill(tr("move %d at byte %zu puts a second stone on a cell the line has used"),
                    fault.move, fault.position);
    case BookFault::Kind::toomanycontinuations:
        // The fault is the first continuation over the limit, hence maxchildren + 1.
        return fill(tr("move %d at byte %zu would be continuation %d of its position"), fault.move,
                    fault.position, core::maxchildren + 1);
    case BookFault::Kind::toomanyrecords:
        return fill(tr("move %d at byte %zu needs a tree node beyond the %d the tables hold"),
                    fault.move, fault.position, core::maxnodes);
    }
    // Reached only by a value that none of the cases names; with no default label, a compiler can
    // warn when a new kind is left out.
    return tr("damaged");
}

std::string disorderphrase(SalvageDrop::Disorder disorder) {
    switch (disorder) {
    case SalvageDrop::Disorder::beginning:
        return tr("its line is a beginning of the line kept before it, which a save never writes");
    case SalvageDrop::Disorder::extension:
        return tr("its line goes on from the end of the line kept before it, which a save never "
                  "writes");
    case SalvageDrop::Disorder::score:
        return tr("a move it shares with the line kept before it has another score there");
    case SalvageDrop::Disorder::branch:
        return tr("its line comes back to a branch the lines kept before it had left, which a "
                  "save never writes");
    }
    return tr("its line is out of order");
}

}  // namespace

std::string describe(const SalvageDrop& drop) {
    std::string text = fill(tr("record %zu at byte %zu: "), drop.record, drop.position);
    switch (drop.kind) {
    case SalvageDrop::Kind::fault: text += faultphrase(drop.fault); break;
    case SalvageDrop::Kind::unmarked:
        text += fill(tr("byte %zu, where it would begin in the score half, is not the 0 that "
                        "marks a record"),
                     drop.at);
        break;
    case SalvageDrop::Kind::unframed:
        text += fill(tr("its count of %d moves leads to byte %zu, where the score half marks no "
                        "record"),
                     drop.count, drop.at);
        break;
    case SalvageDrop::Kind::erased:
        // When the zeroed byte is the record's own first byte, it is the count that was lost;
        // otherwise the zeroed place is named.
        text += drop.at == drop.position ? std::string(tr("its move count is zeroed"))
                                         : fill(tr("the file is zeroed at byte %zu"), drop.at);
        break;
    case SalvageDrop::Kind::cut:
        text += fill(tr("the file ends at byte %zu, inside the record"), drop.at);
        break;
    case SalvageDrop::Kind::disorder: text += disorderphrase(drop.disorder); break;
    case SalvageDrop::Kind::nearby:
        text +=
            tr("read soundly, but it lies just before damaged bytes, which may begin inside it");
        break;
    case SalvageDrop::Kind::unconfirmed:
        // Only two causes are told apart here: any fault kind other than toomanycontinuations gets
        // the tree-node wording.
        text += drop.fault.kind == BookFault::Kind::toomanycontinuations
                    ? fill(tr("as read, the position after its first %d moves has more "
                              "continuations than the %d a save can write, so one of them is "
                              "damage that framed; no other record goes on from there as it does"),
                           drop.fault.move, core::maxchildren)
                    : fill(tr("as read, the book needs more tree nodes than the %d a save can "
                              "write, so some are damage that framed; no other record shares its "
                              "last moves"),
                           core::maxnodes);
        break;
    }
    if (drop.next != 0) {
        text += fill(tr("; reading went on at byte %zu"), drop.next);
    }
    if (drop.kept > 0) {
        text += drop.kept == 1 ? std::string(tr("; its first move kept"))
                               : fill(tr("; its first %d moves kept"), drop.kept);
    }
    // Tested before the comparison with the count, so a record with a count of 0 is not said to
    // have its line in the unsure book. "Not kept" is added only if no first moves were kept
    // either.
    if (drop.unsure == 0) {
        return drop.kept == 0 ? text + tr("; not kept") : text;
    }
    // Comes before the singular form below, so a one-move record with that move unsure is
    // described as a whole line. The wording leaves two places open because salvageinplace()
    // collects lines that may turn out to be vouched for after all.
    if (drop.unsure == drop.count) {
        return text + tr("; its line is in the unsure book or among the lines kept");
    }
    return text + (drop.unsure == 1
                       ? std::string(tr("; its first move is in the unsure book or among the lines kept"))
                       : fill(tr("; its first %d moves are in the unsure book or among the lines kept"), drop.unsure));
}

std::string describe(const SkippedRange& range) {
    std::string text = span(range.first, range.last);
    // Adds the matching stretch of the move half, if there is one: 5..9 with moves 25..29 reads
    // "bytes 5..9 and 25..29". It changes text through the captured reference, so it must run
    // before the reason is appended.
    auto withmoves = [&] {
        if (range.movefirst != 0) {
            text += range.movelast != range.movefirst
                        ? fill(tr(" and %zu..%zu"), range.movefirst, range.movelast)
                        : fill(tr(" and %zu"), range.movefirst);
        }
    };
    switch (range.kind) {
    case SkippedRange::Kind::unframed:
        withmoves();
        return text + tr(": no run of records frames here");
    case SkippedRange::Kind::beyondend:
        return text + tr(": records whose moves lie beyond the end of the file");
    case SkippedRange::Kind::trailing:
        return text + tr(": past the end of the move half, not part of the book");
    case SkippedRange::Kind::unread:
        withmoves();
        return text + tr(": not read, for after a damage nothing here tells a record from chance "
                         "(the half length rests on the records before it)");
    }
    return text;
}

}  // namespace library
