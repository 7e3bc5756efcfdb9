// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/book_salvage.h"

#include "library/disk/words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace library {

namespace {

constexpr int maxcount = core::maxmoves;
// The farthest the next record can begin after a record at p: p + 226.
constexpr std::size_t reach = core::maxmoves + 1;
// Zero bytes in a row that are taken as a zeroed stretch of the file. A book's own byte scrambles
// to zero only where it equals its key (its position mod 256), so a long run of them needs a run
// of bytes that count up with their positions, which books hardly ever hold.
constexpr std::size_t zerorun = 8;

// How much agreement settles what, measured on damaged random books of many shapes
// (tests/library/book_salvage_damage_test.cpp; DESIGN.md has the figures):
// records framed in a row from the first that settle a half length other than half the length,
constexpr int settling = 3;
// ... and that settle half the length, when no other half length frames more,
constexpr int lengthsettling = 2;
// records framed in a row anywhere that settle half the length when both filler bytes read 0,
constexpr int fillersettling = 4;
// records framed in a row that a place to resume reading at must begin,
constexpr int resuming = 3;
// records framed just before a damage that are dropped with it: a damage can leave the record
// it begins in framed, and the next record or two framed by chance, before anything fails,
constexpr std::size_t margin = 3;
// and records followed from every place to resume at, to find where their chains meet.
constexpr int horizon = 32;
// Records followed from the start for each candidate half length in the first pass.
constexpr int followed = 64;
// Score-half bytes from the start in which a half length's bytes read askew are measured.
constexpr std::size_t askewspan = 2048;
// ... and the record starts looked at for each of the 256 ways of reading them askew.
constexpr int askewmarks = 16;

// Each byte's key is its position within its half, mod 256.
std::uint8_t key(std::size_t positioninhalf) {
    return static_cast<std::uint8_t>(positioninhalf & 0xFF);
}

// The zeroed stretches of a file, one bit per byte.
class Erased {
public:
    explicit Erased(std::span<const std::uint8_t> file) : size_(file.size()) {
        const std::uint8_t* const begin = file.data();
        const std::uint8_t* const end = begin + file.size();
        const std::uint8_t* at = begin;
        while (at != end) {
            at = static_cast<const std::uint8_t*>(
                std::memchr(at, 0, static_cast<std::size_t>(end - at)));
            if (at == nullptr) {
                break;
            }
            const std::uint8_t* stop = at;
            while (stop != end && *stop == 0) {
                ++stop;
            }
            if (static_cast<std::size_t>(stop - at) >= zerorun) {
                add(static_cast<std::size_t>(at - begin) + 1,
                    static_cast<std::size_t>(stop - begin));
            }
            at = stop;
        }
    }

    // Takes first..last (1-based, inclusive) as zeroed.
    void add(std::size_t first, std::size_t last) {
        if (bits_.empty()) {
            bits_.assign(size_ / 64 + 1, 0);
        }
        for (std::size_t i = first; i <= last; ++i) {
            bits_[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }

    [[nodiscard]] bool any() const { return !bits_.empty(); }
    // Whether the byte at the 1-based position lies in a zeroed stretch.
    [[nodiscard]] bool at(std::size_t position) const {
        return position / 64 < bits_.size() && ((bits_[position / 64] >> (position % 64)) & 1) != 0;
    }
    // The first zeroed position in first..last, or 0.
    [[nodiscard]] std::size_t firstin(std::size_t first, std::size_t last) const {
        last = std::min(last, bits_.size() * 64 - (bits_.empty() ? 0 : 1));
        if (bits_.empty() || first > last) {
            return 0;
        }
        for (std::size_t i = first; i <= last;) {
            const std::uint64_t word = bits_[i / 64] >> (i % 64);
            if (word != 0) {
                const std::size_t found = i + static_cast<std::size_t>(std::countr_zero(word));
                return found <= last ? found : 0;
            }
            i = (i / 64 + 1) * 64;
        }
        return 0;
    }

private:
    std::size_t size_;
    std::vector<std::uint64_t> bits_;
};

// How a line stands to the line before it in the order a save writes lines: every line ends at a
// leaf, so neither is a beginning of the other, and the moves they share are the same nodes, with
// the same scores.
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

// The lines kept so far, in the order a save writes them (depth first, each position's
// continuations one after another): the last line's moves and scores, and for each position on
// it the cells of the continuations already written. A line read from damaged bytes seldom fits
// that order; a record kept after a stretch that was not read still does, for a save writes the
// lines on either side of it in the same order.
class Order {
public:
    [[nodiscard]] std::optional<SalvageDrop::Disorder>
    follows(std::span<const std::uint8_t> cells, std::span<const std::uint8_t> scores) const {
        const std::size_t s = sharedmoves(cells, {path_.data(), depth_});
        if (auto wrong = againstprevious({path_.data(), depth_}, {scores_.data(), depth_}, cells,
                                         scores, s)) {
            return wrong;
        }
        if (has(s, cells[s])) {
            return SalvageDrop::Disorder::branch;
        }
        return std::nullopt;
    }

    // Adds a line that follows.
    void add(std::span<const std::uint8_t> cells, std::span<const std::uint8_t> scores) {
        const std::size_t s = sharedmoves(cells, {path_.data(), depth_});
        set(s, cells[s]);
        for (std::size_t d = s + 1; d < cells.size(); ++d) {
            children_[d] = {};
            set(d, cells[d]);
        }
        std::copy(cells.begin() + static_cast<std::ptrdiff_t>(s), cells.end(),
                  path_.begin() + static_cast<std::ptrdiff_t>(s));
        std::copy(scores.begin() + static_cast<std::ptrdiff_t>(s), scores.end(),
                  scores_.begin() + static_cast<std::ptrdiff_t>(s));
        depth_ = cells.size();
    }

    // How many first moves a line shares with the last line.
    [[nodiscard]] std::size_t shares(std::span<const std::uint8_t> cells) const {
        return sharedmoves(cells, {path_.data(), depth_});
    }

    // Becomes `other`, copying only what a later look can read.
    void assign(const Order& other) {
        depth_ = std::min(other.depth_, path_.size());  // a line holds at most 225 moves
        std::copy_n(other.children_.begin(), depth_ + 1, children_.begin());
        std::copy_n(other.path_.begin(), depth_, path_.begin());
        std::copy_n(other.scores_.begin(), depth_, scores_.begin());
    }

private:
    using Cells = std::array<std::uint64_t, 4>;

    [[nodiscard]] bool has(std::size_t d, std::uint8_t cell) const {
        return (children_[d][cell / 64] & (std::uint64_t{1} << (cell % 64))) != 0;
    }
    void set(std::size_t d, std::uint8_t cell) {
        children_[d][cell / 64] |= std::uint64_t{1} << (cell % 64);
    }

    std::array<Cells, core::maxmoves + 1> children_{};  // per depth: the cells of its children
    std::array<std::uint8_t, core::maxmoves> path_{};
    std::array<std::uint8_t, core::maxmoves> scores_{};
    std::size_t depth_ = 0;
};

// Weighing candidate half lengths against the scrambled bytes, without descrambling the file for
// each. For a candidate N the score half reads as always (key = position mod 256) and the move half
// with key (position - N) mod 256; the chain of records from position 1 is followed while each one
// frames (marked with 0, its count within the half and leading to the end of the half or to the
// next 0, its moves distinct board cells, nothing zeroed) and follows the record before it as a
// save writes lines. A wrong N reads its counts from the wrong bytes and loses the chain within a
// record or two, so weighing every candidate costs little more than a pass over the file; a budget
// bounds the work on files where many chains run long.
class Candidates {
public:
    Candidates(std::span<const std::uint8_t> file, const Erased& erased)
        : file_(file), erased_(erased), budget_(64 * file.size() + 65536) {}

    struct Evidence {
        int records = 0;      // framed in a row from position 1 (at most the cap asked for)
        bool full = false;    // the chain reached the end of the half
        std::size_t end = 1;  // where the chain stopped: the first record start not framed
        // The chain's move-half bytes (counts and cells) that read 0 as the score half reads
        // their positions: a chain of score-half bytes read against the score half itself
        // (its record starts and its 0 scores taken for moves) has many; a move half, about one
        // byte in 256.
        int mirrored = 0;
        bool alike = true;  // every record of the chain has as many moves as the first
    };

    // The chain of records from `start` (a record's first byte) for the half length n; with a
    // skew, the move half is read that many bytes further on with its keys right (record q's
    // count is move byte q + skew), as a book's bytes read askew pair one record's scores with
    // another's moves.
    Evidence prefix(std::size_t n, int cap, std::size_t start = 1, std::size_t skew = 0) {
        Evidence e;
        const std::size_t length = file_.size();
        std::size_t q = start;
        std::size_t prevlength = 0;
        std::size_t firstmoves = 0;
        int parity = 0;  // which of the two buffers holds the previous record
        while (e.records < cap) {
            ++work_;
            if (q == n) {
                e.full = true;
                break;
            }
            const std::size_t countpos = n + q + skew;
            if (countpos > length || erased_.at(countpos) || !scoremark(q)) {
                break;
            }
            const int count = file_[countpos - 1] ^ key(q + skew);
            const auto moves = static_cast<std::size_t>(count);
            if (count == 0 || count > maxcount || q + moves >= n) {
                break;
            }
            const std::size_t next = q + moves + 1;
            if ((next != n && !scoremark(next)) || countpos + moves > length) {
                break;
            }
            if (++stamp_ == 0) {
                seen_.fill(0);
                stamp_ = 1;
            }
            auto& cells = cells_[static_cast<std::size_t>(parity)];
            auto& scores = scores_[static_cast<std::size_t>(parity)];
            bool sound = true;
            for (std::size_t i = 1; i <= moves; ++i) {
                const std::size_t pos = countpos + i;
                const auto cell = static_cast<std::uint8_t>(file_[pos - 1] ^ key(q + i + skew));
                if (cell >= cellcount || erased_.at(pos) || erased_.at(q + i) ||
                    seen_[cell] == stamp_) {
                    sound = false;
                    break;
                }
                seen_[cell] = stamp_;
                cells[i - 1] = cell;
                scores[i - 1] = static_cast<std::uint8_t>(file_[q + i - 1] ^ key(q + i));
            }
            work_ += moves;
            if (!sound) {
                break;
            }
            const std::span<const std::uint8_t> line{cells.data(), moves};
            if (e.records > 0) {
                const auto& pc = cells_[static_cast<std::size_t>(1 - parity)];
                const auto& ps = scores_[static_cast<std::size_t>(1 - parity)];
                const std::span<const std::uint8_t> prev{pc.data(), prevlength};
                if (againstprevious(prev, {ps.data(), prevlength}, line, {scores.data(), moves},
                                    sharedmoves(line, prev))) {
                    break;
                }
            }
            if (e.records > 0 && moves != firstmoves) {
                e.alike = false;
            }
            firstmoves = e.records == 0 ? moves : firstmoves;
            ++e.records;
            for (std::size_t i = 0; i <= moves; ++i) {
                e.mirrored += (file_[countpos + i - 1] ^ key(countpos + i)) == 0 ? 1 : 0;
            }
            prevlength = moves;
            parity = 1 - parity;
            q = next;
        }
        e.end = q;
        return e;
    }

    // Whether the score half past the chain still reads like one for the half length n: no
    // zeroed stretch in it, and no stretch of it longer than a record can be (226 bytes) without
    // a 0 that could begin a record, read as it lies (a cut, or damage in the move
    // half), or keyed for bytes put in or taken out before it (the file's length says how many:
    // taken out, the whole stretch is keyed so; put in, the bytes put in begin right after the
    // chain, within a record of it, and the rest past them is keyed so). A half length that
    // reads move-half bytes or bytes put in as its score half fails.
    [[nodiscard]] bool scorelike(std::size_t n, const Evidence& e) const {
        const std::size_t length = file_.size();
        const std::size_t last = std::min(n - 1, length);
        if (e.end <= 1 || e.end > last) {
            return true;
        }
        // The first position from `first` on where a stretch of `reach` + 1 positions up to
        // `last` holds no 0 with each byte keyed `shift` places back; 0 when there is none.
        auto gap = [&](std::size_t first, std::ptrdiff_t shift) -> std::size_t {
            std::size_t run = 0;
            for (std::size_t p = first; p <= last; ++p) {
                const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) - shift);
                const bool zero = (file_[p - 1] ^ key(at)) == 0;
                run = zero ? 0 : run + 1;
                if (run > reach) {
                    return p - reach;
                }
            }
            return 0;
        };
        // A zeroed stretch keeps the file's length: a half length that takes one for bytes put
        // in (or lost past a cut) is not the book's.
        if (erased_.firstin(e.end, last) != 0) {
            return false;
        }
        const std::size_t asis = gap(e.end, 0);
        if (asis == 0) {
            return true;
        }
        const auto shift = static_cast<std::ptrdiff_t>(2 * n) - static_cast<std::ptrdiff_t>(length);
        if (shift < 0) {
            return gap(e.end, shift) == 0;
        }
        return shift > 0 && asis <= e.end + reach &&
               gap(e.end + static_cast<std::size_t>(shift), shift) == 0;
    }

