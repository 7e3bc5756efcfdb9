// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/analysis/book_positions.h"

#include "core/fresh_memory.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace library {

namespace {

constexpr std::uint8_t imageof(int symmetry, int packed) {
    int a = packed % core::boardsize;                        // x
    int b = core::boardsize - 1 - packed / core::boardsize;  // y
    if ((symmetry & 4) != 0) {
        std::swap(a, b);
    }
    if ((symmetry & 1) != 0) {
        a = core::boardsize - 1 - a;
    }
    if ((symmetry & 2) != 0) {
        b = core::boardsize - 1 - b;
    }
    return static_cast<std::uint8_t>(core::boardsize * (core::boardsize - 1 - b) + a);
}

// splitmix64: a fixed stream of well-mixed 64-bit keys from one seed.
constexpr std::uint64_t nextkey(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

struct Tables {
    // keys[colour][cell][s]: the key of a stone of that colour (0 black) on the image of cell
    // under symmetry s, so the 8 keys one move changes sit in one cache line.
    std::array<std::array<std::array<std::uint64_t, symmetries>, cellcount>, 2> keys{};
    std::array<std::array<std::uint8_t, symmetries>, cellcount> images{};
};

constexpr Tables maketables() {
    Tables t;
    std::array<std::array<std::uint64_t, cellcount>, 2> plain{};
    std::uint64_t state = 0x6F70656E696E67ULL;  // the seed never changes: keys are reproducible
    for (auto& colour : plain) {
        for (auto& key : colour) {
            key = nextkey(state);
        }
    }
    for (int cell = 0; cell < cellcount; ++cell) {
        for (int s = 0; s < symmetries; ++s) {
            const std::uint8_t image = imageof(s, cell);
            const auto c = static_cast<std::size_t>(cell);
            const auto k = static_cast<std::size_t>(s);
            t.images[c][k] = image;
            t.keys[0][c][k] = plain[0][image];
            t.keys[1][c][k] = plain[1][image];
        }
    }
    return t;
}

constexpr Tables tables = maketables();

struct Entry {
    std::uint64_t key;
    std::int32_t node;
};

// One walk over the outline in save order with the key and the stones of every symmetry kept up
// to date, one XOR per move each; Count is 1 (the position as it stands) or 8. For every node
// but the root it notes the smallest of its keys and the stones under the symmetry that gives it:
// two nodes whose positions are images of one another get the same key and, unless two of a
// node's own keys collide, the same stones.
template <int Count> void keysof(const Outline& outline, Entry* entries, Stones* images) {
    std::array<std::uint64_t, Count> hash{};
    std::array<Stones, Count> stones{};
    std::array<std::uint8_t, core::maxmoves + 1> path{};
    int depth = 0;
    auto toggle = [&](int d, std::uint8_t cell) {
        const bool black = blackat(d);
        const auto& keys = tables.keys[black ? 0 : 1][cell];
        const auto& image = tables.images[cell];
        for (std::size_t s = 0; s < static_cast<std::size_t>(Count); ++s) {
            hash[s] ^= keys[s];
            stones[s].toggle(black, image[s]);
        }
    };
    for (std::int32_t i = 1; i < outline.size(); ++i) {
        const OutlineNode& node = outline[i];
        for (; depth >= node.depth; --depth) {
            toggle(depth, path[static_cast<std::size_t>(depth)]);
        }
        depth = node.depth;
        path[static_cast<std::size_t>(depth)] = node.cell;
        toggle(depth, node.cell);
        std::size_t best = 0;
        for (std::size_t s = 1; s < static_cast<std::size_t>(Count); ++s) {
            if (hash[s] < hash[best]) {
                best = s;
            }
        }
        entries[i - 1] = {hash[best], i};
        images[static_cast<std::size_t>(i)] = stones[best];
    }
}

// The tables of one search, in one piece of fresh memory (core/fresh_memory.h): the kernel hands
// it out zero and, from 2 MiB on, in huge pages, so a search over the largest book takes a few
// page faults instead of a thousand (which cost more than the search).
class Scratch {
public:
    explicit Scratch(std::size_t bytes) : memory_(core::freshtable<std::byte>(bytes)) {}
    // count zero objects of T, aligned to a cache line; T's value must be all zero bytes.
    template <class T> std::span<T> take(std::size_t count) {
        used_ = (used_ + 63) / 64 * 64;
        T* at = reinterpret_cast<T*>(memory_.get() + used_);
        used_ += count * sizeof(T);
        return {at, count};
    }
    static std::size_t bytesfor(std::size_t count, std::size_t size) { return count * size + 64; }

private:
    core::FreshTable<std::byte> memory_;
    std::size_t used_ = 0;
};

bool images(const Stones& a, const Stones& b) {
    for (int s = 0; s < symmetries; ++s) {
        if (transform(s, a) == b) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint8_t transform(int symmetry, std::uint8_t packed) {
    return tables.images[packed][static_cast<std::size_t>(symmetry)];
}

Stones stonesof(std::span<const std::uint8_t> cells) {
    Stones stones;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        stones.toggle(blackat(static_cast<int>(i) + 1), cells[i]);
    }
    return stones;
}

std::uint64_t hashof(const Stones& stones) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::size_t w = 0; w < stones.black.size(); ++w) {
        for (const std::uint64_t word : {stones.black[w], stones.white[w]}) {
            h = (h ^ word) * 0xff51afd7ed558ccdULL;
            h ^= h >> 33;
        }
    }
    return h;
}

Stones transform(int symmetry, const Stones& stones) {
    Stones image;
    for (const bool black : {true, false}) {
        const auto& words = black ? stones.black : stones.white;
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                const auto cell = static_cast<std::uint8_t>(64 * w + std::countr_zero(bits));
                image.toggle(black, transform(symmetry, cell));
            }
        }
    }
    return image;
}

