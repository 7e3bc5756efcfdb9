// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How records stand in a file's bytes: each byte's key, the zeroed stretches, a layout (where each
// half's bytes lie), the halves descrambled for one layout with what the walk asks of a record
// (does it frame, are its moves sound), a few records peeked at straight from the scrambled bytes,
// the order a save writes lines in, and the chains of records that frame one after another.

#include "library/rescue/book_salvage.h"
#include "library/rescue/salvage/weights.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace library::salvage {

// Each byte's key is its position within its half, mod 256.
inline std::uint8_t key(std::size_t positioninhalf) {
    return static_cast<std::uint8_t>(positioninhalf & 0xFF);
}

// A file's bytes as they lie on disk, read from the file descrambled as loading descrambles it:
// each byte gets back the key of its place in the file as it is read. Salvage reads the bytes with
// other keys than the file's own (other half lengths, halves moved), and so keeps one copy of
// them, the one a load attempt descrambled in place.
class Scrambled {
public:
    explicit Scrambled(std::span<const std::uint8_t> plain) : plain_(plain), h_(plain.size() / 2) {}

    [[nodiscard]] std::size_t size() const { return plain_.size(); }
    [[nodiscard]] bool empty() const { return plain_.empty(); }
    // The byte at 0-based index i, as it lies.
    [[nodiscard]] std::uint8_t operator[](std::size_t i) const {
        return static_cast<std::uint8_t>(plain_[i] ^ filekey(i + 1));
    }
    [[nodiscard]] std::uint8_t back() const { return (*this)[size() - 1]; }
    [[nodiscard]] std::span<const std::uint8_t> plain() const { return plain_; }

    // to[i] = the byte at 0-based index from + i, as it lies, for count bytes; with a first key,
    // read with key(firstkey + i) as well (descrambled for another layout).
    void read(std::size_t from, std::size_t count, std::uint8_t* to,
              std::optional<std::size_t> firstkey = std::nullopt) const {
        std::size_t pos = from + 1;
        while (count > 0) {
            // A stretch whose own keys count up by one, to the end of its half; the middle and
            // the last bytes have keys of their own.
            const std::size_t last = pos < h_ ? h_ - 1 : pos > h_ && pos < 2 * h_ ? 2 * h_ - 1 : pos;
            const std::size_t run = std::min(count, last - pos + 1);
            // Both keys count up by one, so the bytes' keys repeat every 256.
            std::array<std::uint8_t, 256> keys{};
            for (std::size_t j = 0; j < std::min<std::size_t>(run, keys.size()); ++j) {
                keys[j] = static_cast<std::uint8_t>(filekey(pos + j) ^
                                                    (firstkey ? key(*firstkey + j) : 0));
            }
            // Copied, then keyed in place: a loop over one block the compiler turns into vector
            // instructions.
            std::memcpy(to, plain_.data() + pos - 1, run);
            std::size_t i = 0;
            for (; i + keys.size() <= run; i += keys.size()) {
                std::uint8_t* block = to + i;
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    block[k] ^= keys[k];
                }
            }
            for (std::size_t k = 0; i < run; ++i, ++k) {
                to[i] ^= keys[k];
            }
            pos += run;
            to += run;
            count -= run;
            if (firstkey) {
                *firstkey += run;
            }
        }
    }

private:
    // The key the file's own length gives the byte at 1-based position pos, as scrambling
    // gives it.
    [[nodiscard]] std::uint8_t filekey(std::size_t pos) const {
        if (pos == h_ || pos == plain_.size()) {
            return key(h_);
        }
        return key(pos < h_ ? pos : pos < 2 * h_ ? pos - h_ : pos - 2 * h_);
    }

    std::span<const std::uint8_t> plain_;
    std::size_t h_;
};