    // The share of the file's first half that reads 0 as the score half does: how likely a
    // 0 is by chance where a record or a filler byte would begin (at least one in 256).
    [[nodiscard]] double zeros() const {
        const std::size_t half = file_.size() / 2;
        std::size_t count = 0;
        for (std::size_t p = 1; p <= half; ++p) {
            count += (file_[p - 1] ^ key(p)) == 0 ? 1 : 0;
        }
        return std::max(half == 0 ? 1.0 : double(count) / double(half), 1.0 / 256);
    }

    // Filler bytes of the half length that read 0, as a save writes them.
    [[nodiscard]] int fillers(std::size_t n) const {
        auto zero = [&](std::size_t pos) {
            return pos <= file_.size() && (file_[pos - 1] ^ key(n)) == 0;
        };
        return (zero(n) ? 1 : 0) + (zero(2 * n) ? 1 : 0);
    }

    struct Weighed {
        std::size_t half = 0;
        Evidence evidence;
    };
    // How readily a wrong half length frames records from the start: the chance of a first
    // record, and of each one more once one has framed (much likelier: a half length that lines
    // up with the book's bytes once tends to for a while).
    struct Chance {
        double first = 0.5;
        double more = 0.5;
        // The same for the book's own bytes read askew with the keys right (see askew()), which
        // one wrong half length in 256 does; 0 when not measured.
        double askewfirst = 0;
        double askewmore = 0;
    };
    // How readily the bytes of the half length n frame records when read askew with the keys
    // right: one wrong half length in 256 reads the book's move half so, a multiple of 256
    // bytes off, pairing one record's scores with another's counts and moves. The wrong half
    // lengths the survey weighs mostly read it with the wrong keys, and a book of short records
    // whose scores are mostly 0 or a few values frames read askew far more readily than that.
    // Measured on this file, into `chance`: the move half of n read 1 to 256 bytes further on,
    // the keys following, each from `askewmarks` record starts its score half marks, the first
    // ones from a place of its own within the first `askewspan` bytes: how often a record frames
    // there, and how often the next one does too.
    void askew(std::size_t n, Chance& chance) {
        double marks = 0;
        double framed = 0;
        double more = 0;
        double stopped = 0;
        const std::size_t last = std::min(n - 1, askewspan);
        for (std::size_t skew = 1; skew <= 256 && n + 1 + skew <= file_.size(); ++skew) {
            int looked = 0;
            for (std::size_t q = 1 + (skew - 1) * last / 256;
                 looked < askewmarks && q <= last && n + q + skew <= file_.size(); ++q) {
                if (!scoremark(q)) {
                    continue;
                }
                ++looked;
                const Evidence e = prefix(n, 2, q, skew);
                marks += 1;
                if (e.records > 0) {
                    framed += 1;
                    // A chain that reaches the end of the half or of the file did not fail.
                    if (e.records > 1) {
                        more += 1;
                    } else if (!e.full && n + e.end + skew <= file_.size()) {
                        stopped += 1;
                    }
                }
            }
        }
        chance.askewfirst = (framed + 1) / (marks + 2);
        chance.askewmore = (more + 1) / (more + stopped + 2);
    }

    struct Survey {
        std::vector<Weighed> top;  // the longest chains, longest first, ties in the order weighed
        std::size_t weighed = 0;   // candidates weighed
        Chance chance;
    };

    // Every candidate's chain from the start, weighed from half the length outwards (of two as
    // near, the shorter first) until the budget is spent; chains are followed `followed`
    // records far, and those that get that far to their ends. The chains of the wrong half
    // lengths measure how readily this file's bytes frame records by chance (every chain but
    // the two longest, which may be the book's). With no 0 at position 1, no chain can begin
    // there; the chains from the first mark serve the measure.
    Survey survey() {
        Survey s;
        const std::size_t length = file_.size();
        std::size_t start = 1;
        while (start < length && !scoremark(start)) {
            ++start;
        }
        if (length < 2 || start >= length) {
            return s;
        }
        constexpr std::size_t keep = 8;
        std::vector<std::pair<Weighed, bool>> top;  // with whether the chain failed
        auto weigh = [&](std::size_t n) {
            if (n == 0 || n >= length) {
                return;
            }
            ++s.weighed;
            ++work_;
            // Most half lengths fail at their first count: looked at before anything else.
            const std::size_t countpos = n + start;
            if (countpos > length || erased_.at(countpos)) {
                return;
            }
            const auto first = static_cast<std::size_t>(file_[countpos - 1] ^ key(start));
            if (first == 0 || first > static_cast<std::size_t>(maxcount) || start + first >= n ||
                (start + first + 1 != n && !scoremark(start + first + 1))) {
                return;
            }
            Evidence e = prefix(n, followed, start);
            if (e.records == followed) {
                e = prefix(n, std::numeric_limits<int>::max(), start);
            }
            const bool failed = !e.full && e.records < followed;
            tally(e, failed, 1);
            // At most two of a class of half lengths (N mod 256, which misread alike) are kept:
            // a book of records all alike frames every one of a class as far.
            const auto sameclass = std::count_if(top.begin(), top.end(), [&](const auto& w) {
                return w.first.half % 256 == n % 256 && w.first.evidence.records >= e.records;
            });
            auto at = std::find_if(top.begin(), top.end(), [&](const auto& w) {
                return e.records > w.first.evidence.records;
            });
            if (sameclass < 2 && (at != top.end() || top.size() < keep)) {
                top.insert(at, {{n, e}, failed});
                if (top.size() > keep) {
                    top.pop_back();
                }
            }
        };
        for (std::size_t t = 0; t < length && work_ < budget_; ++t) {
            if ((length - t) % 2 == 0) {  // 2N = length - t and 2N = length + t
                weigh((length - t) / 2);
                if (t != 0) {
                    weigh((length + t) / 2);
                }
            }
        }
        for (std::size_t i = 0; i < std::min<std::size_t>(2, top.size()); ++i) {
            tally(top[i].first.evidence, top[i].second, -1);
        }
        s.chance.first =
            (framed_ + 1) / (double(s.weighed) - std::min<double>(2, double(top.size())) + 2);
        s.chance.more = (more_ + 1) / (more_ + stopped_ + 2);
        if (start == 1) {
            for (const auto& [w, failed] : top) {
                if (w.evidence.records > 0) {
                    s.top.push_back(w);
                }
            }
        }
        return s;
    }

private:
    [[nodiscard]] bool scoremark(std::size_t p) const {
        return (file_[p - 1] ^ key(p)) == 0 && !erased_.at(p);
    }

    void tally(const Evidence& e, bool failed, double sign) {
        if (e.records > 0) {
            framed_ += sign;
            more_ += sign * (e.records - 1);
            stopped_ += failed ? sign : 0;
        }
    }

    double framed_ = 0;   // chains of at least one record
    double more_ = 0;     // records after the first
    double stopped_ = 0;  // chains of at least one record that failed

