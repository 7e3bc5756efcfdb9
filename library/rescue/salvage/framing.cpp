// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/salvage/framing.h"

namespace library::salvage {

// Judges whether records follow one another, and measures how long they do so under a given half
// length. The order test compares a line with the one before it, and its verdict decides whether
// two framed records join into one run. A line wholly shared is a beginning even when it repeats
// the earlier one, and scores are compared only over the shared moves. A return to a branch left
// earlier is not noticed here, since that takes more than two lines.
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
    return commonbytes(a.data(), b.data(), std::min(a.size(), b.size()));
}

// Walks down from the end of the half, so the run at a record's end is known before the record is
// reached. With records at 1, 5 and 9 in order, the last ending at n, the runs grow 1, 2, 3: head
// is 3, and if the half is present to its end, tail is 3 from place 1.
Chains chainsof(const Halves& h) {
    const std::size_t n = h.half();
    const std::size_t end = h.presentend();
    // For the places just after p, where the record at p can end: the records framed in a row
    // from there, counted up to what 16 bits hold (far more than any weighing needs), and whether
    // that run ends at the end of the half. A slot serves the place it was last written for.
    constexpr std::size_t window = 256;
    static_assert(window > reach);
    struct Slot {
        std::size_t at = 0;
        std::uint16_t run = 0;
        bool tail = false;
    };
    std::array<Slot, window> slots{};
    auto slot = [&](std::size_t q) -> const Slot* {
        const Slot& s = slots[q % window];
        // The slot may still hold a place a multiple of 256 away, so its own position is checked.
        return s.at == q ? &s : nullptr;
    };
    const bool endtail = end == n;
    Chains chains;
    for (std::size_t p = h.lastzero(end); p >= 1; p = h.lastzero(p)) {
        if (!h.mark(p)) {
            continue;
        }
        const Check c = h.check(p);
        if (c.fault != Fault::none || c.count == 0) {
            continue;
        }
        Slot here{p, 1, false};
        if (c.next == n) {
            here.tail = endtail;
        } else if (const Slot* after = c.next < end ? slot(c.next) : nullptr; after != nullptr) {
            const int count = h.count(c.next);
            const auto line = h.cells(p, c.count);
            const auto next = h.cells(c.next, count);
            if (!againstprevious(line, h.scores(p, c.count), next, h.scores(c.next, count),
                                 sharedmoves(line, next))) {
                here.run = static_cast<std::uint16_t>(
                    std::min<int>(1 + after->run, std::numeric_limits<std::uint16_t>::max()));
                here.tail = after->tail;
            }
        }
        slots[p % window] = here;
        chains.anywhere = std::max<int>(chains.anywhere, here.run);
        // On a tie the earlier start wins; otherwise tailfrom would stop moving once the run
        // stands at the 16-bit limit.
        if (here.tail && here.run >= chains.tail) {
            chains.tail = here.run;
            chains.tailfrom = p;
        }
    }
    if (const Slot* first = slot(1)) {
        chains.head = first->run;
    }
    return chains;
}

// `n` must be at least 1. Only a zeroed stretch across the border of the halves is added: with n =
// 1024 and zeros at bytes 1020 to 1030, it grows from 1024 and 1025 to exactly that range.
void erasemiddle(const Scrambled& scrambled, std::size_t n, Erased& erased) {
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
