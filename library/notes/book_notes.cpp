// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/notes/book_notes.h"

#include "library/disk/file_io.h"
#include "library/tree/book_labels.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace library {

namespace {

// A move order's hash: the sum of a mix of each move's depth and cell. A walk of the book has a
// node's from its parent's with one move more, and a move order's moves mix independently of one
// another, so a long one is quick to hash too.
std::uint64_t movehash(std::size_t depth, std::uint8_t cell) {
    std::uint64_t h = (static_cast<std::uint64_t>(depth) << 8 | cell) * 0x9E3779B97F4A7C15u;
    return h ^ (h >> 29);
}
std::uint64_t orderhash(std::string_view order) {
    std::uint64_t hash = 0;
    for (std::size_t d = 0; d < order.size(); ++d) {
        hash += movehash(d + 1, static_cast<std::uint8_t>(order[d]));
    }
    return hash;
}

// The notes with the node of the longest beginning of each move order that the book holds. One
// walk of the book in save order finds every move order it holds by its hash (checked against
// the order itself); the others are followed down the book from the empty board.
std::vector<NotePlace> place(const Notes& notes, const Outline& book) {
    std::vector<NotePlace> places;
    places.reserve(notes.size());
    std::unordered_multimap<std::uint64_t, std::size_t> byhash;
    byhash.reserve(notes.size());
    // A bit per value of a hash's low bits, set for the notes' hashes: most nodes of a book
    // have no note, and the bit says so without a look in the map.
    std::vector<std::uint64_t> maybe(std::size_t{1} << 10);
    const auto bit = [](std::uint64_t hash) { return hash & ((std::uint64_t{1} << 16) - 1); };
    std::size_t longest = 0;
    for (const auto& [order, note] : notes) {
        const std::uint64_t hash = orderhash(order);
        byhash.emplace(hash, places.size());
        maybe[bit(hash) >> 6] |= std::uint64_t{1} << (bit(hash) & 63);
        places.push_back(NotePlace{order, &note, 0, -1});
        longest = std::max(longest, order.size());
    }
    std::array<char, core::maxmoves + 1> cells{};
    std::array<std::uint64_t, core::maxmoves + 1> hashes{};
    std::size_t found = 0;
    for (std::int32_t i = 0; i < book.size() && found < places.size(); ++i) {
        const OutlineNode& node = book[i];
        const std::size_t d = node.depth;
        if (d > longest) {
            continue;
        }
        if (d > 0) {
            cells[d] = static_cast<char>(node.cell);
            hashes[d] = hashes[d - 1] + movehash(d, node.cell);
        }
        if ((maybe[bit(hashes[d]) >> 6] >> (bit(hashes[d]) & 63) & 1) == 0) {
            continue;
        }
        const auto [from, to] = byhash.equal_range(hashes[d]);
        for (auto it = from; it != to; ++it) {
            NotePlace& p = places[it->second];
            if (p.order == std::string_view(cells.data() + 1, d)) {
                p.node = i;
                p.depth = static_cast<int>(d);
                ++found;
            }
        }
    }
    for (NotePlace& p : places) {
        if (p.depth >= 0) {
            continue;
        }
        p.depth = 0;
        while (static_cast<std::size_t>(p.depth) < p.order.size()) {
            const auto cell = static_cast<std::uint8_t>(p.order[static_cast<std::size_t>(p.depth)]);
            std::int32_t child = book.firstchild(p.node);
            while (child != 0 && book[child].cell != cell) {
                child = book.nextsibling(child);
            }
            if (child == 0) {
                break;
            }
            p.node = child;
            ++p.depth;
        }
    }
    return places;
}

}  // namespace

MoveOrder moveorder(std::span<const std::uint8_t> cells) {
    return {cells.begin(), cells.end()};
}

void appendorder(std::string& out, std::string_view order) {
    // Each cell's label is 4 bytes long with its length last: copied whole, then cut to it.
    std::size_t at = out.size();
    out.resize(at + order.size() * 4);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const detail::Label& label = detail::labels.cells[static_cast<std::uint8_t>(order[i])];
        if (i > 0) {
            out[at++] = ' ';
        }
        std::memcpy(out.data() + at, label.data(), 3);
        at += static_cast<std::size_t>(label[3]);
    }
    out.resize(at);
}