    std::span<const std::uint8_t> file_;
    const Erased& erased_;
    std::array<std::uint32_t, cellcount> seen_{};
    std::uint32_t stamp_ = 0;
    std::array<std::array<std::uint8_t, core::maxmoves>, 2> cells_{};
    std::array<std::array<std::uint8_t, core::maxmoves>, 2> scores_{};
    std::size_t work_ = 0;
    std::size_t budget_;
};

// Why a record cannot be read where it stands.
enum class Fault {
    none,
    unmarked,  // no 0 in the score half at its first byte
    erased,    // its first byte or its count is zeroed
    above225,  // its count is above 225
    pasthalf,  // its count runs past the end of its half
    unframed,  // its count leads to a byte the score half does not mark
    moves,     // a move is no board cell, repeats a cell, lies past the end of the file or in a
               // zeroed stretch (its score too)
};

struct Check {
    Fault fault = Fault::none;
    int count = 0;
    std::size_t next = 0;  // where the record ends, when its count could be used
    int sound = 0;         // its first moves that are sound, for Fault::moves
};

// Where a reading finds each record's bytes: records stand at positions q (1 ≤ q < end) of the
// score half; record q's score bytes lie at file positions q + scoreshift on and its count and
// moves at movebase + q on, each byte keyed by its place in its half (q, or the move's offset),
// as the save scrambled them. A file read as it lies has shift 0 and move base N; the rest of a
// file after bytes put in or taken out is read with the score or the move half moved by as many.
struct Layout {
    std::size_t end = 0;  // N: the end of the score half, where the last record ends
    std::ptrdiff_t scoreshift = 0;
    std::size_t movebase = 0;

    static Layout plain(std::size_t n) { return {n, 0, n}; }
};

// The file descrambled for one layout, with what the walk asks of its bytes. Positions p of records
// are score-half positions (1 ≤ p < end).
class Halves {
public:
    Halves(std::span<const std::uint8_t> file, const Layout& layout, const Erased& erased)
        : n_(layout.end), shift_(layout.scoreshift), base_(layout.movebase), length_(file.size()),
          erased_(erased), score_(n_ + 1, 0xFF), move_(n_ + 2, 0xFF),
          last_(file.empty() ? 0 : file.back()) {
        // Record positions q whose score byte is in the file: q + shift in 1..length.
        const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(1, 1 - shift_);
        const std::ptrdiff_t hi = std::min<std::ptrdiff_t>(
            static_cast<std::ptrdiff_t>(n_), static_cast<std::ptrdiff_t>(length_) - shift_);
        if (lo <= hi) {
            const auto first = static_cast<std::size_t>(lo);
            descramble(file.data() + static_cast<std::size_t>(lo + shift_ - 1),
                       score_.data() + first, static_cast<std::size_t>(hi - lo + 1), first);
        }
        moves_ = base_ < length_ ? std::min(n_, length_ - base_) : 0;
        if (moves_ > 0) {
            descramble(file.data() + base_, move_.data() + 1, moves_, 1);
        }
        // run_[j]: how many bytes from move-half position j on are distinct board cells that are
        // in the file and not zeroed; 0 past the end.
        run_.assign(moves_ + 2, 0);
        std::array<std::size_t, 256> nextsame;
        nextsame.fill(std::numeric_limits<std::size_t>::max());
        const bool zeroed = erased_.any();
        for (std::size_t j = moves_; j >= 1; --j) {
            const std::uint8_t cell = move_[j];
            if (cell >= cellcount || (zeroed && erased_.at(movepos(j)))) {
                continue;
            }
            const std::size_t same = nextsame[cell] == std::numeric_limits<std::size_t>::max()
                                         ? std::numeric_limits<std::size_t>::max()
                                         : nextsame[cell] - j;
            run_[j] =
                static_cast<std::uint8_t>(std::min({static_cast<std::size_t>(run_[j + 1]) + 1, same,
                                                    static_cast<std::size_t>(cellcount)}));
            nextsame[cell] = j;
        }
    }

    [[nodiscard]] std::size_t half() const { return n_; }
    [[nodiscard]] std::size_t length() const { return length_; }
    [[nodiscard]] Layout layout() const { return {n_, shift_, base_}; }
    // File positions of record q's first byte in the score half and of move byte j.
    [[nodiscard]] std::size_t scorepos(std::size_t q) const {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(q) + shift_);
    }
    [[nodiscard]] std::size_t movepos(std::size_t j) const { return base_ + j; }
    [[nodiscard]] bool erasedscore(std::size_t q) const {
        return static_cast<std::ptrdiff_t>(q) + shift_ >= 1 && erased_.at(scorepos(q));
    }
    [[nodiscard]] bool erasedmove(std::size_t j) const { return erased_.at(movepos(j)); }
    [[nodiscard]] std::uint8_t move(std::size_t j) const { return move_[j]; }
    // Whether two bytes in a row lie zeroed in the file (as it lies) among records first..last,
    // in either half.
    [[nodiscard]] bool zeroedbytes(std::size_t first, std::size_t last) const {
        last = std::min(last, n_ - 1);
        bool score = false;
        bool move = false;
        for (std::size_t q = first; q <= last; ++q) {
            const bool s = score_[q] == key(q) && static_cast<std::ptrdiff_t>(q) + shift_ >= 1;
            const bool m = q <= moves_ && move_[q] == key(q);
            if ((s && score) || (m && move)) {
                return true;
            }
            score = s;
            move = m;
        }
        return false;
    }
    // Whether both halves end as a save ends them, fillers reading 0 (see Walk::run).
    [[nodiscard]] bool endsclean() const {
        if (score_[n_] != 0 || erasedscore(n_) || movepos(n_) > length_) {
            return false;
        }
        return movepos(n_) == length_ || (move_[n_] == 0 && (last_ ^ key(n_)) != 0);
    }
    // The first position p from which no record's count is in the file (or the end of the half).
    [[nodiscard]] std::size_t presentend() const { return std::min(n_, moves_ + 1); }

    // The score half marks a record start at p.
    [[nodiscard]] bool mark(std::size_t p) const {
        return p < n_ && score_[p] == 0 && !erasedscore(p);
    }
    // A record at p would end where the next one begins, or at the end of the half.
    [[nodiscard]] bool landed(std::size_t p) const { return p == n_ || mark(p); }
    // The count byte of a record at p is in the file.
    [[nodiscard]] bool present(std::size_t p) const { return p <= moves_; }
    [[nodiscard]] int count(std::size_t p) const { return move_[p]; }
    [[nodiscard]] std::span<const std::uint8_t> cells(std::size_t p, int count) const {
        return {move_.data() + p + 1, static_cast<std::size_t>(count)};
    }
    [[nodiscard]] std::span<const std::uint8_t> scores(std::size_t p, int count) const {
        return {score_.data() + p + 1, static_cast<std::size_t>(count)};
    }

    // The first moves of a record at p, up to `moves`, that are in the file, board cells,
    // distinct, and whose bytes in both halves are not zeroed.
    [[nodiscard]] int sound(std::size_t p, std::size_t moves) const {
        const std::size_t j = p + 1;
        std::size_t run = std::min(moves, j < run_.size() ? run_[j] : std::size_t{0});
        if (run > 0) {
            if (const std::size_t lost = erased_.firstin(scorepos(p + 1), scorepos(p + run))) {
                run = lost - scorepos(p + 1);
            }
        }
        return static_cast<int>(run);
    }

    // Whether the record at p (whose count byte is in the file) frames and reads soundly.
    [[nodiscard]] Check check(std::size_t p) const {
        Check c;
        if (!mark(p)) {
            c.fault = p < n_ && erasedscore(p) ? Fault::erased : Fault::unmarked;
            return c;
        }
        if (erasedmove(p)) {
            c.fault = Fault::erased;
            return c;
        }
        c.count = count(p);
        const auto moves = static_cast<std::size_t>(c.count);
        if (c.count > maxcount) {
            c.fault = Fault::above225;
            return c;
        }
        if (p + moves >= n_) {
            c.fault = Fault::pasthalf;
            return c;
        }
        c.next = p + moves + 1;
        if (!landed(c.next)) {
            c.fault = Fault::unframed;
            return c;
        }
        c.sound = sound(p, moves);
        if (c.sound != c.count) {
            c.fault = Fault::moves;
        }
        return c;
    }

private:
    // to[i] = from[i] ^ key(firstkey + i), for count bytes.
    static void descramble(const std::uint8_t* from, std::uint8_t* to, std::size_t count,
                           std::size_t firstkey) {
        std::array<std::uint8_t, 512> keys;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            keys[i] = key(firstkey + i);
        }
        std::size_t i = 0;
        for (; i + 256 <= count; i += 256) {
            for (std::size_t j = 0; j < 256; ++j) {
                to[i + j] = from[i + j] ^ keys[j];
            }
        }
        for (std::size_t j = 0; i < count; ++i, ++j) {
            to[i] = from[i] ^ keys[j];
        }
    }

    std::size_t n_;
    std::ptrdiff_t shift_;
    std::size_t base_;
    std::size_t length_;
    const Erased& erased_;
    std::vector<std::uint8_t> score_;  // by record position, 1..n_; 0xFF where not in the file
    std::vector<std::uint8_t> move_;   // by move-half offset, 1..moves_
    std::size_t moves_ = 0;            // move-half bytes in the file
    std::uint8_t last_;                // the file's last byte, as it lies
    std::vector<std::uint8_t> run_;
};

// A layout read straight from the scrambled bytes, for judgments that need a few records of it
// (a chain from the start, or back from the end of the half) rather than all of them.
class Peek {
public:
    Peek(std::span<const std::uint8_t> file, const Layout& layout, const Erased& erased)
        : file_(file), l_(layout), erased_(erased) {}

    struct Record {
        std::size_t next = 0;
        std::size_t count = 0;
        std::array<std::uint8_t, core::maxmoves> cells{};
        std::array<std::uint8_t, core::maxmoves> scores{};
        [[nodiscard]] std::span<const std::uint8_t> line() const { return {cells.data(), count}; }
        [[nodiscard]] std::span<const std::uint8_t> scored() const {
            return {scores.data(), count};
        }
    };