// The zeroed stretches of a file.
class Erased {
public:
    explicit Erased(const Scrambled& file) {
        // Read in blocks; a run of zeros may go on from one into the next.
        constexpr std::size_t block = 1 << 16;
        Bytes bytes(std::min(block, file.size()));
        std::size_t zeros = 0;  // zero bytes in a row before the block
        for (std::size_t from = 0; from < file.size(); from += block) {
            const std::size_t count = std::min(block, file.size() - from);
            file.read(from, count, bytes.data());
            const std::uint8_t* const begin = bytes.data();
            const std::uint8_t* const end = begin + count;
            const std::uint8_t* at = begin;
            if (zeros > 0) {
                while (at != end && *at == 0) {
                    ++at;
                }
                zeros += static_cast<std::size_t>(at - begin);
                if (at != end) {
                    run(from + static_cast<std::size_t>(at - begin), zeros);
                    zeros = 0;
                }
            }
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
                if (stop == end) {
                    zeros = static_cast<std::size_t>(stop - at);
                } else {
                    run(from + static_cast<std::size_t>(stop - begin),
                        static_cast<std::size_t>(stop - at));
                }
                at = stop;
            }
        }
        run(file.size(), zeros);
    }

    // Takes first..last (1-based, inclusive) as zeroed.
    void add(std::size_t first, std::size_t last) {
        // Kept in order and apart: a stretch that overlaps others takes them in.
        auto at = stretches_.begin() + (from(first) - stretches_.cbegin());
        Stretch joined{first, last};
        auto past = at;
        while (past != stretches_.end() && past->first <= last) {
            joined.first = std::min(joined.first, past->first);
            joined.last = std::max(joined.last, past->last);
            ++past;
        }
        at = stretches_.erase(at, past);
        stretches_.insert(at, joined);
    }

    [[nodiscard]] bool any() const { return !stretches_.empty(); }
    // Whether the byte at the 1-based position lies in a zeroed stretch.
    [[nodiscard]] bool at(std::size_t position) const {
        if (stretches_.empty()) {
            return false;
        }
        const auto after = std::upper_bound(
            stretches_.begin(), stretches_.end(), position,
            [](std::size_t p, const Stretch& s) { return p < s.first; });
        return after != stretches_.begin() && std::prev(after)->last >= position;
    }
    // The first zeroed position in first..last, or 0.
    [[nodiscard]] std::size_t firstin(std::size_t first, std::size_t last) const {
        if (stretches_.empty() || first > last) {
            return 0;
        }
        const auto found = from(first);
        return found == stretches_.end() || found->first > last ? 0
                                                                : std::max(found->first, first);
    }

private:
    // The zeros in a row that end before 0-based index stop, if a stretch.
    void run(std::size_t stop, std::size_t zeros) {
        if (zeros >= zerorun) {
            add(stop - zeros + 1, stop);
        }
    }

    struct Stretch {
        std::size_t first;
        std::size_t last;
    };
    // The first stretch that ends at position p or after.
    [[nodiscard]] std::vector<Stretch>::const_iterator from(std::size_t p) const {
        return std::lower_bound(stretches_.begin(), stretches_.end(), p,
                                [](const Stretch& s, std::size_t q) { return s.last < q; });
    }

    std::vector<Stretch> stretches_;  // in order, apart
};

// How a line stands to the line before it in the order a save writes lines: every line ends at a
// leaf, so neither is a beginning of the other, and the moves they share are the same nodes, with
// the same scores.
std::optional<SalvageDrop::Disorder> againstprevious(std::span<const std::uint8_t> prevcells,
                                                     std::span<const std::uint8_t> prevscores,
                                                     std::span<const std::uint8_t> cells,
                                                     std::span<const std::uint8_t> scores,
                                                     std::size_t shared);

