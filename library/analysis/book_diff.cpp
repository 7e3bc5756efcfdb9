// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_diff.h"

#include <array>

namespace library {

std::vector<Difference> difference(const Outline& a, const Outline& b) {
    std::vector<Difference> result;
    // Per depth of the walk, the child of the current A node and of the current B node on each
    // cell (0: none), filled when the pair is entered and cleared when it is left.
    using Table = std::array<std::int32_t, cellcount>;
    std::vector<Table> ina(core::maxmoves + 1);
    std::vector<Table> inb(core::maxmoves + 1);
    struct Frame {
        std::int32_t a;
        std::int32_t b;
        std::int32_t nexta;  // A's child to look at next, 0 when done
        std::int32_t nextb;  // B's child to look at next, once A's are done
    };
    std::vector<Frame> stack;
    stack.reserve(core::maxmoves + 1);
    auto enter = [&](std::int32_t na, std::int32_t nb) {
        const std::size_t d = stack.size();
        for (std::int32_t c = a.firstchild(na); c != 0; c = a.nextsibling(c)) {
            ina[d][a[c].cell] = c;
        }
        for (std::int32_t c = b.firstchild(nb); c != 0; c = b.nextsibling(c)) {
            inb[d][b[c].cell] = c;
        }
        stack.push_back({na, nb, a.firstchild(na), b.firstchild(nb)});
    };
    enter(0, 0);
    while (!stack.empty()) {
        const std::size_t d = stack.size() - 1;
        Frame& f = stack.back();
        if (f.nexta != 0) {
            const std::int32_t ca = f.nexta;
            f.nexta = a.nextsibling(ca);
            const std::int32_t cb = inb[d][a[ca].cell];
            if (cb == 0) {
                result.push_back({Difference::Kind::onlya, ca, 0});
                continue;
            }
            if (a[ca].score != b[cb].score) {
                result.push_back({Difference::Kind::rescored, ca, cb});
            }
            enter(ca, cb);  // f is not used past this point
            continue;
        }
        if (f.nextb != 0) {
            const std::int32_t cb = f.nextb;
            f.nextb = b.nextsibling(cb);
            if (ina[d][b[cb].cell] == 0) {
                result.push_back({Difference::Kind::onlyb, 0, cb});
            }
            continue;
        }
        for (std::int32_t c = a.firstchild(f.a); c != 0; c = a.nextsibling(c)) {
            ina[d][a[c].cell] = 0;
        }
        for (std::int32_t c = b.firstchild(f.b); c != 0; c = b.nextsibling(c)) {
            inb[d][b[c].cell] = 0;
        }
        stack.pop_back();
    }
    return result;
}

}  // namespace library