    // Whether the score half marks a record start at q.
    [[nodiscard]] bool mark(std::size_t q) const {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(q) + l_.scoreshift;
        return q < l_.end && at >= 1 && static_cast<std::size_t>(at) <= file_.size() &&
               (file_[static_cast<std::size_t>(at) - 1] ^ key(q)) == 0 &&
               !erased_.at(static_cast<std::size_t>(at));
    }
    // Whether the record at q frames and reads soundly (as Halves::check), into r.
    bool frames(std::size_t q, Record& r) {
        const std::size_t countpos = l_.movebase + q;
        if (!mark(q) || countpos > file_.size() || erased_.at(countpos)) {
            return false;
        }
        r.count = file_[countpos - 1] ^ key(q);
        r.next = q + r.count + 1;
        if (r.count == 0 || r.count > static_cast<std::size_t>(maxcount) || r.next > l_.end ||
            (r.next != l_.end && !mark(r.next)) || countpos + r.count > file_.size()) {
            return false;
        }
        if (++stamp_ == 0) {
            seen_.fill(0);
            stamp_ = 1;
        }
        const auto scorebase =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(q) + l_.scoreshift);
        for (std::size_t i = 1; i <= r.count; ++i) {
            const auto cell = static_cast<std::uint8_t>(file_[countpos + i - 1] ^ key(q + i));
            if (cell >= cellcount || seen_[cell] == stamp_ || erased_.at(countpos + i) ||
                erased_.at(scorebase + i)) {
                return false;
            }
            seen_[cell] = stamp_;
            r.cells[i - 1] = cell;
            r.scores[i - 1] = static_cast<std::uint8_t>(file_[scorebase + i - 1] ^ key(q + i));
        }
        return true;
    }

    // The records framed in a row from the start, each following the one before it; where the
    // chain stopped.
    std::size_t head() {
        std::size_t at = 1;
        Record a;
        Record b;
        Record* prev = nullptr;
        Record* cur = &a;
        while (at < l_.end && frames(at, *cur)) {
            if (prev != nullptr &&
                againstprevious(prev->line(), prev->scored(), cur->line(), cur->scored(),
                                sharedmoves(cur->line(), prev->line()))) {
                break;
            }
            at = cur->next;
            prev = cur;
            cur = cur == &a ? &b : &a;
        }
        return at;
    }

    // The longest chain (at most `cap` records) that ends exactly at the end of the half, each
    // record following the one before it; every way back is tried, within a budget of work.
    // Returns its records; `first` gets its first record.
    int tail(int cap, std::size_t& first) {
        cap_ = cap;
        steps_ = 0;
        best_ = 0;
        first_ = l_.end;
        if (later_.size() < static_cast<std::size_t>(cap) + 1) {
            later_.resize(static_cast<std::size_t>(cap) + 1);
        }
        back(l_.end, 0);
        first = first_;
        return best_;
    }

private:
    void back(std::size_t at, int depth) {
        if (depth > best_) {
            best_ = depth;
            first_ = at;
        }
        if (depth >= cap_ || steps_ > 64 * static_cast<std::size_t>(cap_) + 4096) {
            return;
        }
        const std::size_t from = at > reach ? at - reach : 1;
        for (std::size_t p = at; p-- > from;) {
            ++steps_;
            const std::size_t countpos = l_.movebase + p;
            if (countpos > file_.size() || (file_[countpos - 1] ^ key(p)) != at - p - 1) {
                continue;
            }
            Record& r = later_[static_cast<std::size_t>(depth)];
            if (!frames(p, r)) {
                continue;
            }
            steps_ += r.count;
            if (depth > 0) {
                const Record& after = later_[static_cast<std::size_t>(depth) - 1];
                if (againstprevious(r.line(), r.scored(), after.line(), after.scored(),
                                    sharedmoves(after.line(), r.line()))) {
                    continue;
                }
            }
            back(p, depth + 1);
        }
    }

    std::span<const std::uint8_t> file_;
    Layout l_;
    const Erased& erased_;
    std::array<std::uint32_t, cellcount> seen_{};
    std::uint32_t stamp_ = 0;
    int cap_ = 0;
    std::size_t steps_ = 0;
    int best_ = 0;
    std::size_t first_ = 0;
    std::vector<Record> later_;  // the records of the chain being followed back, last first
};

// Chains of records that frame, each following the one before it as a save writes lines: the
// longest one that ends exactly at the end of the half, and the longest anywhere. They bear out
// half the length when the first records are the damage.
struct Chains {
    int tail = 0;
    std::size_t tailfrom = 0;  // the first record of that chain
    int anywhere = 0;
};

Chains chainsof(const Halves& h) {
    const std::size_t n = h.half();
    const std::size_t end = h.presentend();
    std::vector<int> run(n + 1, 0);        // records framed in a row from p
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
                run[p] += run[c.next];
                tail[p] = tail[c.next];
            }
        }
        chains.anywhere = std::max(chains.anywhere, run[p]);
        if (tail[p] && run[p] >= chains.tail) {
            chains.tail = run[p];
            chains.tailfrom = p;
        }
    }
    return chains;
}

struct Reading {
    std::size_t half = 0;
    bool bylength = false;        // half the file's length, borne out: reading goes on after damage
    std::size_t nearby = margin;  // records framed just before a damage, dropped with it
    // How readily the file's bytes frame records by chance: what a chain in the rest of a file
    // with bytes put in or taken out must beat.
    Candidates::Chance chance;
};

// How surprising a chain of `records` records is as chance at one place: minus the log of the
// chance that a wrong half length frames that many (0 for none).
double surprise(const Candidates::Chance& chance, int records) {
    if (records <= 0) {
        return 0;
    }
    auto odds = [&](double first, double more) {
        return -std::log(std::clamp(first, 1e-12, 1.0)) -
               (records - 1) * std::log(std::clamp(more, 1e-12, 0.999));
    };
    const double wrongkeys = odds(chance.first, chance.more);
    if (chance.askewfirst <= 0) {
        return wrongkeys;
    }
    // A wrong half length reads with the wrong keys, or (one in 256) askew with the right ones.
    const double askew = odds(chance.askewfirst, chance.askewmore) + std::log(256.0);
    const double likelier = std::min(wrongkeys, askew);
    return likelier - std::log1p(std::exp(likelier - std::max(wrongkeys, askew)));
}

// Surprise that settles a half length: chance would do as well in one file in a million.
const double settled = std::log(1e6);
// Surprise by which a half length must fall short of the likeliest to be left out: ten thousand
// times likelier chance than it.
const double outweighed = std::log(1e4);

// The layouts of a file with bytes put in or taken out that read the part after that damage,
// for a reading of its part before it with half length n: the move half moved by the difference
// the file's length shows, or the score half.
std::vector<Layout> movedlayouts(std::size_t n, std::size_t length) {
    const auto delta = static_cast<std::ptrdiff_t>(length) - 2 * static_cast<std::ptrdiff_t>(n);
    const auto end = static_cast<std::ptrdiff_t>(n) + delta;
    std::vector<Layout> layouts;
    if (delta != 0 && end > 1) {
        layouts.push_back({n, 0, static_cast<std::size_t>(end)});
        layouts.push_back({static_cast<std::size_t>(end), -delta, n});
    }
    return layouts;
}

// Bytes read askew frame records by chance far more readily than the survey's misreadings say
// when the book's records are alike: read a multiple of 256 bytes off (the keys repeat), a book of
// records of one length pairs one record's scores with another's moves; and in a book of records
// of a few moves, read a byte or two off, a count still lands on a record start and its cells are
// still cells. A half length is contested when one a few times 256 bytes from it (or, for short
// records, within a few bytes of it) frames records anywhere nearly as surprisingly (see
// surprise()): then which reads the book cannot be told.
bool contested(std::span<const std::uint8_t> file, const Erased& erased,
               const Candidates::Chance& chance, double zeros, const Candidates::Weighed& w,
               double total) {
    // Short records: a 0 (a record start or a score of 0) at least every tenth byte of the score
    // half, or records of fewer than ten moves in the chain itself.
    constexpr double shortrecords = 0.1;
    constexpr std::ptrdiff_t near = 8;   // bytes either side
    constexpr std::ptrdiff_t keyed = 4;  // times 256 bytes either side
    const std::size_t length = file.size();
    if (w.evidence.records > 0) {
        zeros = std::max(zeros, double(w.evidence.records) / double(w.evidence.end));
    }
    // A chain that lands on the end of its half frames every record of it, unless its records
    // are short and all of one length: then it lands there by chance one time in a few.
    if (w.evidence.full && !(w.evidence.alike && zeros >= shortrecords)) {
        return false;
    }
    std::vector<std::ptrdiff_t> offsets;
    for (std::ptrdiff_t d = 1; d <= near && zeros >= shortrecords; ++d) {
        offsets.insert(offsets.end(), {d, -d});
    }
    for (std::ptrdiff_t d = 1; d <= keyed; ++d) {
        offsets.insert(offsets.end(), {256 * d, -256 * d});
    }
    // The half length whose move half starts where this one's moved move half does reads the
    // same records after bytes put in or taken out: it is this reading's own rest.
    const std::ptrdiff_t own =
        static_cast<std::ptrdiff_t>(length) - 2 * static_cast<std::ptrdiff_t>(w.half);
    for (const std::ptrdiff_t d : offsets) {
        const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(w.half) + d;
        if (n < 2 || n >= static_cast<std::ptrdiff_t>(length) || d == own) {
            continue;
        }
        const Chains chains =
            chainsof(Halves(file, Layout::plain(static_cast<std::size_t>(n)), erased));
        if (surprise(chance, chains.anywhere) - std::log(double(length)) >= total - outweighed) {
            return true;
        }
    }
    return false;
}