std::string ordertext(std::string_view order) {
    std::string text;
    appendorder(text, order);
    return text;
}

std::size_t Notes::Hash::operator()(std::string_view order) const {
    return static_cast<std::size_t>(
        digest({reinterpret_cast<const std::uint8_t*>(order.data()), order.size()}));
}

const MoveNote* Notes::find(std::string_view order) const {
    const auto it = notes_.find(order);
    return it != notes_.end() ? &it->second : nullptr;
}

MoveNote* Notes::add(std::string_view order) {
    const auto [it, made] = notes_.try_emplace(MoveOrder(order));
    return made ? &it->second : nullptr;
}

void Notes::erase(std::string_view order) {
    if (const auto it = notes_.find(order); it != notes_.end()) {
        notes_.erase(it);
    }
}

// The note of a move order, made when it has none.
MoveNote& Notes::at(std::string_view order) {
    const auto it = notes_.find(order);
    return it != notes_.end() ? it->second : notes_.try_emplace(MoveOrder(order)).first->second;
}

bool Notes::addcomment(std::string_view order, std::string text) {
    if (text.empty()) {
        return false;
    }
    MoveNote& note = at(order);
    if (!note.comment.empty()) {
        return false;
    }
    note.comment = std::move(text);
    return true;
}

void Notes::setcomment(std::string_view order, std::string text) {
    if (text.empty()) {
        const auto it = notes_.find(order);
        if (it != notes_.end()) {
            it->second.comment.clear();
            if (it->second.labels.empty()) {
                notes_.erase(it);
            }
        }
        return;
    }
    at(order).comment = std::move(text);
}

bool Notes::addlabel(std::string_view order, std::uint8_t cell, std::string text) {
    if (text.empty()) {
        return false;
    }
    MoveNote& note = at(order);
    const auto at =
        std::lower_bound(note.labels.begin(), note.labels.end(), cell,
                         [](const BoardLabel& label, std::uint8_t c) { return label.cell < c; });
    if (at != note.labels.end() && at->cell == cell) {
        return false;
    }
    note.labels.insert(at, BoardLabel{cell, std::move(text)});
    return true;
}

std::size_t Notes::comments() const {
    return static_cast<std::size_t>(
        std::count_if(notes_.begin(), notes_.end(),
                      [](const auto& entry) { return !entry.second.comment.empty(); }));
}

std::size_t Notes::labels() const {
    std::size_t n = 0;
    for (const auto& entry : notes_) {
        n += entry.second.labels.size();
    }
    return n;
}

std::vector<NotePlace> placenotes(const Notes& notes, const Outline& book) {
    std::vector<NotePlace> places = place(notes, book);
    // A note the book holds stands at its node; one it does not, right before the node after the
    // subtree of its beginning, deeper beginnings first, then by its own moves. All but the moves
    // go into one number, so that most comparisons are of numbers.
    struct Ranked {
        std::uint64_t rank;
        std::string_view rest;
        NotePlace place;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(places.size());
    for (const NotePlace& p : places) {
        const bool in = p.inbook();
        const auto at = static_cast<std::uint64_t>(in ? p.node : book[p.node].end);
        ranked.push_back({at << 10 | std::uint64_t{in} << 9 |
                              (in ? 0 : 255 - static_cast<std::uint64_t>(p.depth)),
                          in ? std::string_view{}
                             : p.order.substr(static_cast<std::size_t>(p.depth)),
                          p});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.rest < b.rest;
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        places[i] = ranked[i].place;
    }
    return places;
}

std::vector<const MoveNote*> notesbynode(const Notes& notes, const Outline& book) {
    std::vector<const MoveNote*> of(static_cast<std::size_t>(book.size()), nullptr);
    for (const NotePlace& p : place(notes, book)) {
        if (p.inbook()) {
            of[static_cast<std::size_t>(p.node)] = p.note;
        }
    }
    return of;
}

}  // namespace library
