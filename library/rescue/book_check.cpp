// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/rescue/book_check.h"

#include "library/disk/words.h"
#include "library/exchange/book_text.h"

#include <algorithm>
#include <cstring>

namespace library {

namespace {

using Kind = BookNote::Kind;

// Watches the records as parsebook enters them. What a record shows at once (its first byte,
// the scores it gives moves the tree already holds, a record that adds no move) is noted then,
// in the order of positions; what depends on the whole tree (a line that a later record
// continues, the order of the lines, the empty book's one record) is noted at the end from the
// records that made nodes, of which there are at most as many as nodes.
class Noter final : public RecordWatch {
public:
    Noter(std::span<const std::uint8_t> plain, const TreeBuilder& builder, BookNotes& notes,
          std::size_t limit)
        : plain_(plain), builder_(builder), notes_(notes), limit_(limit) {
        // Room for the most there can be, taken as it is used.
        creator_.reserve(core::maxnodes);
        creator_.assign(1, 0);
        made_.reserve(core::maxnodes);
    }

    void entered(std::size_t record, std::size_t start, int count, int shared,
                 std::int32_t nodesbefore) override {
        ++records_;
        if (count == 0) {
            if (firstempty_ == 0) {
                firstempty_ = record;
                firstemptyat_ = start;
            } else {
                note({.kind = Kind::emptyrecord,
                      .position = start,
                      .record = record,
                      .other = firstempty_});
            }
        } else if (const std::int32_t end = builder_.pathnode(count); end < nodesbefore) {
            const std::size_t by = creator_[static_cast<std::size_t>(end)];
            note({.kind = Kind::repeated,
                  .position = start,
                  .record = record,
                  .other = by,
                  .line = made(by).count == count ? 1u : 0u});
        } else {
            made_.push_back({static_cast<std::uint32_t>(record), static_cast<std::uint32_t>(start),
                             end, count});
        }
        if (const std::uint8_t first = plain_[start - 1]; first != 0) {
            note({.kind = Kind::recordstart, .position = start, .record = record, .value = first});
        }
        creator_.resize(static_cast<std::size_t>(builder_.nodecount()),
                        static_cast<std::uint32_t>(record));

        // The scores of the moves the tree already held. Those of the moves this record shares
        // with the previous one are that record's own when the bytes are the same, and were
        // found to be the tree's there: a saved book passes over them with one compare.
        const std::uint8_t* scores = plain_.data() + start;  // move i's score at scores[i - 1]
        int from = 1;
        if (shared > 0 && shared <= previousclean_ &&
            std::memcmp(scores, previousscores_, static_cast<std::size_t>(shared)) == 0) {
            from = shared + 1;
        }
        int clean = count;
        for (int i = from; i <= count; ++i) {
            const std::int32_t node = builder_.pathnode(i);
            if (node >= nodesbefore) {
                break;  // this move and the ones after it are new: their scores are the tree's
            }
            const std::uint8_t score = scores[i - 1];
            if (score != builder_.scoreof(node)) {
                clean = std::min(clean, i - 1);
                note({.kind = Kind::sharedscore,
                      .position = start + static_cast<std::size_t>(i),
                      .record = record,
                      .move = i,
                      .cell = builder_.cellof(node),
                      .value = score,
                      .kept = builder_.scoreof(node),
                      .other = creator_[static_cast<std::size_t>(node)]});
            }
        }
        previousscores_ = scores;
        previousclean_ = clean;
    }