// The half lengths the records bear out, the likeliest first, each with how surprising its
// records are as chance (see surprise()); how readily records frame by chance is measured on
// this file's wrong half lengths (Candidates::survey). Half the length is weighed by its chain
// from the start, by that chain and the chain back from the end of the half together when both
// filler bytes read 0 (a 0 there is as likely by chance as among the file's first bytes), or by
// its longest chain anywhere when they do or the middle of the file is zeroed. Any other half
// length by its chain from the start, with the longest chain back from the end of the half for
// the rest of the file read with either half moved by the difference the file's length shows
// (bytes put in or taken out), weighed against every candidate it had to beat; a chain whose
// counts are the score half's own record starts, or past which the score half no longer reads
// like one, does not count. Of those settled, the ones outweighed by the likeliest are left out;
// more than one left: which is the book's cannot be told.
std::vector<Reading> choosehalves(std::span<const std::uint8_t> file, const Erased& erased,
                                  std::optional<Halves>& plain0) {
    const std::size_t length = file.size();
    Candidates candidates(file, erased);
    const Candidates::Survey survey = candidates.survey();
    // Each half length's chains are weighed against the survey's chance, and when that settles
    // it, against its own bytes read askew too (which can only make chance likelier).
    auto weighed = [&](std::size_t n, Candidates::Chance& chance, const auto& weigh) {
        chance = survey.chance;
        const double plain = weigh(chance);
        if (plain < settled) {
            return plain;
        }
        candidates.askew(n, chance);
        return weigh(chance);
    };
    const double zeros = candidates.zeros();
    auto filled = [&](std::size_t n) {
        const int fillers = candidates.fillers(n);
        return fillers == 0 ? 0.0 : fillers == 1 ? std::log(1 / zeros) : std::log(256 / zeros);
    };
    struct Borne {
        Reading reading;
        double surprise;
    };
    std::vector<Borne> borne;
    const std::size_t n0 = length / 2;
    if (length % 2 == 0 && length >= 4 && survey.weighed > 0) {
        const Candidates::Evidence e0 = candidates.prefix(n0, std::numeric_limits<int>::max());
        const int fillers = candidates.fillers(n0);
        const bool middle = erased.at(n0) && erased.at(n0 + 1);
        std::optional<Chains> chains;
        if (fillers == 2 || middle) {
            plain0.emplace(file, Layout::plain(n0), erased);
            chains = chainsof(*plain0);
        }
        Candidates::Chance chance;
        const double best = weighed(n0, chance, [&](const Candidates::Chance& c) {
            double most = e0.records >= lengthsettling || e0.full ? surprise(c, e0.records) : 0;
            if (chains && fillers == 2 && chains->tail >= lengthsettling) {
                most = std::max(most, surprise(c, e0.records) + surprise(c, chains->tail) -
                                          std::log(double(reach)));
            }
            if (chains && chains->anywhere >= fillersettling) {
                most = std::max(most, surprise(c, chains->anywhere) - std::log(double(n0)));
            }
            return most + filled(n0);
        });
        // Without both fillers, half the length rests on its records as any other would.
        if (best >= settled &&
            (fillers == 2 || middle ||
             !contested(file, erased, chance, zeros, Candidates::Weighed{n0, e0}, best))) {
            Reading r;
            r.half = n0;
            r.bylength = true;
            r.chance = chance;
            borne.push_back({r, best});
        }
    }
    const bool bylength = !borne.empty();
    for (const Candidates::Weighed& w : survey.top) {
        // Records all of one length pair one record's scores with another's moves as soundly
        // when read a multiple of 256 bytes off; then a half length needs its score filler.
        const bool periodic = w.evidence.alike && w.evidence.records >= settling;
        if ((w.half == n0 && bylength) || (periodic && candidates.fillers(w.half) == 0) ||
            static_cast<std::size_t>(w.evidence.mirrored) >= 2 + (w.evidence.end - 1) / 32 ||
            !candidates.scorelike(w.half, w.evidence)) {
            continue;
        }
        std::vector<int> tails;
        for (const Layout& layout : movedlayouts(w.half, length)) {
            std::size_t from = 0;
            tails.push_back(Peek(file, layout, erased).tail(followed, from));
        }
        int restrecords = 0;
        Candidates::Chance chance;
        const double total = weighed(w.half, chance, [&](const Candidates::Chance& c) {
            double rest = 0;
            for (const int tail : tails) {
                const double s = surprise(c, tail) - std::log(2.0 * double(reach));
                if (s > rest) {
                    rest = s;
                    restrecords = tail;
                }
            }
            return surprise(c, w.evidence.records) - std::log(double(survey.weighed)) + rest +
                   filled(w.half);
        });
        if (total >= settled && w.evidence.records + restrecords >= settling &&
            !contested(file, erased, chance, zeros, w, total)) {
            Reading r;
            r.half = w.half;
            r.chance = chance;
            borne.push_back({r, total});
        }
    }
    // The likeliest first, and of equally likely ones the shorter half length: the first gives
    // the report.
    std::sort(borne.begin(), borne.end(), [](const Borne& a, const Borne& b) {
        return a.surprise != b.surprise ? a.surprise > b.surprise : a.reading.half < b.reading.half;
    });
    std::vector<Reading> chosen;
    for (Borne& b : borne) {
        if (b.surprise >= borne.front().surprise - outweighed) {
            chosen.push_back(b.reading);
        }
    }
    return chosen;
}

void adddrop(SalvageReport& report, const SalvageDrop& drop) {
    ++report.dropcount;
    if (report.drops.size() < SalvageReport::listlimit) {
        report.drops.push_back(drop);
    }
}

// The walk over the records of one layout, choosing the records to keep and filling the report.
// Records are taken `nearby` records behind the walk, so those just before a damage can still be
// dropped with it.
class Walk {
public:
    struct Options {
        bool resume = true;           // read on past a damage
        std::size_t nearby = margin;  // records framed just before a damage, dropped with it
        std::size_t start = 1;        // where the first record begins
        std::size_t record = 0;       // records counted before the first
    };
    // How the walk ended.
    enum class End {
        half,    // at the end of the half
        file,    // where the file ends, between records or inside one
        damage,  // at a damage it did not read past
    };

    Walk(const Halves& halves, SalvageReport& report, const Options& options,
         const Order* order = nullptr)
        : h_(halves), report_(report), resume_(options.resume), nearby_(options.nearby),
          start_(options.start), record_(options.record), budget_(halves.length() / 64 + 256) {
        if (order != nullptr) {
            committed_.assign(*order);
            tentative_.assign(*order);
        }
    }

    struct Record {
        const Halves* h;
        std::size_t p;
        int count;
        std::size_t record;
    };

    // The records to keep, in file order.
    std::vector<Record> run() {
        const std::size_t n = h_.half();
        std::size_t p = start_;
        while (true) {
            if (p >= n) {  // the chain has reached the end of the half
                // The last records read are the book's only if both halves end where a save
                // ends them: the score half with a filler that reads 0, the move half with the
                // file or with a filler that reads 0 and bytes appended after it (not with the
                // filler itself, moved to the end by bytes put in before it).
                if (!h_.endsclean()) {
                    dropnearby();
                } else {
                    takeall();
                }
                end_ = End::half;
                break;
            }
            if (!h_.present(p)) {
                dropnearby();
                skipstretch(SkippedRange::Kind::beyondend, p, n - 1);
                end_ = End::file;
                break;
            }
            const Check c = h_.check(p);
            ++record_;
            std::optional<SalvageDrop::Disorder> disorder;
            if (c.fault == Fault::none) {
                disorder = tentative_.follows(h_.cells(p, c.count), h_.scores(p, c.count));
                if (!disorder) {
                    tentative_.add(h_.cells(p, c.count), h_.scores(p, c.count));
                    pending_.push_back({&h_, p, c.count, record_});
                    if (pending_.size() > nearby_) {
                        take(pending_.front());
                        pending_.erase(pending_.begin());
                    }
                    p = c.next;
                    continue;
                }
            }
            // The damage is in this record, or began before it.
            dropnearby();
            SalvageDrop drop = describecheck(p, c, disorder);
            const bool cut = drop.kind == SalvageDrop::Kind::cut;
            stopped_ = p;
            if (cut || !resume_ || breaks_++ >= budget_) {
                adddrop(drop);
                if (cut) {  // the records after this one lie beyond the end of the file
                    if (c.next < n) {
                        skipstretch(SkippedRange::Kind::beyondend, c.next, n - 1);
                    }
                    end_ = End::file;
                } else {
                    if (p + 1 < n) {
                        skipstretch(SkippedRange::Kind::unread, p + 1, n - 1);
                    }
                    end_ = End::damage;
                }
                break;
            }
            // When the record frames and only its moves are wrong, both halves agree where it
            // ends: reading goes on there if records run from it and the first goes on from the
            // lines taken (a damaged count that lands on a score of 0 frames too).
            const std::size_t q =
                c.fault == Fault::moves && c.next < n && runs(c.next) && anchored(c.next)
                    ? skipto(p + 1, c.next)
                    : resync(p + 1);
            if (q < n && h_.present(q)) {
                drop.next = h_.movepos(q);
            }
            adddrop(drop);
            p = q;
        }
        return std::move(kept_);
    }

    [[nodiscard]] End end() const { return end_; }
    // Where the damage the walk stopped at (or last read past) was found.
    [[nodiscard]] std::size_t stopped() const { return stopped_; }
    [[nodiscard]] std::size_t records() const { return record_; }
    [[nodiscard]] const Order& order() const { return committed_; }

    // Drops and skipped ranges go into the report as they are found.
    void adddrop(const SalvageDrop& drop) { library::adddrop(report_, drop); }

private:
    using Kind = SalvageDrop::Kind;

    SalvageDrop describerecord(std::size_t p, int count) const {
        SalvageDrop drop;
        drop.record = record_;
        drop.position = h_.movepos(p);
        drop.count = count;
        return drop;
    }

