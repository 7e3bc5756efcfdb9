// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/salvage/reading.h"

#include "library/rescue/salvage/fitting.h"

namespace library::salvage {

void adddrop(SalvageReport& report, const SalvageDrop& drop) {
    ++report.dropcount;
    if (report.drops.size() < SalvageReport::listlimit) {
        report.drops.push_back(drop);
    }
}

namespace {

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
        // For each record position, whether the records from there frame to the end of the
        // half, when the half length is borne out by the file's length: then reading goes on
        // after a damage where those chains meet.
        EndChains* ends = nullptr;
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
          start_(options.start), record_(options.record), ends_(options.ends),
          budget_(halves.length() / 64 + 256) {
        if (order != nullptr) {
            committed_.assign(*order);
            tentative_.assign(*order);
        }
    }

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
            SalvageDrop drop = describecheck(p, c, disorder);
            if (beganhere(drop)) {
                takeall();
            } else {
                dropnearby();
            }
            drop.unsure = disorder ? c.count : c.fault == Fault::moves ? c.sound : 0;
            if (drop.unsure > 0) {
                unsure_.push_back({{&h_, p, c.count, record_}, drop.unsure});
            }
            const bool cut = drop.kind == SalvageDrop::Kind::cut;
            stopped_ = p;
            failed(p, c, disorder.has_value());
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
            // lines taken (a damaged count that lands on a score of 0 frames too); or, when what
            // is wrong is a zeroed stretch, which is where the damage is, its count is no damage.
            const std::size_t q =
                c.fault == Fault::moves && c.next < n && runs(c.next) &&
                        (anchored(c.next) || drop.kind == SalvageDrop::Kind::erased)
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

    // The records read but not vouched for, after run().
    [[nodiscard]] std::vector<Unsure>& unsure() { return unsure_; }
    [[nodiscard]] End end() const { return end_; }
    // Where the damage the walk stopped at (or last read past) was found.
    [[nodiscard]] std::size_t stopped() const { return stopped_; }
    // The file positions, in the move half and in the score half, of the first bytes of the
    // record the damage was found in (see stopped()) that did not read as a record's: bytes
    // put in or taken out there lie no later.
    [[nodiscard]] std::size_t failedmove() const { return failedmove_; }
    [[nodiscard]] std::size_t failedscore() const { return failedscore_; }
    [[nodiscard]] std::size_t records() const { return record_; }
    [[nodiscard]] const Order& order() const { return committed_; }

    // Drops and skipped ranges go into the report as they are found.
    void adddrop(const SalvageDrop& drop) { salvage::adddrop(report_, drop); }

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

    // Where the record at p stopped reading as a record's, for failedmove() and failedscore():
    // at its first move that is no sound cell, at the byte where its count led, at its count,
    // or, when it frames but does not follow the lines before it, anywhere in it.
    void failed(std::size_t p, const Check& c, bool disorder) {
        failedmove_ = h_.movepos(p);
        failedscore_ = h_.scorepos(p);
        if (disorder) {
            failedmove_ += static_cast<std::size_t>(c.count);
            failedscore_ += static_cast<std::size_t>(c.count);
        } else if (c.fault == Fault::moves) {
            failedmove_ += static_cast<std::size_t>(c.sound) + 1;
        } else if (c.fault == Fault::unframed) {
            failedscore_ = h_.scorepos(c.next);
        }
    }

    // Whether the damage found in the record at p began there, so that the records framed just
    // before it are sound: a zeroed stretch, whose first byte a record reads is where it begins.
    // Any other damage may have begun unseen in the records before (a count that framed wrongly
    // and led on to bytes that frame by chance), even where the record at p goes on from the
    // lines before it and records run on from its end.
    static bool beganhere(const SalvageDrop& drop) { return drop.kind == Kind::erased; }