Transpositions transpositions(const Outline& outline, bool symmetric) {
    Transpositions result;
    const auto n = static_cast<std::size_t>(outline.size());
    if (n < 3) {
        return result;
    }
    const auto bits = static_cast<int>(std::bit_width(n));
    const std::size_t buckets = std::size_t{1} << bits;
    Scratch scratch(Scratch::bytesfor(n, sizeof(Stones)) + 2 * Scratch::bytesfor(n, sizeof(Entry)) +
                    2 * Scratch::bytesfor(buckets + 1, sizeof(std::uint32_t)) +
                    Scratch::bytesfor(n, sizeof(std::int32_t)));
    const std::span<Stones> images = scratch.take<Stones>(n);
    const std::span<Entry> entries = scratch.take<Entry>(n - 1);
    if (symmetric) {
        keysof<symmetries>(outline, entries.data(), images.data());
    } else {
        keysof<1>(outline, entries.data(), images.data());
    }

    // Equal keys side by side: a counting sort on the keys' top bits into about two buckets per
    // node, which keeps save order within a bucket; the rare bucket of several keys is then
    // sorted by key, save order kept among equal ones.
    const std::span<std::uint32_t> bucket = scratch.take<std::uint32_t>(buckets + 1);
    auto bucketof = [&](const Entry& e) { return static_cast<std::size_t>(e.key >> (64 - bits)); };
    for (const Entry& e : entries) {
        ++bucket[bucketof(e) + 1];
    }
    for (std::size_t b = 1; b < bucket.size(); ++b) {
        bucket[b] += bucket[b - 1];
    }
    const std::span<Entry> sorted = scratch.take<Entry>(n - 1);
    const std::span<std::uint32_t> next = scratch.take<std::uint32_t>(buckets);
    std::copy(bucket.begin(), bucket.end() - 1, next.begin());
    for (const Entry& e : entries) {
        sorted[next[bucketof(e)]++] = e;
    }
    // Insertion sort: a bucket holds one key, or the few orders of one position, nearly always.
    for (std::size_t b = 0; b + 1 < bucket.size(); ++b) {
        for (std::size_t i = bucket[b] + 1; i < bucket[b + 1]; ++i) {
            const Entry e = sorted[i];
            std::size_t j = i;
            for (; j > bucket[b] && sorted[j - 1].key > e.key; --j) {
                sorted[j] = sorted[j - 1];
            }
            sorted[j] = e;
        }
    }

    // Each run of equal keys splits into the classes of equal stones; a class of two nodes or
    // more is a group, its nodes in save order as the run has them.
    struct Group {
        std::size_t begin;
        std::size_t size;
    };
    std::vector<Group> groups;
    std::vector<std::int32_t> members;
    // The group whose first node it is, plus one; 0 for none.
    const std::span<std::int32_t> groupat = scratch.take<std::int32_t>(n);
    std::vector<std::size_t> reps;       // per class of the run: its first member
    std::vector<std::uint32_t> classof;  // per member of the run
    auto same = [&](std::int32_t x, std::int32_t y) {
        const Stones& a = images[static_cast<std::size_t>(x)];
        const Stones& b = images[static_cast<std::size_t>(y)];
        // Equal keys whose stones differ: only a collision of keys does that (a position that is
        // its own image gives the same stones under each symmetry that gives its key), and the
        // symmetries themselves decide.
        return a == b || (symmetric && library::images(a, b));
    };
    constexpr std::size_t ahead = 16;  // the stones of nodes further on are fetched meanwhile
    for (std::size_t r = 0; r < sorted.size();) {
        if (r + ahead < sorted.size()) {
            __builtin_prefetch(&images[static_cast<std::size_t>(sorted[r + ahead].node)]);
        }
        std::size_t end = r + 1;
        while (end < sorted.size() && sorted[end].key == sorted[r].key) {
            ++end;
        }
        if (end - r >= 2) {
            reps.clear();
            classof.assign(end - r, 0);
            for (std::size_t m = r; m < end; ++m) {
                std::size_t c = 0;
                while (c < reps.size() && !same(sorted[reps[c]].node, sorted[m].node)) {
                    ++c;
                }
                if (c == reps.size()) {
                    reps.push_back(m);
                }
                classof[m - r] = static_cast<std::uint32_t>(c);
            }
            for (std::size_t c = 0; c < reps.size(); ++c) {
                const std::size_t begin = members.size();
                for (std::size_t m = r; m < end; ++m) {
                    if (classof[m - r] == c) {
                        members.push_back(sorted[m].node);
                    }
                }
                if (members.size() - begin >= 2) {
                    groupat[static_cast<std::size_t>(members[begin])] =
                        static_cast<std::int32_t>(groups.size() + 1);
                    groups.push_back({begin, members.size() - begin});
                } else {
                    members.resize(begin);
                }
            }
        }
        r = end;
    }

    // The groups in the save order of their first nodes.
    result.nodes.reserve(members.size());
    result.starts.reserve(groups.size() + 1);
    for (std::size_t i = 1; i < n; ++i) {
        if (groupat[i] != 0) {
            const Group& g = groups[static_cast<std::size_t>(groupat[i] - 1)];
            const auto first = members.begin() + static_cast<std::ptrdiff_t>(g.begin);
            result.nodes.insert(result.nodes.end(), first,
                                first + static_cast<std::ptrdiff_t>(g.size));
            result.starts.push_back(result.nodes.size());
        }
    }
    return result;
}