    // What is wrong with the record at p, for the report.
    SalvageDrop describecheck(std::size_t p, const Check& c,
                              std::optional<SalvageDrop::Disorder> disorder) const {
        SalvageDrop drop = describerecord(p, c.count);
        switch (c.fault) {
        case Fault::none:
            drop.kind = Kind::disorder;
            drop.disorder = disorder.value_or(SalvageDrop::Disorder::branch);
            break;
        case Fault::unmarked:
            drop.kind = Kind::unmarked;
            drop.at = h_.scorepos(p);
            drop.count = h_.count(p);
            break;
        case Fault::erased:
            drop.kind = Kind::erased;
            drop.at = h_.erasedscore(p) ? h_.scorepos(p) : h_.movepos(p);
            break;
        case Fault::above225:
            drop.fault = {BookFault::Kind::countabove225, h_.movepos(p), record_, 0, c.count};
            break;
        case Fault::pasthalf:
            drop.fault = {BookFault::Kind::runsintofiller, h_.movepos(p), record_, 0, c.count};
            break;
        case Fault::unframed:
            drop.kind = Kind::unframed;
            drop.at = h_.scorepos(c.next);
            break;
        case Fault::moves: {
            const auto m = static_cast<std::size_t>(c.sound) + 1;
            const std::size_t pos = h_.movepos(p + m);
            if (pos > h_.length()) {
                drop.kind = Kind::cut;
                drop.at = h_.length();
            } else if (h_.erasedmove(p + m)) {
                drop.kind = Kind::erased;
                drop.at = pos;
            } else if (h_.erasedscore(p + m)) {  // the move's score
                drop.kind = Kind::erased;
                drop.at = h_.scorepos(p + m);
            } else {
                const std::uint8_t cell = h_.move(p + m);
                drop.fault = {cell >= cellcount ? BookFault::Kind::badpoint
                                                : BookFault::Kind::samecell,
                              pos, record_, static_cast<int>(m), cell};
            }
            break;
        }
        }
        return drop;
    }

    // Looks from `from` on for a place where reading can go on: a run of `resuming` records
    // that frame, each following the one before it and the first the lines read before the
    // damage, as a save writes lines. Bytes of a damaged record that happen to frame seldom run
    // on so far, but a chain begun in them may join the book's own chain after a record or two;
    // so every other such place within a record's reach is followed too, and reading goes on
    // where all their chains have met. The bytes from `from` to there are reported as skipped.
    std::size_t skipto(std::size_t from, std::size_t to) {
        if (to > from) {
            skipstretch(SkippedRange::Kind::unframed, from, to - 1);
        }
        return to;
    }

    std::size_t resync(std::size_t from) {
        // The damaged record began at from - 1; the book's next record begins no later than its
        // moves can run, unless that record is damaged too (a stretch of zeros may run on into
        // it: then no bound is taken).
        std::size_t bound = extent(from - 1);
        if (h_.zeroedbytes(from - 1, bound + reach)) {
            bound = 0;
        }
        const std::size_t met = meetingfrom(from, bound);
        if (met > from) {
            skipstretch(SkippedRange::Kind::unframed, from, met - 1);
        }
        return met;
    }

public:
    // Where the chains from the places from `from` on where records run have all met (see
    // meeting()), looking within a record's reach of the first such place, or within `bound`
    // when it is not 0, and on past them when they do not meet; the end of the records in the
    // file when they never do.
    std::size_t meetingfrom(std::size_t from, std::size_t bound = 0) {
        const std::size_t end = h_.presentend();
        for (std::size_t q = from; q < end; ++q) {
            if (!h_.mark(q) || !runs(q)) {
                continue;
            }
            const std::size_t last =
                std::min({q + reach, end - 1, q <= bound && bound != 0 ? bound : q + reach});
            if (const std::size_t met = meeting(q, last, anchored(q))) {
                return met;
            }
            q = last;  // the chains do not meet: look on past them
        }
        return std::max(from, end);
    }

private:
    // The latest place the record at p (whose count may be the damage) can end and the next one
    // begin: its moves are distinct board cells, all but one (which may be the damage), and
    // zeroed bytes may have held any; at most 225 of them.
    std::size_t extent(std::size_t p) {
        if (++stamp_ == 0) {
            seen_.fill(0);
            stamp_ = 1;
        }
        bool excused = false;
        std::size_t moves = 0;
        for (std::size_t j = p + 1;
             moves < static_cast<std::size_t>(maxcount) && j < h_.half() && h_.present(j);
             ++j, ++moves) {
            if (h_.erasedmove(j)) {
                continue;
            }
            const std::uint8_t cell = h_.move(j);
            if (cell >= cellcount || seen_[cell] == stamp_) {
                if (excused) {
                    break;
                }
                excused = true;
                continue;
            }
            seen_[cell] = stamp_;
        }
        return p + moves + 1;
    }

    // Whether `resuming` records in a row frame from q (or fewer, ending at the end of the half
    // or of the file), following the lines read before the damage as a save writes lines.
    bool runs(std::size_t q) {
        const std::size_t end = h_.presentend();
        std::size_t at = q;
        for (int i = 0; i < resuming && at < end; ++i) {
            const Check c = h_.check(at);
            if (c.fault != Fault::none) {
                return false;
            }
            at = c.next;
        }
        scratch_.assign(committed_);
        at = q;
        for (int i = 0; i < resuming && at < end; ++i) {
            const int count = h_.count(at);
            if (scratch_.follows(h_.cells(at, count), h_.scores(at, count))) {
                return false;
            }
            scratch_.add(h_.cells(at, count), h_.scores(at, count));
            at += static_cast<std::size_t>(count) + 1;
        }
        return true;
    }

    // Whether the record at q begins with a move of the last line taken, with the same score: a
    // record of the book after it mostly does, bytes that frame by chance seldom.
    bool anchored(std::size_t q) const {
        const int count = h_.count(q);
        return committed_.shares(h_.cells(q, count)) > 0;
    }

    // Where the chains from the places in first..last where records run (as runs() asks) have
    // all met: the first record start on the chain from `first` that the chain from every other
    // such place reaches. The first record after the damage is one of those places, so where
    // they all meet is on the book's own chain. With `anchored` (the record at `first` goes on
    // from the lines taken), a place that the chain from an earlier one passes through is taken
    // to be on that chain already; without, every place counts, so reading goes on only past
    // them all.
    // Chains that fail within `horizon` records are passed over when one does not. 0 when they
    // do not meet.
    std::size_t meeting(std::size_t first, std::size_t last, bool anchored) {
        const std::size_t end = h_.presentend();
        std::vector<std::vector<std::size_t>> chains;
        std::vector<bool> lasting;
        std::vector<bool> reached(last - first + 1, false);
        bool endreached = false;
        for (std::size_t q = first; q <= last; ++q) {
            if ((anchored && reached[q - first]) || (q != first && (!h_.mark(q) || !runs(q)))) {
                continue;
            }
            // Followed as runs() follows them: framing, and in the order a save writes lines.
            std::vector<std::size_t> chain;
            std::size_t at = q;
            bool lasts = true;
            scratch_.assign(committed_);
            // Past the last place, so that every chain from a later one can meet it, and then
            // `horizon` records on.
            for (int i = 0;; ++i) {
                chain.push_back(at);
                if (i >= horizon && at > last) {
                    break;
                }
                if (at <= last) {
                    reached[at - first] = true;
                }
                if (at >= end) {
                    endreached = true;
                    break;
                }
                const Check c = h_.check(at);
                if (c.fault != Fault::none ||
                    scratch_.follows(h_.cells(at, c.count), h_.scores(at, c.count))) {
                    lasts = false;
                    break;
                }
                scratch_.add(h_.cells(at, c.count), h_.scores(at, c.count));
                at = c.next;
            }
            chains.push_back(std::move(chain));
            lasting.push_back(lasts);
        }
        // The damaged record may have been the last: then the book's chain goes on at the end.
        if (last + 1 >= end && !(anchored && endreached)) {
            chains.push_back({end});
            lasting.push_back(true);
        }
        const bool any = std::find(lasting.begin(), lasting.end(), true) != lasting.end();
        std::vector<const std::vector<std::size_t>*> kept;
        for (std::size_t i = 0; i < chains.size(); ++i) {
            if (lasting[i] || !any) {
                kept.push_back(&chains[i]);
            }
        }
        for (const std::size_t at : *kept.front()) {
            const bool everywhere = std::all_of(kept.begin() + 1, kept.end(), [&](const auto* c) {
                return std::binary_search(c->begin(), c->end(), at);
            });
            if (everywhere) {
                return at;
            }
        }
        return 0;
    }

    void take(const Record& r) {
        committed_.add(h_.cells(r.p, r.count), h_.scores(r.p, r.count));
        kept_.push_back(r);
    }

    void takeall() {
        for (const Record& r : pending_) {
            take(r);
        }
        pending_.clear();
    }

    // The records framed just before a damage are dropped with it.
    void dropnearby() {
        for (const Record& r : pending_) {
            SalvageDrop drop;
            drop.kind = Kind::nearby;
            drop.record = r.record;
            drop.position = h_.movepos(r.p);
            drop.count = r.count;
            adddrop(drop);
        }
        pending_.clear();
        tentative_.assign(committed_);
    }

    void skip(const SkippedRange& range) {
        ++report_.skipcount;
        if (report_.skipped.size() < SalvageReport::listlimit) {
            report_.skipped.push_back(range);
        }
    }

    // Record positions first..last of the score half, with the same stretch of the move half
    // (for records whose moves lie beyond the end of the file, the score half alone).
    void skipstretch(SkippedRange::Kind kind, std::size_t first, std::size_t last) {
        SkippedRange range{kind, h_.scorepos(first), h_.scorepos(last)};
        if (kind != SkippedRange::Kind::beyondend && h_.movepos(first) <= h_.length()) {
            range.movefirst = h_.movepos(first);
            range.movelast = std::min(h_.movepos(last), h_.length());
        }
        skip(range);
    }

    const Halves& h_;
    SalvageReport& report_;
    bool resume_;
    std::size_t nearby_;
    std::size_t start_;
    std::size_t record_;
    std::vector<Record> kept_;
    std::vector<Record> pending_;  // framed, not yet taken: at most nearby_
    Order committed_;              // the lines taken
    Order tentative_;              // and the pending ones after them
    Order scratch_;
    std::array<std::uint32_t, cellcount> seen_{};
    std::uint32_t stamp_ = 0;
    std::size_t breaks_ = 0;
    std::size_t budget_;  // damages read past, at most
    End end_ = End::half;
    std::size_t stopped_ = 0;
};