    // With the chains that run to the end of the half known: the first place from `from` on
    // where they all meet, of those beginning within a record's reach of the first of them
    // (the book's next record is among them, or the end of the half when it lies within a
    // record's reach of `from`, or of the end of a zeroed stretch the damage ran into: the
    // damaged records may have been the last, and a chain from inside them that lands on the
    // end is chance); 0 when none begins there (a later damage stops them). As meeting()
    // takes them, but only chains that run to the end: a chain of bytes read askew that frames
    // on and on (in a book whose records are all alike, a record's moves from the middle of
    // one record to the middle of the next) never meets the book's and ends before the end.
    std::size_t endmeeting(std::size_t from, std::size_t bound) {
        EndChains& ends = *ends_;
        const std::size_t end = h_.presentend();
        // Places where records run on from the lines taken, as a save writes lines, and to the
        // end of the half.
        auto starts = [&](std::size_t q) { return ends(q) && runs(q); };
        // The book's next record begins within a record's reach of the damage, or of the end
        // of a zeroed stretch it ran into (which may have taken the next record with it).
        std::size_t reached = from + reach;
        std::size_t first = from;
        for (; first < std::min(reached, end) && !starts(first); ++first) {
            if (h_.erasedscore(first) || h_.erasedmove(first)) {
                reached = first + 1 + reach;
            }
        }
        const std::size_t limit = std::min(reached, end);
        const bool lastrecord = reached >= h_.half();
        if (first >= limit) {
            return lastrecord ? h_.half() : 0;
        }
        auto next = [&](std::size_t q) { return q + static_cast<std::size_t>(h_.count(q)) + 1; };
        // Bytes inside a damaged record may frame a record that lands on the book's next one:
        // unless the first place goes on from the lines taken, each place counts as a chain of
        // its own, so reading goes on only past them all (and, when the damaged record may
        // have been the last, past the end).
        const bool anchor = anchored(first);
        if (lastrecord && !anchor) {
            return h_.half();
        }
        std::vector<std::size_t> chain{first};
        std::size_t met = first;
        // Within the damaged record's reach when it is known (see resync()).
        const std::size_t last =
            std::min({first + reach, end - 1, first <= bound && bound != 0 ? bound : first + reach});
        for (std::size_t q = first + 1; q <= last; ++q) {
            if (!starts(q)) {
                continue;
            }
            // A place on the first chain meets it where it stands; any other where its chain
            // joins the first.
            std::size_t at = q;
            while (true) {
                while (chain.back() < at && chain.back() < h_.half()) {
                    chain.push_back(next(chain.back()));
                }
                if (std::binary_search(chain.begin(), chain.end(), at) || at >= h_.half()) {
                    break;
                }
                at = next(at);
            }
            if (at != q || !anchor) {
                met = std::max(met, at);
            }
        }
        return met;
    }