    // The notes that need the whole tree, merged by position with those noted on the way.
    void finish() {
        const std::int32_t nodes = builder_.nodecount();
        std::vector<BookNote> late;
        // The lines in save order: a leaf's number among them, 0 for a node with children.
        std::vector<std::int32_t> line(static_cast<std::size_t>(nodes), 0);
        std::int32_t lines = 0;
        for (std::int32_t node = 0;;) {
            if (const std::int32_t child = builder_.firstchild(node); child != 0) {
                node = child;
                continue;
            }
            if (node != 0) {
                line[static_cast<std::size_t>(node)] = ++lines;
            }
            while (node != 0 && builder_.nextsibling(node) == 0) {
                node = builder_.parentof(node);
            }
            if (node == 0) {
                break;
            }
            node = builder_.nextsibling(node);
        }
        notes_.lines = lines;

        // Each line of the tree was made by one record; those records should come in save order.
        // The ones off a longest run in that order are the fewest that stand elsewhere.
        std::vector<std::uint32_t> leaves;  // indices into made_ of the records that end a line
        for (std::size_t i = 0; i < made_.size(); ++i) {
            const Made& m = made_[i];
            if (const std::int32_t child = builder_.firstchild(m.end); child != 0) {
                late.push_back({.kind = Kind::continued,
                                .position = m.start,
                                .record = m.record,
                                .other = creator_[static_cast<std::size_t>(child)]});
            } else {
                leaves.push_back(static_cast<std::uint32_t>(i));
            }
        }
        auto rank = [&](std::uint32_t k) {
            return line[static_cast<std::size_t>(made_[leaves[k]].end)];
        };
        // A longest increasing run of the lines' numbers, by patience: tails[j] ends the best run
        // of j + 1 found so far, before[k] is the one before k in its run.
        constexpr std::uint32_t none = UINT32_MAX;
        std::vector<std::uint32_t> tails;
        std::vector<std::uint32_t> before(leaves.size(), none);
        for (std::uint32_t k = 0; k < leaves.size(); ++k) {
            const auto at = static_cast<std::size_t>(
                std::lower_bound(tails.begin(), tails.end(), rank(k),
                                 [&](std::uint32_t t, std::int32_t r) { return rank(t) < r; }) -
                tails.begin());
            before[k] = at == 0 ? none : tails[at - 1];
            if (at == tails.size()) {
                tails.push_back(k);
            } else {
                tails[at] = k;
            }
        }
        std::vector<bool> inorder(leaves.size(), false);
        for (std::uint32_t k = tails.empty() ? none : tails.back(); k != none; k = before[k]) {
            inorder[k] = true;
        }
        for (std::uint32_t k = 0; k < leaves.size(); ++k) {
            if (!inorder[k]) {
                const Made& m = made_[leaves[k]];
                late.push_back(
                    {.kind = Kind::order,
                     .position = m.start,
                     .record = m.record,
                     .line = static_cast<std::size_t>(line[static_cast<std::size_t>(m.end)])});
            }
        }
        if (firstempty_ != 0 && nodes > 1) {
            late.push_back(
                {.kind = Kind::emptyrecord, .position = firstemptyat_, .record = firstempty_});
        }
        std::stable_sort(late.begin(), late.end(), [](const BookNote& a, const BookNote& b) {
            return a.position < b.position;
        });

        // After the records: the filler bytes, a last byte of an odd length, or no record at all.
        const std::size_t half = plain_.size() / 2;
        if (records_ == 0) {
            late.push_back({.kind = Kind::norecord,
                            .position = plain_.empty() ? 0u : 1u,
                            .value = static_cast<int>(plain_.size())});
        }
        if (half > 0 && plain_[half - 1] != fillerbyte) {
            late.push_back({.kind = Kind::filler, .position = half, .value = plain_[half - 1]});
        }
        if (half > 0 && plain_[2 * half - 1] != fillerbyte) {
            late.push_back({.kind = Kind::filler,
                            .position = 2 * half,
                            .value = plain_[2 * half - 1],
                            .line = 1});
        }
        if (plain_.size() % 2 == 1) {
            late.push_back(
                {.kind = Kind::oddbyte, .position = plain_.size(), .value = plain_.back()});
        }

        // Merged by position; at one position a record's own note comes before its first byte's.
        std::vector<BookNote> merged;
        merged.reserve(std::min(limit_, early_.size() + late.size()));
        std::size_t e = 0;
        std::size_t l = 0;
        while (merged.size() < limit_ && (e < early_.size() || l < late.size())) {
            const bool takelate =
                e == early_.size() || (l < late.size() && late[l].position <= early_[e].position);
            merged.push_back(takelate ? late[l++] : early_[e++]);
        }
        for (const BookNote& n : late) {
            ++notes_.counts[static_cast<std::size_t>(n.kind)];
        }
        notes_.total += late.size();
        notes_.first = std::move(merged);
    }

private:
    struct Made {
        std::uint32_t record;
        std::uint32_t start;
        std::int32_t end;  // the node its line ends at
        int count;
    };

    // The entry of a record that made nodes (made_ is in record order).
    const Made& made(std::size_t record) const {
        return *std::lower_bound(made_.begin(), made_.end(), record,
                                 [](const Made& m, std::size_t r) { return m.record < r; });
    }

    void note(const BookNote& n) {
        ++notes_.total;
        ++notes_.counts[static_cast<std::size_t>(n.kind)];
        if (early_.size() < limit_) {
            early_.push_back(n);
        }
    }