// Enters the records kept into the builder, as loading enters lines. A saved book always fits the
// tables; records that do not mean damage framed unseen: a changed cell that made a new node. The
// new node has no other record through it, so when a position would get more continuations than
// the tables hold, the records that are alone in their continuation of it keep only their moves
// up to it; when the book would need more nodes than the tables hold, every record keeps only the
// moves another record shares. What still does not fit is cut where it stops fitting.
void build(const std::vector<Walk::Record>& kept, TreeBuilder& builder, SalvageReport& report) {
    const std::size_t count = kept.size();
    auto cells = [&](std::size_t k) { return kept[k].h->cells(kept[k].p, kept[k].count); };
    auto shared = [&](std::size_t a, std::size_t b) { return sharedmoves(cells(a), cells(b)); };
    std::vector<int> moves(count);
    for (std::size_t k = 0; k < count; ++k) {
        moves[k] = kept[k].count;
    }
    struct Full {
        std::size_t record = 0;
        int move = 0;  // 0-based: the move that did not fit
        TreeBuilder::Status status = TreeBuilder::Status::ok;
    };
    auto enter = [&](bool cutatlimit, std::vector<SalvageDrop>* cuts) {
        builder.clear();
        Full full;
        for (std::size_t k = 0; k < count; ++k) {
            const std::span<const std::uint8_t> c =
                cells(k).first(static_cast<std::size_t>(moves[k]));
            const std::span<const std::uint8_t> sc =
                kept[k].h->scores(kept[k].p, kept[k].count).first(c.size());
            const auto same = static_cast<int>(sharedmoves(c, builder.lastline()));
            builder.beginline(same);
            for (int i = same; i < moves[k]; ++i) {
                const auto status = builder.entermove(c[static_cast<std::size_t>(i)],
                                                      sc[static_cast<std::size_t>(i)]);
                if (status == TreeBuilder::Status::ok) {
                    continue;
                }
                if (!cutatlimit) {
                    builder.endline();
                    return Full{k, i, status};
                }
                if (full.status == TreeBuilder::Status::ok) {
                    full = {k, i, status};
                }
                moves[k] = i;
                if (cuts != nullptr) {
                    SalvageDrop drop;
                    drop.record = kept[k].record;
                    drop.position = kept[k].h->movepos(kept[k].p);
                    drop.count = kept[k].count;
                    drop.fault = {status == TreeBuilder::Status::toomanycontinuations
                                      ? BookFault::Kind::toomanycontinuations
                                      : BookFault::Kind::toomanyrecords,
                                  drop.position + static_cast<std::size_t>(i) + 1, kept[k].record,
                                  i + 1, c[static_cast<std::size_t>(i)]};
                    drop.kept = i;
                    cuts->push_back(drop);
                }
                break;
            }
            builder.endline();
        }
        return full;
    };
    std::vector<SalvageDrop> cuts;
    for (int round = 0; round < 8; ++round) {
        const Full full = enter(false, nullptr);
        if (full.status == TreeBuilder::Status::ok) {
            break;
        }
        const auto depth = static_cast<std::size_t>(full.move);
        bool changed = false;
        auto cut = [&](std::size_t k, std::size_t to, BookFault::Kind kind,
                       SalvageDrop::Kind why = SalvageDrop::Kind::unconfirmed) {
            if (to >= static_cast<std::size_t>(moves[k])) {
                return;
            }
            if (moves[k] == kept[k].count) {
                SalvageDrop drop;
                drop.kind = why;
                drop.record = kept[k].record;
                drop.position = kept[k].h->movepos(kept[k].p);
                drop.count = kept[k].count;
                drop.fault = {kind, drop.position, kept[k].record, static_cast<int>(to), 0};
                cuts.push_back(drop);
            }
            moves[k] = static_cast<int>(to);
            changed = true;
        };
        std::vector<std::size_t> alone;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t before = k > 0 ? shared(k - 1, k) : 0;
            const std::size_t after = k + 1 < count ? shared(k, k + 1) : 0;
            if (full.status == TreeBuilder::Status::toomanycontinuations) {
                // Through the crowded position, and alone in its continuation of it.
                if (shared(k, full.record) >= depth && before <= depth && after <= depth &&
                    static_cast<std::size_t>(moves[k]) > depth) {
                    cut(k, depth, BookFault::Kind::toomanycontinuations);
                    alone.push_back(k);
                }
            } else {
                cut(k, std::max(before, after), BookFault::Kind::toomanyrecords);
            }
        }
        // The damage that framed may have begun in the records just before such a record, or
        // run on into those after it: they go too.
        for (const std::size_t k : alone) {
            for (std::size_t j = k > margin ? k - margin : 0; j <= k + margin && j < count; ++j) {
                const std::size_t apart =
                    kept[j].p > kept[k].p ? kept[j].p - kept[k].p : kept[k].p - kept[j].p;
                if (j != k && kept[j].h == kept[k].h && apart <= 2 * reach) {
                    cut(j, 0, BookFault::Kind::toomanycontinuations, SalvageDrop::Kind::nearby);
                }
            }
        }
        if (!changed) {
            break;
        }
    }
    enter(true, &cuts);
    std::sort(cuts.begin(), cuts.end(),
              [](const SalvageDrop& a, const SalvageDrop& b) { return a.record < b.record; });
    for (SalvageDrop& drop : cuts) {
        if (drop.kind != SalvageDrop::Kind::fault) {
            const auto k =
                static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), drop.record,
                                                          [](const Walk::Record& r, std::size_t v) {
                                                              return r.record < v;
                                                          }) -
                                         kept.begin());
            drop.kept = moves[k];
        }
        adddrop(report, drop);
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (moves[k] == kept[k].count) {
            ++report.records;
        }
    }
}

// A stretch of zeros across the middle of the file (positions N and N + 1) took the end of the
// score half with it, however short: the scores there are lost as well as the moves after the
// middle.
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

// The report of a book that loads: every record whole.
void describeloaded(std::span<const std::uint8_t> plain, SalvageReport& report) {
    const std::size_t n = plain.size() / 2;
    report.loaded = true;
    report.bylength = true;
    report.half = n;
    for (std::size_t p = 1; p < n; p += static_cast<std::size_t>(plain[n + p - 1]) + 1) {
        ++report.records;
        if (plain[p - 1] != 0) {
            ++report.unmarked;
        }
    }
    if (plain.size() > 2 * n) {
        report.skipcount = 1;
        report.skipped.push_back({SkippedRange::Kind::trailing, 2 * n + 1, plain.size()});
    }
}

std::string span(std::size_t first, std::size_t last) {
    if (first == last) {
        return fill(tr("byte %zu"), first);
    }
    return fill(tr("bytes %zu..%zu"), first, last);
}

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
        return fill(tr("move %d at byte %zu would be continuation %d of its position"), fault.move,
                    fault.position, core::maxchildren + 1);
    case BookFault::Kind::toomanyrecords:
        return fill(tr("move %d at byte %zu needs a tree node beyond the %d the tables hold"),
                    fault.move, fault.position, core::maxnodes);
    }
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

namespace {

// Takes kept[from, to) out of the kept records, each reported as read soundly but too near a
// damage (or a contested stretch) to be trusted.
void dropasnearby(std::vector<Walk::Record>& kept, std::size_t from, std::size_t to,
                  SalvageReport& report) {
    for (std::size_t k = from; k < to; ++k) {
        SalvageDrop drop;
        drop.kind = SalvageDrop::Kind::nearby;
        drop.record = kept[k].record;
        drop.position = kept[k].h->movepos(kept[k].p);
        drop.count = kept[k].count;
        adddrop(report, drop);
    }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(from),
               kept.begin() + static_cast<std::ptrdiff_t>(to));
}

// Reads the file with one half length into the builder (cleared first), filling the report.
// Whether records still frame with half length n from p on, `resuming` of them: then the bytes
// there did not move, and what stopped the reading at p was no bytes put in or taken out.
bool framespast(std::span<const std::uint8_t> scrambled, const Erased& erased, std::size_t n,
                std::size_t p) {
    Peek h(scrambled, Layout::plain(n), erased);
    Peek::Record r;
    for (int i = 0; i < resuming; ++i) {
        if (p >= n || n + p > scrambled.size()) {
            return i > 0;
        }
        if (!h.frames(p, r)) {
            return false;
        }
        p = r.next;
    }
    return true;
}

