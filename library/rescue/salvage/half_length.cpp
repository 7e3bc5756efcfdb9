// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/salvage/half_length.h"

namespace library::salvage {

namespace {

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
    Candidates(const Scrambled& file, const Erased& erased)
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
    // 0 is by chance where a record or a filler byte would begin (at least one in 256). The
    // first half descrambles so whatever the file's length.
    [[nodiscard]] static double zeros(const Scrambled& file) {
        const auto first = file.plain().first(file.size() / 2);
        // Eight bytes at a time: a byte's top bit is set in t exactly when the byte is 0, and
        // the multiplication sums those bits into the top byte.
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        std::size_t count = 0;
        std::size_t i = 0;
        for (; i + 8 <= first.size(); i += 8) {
            std::uint64_t x = 0;
            std::memcpy(&x, first.data() + i, 8);
            const std::uint64_t t = ~(((x & low7) + low7) | x | low7);
            count += static_cast<std::size_t>(((t >> 7) * ones) >> 56);
        }
        count += static_cast<std::size_t>(std::count(first.begin() + static_cast<std::ptrdiff_t>(i),
                                                     first.end(), 0));
        return std::max(first.empty() ? 1.0 : double(count) / double(first.size()), 1.0 / 256);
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
    Survey survey(std::size_t most) {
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
        for (std::size_t t = 0; t < length && work_ < budget_ && s.weighed < most; ++t) {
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

    const Scrambled& file_;
    const Erased& erased_;
    std::array<std::uint32_t, cellcount> seen_{};
    std::uint32_t stamp_ = 0;
    std::array<std::array<std::uint8_t, core::maxmoves>, 2> cells_{};
    std::array<std::array<std::uint8_t, core::maxmoves>, 2> scores_{};
    std::size_t work_ = 0;
    std::size_t budget_;
};

}  // namespace

double surprise(const Chance& chance, int records) {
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

namespace {

// Bytes read askew frame records by chance far more readily than the survey's misreadings say
// when the book's records are alike: read a multiple of 256 bytes off (the keys repeat), a book of
// records of one length pairs one record's scores with another's moves; and in a book of records
// of a few moves, read a byte or two off, a count still lands on a record start and its cells are
// still cells. A half length is contested when one a few times 256 bytes from it (or, for short
// records, within a few bytes of it) frames records anywhere nearly as surprisingly (see
// surprise()): then which reads the book cannot be told.
bool contested(const Scrambled& file, const Erased& erased,
               const Chance& chance, double zeros, const Candidates::Weighed& w,
               double total) {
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
    for (std::ptrdiff_t d = 1; d <= nearbytes && zeros >= shortrecords; ++d) {
        offsets.insert(offsets.end(), {d, -d});
    }
    for (std::ptrdiff_t d = 1; d <= keyedoffsets; ++d) {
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
        // A chain anywhere might begin at any of the file's places; the chain from the first
        // record at one only.
        if (std::max(surprise(chance, chains.anywhere) - std::log(double(length)),
                     surprise(chance, chains.head)) >= total - outweighed) {
            return true;
        }
    }
    return false;
}

// Whether half the length n0 of a file whose length and filler bytes are a book's, and whose
// first record does not frame, may read a book with a multiple of 512 bytes put in or taken
// out. Those keep the move filler's key and move the move half a multiple of 256 bytes, where
// the keys repeat: n0 then reads the book askew, pairing one record's scores with another's
// moves, which in a book of alike records frame as soundly as its own, and a 0 where the score
// filler would stand is common. The book's own first record then frames where its half length
// puts it: with the move half where it lies (bytes put in or taken out of the move half) or
// moved by as many (of the score half, past the first record); or, when the bytes taken out
// took the first records' moves with them, the records past them frame so, as long a chain as
// any n0 frames (`longest`). When none of that is so, the first record itself is the damage,
// unless a zeroed stretch there says so anyway.
bool askew(const Scrambled& file, const Erased& erased, std::size_t n0,
           int longest) {
    if (erased.firstin(1, reach) != 0 || erased.firstin(n0 + 1, n0 + reach) != 0) {
        return false;
    }
    std::vector<Layout> layouts;
    for (std::ptrdiff_t k = -keyedoffsets; k <= keyedoffsets; ++k) {
        const std::ptrdiff_t half = static_cast<std::ptrdiff_t>(n0) + 256 * k;
        const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(n0) - 256 * k;
        if (k == 0 || half < 2 || base < 1 || static_cast<std::size_t>(half) >= file.size()) {
            continue;
        }
        const auto n = static_cast<std::size_t>(half);
        layouts.push_back(Layout::plain(n));
        layouts.push_back({n, 0, static_cast<std::size_t>(base)});
    }
    if (std::any_of(layouts.begin(), layouts.end(),
                    [&](const Layout& l) { return Peek(file, l, erased).head() > 1; })) {
        return true;
    }
    return std::any_of(layouts.begin(), layouts.end(), [&](const Layout& l) {
        return chainsof(Halves(file, l, erased)).anywhere >= std::max(longest, settling);
    });
}

}  // namespace

std::vector<Reading> choosehalves(const Scrambled& file, const Erased& erased,
                                  std::optional<Halves>& plain0) {
    const std::size_t length = file.size();
    Candidates candidates(file, erased);
    // A file as long as a book of half its length, both filler bytes reading 0, lost or changed
    // bytes in place: the half lengths near half its length measure chance as well as all of
    // them, and the file's length vouches for its own.
    const bool sealed = length % 2 == 0 && length >= 4 && candidates.fillers(length / 2) == 2;
    const Candidates::Survey survey = candidates.survey(sealed ? sealedsurvey : length);
    // Each half length's chains are weighed against the survey's chance, and when that settles
    // it, against its own bytes read askew too (which can only make chance likelier).
    auto weighed = [&](std::size_t n, Chance& chance, const auto& weigh) {
        chance = survey.chance;
        const double plain = weigh(chance);
        if (plain < settled) {
            return plain;
        }
        candidates.askew(n, chance);
        return weigh(chance);
    };
    const double zeros = Candidates::zeros(file);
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
    // Half the length's evidence: its chain from the start, its filler bytes, and its chains
    // anywhere in the half. Those take a pass over all of it: they are weighed only where the
    // chain from the start does not settle it alone, or (below) where another half length is
    // borne out near it (they can only make it likelier).
    const bool even = length % 2 == 0 && length >= 4 && survey.weighed > 0;
    const Candidates::Evidence e0 =
        even ? candidates.prefix(n0, std::numeric_limits<int>::max()) : Candidates::Evidence{};
    const int fillers = even ? candidates.fillers(n0) : 0;
    const bool middle = even && erased.at(n0) && erased.at(n0 + 1);
    std::optional<Chains> chains;
    Chance chance0;
    auto weighn0 = [&] {
        return weighed(n0, chance0, [&](const Chance& c) {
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
    };
    if (even) {
        double best = weighn0();
        if (fillers == 2 || middle) {
            plain0.emplace(file, erased);
            if (best < settled) {
                chains = chainsof(*plain0);
                best = weighn0();
            }
        }
        // Without both fillers, half the length rests on its records as any other would.
        if (best >= settled &&
            (fillers == 2 || middle ||
             !contested(file, erased, chance0, zeros, Candidates::Weighed{n0, e0}, best))) {
            Reading r;
            r.half = n0;
            r.bylength = true;
            r.chance = chance0;
            r.askew = fillers == 2 && !middle && e0.records == 0 &&
                      askew(file, erased, n0, chains->anywhere);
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
        Chance chance;
        const double total = weighed(w.half, chance, [&](const Chance& c) {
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
    if (bylength && plain0 && !chains &&
        std::any_of(borne.begin() + 1, borne.end(), [&](const Borne& b) {
            return b.surprise >= borne.front().surprise - outweighed;
        })) {
        chains = chainsof(*plain0);
        borne.front().surprise = weighn0();
        borne.front().reading.chance = chance0;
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

}  // namespace library::salvage