// How many first moves two lines share.
std::size_t sharedmoves(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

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
    Halves(const Scrambled& file, const Layout& layout, const Erased& erased)
        : n_(layout.end), shift_(layout.scoreshift), base_(layout.movebase), length_(file.size()),
          erased_(erased), last_(file.empty() ? 0 : file.back()) {
        // By record position 1..n, then by move-half offset 1..n + 1; 0xFF where not in the file.
        own_.assign(2 * n_ + 1, 0xFF);
        score_ = own_.data();
        move_ = own_.data() + n_;
        // Record positions q whose score byte is in the file: q + shift in 1..length.
        const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(1, 1 - shift_);
        const std::ptrdiff_t hi = std::min<std::ptrdiff_t>(
            static_cast<std::ptrdiff_t>(n_), static_cast<std::ptrdiff_t>(length_) - shift_);
        if (lo <= hi) {
            const auto first = static_cast<std::size_t>(lo);
            file.read(static_cast<std::size_t>(lo + shift_ - 1),
                      static_cast<std::size_t>(hi - lo + 1), own_.data() + first - 1, first);
        }
        moves_ = base_ < length_ ? std::min(n_, length_ - base_) : 0;
        if (moves_ > 0) {
            file.read(base_, moves_, own_.data() + n_, 1);
        }
    }

    // Half the length of a file as long as two halves, read from the file descrambled whole.
    Halves(const Scrambled& file, const Erased& erased)
        : n_(file.size() / 2), base_(n_), length_(file.size()), erased_(erased),
          score_(file.plain().data()), move_(file.plain().data() + n_), moves_(n_),
          last_(file.empty() ? 0 : file.back()) {}

    // Its bytes may be its own, pointed into.
    Halves(const Halves&) = delete;
    Halves& operator=(const Halves&) = delete;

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
    [[nodiscard]] std::uint8_t move(std::size_t j) const { return move_[j - 1]; }
    // Whether two bytes in a row lie zeroed in the file (as it lies) among records first..last,
    // in either half.
    [[nodiscard]] bool zeroedbytes(std::size_t first, std::size_t last) const {
        last = std::min(last, n_ - 1);
        bool score = false;
        bool move = false;
        for (std::size_t q = first; q <= last; ++q) {
            const bool s = score_[q - 1] == key(q) && static_cast<std::ptrdiff_t>(q) + shift_ >= 1;
            const bool m = q <= moves_ && move_[q - 1] == key(q);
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
        if (score_[n_ - 1] != 0 || erasedscore(n_) || movepos(n_) > length_) {
            return false;
        }
        return movepos(n_) == length_ || (move_[n_ - 1] == 0 && (last_ ^ key(n_)) != 0);
    }
    // The first position p from which no record's count is in the file (or the end of the half).
    [[nodiscard]] std::size_t presentend() const { return std::min(n_, moves_ + 1); }

    // The last position before p (of 1..end - 1) where the score half reads 0, or 0: where a
    // record might begin.
    [[nodiscard]] std::size_t lastzero(std::size_t p) const {
        p = std::min(p, n_);
        if (p <= 1) {
            return 0;
        }
        const void* zero = ::memrchr(score_, 0, p - 1);
        return zero == nullptr ? 0 : static_cast<std::size_t>(
                                         static_cast<const std::uint8_t*>(zero) - score_) + 1;
    }
    // The score half marks a record start at p.
    [[nodiscard]] bool mark(std::size_t p) const {
        return p < n_ && score_[p - 1] == 0 && !erasedscore(p);
    }
    // A record at p would end where the next one begins, or at the end of the half.
    [[nodiscard]] bool landed(std::size_t p) const { return p == n_ || mark(p); }
    // The count byte of a record at p is in the file.
    [[nodiscard]] bool present(std::size_t p) const { return p <= moves_; }
    [[nodiscard]] int count(std::size_t p) const { return move_[p - 1]; }
    [[nodiscard]] std::span<const std::uint8_t> cells(std::size_t p, int count) const {
        return {move_ + p, static_cast<std::size_t>(count)};
    }
    [[nodiscard]] std::span<const std::uint8_t> scores(std::size_t p, int count) const {
        return {score_ + p, static_cast<std::size_t>(count)};
    }

    // The first moves of a record at p, up to `moves`, that are in the file, board cells,
    // distinct, and whose bytes in both halves are not zeroed.
    [[nodiscard]] int sound(std::size_t p, std::size_t moves) const {
        const std::size_t last = std::min(p + moves, moves_);
        const std::size_t length = last >= p + 1 ? last - p : 0;
        const std::span<const std::uint8_t> line{move_ + p, length};
        // The moves it shares with the last record found sound are sound: only the rest is
        // looked at, against those (by their depth in that record) and against each other (by
        // this call's stamp); a byte that is no cell reads as seen already.
        const std::span<const std::uint8_t> before{move_ + soundp_, soundcount_};
        const std::size_t shared = sharedmoves(line, before);
        if (++stamp_ == 0) {
            seen_.fill(0);
            stamp_ = 1;
        }
        std::fill(seen_.begin() + cellcount, seen_.end(), stamp_);
        std::size_t j = p + 1 + shared;
        for (; j <= last; ++j) {
            const std::uint8_t cell = move_[j - 1];
            if (seen_[cell] == stamp_ || (depth_[cell] != 0 && depth_[cell] <= shared)) {
                break;
            }
            seen_[cell] = stamp_;
        }
        if (j > last && length == moves) {
            // Sound whole: it becomes the record the next ones are looked at against.
            for (const std::uint8_t cell : before.subspan(shared)) {
                depth_[cell] = 0;
            }
            for (std::size_t d = shared; d < length; ++d) {
                depth_[line[d]] = static_cast<std::uint8_t>(d + 1);
            }
            soundp_ = p;
            soundcount_ = length;
        }
        std::size_t run = j - (p + 1);
        if (run > 0 && erased_.any()) {
            if (const std::size_t lost = erased_.firstin(movepos(p + 1), movepos(p + run))) {
                run = lost - movepos(p + 1);
            }
        }
        if (run > 0 && erased_.any()) {
            if (const std::size_t lost = erased_.firstin(scorepos(p + 1), scorepos(p + run))) {
                run = lost - scorepos(p + 1);
            }
        }
        return static_cast<int>(run);
    }

    // Whether the record at p (whose count byte is in the file) frames and reads soundly.
    [[nodiscard]] Check check(std::size_t p) const {
        Check c = frame(p);
        if (c.fault != Fault::none) {
            return c;
        }
        const auto moves = static_cast<std::size_t>(c.count);
        // A record's moves are looked at once: the chains and the walk ask of the same records.
        if (soundat_.empty()) {
            soundat_.assign(n_ / 64 + 1, 0);
        }
        std::uint64_t& known = soundat_[p / 64];
        const std::uint64_t bit = std::uint64_t{1} << (p % 64);
        if ((known & bit) != 0) {
            c.sound = c.count;
            return c;
        }
        c.sound = sound(p, moves);
        if (c.sound != c.count) {
            c.fault = Fault::moves;
        } else {
            known |= bit;
        }
        return c;
    }

    // Whether the record at p frames, as check() tells, but for its moves (sound is not set).
    [[nodiscard]] Check frame(std::size_t p) const {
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
        // A count that leads into a zeroed stretch of the score half frames as far as can be
        // told: the next record's 0 is what the stretch lost.
        if (!landed(c.next) && !erasedscore(c.next)) {
            c.fault = Fault::unframed;
        }
        return c;
    }

private:
    std::size_t n_;
    std::ptrdiff_t shift_ = 0;
    std::size_t base_;
    std::size_t length_;
    const Erased& erased_;
    Bytes own_;                            // the bytes score_ and move_ point into, unless borrowed
    const std::uint8_t* score_ = nullptr;  // by record position, 1..n_, from index 0
    const std::uint8_t* move_ = nullptr;   // by move-half offset, 1..moves_, from index 0
    std::size_t moves_ = 0;                // move-half bytes in the file
    std::uint8_t last_;                    // the file's last byte, as it lies
    // For sound(): the cells of the record looked at, marked with its stamp; and the last record
    // found sound whole, with each of its cells' depth in it (from 1; 0 for cells it lacks).
    mutable std::array<std::uint32_t, 256> seen_{};
    mutable std::uint32_t stamp_ = 0;
    mutable std::size_t soundp_ = 0;
    mutable std::size_t soundcount_ = 0;
    mutable std::array<std::uint8_t, 256> depth_{};
    mutable std::vector<std::uint64_t> soundat_;  // records whose moves were found sound, by p
};

// A layout read straight from the scrambled bytes, for judgments that need a few records of it
// (a chain from the start, or back from the end of the half) rather than all of them.
class Peek {
public:
    Peek(const Scrambled& file, const Layout& layout, const Erased& erased)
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

    const Scrambled& file_;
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
    int head = 0;  // framed in a row from the first record
};

Chains chainsof(const Halves& h);

// For record positions, whether the chain of records from there runs to the end of the half
// (every record framing and following the one before it), as chainsof() counts its tail: found
// by following the chain the first time a place on it is asked about, and remembered, so that
// each place is followed once however many ask.
class EndChains {
public:
    explicit EndChains(const Halves& h)
        : h_(h), known_(h.half() / 64 + 1, 0), ends_(h.half() / 64 + 1, 0) {}

    bool operator()(std::size_t q) {
        const std::size_t n = h_.half();
        const std::size_t end = h_.presentend();
        // Followed first as records that frame and follow one another, their moves aside: a
        // chain read askew frames on for megabytes, and only those that land on the end are
        // worth reading move by move.
        path_.clear();
        bool ends = false;
        for (std::size_t at = q;;) {
            if (at == n) {
                ends = end == n;
                break;
            }
            if (at >= end) {
                break;
            }
            if (test(known_, at)) {
                ends = test(ends_, at);
                break;
            }
            path_.push_back(at);
            const Check c = h_.frame(at);
            if (c.fault != Fault::none || c.count == 0) {
                break;
            }
            if (c.next != n) {
                if (c.next >= end) {
                    break;
                }
                const Check next = h_.frame(c.next);
                if (next.fault != Fault::none || next.count == 0) {
                    break;
                }
                const auto line = h_.cells(at, c.count);
                const auto after = h_.cells(c.next, next.count);
                if (againstprevious(line, h_.scores(at, c.count), after,
                                    h_.scores(c.next, next.count), sharedmoves(line, after))) {
                    break;
                }
            }
            at = c.next;
        }
        // Past the last record on the way whose moves do not read soundly, the chain runs on.
        std::size_t from = path_.size();
        while (ends && from > 0 && h_.check(path_[from - 1]).fault == Fault::none) {
            --from;
        }
        for (std::size_t i = 0; i < path_.size(); ++i) {
            set(known_, path_[i], true);
            set(ends_, path_[i], ends && i >= from);
        }
        return ends && from == 0;
    }

private:
    static bool test(const std::vector<std::uint64_t>& bits, std::size_t i) {
        return ((bits[i / 64] >> (i % 64)) & 1) != 0;
    }
    static void set(std::vector<std::uint64_t>& bits, std::size_t i, bool value) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        bits[i / 64] = value ? bits[i / 64] | bit : bits[i / 64] & ~bit;
    }

    const Halves& h_;
    std::vector<std::uint64_t> known_;  // places followed
    std::vector<std::uint64_t> ends_;   // ... whose chain runs to the end
    std::vector<std::size_t> path_;
};

// A stretch of zeros across the middle of the file (positions N and N + 1) took the end of the
// score half with it, however short: the scores there are lost as well as the moves after the
// middle.
void erasemiddle(const Scrambled& scrambled, std::size_t n, Erased& erased);

}  // namespace library::salvage