    std::span<const std::uint8_t> plain_;
    const TreeBuilder& builder_;
    BookNotes& notes_;
    std::size_t limit_;
    std::vector<BookNote> early_;         // the first notes noted on the way, by position
    std::vector<std::uint32_t> creator_;  // per node, the record that made it
    std::vector<Made> made_;              // the records that made nodes, in record order
    std::size_t records_ = 0;
    std::size_t firstempty_ = 0;  // the first record of no move, and where it begins
    std::size_t firstemptyat_ = 0;
    // The previous record's scores, and how many of its first moves have the tree's scores.
    const std::uint8_t* previousscores_ = nullptr;
    int previousclean_ = 0;
};

}  // namespace

std::optional<BookFault> checkbook(std::span<const std::uint8_t> plain, TreeBuilder& builder,
                                   BookNotes& notes, std::size_t limit) {
    notes = BookNotes{};
    Noter noter(plain, builder, notes, limit);
    if (auto fault = parsebook(plain, builder, &noter)) {
        notes = BookNotes{};
        return fault;
    }
    noter.finish();
    return std::nullopt;
}

std::string describe(const BookNote& note) {
    const auto at = [&](const std::string& what) {
        return fill(tr("byte %zu: %s"), note.position, what.c_str());
    };
    const std::size_t record = note.record;
    const std::size_t other = note.other;
    switch (note.kind) {
    case Kind::emptyrecord:
        if (note.other != 0) {
            return at(fill(tr("record %zu holds no move, as record %zu does; a save writes at most "
                              "one such record, for the empty book"),
                           record, other));
        }
        return at(fill(tr("record %zu holds no move; a save writes such a record only for the "
                          "empty book"),
                       record));
    case Kind::repeated:
        if (note.line != 0) {
            return at(fill(tr("record %zu repeats the line of record %zu and adds no move; a save "
                              "writes it once"),
                           record, other));
        }
        return at(fill(tr("record %zu adds no move: its line is the beginning of the line of "
                          "record %zu, which a save writes alone"),
                       record, other));
    case Kind::continued:
        return at(fill(tr("record %zu ends inside a line that record %zu continues; a save writes "
                          "only the longer line"),
                       record, other));
    case Kind::order:
        return at(fill(tr("record %zu is out of the order a save writes: its line is line %zu of "
                          "dump"),
                       record, note.line));
    case Kind::recordstart:
        return at(
            fill(tr("the score half's record-start byte of record %zu is %d; a save writes 0"),
                 record, note.value));
    case Kind::sharedscore:
        return at(fill(tr("record %zu gives move %d (%s) the score %d; the tree keeps %d from "
                          "record %zu"),
                       record, note.move, std::string(celltext(note.cell)).c_str(), note.value,
                       note.kept, other));
    case Kind::filler:
        return at(note.line != 0 ? fill(tr("the move half's filler byte is %d; a save writes %d"),
                                        note.value, int{fillerbyte})
                                 : fill(tr("the score half's filler byte is %d; a save writes %d"),
                                        note.value, int{fillerbyte}));
    case Kind::oddbyte:
        return at(fill(tr("the file's length is odd: a save writes no byte after the move half's "
                          "filler, and this one is %d"),
                       note.value));
    case Kind::norecord:
        if (note.value == 0) {
            return tr("the file is empty; a save of the empty book writes 4 bytes: a record of no "
                      "move and the two filler bytes");
        }
        return at(fill(trn("the file of %d byte holds no record; a save of the empty book writes 4 "
                           "bytes: a record of no move and the two filler bytes",
                           "the file of %d bytes holds no record; a save of the empty book writes "
                           "4 bytes: a record of no move and the two filler bytes",
                           static_cast<std::uint64_t>(note.value)),
                       note.value));
    }
    return at(tr("differs from what a save writes"));
}

std::string describe(BookNote::Kind kind, std::size_t count) {
    switch (kind) {
    case Kind::emptyrecord:
        return fill(trn("%zu record of no move", "%zu records of no move", count), count);
    case Kind::repeated:
        return fill(trn("%zu record that adds no move", "%zu records that add no move", count),
                    count);
    case Kind::continued:
        return fill(trn("%zu record inside a later line", "%zu records inside later lines", count),
                    count);
    case Kind::order:
        return fill(trn("%zu record out of save order", "%zu records out of save order", count),
                    count);
    case Kind::recordstart:
        return fill(trn("%zu record-start byte", "%zu record-start bytes", count), count);
    case Kind::sharedscore:
        return fill(trn("%zu score of a move the tree already holds",
                        "%zu scores of moves the tree already holds", count),
                    count);
    case Kind::filler: return fill(trn("%zu filler byte", "%zu filler bytes", count), count);
    case Kind::oddbyte:
        return fill(trn("%zu byte after the move half", "%zu bytes after the move half", count),
                    count);
    case Kind::norecord:
        return fill(trn("%zu missing record", "%zu missing records", count), count);
    }
    return std::to_string(count);
}

}  // namespace library