    std::size_t resync(std::size_t from) {
        // The damaged record began at from - 1; the book's next record begins no later than its
        // moves can run, unless that record is damaged too (a stretch of zeros may run on into
        // it: then no bound is taken).
        std::size_t bound = extent(from - 1);
        if (h_.zeroedbytes(from - 1, bound + reach)) {
            bound = 0;
        }
        if (ends_ != nullptr) {
            if (const std::size_t met = endmeeting(from, bound)) {
                if (met > from) {
                    skipstretch(SkippedRange::Kind::unframed, from, met - 1);
                }
                return met;
            }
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
    // they all meet is on the book's own chain. With `anchor` (the record at `first` goes on
    // from the lines taken), a place that the chain from an earlier one passes through is taken
    // to be on that chain already; without, every place counts, so reading goes on only past
    // them all.
    // Chains that fail within `horizon` records are passed over when one does not. 0 when they
    // do not meet.
    std::size_t meeting(std::size_t first, std::size_t last, bool anchor) {
        const std::size_t end = h_.presentend();
        std::vector<std::vector<std::size_t>> chains;
        std::vector<bool> lasting;
        std::vector<bool> reached(last - first + 1, false);
        bool endreached = false;
        bool onlyanchored = false;
        for (std::size_t q = first; q <= last; ++q) {
            if ((anchor && reached[q - first]) || (q != first && (!h_.mark(q) || !runs(q))) ||
                (onlyanchored && !anchored(q))) {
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
            // Where the first chain, going on from the lines taken, stops at a record that
            // does not frame within `horizon` records, that is the next damage: a chain from a
            // place past it cannot meet the ones before, so the places end there; and the places
            // that do not go on from the lines taken as well, which in a book of alike records
            // begin chains read askew that run beside the book's without meeting it. (With
            // damages a few records apart no chain lasts, and those would keep the chains from
            // meeting at every damage: reading went on only past the next one, or not at all.)
            // A place that goes on from the lines taken but frames by chance still has to meet
            // the book's own next record, which goes on from them too.
            if (q == first && !lasts && anchor) {
                last = std::min(last, chain.back());
                onlyanchored = true;
            }
            chains.push_back(std::move(chain));
            lasting.push_back(lasts);
        }
        // The damaged record may have been the last: then the book's chain goes on at the end.
        if (last + 1 >= end && !(anchor && endreached)) {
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
            drop.unsure = r.count;
            adddrop(drop);
            unsure_.push_back({r, r.count});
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
    EndChains* ends_;
    std::vector<Record> kept_;
    std::vector<Record> pending_;  // framed, not yet taken: at most nearby_
    std::vector<Unsure> unsure_;
    Order committed_;              // the lines taken
    Order tentative_;              // and the pending ones after them
    Order scratch_;
    std::array<std::uint32_t, cellcount> seen_{};
    std::uint32_t stamp_ = 0;
    std::size_t breaks_ = 0;
    std::size_t budget_;  // damages read past, at most
    End end_ = End::half;
    std::size_t stopped_ = 0;
    std::size_t failedmove_ = 0;
    std::size_t failedscore_ = 0;
};

// Takes kept[from, to) out of the kept records, each reported as read soundly but too near a
// damage (or a contested stretch) to be trusted.
void dropasnearby(std::vector<Record>& kept, std::size_t from, std::size_t to,
                  SalvageReport& report, std::vector<Unsure>& unsure) {
    for (std::size_t k = from; k < to; ++k) {
        SalvageDrop drop;
        drop.kind = SalvageDrop::Kind::nearby;
        drop.record = kept[k].record;
        drop.position = kept[k].h->movepos(kept[k].p);
        drop.count = kept[k].count;
        drop.unsure = kept[k].count;
        adddrop(report, drop);
        unsure.push_back({kept[k], kept[k].count});
    }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(from),
               kept.begin() + static_cast<std::ptrdiff_t>(to));
}

// Whether records still frame with half length n from p on, `resuming` of them: then the bytes
// there did not move, and what stopped the reading at p was no bytes put in or taken out.
bool framespast(const Scrambled& scrambled, const Erased& erased, std::size_t n,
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
void readrest(const Scrambled& scrambled, const Erased& erased, const Reading& reading,
              const Walk& walk, std::vector<Record>& kept, SalvageReport& report,
              std::optional<Halves>& rest, std::vector<Unsure>& unsure) {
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
    dropasnearby(kept, keep, kept.size(), report, unsure);
    // The rest is read only past a damage the reading with N stopped at (where the file ends,
    // its end says why the chain stopped), and only when its chain does not reach back over the
    // records read with N (then it reads the same bytes another way, and neither is certain).
    if (best == nullptr || walk.end() != Walk::End::damage ||
        best->chains.tailfrom + reach < broke || framespast(scrambled, erased, n, broke)) {
        return;
    }
    rest.emplace(scrambled, best->layout, erased);
    Order order;
    for (const Record& r : kept) {
        order.add(r.h->cells(r.p, r.count), r.h->scores(r.p, r.count));
    }
    // Where the moved reading goes on: not simply its chain's first record past the damage, for
    // followed back from the end of the half, that chain runs on through whatever frames before
    // the book's own records, and the bytes of a long record frame short ones readily. As after
    // any damage, reading goes on where the chains from every place past the damage that records
    // run from have met.
    // Nor does it begin before the bytes where the record the damage was found in stopped
    // reading as a record's, in the half it moves: the bytes were put in or taken out there or
    // before (and when put in, they run on from there), and a record of the moved reading that
    // begins before reads some of its bytes from the near side. When they are a whole multiple
    // of 256 bytes, the keys line up whichever half they were put in or taken out of, and the
    // moved reading of one half reads the other's as well: then in both halves.
    Walk::Options options;
    const Layout moved = rest->layout();
    const std::ptrdiff_t movedmoves =
        static_cast<std::ptrdiff_t>(moved.movebase) - static_cast<std::ptrdiff_t>(n);
    const bool keyed = (moved.scoreshift + movedmoves) % 256 == 0;
    const auto movefrom = static_cast<std::ptrdiff_t>(walk.failedmove()) +
                          std::max<std::ptrdiff_t>(0, movedmoves);
    const auto scorefrom = static_cast<std::ptrdiff_t>(walk.failedscore()) +
                           std::max<std::ptrdiff_t>(0, moved.scoreshift);
    auto past = [&](std::size_t q) {
        return ((movedmoves == 0 && !keyed) ||
                static_cast<std::ptrdiff_t>(rest->movepos(q)) >= movefrom) &&
               ((moved.scoreshift == 0 && !keyed) ||
                static_cast<std::ptrdiff_t>(q) + moved.scoreshift >= scorefrom);
    };
    // The records of its chain that begin past the damage but not past those bytes may hold
    // the book's bytes: they go to the unsure book.
    std::size_t from = best->chains.tailfrom;
    while ((from < std::max(broke, contested) || !past(from)) && from < rest->half()) {
        const int count = rest->count(from);
        if (from >= std::max(broke, contested)) {
            unsure.push_back({{&*rest, from, count, walk.records()}, count});
        }
        from += static_cast<std::size_t>(count) + 1;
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
    std::vector<Record> more = after.run();
    unsure.insert(unsure.end(), after.unsure().begin(), after.unsure().end());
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
bool samerecords(const Scrambled& file, const Layout& layout, std::size_t n,
                 std::size_t upto) {
    const auto score = static_cast<std::ptrdiff_t>(upto) - 1 + layout.scoreshift;
    if (layout.scoreshift < 0 || static_cast<std::size_t>(score) > file.size() ||
        layout.movebase + upto - 1 > file.size() || n + upto - 1 > file.size()) {
        return false;
    }
    // upto - 1 bytes from 0-based index a and from b, as they lie.
    const auto same = [&](std::size_t a, std::size_t b) {
        for (std::size_t i = 0; i + 1 < upto; ++i) {
            if (file[a + i] != file[b + i]) {
                return false;
            }
        }
        return true;
    };
    return same(0, static_cast<std::size_t>(layout.scoreshift)) && same(n, layout.movebase);
}

// A reading whose half length rests on its records alone may itself be the moved reading of a
// file whose first records stand before bytes put in or taken out: then its own first records
// are bytes read askew that happened to frame. Where the other layouts frame records from the
// start too, the reading's records there are contested and not kept, nor a margin after them.
void contesthead(const Scrambled& scrambled, const Erased& erased,
                 const Reading& reading, std::vector<Record>& kept, SalvageReport& report,
                 std::vector<Unsure>& unsure) {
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
    // When the length is a whole multiple of 256 bytes off, the keys line up across bytes put in
    // or taken out within the first record: from there on the book reads as it stands, and the
    // first record reads some of its bytes from before them (a random count, or the first
    // record's first scores with another record's moves).
    if ((std::max(length, 2 * n) - std::min(length, 2 * n)) % 256 == 0) {
        contested = std::max<std::size_t>(contested, 2);
    }
    if (contested == 1) {
        return;
    }
    std::size_t first = 0;
    while (first < kept.size() && kept[first].p < contested) {
        ++first;
    }
    first = std::min(kept.size(), first + reading.nearby);
    dropasnearby(kept, 0, first, report, unsure);
}

}  // namespace

void enterline(TreeBuilder& tree, std::span<const std::uint8_t> cells,
               std::span<const std::uint8_t> scores) {
    const std::size_t same = sharedmoves(cells, tree.lastline());
    tree.beginline(static_cast<int>(same));
    for (std::size_t i = same; i < cells.size(); ++i) {
        if (tree.entermove(cells[i], scores[i]) != TreeBuilder::Status::ok) {
            break;
        }
    }
    tree.endline();
}

void readwith(const Scrambled& scrambled, Erased erased, const Reading& reading,
              const std::optional<Halves>& plain0, TreeBuilder& builder, TreeBuilder& unsure,
              SalvageReport& report) {
    const std::size_t n = reading.half;
    const std::size_t length = scrambled.size();
    erasemiddle(scrambled, n, erased);
    report.half = n;
    report.halfrecovered = length != 2 * n;
    report.bylength = reading.bylength;
    std::optional<Halves> own;
    if (!plain0 || plain0->half() != n) {
        if (2 * n == length) {
            own.emplace(scrambled, erased);
        } else {
            own.emplace(scrambled, Layout::plain(n), erased);
        }
    }
    const Halves& halves = own ? *own : *plain0;
    Walk::Options options;
    options.resume = reading.bylength;
    options.nearby = reading.nearby;
    std::optional<EndChains> ends;
    if (reading.bylength && halves.endsclean()) {
        options.ends = &ends.emplace(halves);
    }
    Walk walk(halves, report, options);
    std::vector<Record> kept = walk.run();
    std::vector<Unsure> doubtful = std::move(walk.unsure());
    std::optional<Halves> rest;
    if (!reading.bylength && length != 2 * n) {
        contesthead(scrambled, erased, reading, kept, report, doubtful);
        // A reading that runs to the end of its half with the filler bytes wrong there did not
        // find the book's end: its length says bytes were put in or taken out before it, which
        // in a book of alike records can leave the records past them framing with one half
        // moved by whole records. The moved readings contest it as after a damage.
        if (walk.end() != Walk::End::half || !halves.endsclean()) {
            readrest(scrambled, erased, reading, walk, kept, report, rest, doubtful);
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
    if (reading.askew) {
        report.askew = true;
        for (const Record& r : kept) {
            doubtful.push_back({r, r.count});
        }
        kept.clear();
    }
    build(kept, builder, report, doubtful);
    for (const Unsure& u : doubtful) {
        const Record& r = u.record;
        const auto moves = static_cast<std::size_t>(u.moves);
        enterline(unsure, r.h->cells(r.p, r.count).first(moves),
                  r.h->scores(r.p, r.count).first(moves));
    }
    std::stable_sort(
        report.drops.begin(), report.drops.end(),
        [](const SalvageDrop& a, const SalvageDrop& b) { return a.record < b.record; });
}

}  // namespace library::salvage