std::vector<std::int32_t> findposition(const Outline& outline, const Stones& stones,
                                       bool symmetric) {
    std::vector<Stones> targets{stones};
    for (int s = 1; symmetric && s < symmetries; ++s) {
        const Stones image = transform(s, stones);
        if (std::find(targets.begin(), targets.end(), image) == targets.end()) {
            targets.push_back(image);
        }
    }
    int count = 0;
    for (std::size_t w = 0; w < stones.black.size(); ++w) {
        count += std::popcount(stones.black[w]) + std::popcount(stones.white[w]);
    }
    std::vector<std::int32_t> found;
    if (count == 0) {
        found.push_back(0);  // the empty board
        return found;
    }
    // Per depth, which targets the line so far still fits: a line whose stones all belong to a
    // target, with as many stones as it has, reaches it. A subtree that fits none is skipped.
    std::array<std::uint32_t, core::maxmoves + 1> fits{};
    fits[0] = (std::uint32_t{1} << targets.size()) - 1;
    for (std::int32_t i = 1; i < outline.size();) {
        const OutlineNode& node = outline[i];
        const bool black = blackat(node.depth);
        std::uint32_t mask = 0;
        for (std::size_t t = 0; t < targets.size(); ++t) {
            if ((fits[node.depth - 1u] >> t & 1) != 0 && targets[t].has(black, node.cell)) {
                mask |= std::uint32_t{1} << t;
            }
        }
        if (mask == 0 || node.depth == count) {
            if (mask != 0) {
                found.push_back(i);
            }
            i = node.end;
            continue;
        }
        fits[node.depth] = mask;
        ++i;
    }
    return found;
}

}  // namespace library
