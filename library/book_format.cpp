/*
 * Converts between the bytes of a book and the editor's move tree. Reading runs through the
 * parser, which checks each record's bounds and feeds its moves to a builder; the builder merges
 * lines with common beginnings into nodes linked by index. Installing then copies those nodes into
 * the editor's records, so a refused book never gets that far. Writing walks the tree's lines and
 * collects two parallel halves. Scrambling is a separate XOR over the finished bytes, to be undone
 * before parsing.
 */
#include "library/book_format.h"

#include <algorithm>

namespace library {

std::uint8_t packpoint(int x, int y) {
    // With 15 cells a side, x = 7 and y = 4 give 15 * 10 + 7 = 157; unpacking takes 157 % 15 = 7
    // and 14 - 157 / 15 = 4.
    return static_cast<std::uint8_t>(core::boardsize * (core::boardsize - 1 - y) + x);
}

Cell unpackpoint(std::uint8_t packed) {
    return Cell{packed % core::boardsize, core::boardsize - 1 - packed / core::boardsize};
}

// For an even length the keys run 1..h twice (mod 256); positions h and L, where i mod h would be
// 0, take h mod 256 instead. A file of one byte has h = 0 and gets the key 0 at its only position.
std::uint8_t scramblekey(std::size_t position, std::size_t length) {
    const std::size_t h = length / 2;
    // For length 10, h is 5: positions 3, 5, 6 and 10 get the keys 3, 5, 1 and 5. Length 1 is
    // caught here too, before the modulo below could divide by zero.
    if (position == h || position == length) {
        return static_cast<std::uint8_t>(h % 256);
    }
    return static_cast<std::uint8_t>((position % h) % 256);
}

void scramble(std::span<std::uint8_t> bytes) {
    const std::size_t length = bytes.size();
    const std::size_t h = length / 2;
    // Also protects the code below, which divides by h and subtracts 1 from it as an unsigned
    // number.
    if (h == 0) {
        return;  // lengths 0 and 1: every key is 0
    }
    // Positions 1..h-1 and h+1..2h-1 carry the key (position within the half) mod 256; the
    // two ends of the halves carry h mod 256; for an odd length position 2h gets 0.
    auto run = [&](std::size_t from, std::size_t to) {  // positions from..to, keys from mod h
        // Only the first key needs a division; after that the byte wraps from 255 to 0 by itself,
        // which equals the key mod 256.
        std::uint8_t key = static_cast<std::uint8_t>((from % h) % 256);
        for (std::size_t i = from; i <= to; ++i) {
            bytes[i - 1] ^= key;
            ++key;
        }
    };
    run(1, h - 1);
    bytes[h - 1] ^= static_cast<std::uint8_t>(h % 256);
    // With h = 1 nothing lies between the ends of the halves.
    if (2 * h - 1 >= h + 1) {
        run(h + 1, 2 * h - 1);
    }
    if (length == 2 * h) {
        bytes[2 * h - 1] ^= static_cast<std::uint8_t>(h % 256);
    } else {
        // position 2h: key (2h mod h) = 0; position L = 2h + 1: key h mod 256
        bytes[length - 1] ^= static_cast<std::uint8_t>(h % 256);
    }
}

std::string describe(const BookFault& fault) {
    std::string where = "byte " + std::to_string(fault.position);
    if (fault.record != 0) {
        where += " (record " + std::to_string(fault.record);
        if (fault.move != 0) {
            where += ", move " + std::to_string(fault.move);
        }
        where += ")";
    }
    switch (fault.kind) {
    case BookFault::Kind::onebyte:
        return where + ": a book file of a single byte is not a book";
    case BookFault::Kind::countabove225:
        return where + ": the record counts " + std::to_string(fault.value) +
               " moves, more than the 225 a board holds";
    case BookFault::Kind::badpoint:
        return where + ": packed point " + std::to_string(fault.value) + " is not a board cell";
    case BookFault::Kind::runsintofiller:
        return where + ": the record of " + std::to_string(fault.value) +
               " moves runs past the end of its half";
    case BookFault::Kind::samecell:
        return where + ": the line puts a second stone on a cell it has already used";
    case BookFault::Kind::toomanycontinuations:
        return where + ": the position has more than " + std::to_string(core::maxchildren) +
               " continuations";
    case BookFault::Kind::toomanyrecords:
        return where + ": the book needs more than " + std::to_string(core::maxnodes) +
               " tree nodes";
    }
    return where + ": damaged";
}

TreeBuilder::TreeBuilder() {
    // Room for the largest tree is taken once, and clearing keeps it, so reusing a builder does
    // not allocate its nodes again.
    nodes_.reserve(core::maxnodes);
    clear();
}

void TreeBuilder::clear() {
    // Node 0 is the root. As the root is nobody's child, index 0 can also mean "none" in the child
    // and sibling links.
    nodes_.assign(1, Node{});
    seen_.fill(0);
    stamp_ = 0;
    depth_ = 0;
    shared_ = 0;
    path_[0] = 0;
}

void TreeBuilder::beginline() {
    // A cell counts as used when its mark equals the current stamp, so raising the stamp frees all
    // cells without touching the table. Only when it wraps to 0 must old marks be wiped, or they
    // could match again.
    if (++stamp_ == 0) {
        seen_.fill(0);
        stamp_ = 1;
    }
    depth_ = 0;
}

TreeBuilder::Status TreeBuilder::entermove(std::uint8_t packed, std::uint8_t score) {
    const int d = depth_ + 1;
    // The packed point indexes the table directly, so callers must have checked its range.
    if (seen_[packed] == stamp_) {
        return Status::samecell;
    }
    // Moves equal to the previous line's are followed without a search. After A B C, the line A B
    // D reuses A and B; at depth 3 the cells differ, the shared depth drops to 2, and D is looked
    // up under B. Deeper moves then search as well, even if their cells happen to match, since
    // they hang under another parent.
    if (d > shared_ || pathcell_[static_cast<std::size_t>(d)] != packed) {
        shared_ = std::min(shared_, d - 1);
        const std::int32_t parent = path_[static_cast<std::size_t>(d - 1)];
        std::int32_t found = 0;
        for (std::int32_t c = nodes_[static_cast<std::size_t>(parent)].first; c != 0;
             c = nodes_[static_cast<std::size_t>(c)].sibling) {
            if (nodes_[static_cast<std::size_t>(c)].cell == packed) {
                found = c;
                break;
            }
        }
        if (found == 0) {
            Node& p = nodes_[static_cast<std::size_t>(parent)];
            // Both limits are tested before anything is linked, so a refused move leaves no
            // half-attached node.
            if (p.children >= core::maxchildren) {
                return Status::toomanycontinuations;
            }
            if (nodes_.size() >= static_cast<std::size_t>(core::maxnodes)) {
                return Status::toomanyrecords;
            }
            found = static_cast<std::int32_t>(nodes_.size());
            // Appending at the remembered last child keeps the order of first appearance, which
            // becomes the slot order when installed.
            if (p.first == 0) {
                p.first = found;
            } else {
                nodes_[static_cast<std::size_t>(p.last)].sibling = found;
            }
            p.last = found;
            ++p.children;
            Node node;
            node.parent = parent;
            node.cell = packed;
            node.score = score;
            nodes_.push_back(node);  // p is not used past this point: push_back may move it
        }
        path_[static_cast<std::size_t>(d)] = found;
        pathcell_[static_cast<std::size_t>(d)] = packed;
    }
    seen_[packed] = stamp_;
    depth_ = d;
    return Status::ok;
}

// Limits reuse to the line just finished; entries left deeper in the path by a longer, earlier
// line no longer count.
void TreeBuilder::endline() { shared_ = depth_; }

void TreeBuilder::install(core::EditorState& state) const {
    const std::size_t count = nodes_.size();
    // Records beyond the new tree that the old one used go back to all zero; the records of the
    // new tree are written whole, so every child slot of every record is clean afterwards.
    const std::size_t oldend =
        std::min(static_cast<std::size_t>(state.nodecount) + 1, static_cast<std::size_t>(core::maxnodes));
    for (std::size_t i = count; i < oldend; ++i) {
        state.movelist[i] = core::movenode{};
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Node& node = nodes_[i];
        core::movenode& record = state.movelist[i];
        if (i == 0) {
            record.x = 0;
            record.y = 0;
            record.score = 0;
            record.parent = 0;
        } else {
            const Cell cell = unpackpoint(node.cell);
            record.x = static_cast<std::uint8_t>(cell.x);
            record.y = static_cast<std::uint8_t>(cell.y);
            record.score = node.score;
            record.parent = node.parent;
        }
        // Children fill the slots from 0 without gaps. The limit enforced when moves are entered
        // keeps this index inside the array.
        std::size_t slot = 0;
        for (std::int32_t c = node.first; c != 0; c = nodes_[static_cast<std::size_t>(c)].sibling) {
            record.next[slot++] = c;
        }
        std::fill(record.next.begin() + static_cast<std::ptrdiff_t>(slot), record.next.end(), 0);
    }
    state.nodecount = static_cast<std::int32_t>(count);
    state.curnode = 0;
    state.moveno = 1;
    for (auto& column : state.board) {
        column.fill(0);
    }
    state.movehist.fill(core::histentry{});
}

std::optional<BookFault> parsebook(std::span<const std::uint8_t> plain, TreeBuilder& builder) {
    using Kind = BookFault::Kind;
    builder.clear();
    // An empty file is accepted: its half length is 0, the loop does not run, and the tree is just
    // the root.
    if (plain.size() == 1) {
        return BookFault{Kind::onebyte, 1};
    }
    const std::size_t n = plain.size() / 2;  // half length; the filler stands at its end
    std::size_t record = 0;
    // p is the record's 1-based position in the score half, and the matching byte of the move half
    // lies n further on. Stopping below n leaves out the filler.
    for (std::size_t p = 1; p < n;) {
        ++record;
        const std::size_t countpos = n + p;
        const int count = plain[countpos - 1];
        if (count > core::maxmoves) {
            return BookFault{Kind::countabove225, countpos, record, 0, count};
        }
        // Checked before the moves are read. With n = 5 and p = 1, 3 moves end at position 4 and
        // fit; 4 moves would reach the filler at 5.
        if (p + static_cast<std::size_t>(count) >= n) {
            return BookFault{Kind::runsintofiller, countpos, record, 0, count};
        }
        builder.beginline();
        for (int i = 1; i <= count; ++i) {
            const std::size_t pointpos = countpos + static_cast<std::size_t>(i);
            const std::uint8_t packed = plain[pointpos - 1];
            if (packed >= cellcount) {
                return BookFault{Kind::badpoint, pointpos, record, i, packed};
            }
            const std::uint8_t score = plain[p + static_cast<std::size_t>(i) - 1];
            switch (builder.entermove(packed, score)) {
            case TreeBuilder::Status::ok:
                break;
            case TreeBuilder::Status::samecell:
                return BookFault{Kind::samecell, pointpos, record, i, packed};
            case TreeBuilder::Status::toomanycontinuations:
                return BookFault{Kind::toomanycontinuations, pointpos, record, i, packed};
            case TreeBuilder::Status::toomanyrecords:
                return BookFault{Kind::toomanyrecords, pointpos, record, i, packed};
            }
        }
        builder.endline();
        // The extra 1 passes the count byte, so even a record of no moves advances and the loop
        // ends.
        p += static_cast<std::size_t>(count) + 1;
    }
    return std::nullopt;
}

std::optional<BookFault> loadbook(std::span<const std::uint8_t> plain, core::EditorState& state) {
    TreeBuilder builder;
    if (auto fault = parsebook(plain, builder)) {
        return fault;
    }
    builder.install(state);
    return std::nullopt;
}

Bytes writebook(const core::EditorState& state) {
    Bytes scores;
    Bytes moves;
    const bool walked = walklines(state, [&](std::span<const Move> line) {
        // Both halves grow by one byte per step, which keeps a move and its score at the same
        // offset.
        scores.push_back(0);
        moves.push_back(static_cast<std::uint8_t>(line.size()));
        for (const Move& m : line) {
            scores.push_back(m.score);
            moves.push_back(packpoint(m.x, m.y));
        }
    });
    // Empty unambiguously means failure: a tree with only a root still yields one line of no
    // moves, and so 4 bytes.
    if (!walked) {
        return {};
    }
    Bytes plain;
    plain.reserve(2 * scores.size() + 2);
    plain.insert(plain.end(), scores.begin(), scores.end());
    plain.push_back(fillerbyte);
    plain.insert(plain.end(), moves.begin(), moves.end());
    plain.push_back(fillerbyte);
    return plain;
}

}  // namespace library
