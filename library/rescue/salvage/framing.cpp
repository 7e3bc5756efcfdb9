// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/salvage/framing.h"

namespace library::salvage {

std::optional<SalvageDrop::Disorder> againstprevious(std::span<const std::uint8_t> prevcells,
                                                     std::span<const std::uint8_t> prevscores,
                                                     std::span<const std::uint8_t> cells,
                                                     std::span<const std::uint8_t> scores,
                                                     std::size_t shared) {
    using Disorder = SalvageDrop::Disorder;
    if (shared == cells.size()) {
        return Disorder::beginning;
    }
    if (!prevcells.empty() && shared == prevcells.size()) {
        return Disorder::extension;
    }
    if (!std::equal(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(shared),
                    prevscores.begin())) {
        return Disorder::score;
    }
    return std::nullopt;
}

std::size_t sharedmoves(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    const std::size_t limit = std::min(a.size(), b.size());
    return static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(limit), b.begin()).first -
        a.begin());
}

Chains chainsof(const Halves& h, bool ends) {
    const std::size_t n = h.half();
    const std::size_t end = h.presentend();
    // Records framed in a row from p, counted up to what 16 bits hold (far more than any
    // weighing needs): the table is as long as the half.
    std::vector<std::uint16_t> run(n + 1, 0);
    std::vector<bool> tail(n + 1, false);  // ... and that run ends at the end of the half
    tail[n] = end == n;
    Chains chains;
    for (std::size_t p = end; p-- > 1;) {
        if (!h.mark(p)) {
            continue;
        }
        const Check c = h.check(p);
        if (c.fault != Fault::none || c.count == 0) {
            continue;
        }
        run[p] = 1;
        if (c.next == n) {
            tail[p] = tail[n];
        } else if (c.next < end && run[c.next] > 0) {
            const int after = h.count(c.next);
            const auto line = h.cells(p, c.count);
            const auto next = h.cells(c.next, after);
            if (!againstprevious(line, h.scores(p, c.count), next, h.scores(c.next, after),
                                 sharedmoves(line, next))) {
                run[p] = static_cast<std::uint16_t>(
                    std::min<int>(run[p] + run[c.next], std::numeric_limits<std::uint16_t>::max()));
                tail[p] = tail[c.next];
            }
        }
        chains.anywhere = std::max<int>(chains.anywhere, run[p]);
        if (tail[p] && run[p] >= chains.tail) {
            chains.tail = run[p];
            chains.tailfrom = p;
        }
    }
    chains.head = run[1];
    if (ends) {
        chains.ends = std::move(tail);
    }
    return chains;
}

void erasemiddle(std::span<const std::uint8_t> scrambled, std::size_t n, Erased& erased) {
    if (n < scrambled.size() && scrambled[n - 1] == 0 && scrambled[n] == 0) {
        std::size_t first = n;  // 1-based positions of the stretch
        std::size_t last = n + 1;
        while (first > 1 && scrambled[first - 2] == 0) {
            --first;
        }
        while (last < scrambled.size() && scrambled[last] == 0) {
            ++last;
        }
        erased.add(first, last);
    }
}

}  // namespace library::salvage
