#include "library/rescue/book_salvage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace library {

namespace {

constexpr int maxcount = core::maxmoves;
// The farthest the next record can begin after a record at p: p + 226.
constexpr std::size_t reach = core::maxmoves + 1;
// Zero bytes in a row that are taken as a zeroed stretch of the file. A book's own byte scrambles
// to zero only where it equals its key (its position mod 256), so a long run of them needs a run
// of bytes that count up with their positions, which books hardly ever hold.
constexpr std::size_t zerorun = 8;
// A candidate half length is followed for at most this many records ...
constexpr int followed = 8;
// ... and needs this much evidence (records framed, plus one for each filler byte that reads 0)
// to be taken.
constexpr int settling = 3;
// Records in a row that prove a place to begin reading while the half length is not borne out.
constexpr int proof = 3;
// Marks after position 1 that chains are also followed from, for a file whose first record is
// damaged.
constexpr std::size_t extrastarts = 4;

// Each byte's key is its position within its half, mod 256.
std::uint8_t key(std::size_t positioninhalf) {
    return static_cast<std::uint8_t>(positioninhalf & 0xFF);
}

// The zeroed stretches of a file, one bit per byte.
class Erased {
public:
    explicit Erased(std::span<const std::uint8_t> file) {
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
                if (bits_.empty()) {
                    bits_.assign(file.size() / 64 + 1, 0);
                }
                for (auto i = static_cast<std::size_t>(at - begin) + 1;
                     i <= static_cast<std::size_t>(stop - begin); ++i) {
                    bits_[i / 64] |= std::uint64_t{1} << (i % 64);
                }
            }
            at = stop;
        }
    }

    // Whether the byte at the 1-based position lies in a zeroed stretch.
    [[nodiscard]] bool at(std::size_t position) const {
        return !bits_.empty() && ((bits_[position / 64] >> (position % 64)) & 1) != 0;
    }
    // The first zeroed position in first..last, or 0.
    [[nodiscard]] std::size_t firstin(std::size_t first, std::size_t last) const {
        if (bits_.empty()) {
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
    std::vector<std::uint64_t> bits_;
};

// Weighing candidate half lengths against the scrambled bytes, without descrambling the file for
// each. For a candidate N the score half reads as always (key = position mod 256) and the move half
// with key (position - N) mod 256; the chain of records from a start is followed while each one
// frames (its count fits the half and leads to the end of the half or to a byte the score half
// marks with 0) and its moves are distinct board cells. A wrong N reads its counts from the wrong
// bytes and loses the chain after a record or two, so weighing every candidate costs little more
// than a pass over the file; a budget bounds the work on files where many chains run long.
class Candidates {
public:
    Candidates(std::span<const std::uint8_t> file, const Erased& erased)
        : file_(file), erased_(erased), budget_(64 * file.size() + 65536) {
        // The first marks after position 1, where a chain may begin when the first record is
        // damaged; they do not depend on N.
        for (std::size_t p = 2; p <= file_.size() && starts_.size() < extrastarts; ++p) {
            if (scoremark(p)) {
                starts_.push_back(p);
            }
        }
    }

    // Records framed in a row (at most `followed`) from the best start, plus one for each filler
    // byte of the half length that reads 0. The starts are position 1 and, when the score half's
    // filler reads 0 as a saved book's does, the first marks after it; or, `everywhere`, every
    // mark of the score half until a chain of `followed` is found.
    int evidence(std::size_t n, bool everywhere = false) {
        const bool scorefiller = (file_[n - 1] ^ key(n)) == 0;
        const bool movefiller = 2 * n <= file_.size() && (file_[2 * n - 1] ^ key(n)) == 0;
        int best = chain(n, 1);
        for (std::size_t i = 0; (scorefiller || everywhere) && i < starts_.size(); ++i) {
            if (starts_[i] < n) {
                best = std::max(best, chain(n, starts_[i]));
            }
        }
        for (std::size_t s = 2; everywhere && best < followed && s < n; ++s) {
            if (scoremark(s)) {
                best = std::max(best, chain(n, s));
            }
        }
        return best + (scorefiller ? 1 : 0) + (movefiller ? 1 : 0);
    }

    struct Best {
        std::size_t half = 0;
        int evidence = -1;
    };

    // The candidate with the most evidence, nearest to half the length on a tie, skipping
    // `except`; candidates are weighed from half the length outwards until the budget is spent.
    Best search(std::size_t except) {
        Best best;
        const std::size_t length = file_.size();
        auto weigh = [&](std::size_t n) {
            if (n == 0 || n >= length || n == except) {
                return;
            }
            if (const int e = evidence(n); e > best.evidence) {
                best = {n, e};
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
        return best;
    }

private:
    bool scoremark(std::size_t p) const { return (file_[p - 1] ^ key(p)) == 0 && !erased_.at(p); }

    int chain(std::size_t n, std::size_t start) {
        const std::size_t length = file_.size();
        int records = 0;
        std::size_t q = start;
        while (records < followed && q < n) {
            ++work_;
            const std::size_t countpos = n + q;
            if (countpos > length || erased_.at(countpos)) {
                break;
            }
            const int count = file_[countpos - 1] ^ key(q);
            if (count > maxcount || q + static_cast<std::size_t>(count) >= n) {
                break;
            }
            const std::size_t next = q + static_cast<std::size_t>(count) + 1;
            if (next != n && !scoremark(next)) {
                break;
            }
            const std::size_t present =
                std::min(static_cast<std::size_t>(count), length - countpos);
            if (++stamp_ == 0) {
                seen_.fill(0);
                stamp_ = 1;
            }
            bool sound = true;
            for (std::size_t i = 1; i <= present; ++i) {
                const std::size_t pos = countpos + i;
                const auto cell = static_cast<std::uint8_t>(file_[pos - 1] ^ key(q + i));
                if (cell >= cellcount || erased_.at(pos) || seen_[cell] == stamp_) {
                    sound = false;
                    break;
                }
                seen_[cell] = stamp_;
            }
            work_ += present;
            if (!sound) {
                break;
            }
            ++records;
            if (present < static_cast<std::size_t>(count)) {
                break;  // the file ends inside this record
            }
            q = next;
        }
        return records;
    }

    std::span<const std::uint8_t> file_;
    const Erased& erased_;
    std::vector<std::size_t> starts_;
    std::array<std::uint32_t, cellcount> seen_{};
    std::uint32_t stamp_ = 0;
    std::size_t work_ = 0;
    std::size_t budget_;
};

struct HalfChoice {
    std::size_t half = 0;
    bool settled = false;    // borne out by records framed in a row
    bool recovered = false;  // the file is not 2N bytes long
};

// Half the length when the records at the start of the file bear it out. Otherwise every other
// candidate is weighed, and half the length is weighed from every record start (its first
// records may be the damage): the one with the most evidence is taken when it has enough, half
// the length on a tie; with none, half the length, read with care.
HalfChoice choosehalf(std::span<const std::uint8_t> file, const Erased& erased) {
    const std::size_t length = file.size();
    Candidates candidates(file, erased);
    const bool even = length % 2 == 0;
    if (even && candidates.evidence(length / 2) >= settling) {
        return {length / 2, true, false};
    }
    const int atlength = even ? candidates.evidence(length / 2, true) : -1;
    if (atlength > followed) {  // a full chain and a filler: no candidate can do better
        return {length / 2, true, false};
    }
    const Candidates::Best best = candidates.search(even ? length / 2 : 0);
    if (atlength >= settling && atlength >= best.evidence) {
        return {length / 2, true, false};
    }
    if (best.evidence >= settling) {
        return {best.half, true, true};
    }
    return {length / 2, false, !even};
}

// The file descrambled for one half length, with what the walk asks of its bytes. Positions p of
// records are score-half positions (1 ≤ p < N); a record at p has its count at N + p.
class Halves {
public:
    Halves(std::span<const std::uint8_t> file, std::size_t half, const Erased& erased)
        : n_(half), length_(file.size()), erased_(erased), plain_(file.begin(), file.end()) {
        const std::size_t scoreend = std::min(n_, length_);
        for (std::size_t i = 1; i <= scoreend; ++i) {
            plain_[i - 1] ^= key(i);
        }
        const std::size_t moveend = std::min(2 * n_, length_);
        for (std::size_t i = n_ + 1; i <= moveend; ++i) {
            plain_[i - 1] ^= key(i - n_);
        }
        // run_[j]: how many bytes from move-half position j on are distinct board cells that are
        // in the file and not zeroed; 0 past the end.
        const std::size_t moves = moveend > n_ ? moveend - n_ : 0;
        run_.assign(moves + 2, 0);
        std::array<std::size_t, 256> nextsame;
        nextsame.fill(std::numeric_limits<std::size_t>::max());
        for (std::size_t j = moves; j >= 1; --j) {
            const std::uint8_t cell = plain_[n_ + j - 1];
            if (cell >= cellcount || erased_.at(n_ + j)) {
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
    [[nodiscard]] bool erased(std::size_t position) const { return erased_.at(position); }
    [[nodiscard]] std::uint8_t plain(std::size_t position) const { return plain_[position - 1]; }

    // The score half marks a record start at p.
    [[nodiscard]] bool mark(std::size_t p) const {
        return p < n_ && plain_[p - 1] == 0 && !erased_.at(p);
    }
    // A record at p would end where the next one begins, or at the end of the half.
    [[nodiscard]] bool landed(std::size_t p) const { return p == n_ || mark(p); }
    // The count byte of a record at p is in the file.
    [[nodiscard]] bool present(std::size_t p) const { return n_ + p <= length_; }
    [[nodiscard]] int count(std::size_t p) const { return plain_[n_ + p - 1]; }
    // The first moves of a record at p, up to `moves`, that are in the file, board cells,
    // distinct, and whose bytes in both halves are not zeroed.
    [[nodiscard]] int sound(std::size_t p, std::size_t moves) const {
        const std::size_t j = p + 1;
        std::size_t run = std::min(moves, j < run_.size() ? run_[j] : std::size_t{0});
        if (run > 0) {
            if (const std::size_t lost = erased_.firstin(p + 1, p + run)) {
                run = lost - p - 1;
            }
        }
        return static_cast<int>(run);
    }
    // A whole record at p that frames and reads soundly: count in the file and not zeroed, within
    // the half, every move in the file and sound. Its landing is not looked at.
    [[nodiscard]] bool readable(std::size_t p) const {
        if (p >= n_ || !present(p) || erased_.at(n_ + p)) {
            return false;
        }
        const auto c = static_cast<std::size_t>(count(p));
        return c <= static_cast<std::size_t>(maxcount) && p + c < n_ &&
               static_cast<std::size_t>(sound(p, c)) == c;
    }
    [[nodiscard]] std::size_t next(std::size_t p) const {
        return p + static_cast<std::size_t>(count(p)) + 1;
    }
    // Whether `depth` records in a row, from p, are marked, readable and land on a mark (or at
    // the end of the half, or where the file ends).
    [[nodiscard]] bool startsat(std::size_t p, int depth) const {
        for (int i = 0; i < depth; ++i) {
            if (!mark(p) || !readable(p)) {
                return false;
            }
            p = next(p);
            if (p == n_) {
                return true;
            }
            if (!mark(p)) {
                return false;
            }
            if (!present(p)) {
                return true;
            }
        }
        return true;
    }

    [[nodiscard]] const std::uint8_t* points(std::size_t p) const { return plain_.data() + n_ + p; }
    [[nodiscard]] const std::uint8_t* scores(std::size_t p) const { return plain_.data() + p; }

private:
    std::size_t n_;
    std::size_t length_;
    const Erased& erased_;
    Bytes plain_;
    std::vector<std::uint8_t> run_;
};

// Whether the lines read so far come in the order a save writes them: each record leaves the
// previous one's path at a move its position has not had before (depth first, so a subtree once
// left never comes back). A place to resume reading whose record, or the one after it, breaks
// that order in a book that has kept it so far is most likely bytes of a damaged record that
// happen to frame, and a place that keeps the order is taken instead when there is one.
class Order {
public:
    // Whether the line follows in that order; a whole record must leave the path, the kept
    // beginning of one may end on it.
    [[nodiscard]] bool follows(std::span<const std::uint8_t> line, bool whole) const {
        const std::size_t s = common(line);
        if (s == line.size()) {
            return !whole;
        }
        return (children_[s][line[s] / 64] & (std::uint64_t{1} << (line[s] % 64))) == 0;
    }

    void add(std::span<const std::uint8_t> line) {
        const std::size_t s = common(line);
        if (s == line.size()) {
            return;  // a beginning of the path: the path stays, it is still the current branch
        }
        save(s);
        children_[s][line[s] / 64] |= std::uint64_t{1} << (line[s] % 64);
        for (std::size_t d = s + 1; d <= line.size(); ++d) {
            save(d);
            children_[d] = {};
            if (d < line.size()) {
                children_[d][line[d] / 64] |= std::uint64_t{1} << (line[d] % 64);
            }
        }
        std::copy(line.begin() + static_cast<std::ptrdiff_t>(s), line.end(),
                  path_.begin() + static_cast<std::ptrdiff_t>(s));
        depth_ = line.size();
    }

    // Lines added from here on are taken back by undo().
    void trial() {
        trying_ = true;
        saved_.clear();
        savedpath_ = path_;
        saveddepth_ = depth_;
    }
    void undo() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            children_[it->first] = it->second;
        }
        path_ = savedpath_;
        depth_ = saveddepth_;
        trying_ = false;
    }

    // How many first moves the line shares with the current path.
    [[nodiscard]] std::size_t common(std::span<const std::uint8_t> line) const {
        const std::size_t limit = std::min(depth_, line.size());
        return static_cast<std::size_t>(
            std::mismatch(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(limit),
                          path_.begin())
                .first -
            line.begin());
    }

private:
    using Cells = std::array<std::uint64_t, 4>;

    void save(std::size_t d) {
        if (trying_) {
            saved_.emplace_back(d, children_[d]);
        }
    }

    std::array<Cells, core::maxmoves + 1> children_{};  // per depth: the cells of its children
    std::array<std::uint8_t, core::maxmoves> path_{};
    std::size_t depth_ = 0;
    bool trying_ = false;
    std::vector<std::pair<std::size_t, Cells>> saved_;
    std::array<std::uint8_t, core::maxmoves> savedpath_{};
    std::size_t saveddepth_ = 0;
};

// The walk over the records of a half length, feeding the builder and filling the report.
class Walk {
public:
    Walk(const Halves& halves, TreeBuilder& builder, SalvageReport& report, bool settled)
        : h_(halves), builder_(builder), report_(report), depth_(settled ? 1 : proof),
          weighbudget_(16 * halves.length() + 65536) {}

    void run() {
        const std::size_t n = h_.half();
        std::size_t p = 1;
        if (depth_ > 1) {
            p = resync(1, 1);  // unsettled: even the first record must prove itself
        }
        while (p < n) {
            if (!h_.present(p)) {
                skip({SkippedRange::Kind::beyondend, p, n - 1});
                break;
            }
            p = readrecord(p);
        }
        if (h_.length() > 2 * n) {
            skip({SkippedRange::Kind::trailing, 2 * n + 1, h_.length()});
        }
    }

private:
    using Kind = SalvageDrop::Kind;

    // Reads the record at p, a believed record start; returns where the walk goes on.
    std::size_t readrecord(std::size_t p) {
        const std::size_t n = h_.half();
        ++record_;
        SalvageDrop drop;
        drop.record = record_;
        drop.position = n + p;
        if (h_.erased(n + p)) {
            drop.kind = Kind::erased;
            drop.at = n + p;
            return countlost(p, drop);
        }
        const int c = h_.count(p);
        drop.count = c;
        if (c > maxcount) {
            drop.fault = {BookFault::Kind::countabove225, n + p, record_, 0, c};
            return countlost(p, drop);
        }
        const auto moves = static_cast<std::size_t>(c);
        if (p + moves >= n) {
            drop.fault = {BookFault::Kind::runsintofiller, n + p, record_, 0, c};
            return countlost(p, drop);
        }
        const std::size_t x = p + moves + 1;
        const int sound = h_.sound(p, moves);
        if (h_.landed(x)) {
            landedfrom_ = p;
            if (sound == c) {
                keep(p, c, nullptr);
                return x;
            }
            // The moves go wrong at move sound + 1. A framed record beginning at or before that
            // byte shows the count took in the next record: the record ends before it.
            const std::size_t bound = p + static_cast<std::size_t>(sound) + 1;
            if (std::size_t s = firststart(p + 1, bound)) {
                s = pick(s, bound, p, [&](std::size_t q) { return q - p - 1; });
                landedfrom_ = 0;
                drop.kind = Kind::overlap;
                drop.at = n + s;
                keep(p, static_cast<int>(s - p - 1), &drop, s);
                return s;
            }
            movefault(p, sound + 1, drop);
            keep(p, sound, &drop, x);
            return x;
        }
        // The count leads to a byte the score half does not mark. When no record begins inside
        // the counted moves and x frames a record whose next one frames too, in order, only x's
        // leading 0 is lost.
        if (firststart(p + 1, x - 1) == 0 && h_.readable(x) && h_.landed(h_.next(x)) &&
            weigh(x, p, static_cast<std::size_t>(sound)) >= 2) {
            landedfrom_ = p;
            if (sound == c) {
                keep(p, c, nullptr);
            } else {
                movefault(p, sound + 1, drop);
                keep(p, sound, &drop, x);
            }
            return x;
        }
        drop.kind = Kind::unframed;
        drop.at = x;
        // A record that frames and lands where the count says this one ends speaks for the
        // count: then no more than the counted moves are kept.
        return countlost(p, drop, h_.readable(x) && h_.landed(h_.next(x)) ? moves : reach);
    }

    // The record at p has no count to go by: it ends where the next framed record in reach
    // begins, and keeps its sound moves before it (at most `claim`); with none in reach it is
    // dropped and the walk resumes where a framed record begins.
    std::size_t countlost(std::size_t p, SalvageDrop& drop, std::size_t claim = reach) {
        const std::size_t n = h_.half();
        const std::size_t from = landedfrom_;
        landedfrom_ = 0;
        // p was taken as a record start because the record before it ended there. When that
        // record's moves run on soundly through p's bytes to the next start, its count may be the
        // one that is wrong and p no record at all: nothing of p is kept.
        auto kept = [&](std::size_t s) -> std::size_t {
            const bool runson =
                from != 0 && s - from - 1 <= static_cast<std::size_t>(maxcount) &&
                static_cast<std::size_t>(h_.sound(from, s - from - 1)) == s - from - 1;
            return runson ? 0 : static_cast<std::size_t>(h_.sound(p, std::min(s - p - 1, claim)));
        };
        if (std::size_t s = firststart(p + 1, std::min(p + reach, n))) {
            s = pick(s, std::min(p + reach, n), p, kept);
            if (s < n) {
                drop.next = n + s;
            }
            const std::size_t k = kept(s);
            keep(p, static_cast<int>(k), &drop, s);
            // Records may have begun in the bytes before s that were not read.
            for (std::size_t q = p + k + 1; q < s; ++q) {
                if (h_.mark(q)) {
                    skipunframed(q, s - 1);
                    break;
                }
            }
            return s;
        }
        keep(p, 0, &drop);
        return resync(p + reach + 1, p + 1);
    }

    // The first position in from..to where a record begins (or the end of the half), 0 if none.
    [[nodiscard]] std::size_t firststart(std::size_t from, std::size_t to) const {
        for (std::size_t q = from; q <= to; ++q) {
            if (startshere(q, 1)) {
                return q;
            }
        }
        return 0;
    }

    // Whether `depth` records frame from q, or q is the end of the half and the file holds the
    // move half up to there; past the end of the file nothing can be told.
    [[nodiscard]] bool startshere(std::size_t q, int depth) const {
        if (q == h_.half()) {
            return h_.length() + 1 >= 2 * h_.half();
        }
        return h_.startsat(q, depth);
    }

    // Looks from `from` on for a place where records begin again; the bytes from `skipfrom` to
    // there are reported as skipped. Returns that place, or where nothing is left to read.
    std::size_t resync(std::size_t from, std::size_t skipfrom) {
        const std::size_t n = h_.half();
        // The first position without a count byte: the end of the half, or where the file ends.
        const std::size_t end = std::min(n, h_.length() - n + 1);
        for (std::size_t q = from; q < end; ++q) {
            if (h_.startsat(q, depth_)) {
                q = pick(q, std::min(q + reach, end - 1));
                if (q > skipfrom) {
                    skipunframed(skipfrom, q - 1);
                }
                depth_ = 1;  // the half length is borne out from here on
                return q;
            }
        }
        if (end > skipfrom) {
            skipunframed(skipfrom, end - 1);
        }
        return end;
    }

    // Fills in why move m of the record at p cannot be read.
    void movefault(std::size_t p, int m, SalvageDrop& drop) const {
        const std::size_t pos = h_.half() + p + static_cast<std::size_t>(m);
        if (pos > h_.length()) {
            drop.kind = Kind::cut;
            drop.at = h_.length();
        } else if (h_.erased(pos)) {
            drop.kind = Kind::erased;
            drop.at = pos;
        } else if (h_.erased(p + static_cast<std::size_t>(m))) {  // the move's score
            drop.kind = Kind::erased;
            drop.at = p + static_cast<std::size_t>(m);
        } else {
            const std::uint8_t cell = h_.plain(pos);
            drop.kind = Kind::fault;
            drop.fault = {cell >= cellcount ? BookFault::Kind::badpoint : BookFault::Kind::samecell,
                          pos, record_, m, cell};
        }
    }

    // Where to resume, given s, the first place found: s when it is borne out fully; otherwise
    // a place inside s's record that is borne out better (s then took in a real record), or,
    // when the record after s does not frame, the order is broken or the record cut short
    // before s would not fit, the place up to `limit` that is borne out best. The record cut
    // short is the one at p, of which kept(q) moves would be kept when resuming at q.
    template <class Kept>
    std::size_t pick(std::size_t s, std::size_t limit, std::size_t p, Kept kept) {
        std::size_t chosen = s;
        int best = weigh(s, p, kept(s));
        std::size_t bound = best == 2 ? std::min(limit, h_.next(s) - 1) : limit;
        for (std::size_t q = s + 1; q <= bound && best < 3 && weighing_; ++q) {
            ++weighwork_;
            if (!startshere(q, depth_)) {
                continue;
            }
            if (const int w = weigh(q, p, kept(q)); w > best) {
                chosen = q;
                best = w;
                if (w == 2) {
                    bound = std::min(bound, h_.next(q) - 1);
                }
            }
        }
        return chosen;
    }
    std::size_t pick(std::size_t s, std::size_t limit) {
        return pick(s, limit, 0, [](std::size_t) { return std::size_t{0}; });
    }

    // How well a place to resume at is borne out, with k moves of the record at p kept before
    // it. The bytes of a damaged record that happen to frame a record there seldom also have
    // the record after it frame, begin with the same first move (as the records of a book mostly
    // do) and, in a book whose lines have come in the order a save writes them, follow the lines
    // kept so far in that order, with the moves kept before it fitting in between. 3: all of
    // that; 2: the next record begins with another move; 1: the next record does not frame, or
    // the moves kept before do not fit; 0: the order is broken.
    int weigh(std::size_t s, std::size_t p, std::size_t k) {
        const std::size_t n = h_.half();
        if (s == n) {
            return 3;
        }
        const std::size_t x = h_.next(s);
        const bool last = x == n || !h_.present(x);
        const bool framed = last || (h_.readable(x) && h_.landed(h_.next(x)));
        const bool alike = last || (framed && h_.count(s) > 0 && h_.count(x) > 0 &&
                                    *h_.points(s) == *h_.points(x));
        const int weight = !framed ? 1 : alike ? 3 : 2;
        if (!weighing_ || !ordered_) {
            return weight;
        }
        const bool fits = k == 0 || inplace(p, k, s);
        order_.trial();
        if (fits && k > 0) {
            order_.add({h_.points(p), k});
        }
        const std::span<const std::uint8_t> line{h_.points(s),
                                                 static_cast<std::size_t>(h_.count(s))};
        bool ok = order_.follows(line, true);
        std::size_t work = 1 + 2 * k + line.size();
        if (ok && framed && !last) {
            order_.add(line);
            const std::span<const std::uint8_t> after{h_.points(x),
                                                      static_cast<std::size_t>(h_.count(x))};
            ok = order_.follows(after, true);
            work += line.size() + after.size();
        }
        order_.undo();
        weighwork_ += work;
        if (weighwork_ > weighbudget_) {
            weighing_ = false;  // too many damaged places to weigh: go by the frames alone
        }
        return !ok ? 0 : fits ? weight : std::min(weight, 1);
    }

    // Enters the first k moves of the record at p, as loading enters a line. With no drop the
    // record was read whole; a move the tables have no room for ends the line and becomes the
    // reason it was cut short.
    void keep(std::size_t p, int k, SalvageDrop* drop, std::size_t next = 0) {
        if (drop != nullptr && k > 0 && ordered_ &&
            !inplace(p, static_cast<std::size_t>(k), next)) {
            k = 0;
        }
        if (k > 0) {
            const std::uint8_t* points = h_.points(p);
            const std::uint8_t* scores = h_.scores(p);
            const auto moves = static_cast<std::size_t>(k);
            const std::span<const std::uint8_t> last = builder_.lastline();
            const std::size_t limit = std::min(last.size(), moves);
            const auto shared =
                static_cast<int>(std::mismatch(points, points + limit, last.data()).first - points);
            builder_.beginline(shared);
            for (int i = shared; i < k; ++i) {
                const auto status = builder_.entermove(points[i], scores[i]);
                if (status == TreeBuilder::Status::ok) {
                    continue;
                }
                SalvageDrop full;
                if (drop != nullptr) {
                    full = *drop;
                } else {
                    full.record = record_;
                    full.position = h_.half() + p;
                    full.count = h_.count(p);
                }
                full.kind = Kind::fault;
                full.next = 0;
                const auto kind = status == TreeBuilder::Status::toomanycontinuations
                                      ? BookFault::Kind::toomanycontinuations
                                  : status == TreeBuilder::Status::toomanyrecords
                                      ? BookFault::Kind::toomanyrecords
                                      : BookFault::Kind::samecell;
                full.fault = {kind, h_.half() + p + static_cast<std::size_t>(i) + 1, record_, i + 1,
                              points[i]};
                full.kept = i;
                builder_.endline();
                note(p, i, false);
                adddrop(full);
                return;
            }
            builder_.endline();
            note(p, k, drop == nullptr);
        }
        if (drop == nullptr) {
            ++report_.records;
            if (!h_.mark(p)) {
                ++report_.unmarked;
            }
            return;
        }
        drop->kept = k;
        adddrop(*drop);
    }

    // Whether the first k moves of a damaged record at p fit where they stand in a book whose
    // lines have come in the order a save writes them: they keep that order, and they begin with
    // the moves the records on either side share (the record at `next`, when it frames), as any
    // record between those two does. Moves that do not fit are more likely the damage.
    [[nodiscard]] bool inplace(std::size_t p, std::size_t k, std::size_t next) const {
        const std::span<const std::uint8_t> line{h_.points(p), k};
        if (!order_.follows(line, false)) {
            return false;
        }
        if (next == 0 || next >= h_.half() || !h_.readable(next)) {
            return true;
        }
        const std::span<const std::uint8_t> after{h_.points(next),
                                                  static_cast<std::size_t>(h_.count(next))};
        const std::size_t shared = std::min(order_.common(after), k);
        return order_.common(line) >= shared;
    }

    // Follows the order of the lines kept, while there is one.
    void note(std::size_t p, int k, bool whole) {
        if (!ordered_) {
            return;
        }
        const std::span<const std::uint8_t> line{h_.points(p), static_cast<std::size_t>(k)};
        if (!order_.follows(line, whole)) {
            ordered_ = false;
            return;
        }
        order_.add(line);
    }

    void adddrop(const SalvageDrop& drop) {
        ++report_.dropcount;
        if (report_.drops.size() < SalvageReport::listlimit) {
            report_.drops.push_back(drop);
        }
    }

    void skip(const SkippedRange& range) {
        ++report_.skipcount;
        if (report_.skipped.size() < SalvageReport::listlimit) {
            report_.skipped.push_back(range);
        }
    }

    void skipunframed(std::size_t first, std::size_t last) {
        const std::size_t n = h_.half();
        SkippedRange range{SkippedRange::Kind::unframed, first, last};
        if (n + first <= h_.length()) {
            range.movefirst = n + first;
            range.movelast = std::min(n + last, h_.length());
        }
        skip(range);
    }

    const Halves& h_;
    TreeBuilder& builder_;
    SalvageReport& report_;
    int depth_;
    std::size_t record_ = 0;
    std::size_t landedfrom_ = 0;  // the record whose count led to the one being read, 0 if none
    Order order_;
    bool ordered_ = true;   // the lines kept so far come in the order a save writes them
    bool weighing_ = true;  // places to resume at are weighed, within a budget of work
    std::size_t weighwork_ = 0;
    std::size_t weighbudget_;
};

// The report of a book that loads: every record whole.
void describeloaded(std::span<const std::uint8_t> plain, SalvageReport& report) {
    const std::size_t n = plain.size() / 2;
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
        return "byte " + std::to_string(first);
    }
    return "bytes " + std::to_string(first) + ".." + std::to_string(last);
}

std::string keptphrase(int kept) {
    if (kept == 0) {
        return "none of its moves kept";
    }
    if (kept == 1) {
        return "its first move kept";
    }
    return "its first " + std::to_string(kept) + " moves kept";
}

std::string faultphrase(const BookFault& fault) {
    const std::string at = " at byte " + std::to_string(fault.position);
    const std::string value = std::to_string(fault.value);
    const std::string move = "move " + std::to_string(fault.move);
    switch (fault.kind) {
    case BookFault::Kind::onebyte: return "a book file of a single byte is not a book";
    case BookFault::Kind::countabove225:
        return "it counts " + value + " moves, more than the 225 a board holds";
    case BookFault::Kind::runsintofiller:
        return "its " + value + " moves run past the end of its half";
    case BookFault::Kind::badpoint: return "packed point " + value + at + " is not a board cell";
    case BookFault::Kind::samecell:
        return move + at + " puts a second stone on a cell the line has used";
    case BookFault::Kind::toomanycontinuations:
        return move + at + " would be continuation " + std::to_string(core::maxchildren + 1) +
               " of its position";
    case BookFault::Kind::toomanyrecords:
        return move + at + " needs a tree node beyond the " + std::to_string(core::maxnodes) +
               " the tables hold";
    }
    return "damaged";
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
    if (scrambled.size() >= 2) {
        const Erased erased(scrambled);
        const HalfChoice choice = choosehalf(scrambled, erased);
        report.half = choice.half;
        report.halfrecovered = choice.recovered;
        const Halves halves(scrambled, choice.half, erased);
        Walk(halves, builder, report, choice.settled).run();
        if (choice.settled || report.records != 0 || report.dropcount != 0) {
            return report;
        }
    }
    // No half length is borne out and not one record framed: the file has no book to read.
    report.half = 0;
    report.halfrecovered = false;
    report.skipcount = 1;
    report.skipped.assign(1, {SkippedRange::Kind::unframed, 1, scrambled.size()});
    return report;
}

std::string describe(const SalvageDrop& drop) {
    std::string text = "record " + std::to_string(drop.record) + " at byte " +
                       std::to_string(drop.position) + ": ";
    const std::string count = std::to_string(drop.count);
    switch (drop.kind) {
    case SalvageDrop::Kind::fault: text += faultphrase(drop.fault); break;
    case SalvageDrop::Kind::unframed:
        text += "its count of " + count + " moves leads to byte " + std::to_string(drop.at) +
                ", where the score half marks no record";
        break;
    case SalvageDrop::Kind::overlap:
        text += "a record begins at byte " + std::to_string(drop.at) + ", inside its count of " +
                count + " moves";
        break;
    case SalvageDrop::Kind::erased:
        text += drop.at == drop.position
                    ? std::string("its move count is zeroed")
                    : "the file is zeroed from byte " + std::to_string(drop.at) + " on";
        break;
    case SalvageDrop::Kind::cut:
        text += "the file ends at byte " + std::to_string(drop.at) + ", inside the record";
        break;
    }
    if (drop.next != 0) {
        text += "; the next record begins at byte " + std::to_string(drop.next);
    }
    return text + "; " + keptphrase(drop.kept);
}

std::string describe(const SkippedRange& range) {
    std::string text = span(range.first, range.last);
    switch (range.kind) {
    case SkippedRange::Kind::unframed:
        if (range.movefirst != 0) {
            text += " and " + std::to_string(range.movefirst);
            if (range.movelast != range.movefirst) {
                text += ".." + std::to_string(range.movelast);
            }
        }
        return text + ": no record could be framed here";
    case SkippedRange::Kind::beyondend:
        return text + ": records whose moves lie beyond the end of the file";
    case SkippedRange::Kind::trailing:
        return text + ": past the end of the move half, not part of the book";
    }
    return text;
}

}  // namespace library