// A file that is not 2N bytes long, read with N up to a damage, may have had bytes put in or taken
// out there: then the rest of it reads with one half moved by the difference, score half or move
// half (the file's length says by how much, not which). Each is tried: its chain of records back
// from the end of the half, which the bytes must frame all the way to the end, bears the moved
// half out when it runs further than chance would take it. Around the damage both readings may
// frame records that are not the book's (bytes read with the wrong half length that happen to
// frame): where the two overlap, neither is kept, and a margin of records before goes too; the
// moved reading goes on only where the chains from every place past the damage have met. `rest`
// gets the layout of the rest when one is borne out, and `kept` its records.
void readrest(std::span<const std::uint8_t> scrambled, const Erased& erased, const Reading& reading,
              const Walk& walk, std::vector<Walk::Record>& kept, SalvageReport& report,
              std::optional<Halves>& rest) {
    const std::size_t n = reading.half;
    const std::size_t broke = walk.stopped() != 0 ? walk.stopped() : n;
    struct Trial {
        Layout layout;
        Chains chains;
    };
    std::vector<Trial> trials;
    for (const Layout& layout : movedlayouts(n, scrambled.size())) {
        trials.push_back({layout, {}});
    }
    const double far = settled;
    const Trial* best = nullptr;
    for (Trial& t : trials) {
        t.chains = chainsof(Halves(scrambled, t.layout, erased));
        if (t.chains.tail >= settling &&
            surprise(reading.chance, t.chains.tail) - std::log(2.0 * double(reach)) >= far &&
            (best == nullptr || t.chains.tail > best->chains.tail)) {
            best = &t;
        }
    }
    // Every record the moved readings frame back from the end of the half is contested, borne
    // out or not: the record read with N there is not kept.
    std::size_t contested = broke;
    for (const Trial& t : trials) {
        if (t.chains.tail > 0) {
            contested = std::min(contested, t.chains.tailfrom);
        }
    }
    std::size_t keep = kept.size();
    while (keep > 0 &&
           kept[keep - 1].p + static_cast<std::size_t>(kept[keep - 1].count) + 1 > contested) {
        --keep;
    }
    if (keep < kept.size() || contested < broke) {
        keep = keep > reading.nearby ? keep - reading.nearby : 0;
    }
    dropasnearby(kept, keep, kept.size(), report);
    // The rest is read only past a damage the reading with N stopped at (where the file ends,
    // its end says why the chain stopped), and only when its chain does not reach back over the
    // records read with N (then it reads the same bytes another way, and neither is certain).
    if (best == nullptr || walk.end() != Walk::End::damage ||
        best->chains.tailfrom + reach < broke || framespast(scrambled, erased, n, broke)) {
        return;
    }
    rest.emplace(scrambled, best->layout, erased);
    Order order;
    for (const Walk::Record& r : kept) {
        order.add(r.h->cells(r.p, r.count), r.h->scores(r.p, r.count));
    }
    // Where the moved reading goes on: not simply its chain's first record past the damage, for
    // followed back from the end of the half, that chain runs on through whatever frames before
    // the book's own records, and the bytes of a long record frame short ones readily. As after
    // any damage, reading goes on where the chains from every place past the damage that records
    // run from have met.
    Walk::Options options;
    std::size_t from = best->chains.tailfrom;
    while (from < std::max(broke, contested) && from < rest->half()) {
        from += static_cast<std::size_t>(rest->count(from)) + 1;
    }
    {
        SalvageReport unused;
        Walk probe(*rest, unused, options, &order);
        from = probe.meetingfrom(from);
    }
    if (from >= rest->presentend()) {
        return;
    }
    options.resume = false;
    options.nearby = reading.nearby;
    options.start = from;
    options.record = walk.records();
    // The rest is read after all: what was not read lies between the damage and where it
    // resumes.
    if (!report.skipped.empty() && report.skipped.back().kind == SkippedRange::Kind::unread) {
        report.skipped.pop_back();
        --report.skipcount;
    }
    if (rest->scorepos(from) > broke + 1) {
        SkippedRange gap{SkippedRange::Kind::unframed, broke + 1, rest->scorepos(from) - 1};
        if (n + broke + 1 < rest->movepos(from)) {
            gap.movefirst = n + broke + 1;
            gap.movelast = rest->movepos(from) - 1;
        }
        ++report.skipcount;
        report.skipped.push_back(gap);
    }
    Walk after(*rest, report, options, &order);
    std::vector<Walk::Record> more = after.run();
    if (more.empty()) {
        return;
    }
    report.moved =
        best->layout.scoreshift != 0
            ? best->layout.scoreshift
            : static_cast<std::ptrdiff_t>(best->layout.movebase) - static_cast<std::ptrdiff_t>(n);
    report.movedscores = best->layout.scoreshift != 0;
    report.movedfrom = report.movedscores ? rest->scorepos(from) : rest->movepos(from);
    kept.insert(kept.end(), more.begin(), more.end());
}

// Whether a layout reads records 1..upto - 1 of the score half from the same bytes as the plain
// layout of half length n does (the keys depend on the position in the half alone): a copy of
// the book's beginning read there gives the same records, whichever of the two is the book.
bool samerecords(std::span<const std::uint8_t> file, const Layout& layout, std::size_t n,
                 std::size_t upto) {
    const auto score = static_cast<std::ptrdiff_t>(upto) - 1 + layout.scoreshift;
    if (layout.scoreshift < 0 || static_cast<std::size_t>(score) > file.size() ||
        layout.movebase + upto - 1 > file.size() || n + upto - 1 > file.size()) {
        return false;
    }
    const auto from = [&](std::size_t at) {
        return file.begin() + static_cast<std::ptrdiff_t>(at);
    };
    return std::equal(from(0), from(upto - 1), from(0) + layout.scoreshift) &&
           std::equal(from(n), from(n + upto - 1), from(layout.movebase));
}

// A reading whose half length rests on its records alone may itself be the moved reading of a
// file whose first records stand before bytes put in or taken out: then its own first records
// are bytes read askew that happened to frame. Where the other layouts frame records from the
// start too, the reading's records there are contested and not kept, nor a margin after them.
void contesthead(std::span<const std::uint8_t> scrambled, const Erased& erased,
                 const Reading& reading, std::vector<Walk::Record>& kept, SalvageReport& report) {
    const std::size_t n = reading.half;
    const std::size_t length = scrambled.size();
    std::size_t contested = 1;
    for (const Layout& layout : movedlayouts(n, length)) {
        const std::size_t head = Peek(scrambled, layout, erased).head();
        if (head > 1 && !samerecords(scrambled, layout, n, head)) {
            contested = std::max(contested, head);
        }
    }
    // A file longer than 2N that ends as a book of half length N + d would (its last byte the
    // move filler of that half length) lost d bytes from its score half: then the first d bytes
    // read as the move half may be what was left of the score half's end.
    if (length > 2 * n && (scrambled.back() ^ key(length - n)) == 0) {
        contested = std::max(contested, length - 2 * n + 1);
    }
    if (contested == 1) {
        return;
    }
    std::size_t first = 0;
    while (first < kept.size() && kept[first].p < contested) {
        ++first;
    }
    first = std::min(kept.size(), first + reading.nearby);
    dropasnearby(kept, 0, first, report);
}

void readwith(std::span<const std::uint8_t> scrambled, Erased erased, const Reading& reading,
              const std::optional<Halves>& plain0, TreeBuilder& builder, SalvageReport& report) {
    const std::size_t n = reading.half;
    const std::size_t length = scrambled.size();
    erasemiddle(scrambled, n, erased);
    report.half = n;
    report.halfrecovered = length != 2 * n;
    report.bylength = reading.bylength;
    std::optional<Halves> own;
    if (!plain0 || plain0->half() != n) {
        own.emplace(scrambled, Layout::plain(n), erased);
    }
    const Halves& halves = own ? *own : *plain0;
    Walk::Options options;
    options.resume = reading.bylength;
    options.nearby = reading.nearby;
    Walk walk(halves, report, options);
    std::vector<Walk::Record> kept = walk.run();
    std::optional<Halves> rest;
    if (!reading.bylength && length != 2 * n) {
        contesthead(scrambled, erased, reading, kept, report);
        if (walk.end() != Walk::End::half) {
            readrest(scrambled, erased, reading, walk, kept, report, rest);
        }
    }
    const Halves& last = rest ? *rest : halves;
    if (last.movepos(last.half()) < length) {
        SkippedRange trailing{SkippedRange::Kind::trailing, last.movepos(last.half()) + 1, length};
        ++report.skipcount;
        if (report.skipped.size() < SalvageReport::listlimit) {
            report.skipped.push_back(trailing);
        }
    }
    build(kept, builder, report);
    std::stable_sort(
        report.drops.begin(), report.drops.end(),
        [](const SalvageDrop& a, const SalvageDrop& b) { return a.record < b.record; });
}

// Enters into `out` (cleared first) the lines the trees all hold alike: every node of the first
// tree whose move, with its score, every other tree holds at the same place.
void intersect(const std::vector<TreeBuilder*>& trees, TreeBuilder& out) {
    out.clear();
    const TreeBuilder& first = *trees.front();
    struct Frame {
        std::vector<std::int32_t> nodes;  // the same place in every tree
        std::int32_t child;               // the first tree's next child to look at
        bool any;                         // a child is held alike
    };
    std::vector<Frame> stack;
    stack.push_back({std::vector<std::int32_t>(trees.size(), 0), first.firstchild(0), false});
    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> scores;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.child == 0) {
            if (!f.any && !cells.empty()) {  // a leaf of what they hold alike
                const std::size_t same = sharedmoves(cells, out.lastline());
                out.beginline(static_cast<int>(same));
                for (std::size_t i = same; i < cells.size(); ++i) {
                    static_cast<void>(out.entermove(cells[i], scores[i]));
                }
                out.endline();
            }
            stack.pop_back();
            if (!cells.empty()) {
                cells.pop_back();
                scores.pop_back();
            }
            continue;
        }
        const std::int32_t child = f.child;
        f.child = first.nextsibling(child);
        std::vector<std::int32_t> nodes{child};
        for (std::size_t t = 1; t < trees.size(); ++t) {
            std::int32_t match = trees[t]->firstchild(f.nodes[t]);
            while (match != 0 && (trees[t]->cellof(match) != first.cellof(child) ||
                                  trees[t]->scoreof(match) != first.scoreof(child))) {
                match = trees[t]->nextsibling(match);
            }
            if (match == 0) {
                break;
            }
            nodes.push_back(match);
        }
        if (nodes.size() == trees.size()) {
            f.any = true;
            cells.push_back(first.cellof(child));
            scores.push_back(first.scoreof(child));
            stack.push_back({std::move(nodes), first.firstchild(child), false});
        }
    }
}

}  // namespace

SalvageReport salvagebook(std::span<const std::uint8_t> scrambled, TreeBuilder& builder) {
    SalvageReport report;
    report.length = scrambled.size();
    {
        Bytes plain(scrambled.begin(), scrambled.end());
        scramble(plain);
        if (!parsebook(plain, builder)) {
            describeloaded(plain, report);
            return report;
        }
    }
    builder.clear();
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
    if (readings.size() == 1) {
        readwith(scrambled, erased, readings.front(), plain0, builder, report);
        return report;
    }
    // Several half lengths are borne out: only what they all read alike is kept.
    std::vector<TreeBuilder> trees(readings.size());
    std::vector<TreeBuilder*> pointers;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        SalvageReport other;
        other.length = scrambled.size();
        readwith(scrambled, erased, readings[i], plain0, trees[i], i == 0 ? report : other);
        if (i > 0) {
            report.alsohalves.push_back(readings[i].half);
        }
        pointers.push_back(&trees[i]);
    }
    intersect(pointers, builder);
    return report;
}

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
    if (drop.kept == 0) {
        return text + tr("; not kept");
    }
    return text + (drop.kept == 1 ? std::string(tr("; its first move kept"))
                                  : fill(tr("; its first %d moves kept"), drop.kept));
}

std::string describe(const SkippedRange& range) {
    std::string text = span(range.first, range.last);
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
