// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/book_renlib.h"

#include "library/disk/words.h"
#include "library/exchange/book_text.h"
#include "library/notes/note_text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace library {

namespace {

constexpr std::uint8_t flagsibling = 0x80;
constexpr std::uint8_t flagleaf = 0x40;
constexpr std::uint8_t flagoldcomment = 0x20;
constexpr std::uint8_t flagmark = 0x10;
constexpr std::uint8_t flagcomment = 0x08;
constexpr std::uint8_t flagstart = 0x04;
constexpr std::uint8_t flagnomove = 0x02;
constexpr std::uint8_t flagextension = 0x01;
constexpr std::uint32_t extboardtext = 0x100;
constexpr std::array<std::uint8_t, 2> extboardtextbytes = {0x00, 0x01};  // bits 16..23, 8..15
constexpr char partbreak = 0x08;  // between a comment's one-line and multi-line parts

constexpr std::array<std::uint8_t, 8> magic = {0xFF, 'R', 'e', 'n', 'L', 'i', 'b', 0xFF};
constexpr std::uint8_t writtenmajor = 3;
constexpr std::uint8_t writtenminor = 4;
constexpr std::uint8_t newestminor = 4;
constexpr std::uint8_t nopoint = 0xFF;

// Both ways between packed points (15 * (14 - y) + x, y from the top) and cell bytes.
struct CellTables {
    std::array<std::uint8_t, cellcount> cellof{};
    std::array<std::uint8_t, 256> pointof{};
};
constexpr CellTables celltables = [] {
    CellTables t;
    t.pointof.fill(nopoint);
    for (int p = 0; p < cellcount; ++p) {
        const int x = p % core::boardsize;
        const int y = core::boardsize - 1 - p / core::boardsize;
        const int cell = 16 * y + x + 1;
        t.cellof[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(cell);
        t.pointof[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(p);
    }
    return t;
}();

// One node as the walk hands it out.
struct Node {
    std::size_t at = 0;  // offset of its cell byte
    int depth = 0;       // 0 for the root
    std::uint8_t cell = 0;
    std::uint8_t flags = 0;
    std::string_view comment;  // the text of a comment (0x08); empty when there is none
    bool oldcomment = false;
    std::string_view boardtext;  // empty when there is none
};

// Where a text that starts at `from` ends and where the file goes on after it: a 0-terminated
// text (the 0 first in its pair is followed by a pad byte), or, for an old comment, the first byte
// with its top bit set, which belongs to the text.
struct Text {
    std::size_t end = 0;
    std::size_t next = 0;
};

std::optional<RenlibFault> readtext(std::span<const std::uint8_t> b, std::size_t from, bool old,
                                    Text& text) {
    using Kind = RenlibFault::Kind;
    const std::size_t n = b.size();
    const std::size_t limit = std::min(n, from + renlibmaxtext + 1);
    std::size_t z = limit;
    if (old) {
        for (std::size_t i = from; i < limit; ++i) {
            if ((b[i] & 0x80) != 0) {
                z = i;
                break;
            }
        }
    } else if (const void* zero = std::memchr(b.data() + from, 0, limit - from)) {
        z = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - b.data());
    }
    if (z == limit) {
        return RenlibFault{limit < n ? Kind::longtext : Kind::unterminated, from + 1};
    }
    const bool firstofpair = (z - from) % 2 == 0;
    if (firstofpair && z + 1 >= n) {
        return RenlibFault{Kind::unterminated, from + 1};
    }
    text.end = old ? z + 1 : z;
    text.next = firstofpair ? z + 2 : z + 1;
    return std::nullopt;
}

// Walks a library's nodes in file order, checking every byte it uses, and hands each one to
// visit, which may refuse it. The stack holds the depths of the nodes whose promised sibling is
// still to come; each depth pushed is greater than all below it (a node hangs one below a node at
// least as deep as the stack's top), so renlibmaxdepth bounds the stack as it bounds the lines.
template <class Visit>
std::optional<RenlibFault> walk(std::span<const std::uint8_t> b, RenlibRead& read, Visit&& visit) {
    using Kind = RenlibFault::Kind;
    const std::size_t n = b.size();
    if (n == 0) {
        return RenlibFault{Kind::empty, 1};
    }
    std::size_t at = 0;
    if (b[0] == magic[0]) {
        for (std::size_t i = 0; i < renlibheadersize; ++i) {
            if (i >= n) {
                return RenlibFault{Kind::badheader, n + 1};
            }
            const int byte = b[i];
            if (i == 8 && byte != writtenmajor) {
                return RenlibFault{Kind::badversion, i + 1, byte};
            }
            if (i == 9 && byte > newestminor) {
                return RenlibFault{Kind::badversion, i + 1, byte};
            }
            const bool expected = i < magic.size() ? byte == magic[i] : i < 10 || byte == 0xFF;
            if (!expected) {
                return RenlibFault{Kind::badheader, i + 1, byte};
            }
        }
        read.major = b[8];
        read.minor = b[9];
        at = renlibheadersize;
    } else if (b[0] != renlibcentre) {
        return RenlibFault{Kind::badheader, 1, b[0]};
    }

    std::array<std::uint8_t, renlibmaxdepth + 1> open{};
    std::array<std::size_t, renlibmaxdepth + 1> openat{};
    int opens = 0;
    int parent = 0;       // depth of the node the next one hangs from
    bool closed = false;  // a leaf answered the last promise: the tree is whole
    bool leaf = false;
    std::size_t nodes = 0;
    std::size_t waiting = 0;  // the node the next one answers: a child of it, or its sibling
    while (at < n) {
        const std::size_t start = at;
        if (closed) {
            return RenlibFault{Kind::afterend, start + 1};
        }
        if (n - at < 2) {
            return RenlibFault{Kind::nodecut, start + 1};
        }
        Node node;
        node.at = start;
        node.cell = b[at];
        node.flags = b[at + 1];
        at += 2;
        std::uint32_t extension = 0;
        if ((node.flags & flagextension) != 0) {
            if (n - at < 2) {
                return RenlibFault{Kind::nodecut, start + 1};
            }
            extension = static_cast<std::uint32_t>(b[at]) << 16 |
                        static_cast<std::uint32_t>(b[at + 1]) << 8;
            if ((extension & ~extboardtext) != 0) {
                return RenlibFault{Kind::unknownflags, b[at] != 0 ? at + 1 : at + 2,
                                   static_cast<int>(extension)};
            }
            at += 2;
        }
        if ((node.flags & flagcomment) != 0 && (node.flags & flagoldcomment) != 0) {
            return RenlibFault{Kind::twocomments, start + 2, node.flags};
        }
        const bool root = nodes == 0 && node.cell == 0;
        node.depth = root ? 0 : parent + 1;
        if (node.depth > renlibmaxdepth) {
            return RenlibFault{Kind::toodeep, start + 1, node.depth};
        }
        if (root && (node.flags & flagsibling) != 0) {
            return RenlibFault{Kind::rootsibling, start + 2, node.flags};
        }
        if ((node.flags & (flagcomment | flagoldcomment)) != 0) {
            const bool old = (node.flags & flagoldcomment) != 0;
            Text text;
            if (auto fault = readtext(b, at, old, text)) {
                return fault;
            }
            if (old) {
                node.oldcomment = true;
            } else {
                node.comment = {reinterpret_cast<const char*>(b.data() + at), text.end - at};
            }
            at = text.next;
        }
        if ((extension & extboardtext) != 0) {
            Text text;
            if (auto fault = readtext(b, at, false, text)) {
                return fault;
            }
            node.boardtext = {reinterpret_cast<const char*>(b.data() + at), text.end - at};
            at = text.next;
        }
        if (auto fault = visit(node)) {
            return fault;
        }
        if ((node.flags & flagsibling) != 0) {
            open[static_cast<std::size_t>(opens)] = static_cast<std::uint8_t>(node.depth);
            openat[static_cast<std::size_t>(opens)] = start;
            ++opens;
        }
        leaf = (node.flags & flagleaf) != 0;
        if (!leaf) {
            parent = node.depth;
            waiting = start;
        } else if (opens > 0) {
            --opens;
            parent = open[static_cast<std::size_t>(opens)] - 1;
            waiting = openat[static_cast<std::size_t>(opens)];
        } else {
            closed = true;
        }
        ++nodes;
    }
    // The tree is whole when a leaf found no promise left to answer. RenLib writes a library of
    // one node (the root alone, or a lone first move) without the leaf flag; that too is whole.
    if (closed || nodes == 0 || (nodes == 1 && !leaf && opens == 0)) {
        return std::nullopt;
    }
    if (opens > 0) {
        waiting = openat[static_cast<std::size_t>(opens - 1)];
    }
    return RenlibFault{Kind::open, n + 1, static_cast<int>(waiting + 1)};
}

// A comment's bytes as a note's text: the one-line part its first line, the lines of the
// multi-line part after it. GB18030's bytes after the first of a character are never 8, CR or LF.
std::string commenttext(std::string_view bytes, bool* replaced) {
    const std::size_t part = bytes.find(partbreak);
    std::string text =
        notetext(bytes.substr(0, part), Charset::gb18030, TextUse::comment, replaced);
    if (part != std::string_view::npos) {
        text += '\n';
        text += notetext(bytes.substr(part + 1), Charset::gb18030, TextUse::comment, replaced);
    }
    return text;
}

// A note's text as a comment's bytes, the other way round.
std::string commentbytesof(std::string_view text) {
    const std::size_t newline = text.find('\n');
    std::string bytes = gb18030(text.substr(0, newline));
    if (newline != std::string_view::npos) {
        bytes += partbreak;
        std::string_view rest = text.substr(newline + 1);
        for (std::size_t next = rest.find('\n'); next != std::string_view::npos;
             next = rest.find('\n')) {
            bytes += gb18030(rest.substr(0, next));
            bytes += "\r\n";
            rest.remove_prefix(next + 1);
        }
        bytes += gb18030(rest);
    }
    return bytes;
}

// Enters the nodes of a library as lines into the builder. A node that is not a board move (a
// pass, a cell off the board, a cell its line already holds, an entry that is no move) ends its
// line: nothing below it is entered. With notes, the texts of the moves and positions entered go
// there.
class Importer {
public:
    Importer(SourceTree& tree, std::uint8_t defaultscore, RenlibRead& read, Notes* notes)
        : tree_(tree), defaultscore_(defaultscore), read_(read), notes_(notes) {}

    std::optional<RenlibFault> operator()(const Node& node) {
        if ((node.flags & (flagmark | flagstart)) != 0) {
            ++read_.marks;
        }
        read_.comments += node.oldcomment ? 1 : 0;
        const int d = node.depth;
        if (d == 0) {
            bool replaced = false;
            std::string comment = commenttext(node.comment, &replaced);
            keepcomment(0, std::move(comment), replaced);
            dropboardtext(node);
            return std::nullopt;
        }
        inbook_ = std::min(inbook_, d - 1);
        if (d > skip_) {
            ++read_.below;
            dropcomment(node);
            dropboardtext(node);
            return std::nullopt;
        }
        skip_ = INT_MAX;
        const std::uint8_t point = celltables.pointof[node.cell];
        if ((node.flags & flagnomove) != 0 || point == nopoint) {
            if ((node.flags & flagnomove) != 0) {
                ++read_.nomove;
            } else if (node.cell == 0) {
                ++read_.passes;
            } else {
                ++read_.offboard;
            }
            if (point != nopoint) {
                keeplabel(d - 1, point, node.boardtext);
            } else {
                dropboardtext(node);
            }
            dropcomment(node);
            skip_ = d;
            return std::nullopt;
        }
        // The score form alone needs no decoding; any other comment may end in a score line.
        std::optional<std::uint8_t> score = commentscore(node.comment);
        std::string comment;
        bool replaced = false;
        if (!score && !node.comment.empty()) {
            comment = commenttext(node.comment, &replaced);
            std::string_view rest;
            score = scoreline(comment, rest);
            comment.resize(rest.size());
        }
        if (d <= depth_) {
            tree_.endline();
            tree_.beginline(d - 1);
        }
        const SourceTree::Entered entered =
            tree_.entermove(point, score.value_or(defaultscore_), score.has_value());
        if (entered == SourceTree::Entered::samecell) {
            ++read_.takencell;
            read_.comments += comment.empty() ? 0 : 1;
            dropboardtext(node);
            skip_ = d;
            depth_ = d - 1;
            return std::nullopt;
        }
        if (cutat_ == 0 && tree_.cut()) {
            cutat_ = node.at + 1;
            cutdepth_ = d;
        }
        depth_ = d;
        keeplabel(d - 1, point, node.boardtext);
        if (entered == SourceTree::Entered::beyond) {
            read_.comments += comment.empty() ? 0 : 1;
            return std::nullopt;
        }
        cells_[static_cast<std::size_t>(d)] = static_cast<char>(point);
        inbook_ = d;
        keepcomment(d, std::move(comment), replaced);
        return std::nullopt;
    }

    // Where the library first turned out larger than the tables (0: it did not), and the depth
    // of that node.
    [[nodiscard]] std::size_t cutat() const { return cutat_; }
    [[nodiscard]] int cutdepth() const { return cutdepth_; }

private:
    // The move order of the line's first d moves.
    [[nodiscard]] std::string_view order(int d) const {
        return {cells_.data() + 1, static_cast<std::size_t>(d)};
    }
    // A comment on the move of the line's first d moves (the root's for 0); replaced: its bytes
    // were not all text.
    void keepcomment(int d, std::string text, bool replaced) {
        if (text.empty()) {
            return;
        }
        const bool kept = notes_ != nullptr && notes_->addcomment(order(d), std::move(text));
        ++(kept ? read_.notecomments : read_.comments);
        read_.replaced += kept && replaced ? 1 : 0;
    }
    void dropcomment(const Node& node) { read_.comments += node.comment.empty() ? 0 : 1; }
    // A board text on cell in the position of the line's first d moves, kept when the book holds
    // that position.
    void keeplabel(int d, std::uint8_t cell, std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        bool replaced = false;
        const bool kept =
            notes_ != nullptr && inbook_ == d &&
            notes_->addlabel(order(d), cell,
                             notetext(bytes, Charset::gb18030, TextUse::label, &replaced));
        ++(kept ? read_.notelabels : read_.boardtexts);
        read_.replaced += kept && replaced ? 1 : 0;
    }
    void dropboardtext(const Node& node) { read_.boardtexts += node.boardtext.empty() ? 0 : 1; }

    SourceTree& tree_;
    std::uint8_t defaultscore_;
    RenlibRead& read_;
    Notes* notes_;
    int depth_ = 0;       // moves of the tree's line
    int skip_ = INT_MAX;  // nodes deeper than this one are below a node that ended its line
    std::size_t cutat_ = 0;
    int cutdepth_ = 0;
    std::array<char, renlibmaxdepth + 1> cells_{};  // the line's moves from 1 on, as a move order
    int inbook_ = 0;  // the line's first inbook_ moves are in the tree
};

// The bytes of each score's comment: "score N", its 0, and a 0 more to an even length.
struct CommentBytes {
    std::array<std::uint8_t, 10> bytes{};
    std::uint8_t size = 0;
};
constexpr std::array<CommentBytes, 256> commentbytes = [] {
    std::array<CommentBytes, 256> t{};
    constexpr std::string_view prefix = "score ";
    for (int v = 0; v < 256; ++v) {
        CommentBytes& c = t[static_cast<std::size_t>(v)];
        std::size_t at = 0;
        for (const char ch : prefix) {
            c.bytes[at++] = static_cast<std::uint8_t>(ch);
        }
        if (v >= 100) {
            c.bytes[at++] = static_cast<std::uint8_t>('0' + v / 100);
        }
        if (v >= 10) {
            c.bytes[at++] = static_cast<std::uint8_t>('0' + v / 10 % 10);
        }
        c.bytes[at++] = static_cast<std::uint8_t>('0' + v % 10);
        c.bytes[at++] = 0;
        if (at % 2 != 0) {
            c.bytes[at++] = 0;
        }
        c.size = static_cast<std::uint8_t>(at);
    }
    return t;
}();

// Bytes at `at`, and a text with its 0 and a 0 more to an even length; each returns where the
// bytes after it go.
std::uint8_t* putbytes(std::uint8_t* at, std::span<const std::uint8_t> bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}
std::uint8_t* puttext(std::uint8_t* at, std::string_view text) {
    at = putbytes(at, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    *at++ = 0;
    if ((text.size() + 1) % 2 != 0) {
        *at++ = 0;
    }
    return at;
}

}  // namespace

std::uint8_t renlibcell(std::uint8_t packed) {
    return celltables.cellof[packed];
}

std::optional<std::uint8_t> renlibpoint(std::uint8_t cell) {
    const std::uint8_t point = celltables.pointof[cell];
    return point == nopoint ? std::nullopt : std::optional<std::uint8_t>(point);
}

std::string scorecomment(std::uint8_t score) {
    return "score " + std::string(scoretext(score));
}

std::optional<std::uint8_t> commentscore(std::string_view comment) {
    constexpr std::string_view prefix = "score ";
    if (!comment.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = comment.substr(prefix.size());
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

std::optional<std::uint8_t> scoreline(std::string_view comment, std::string_view& rest) {
    rest = comment;
    if (const std::optional<std::uint8_t> score = commentscore(comment)) {
        rest = {};
        return score;
    }
    const std::size_t newline = comment.rfind('\n');
    if (newline == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint8_t> score = commentscore(comment.substr(newline + 1));
    if (score) {
        rest = comment.substr(0, newline);
    }
    return score;
}

std::string describe(const RenlibFault& fault) {
    using Kind = RenlibFault::Kind;
    const auto at = [&](const std::string& what) {
        return fill(tr("byte %zu: %s"), fault.position, what.c_str());
    };
    switch (fault.kind) {
    case Kind::empty: return at(tr("the file is empty, not a RenLib library"));
    case Kind::badheader:
        return at(tr("not a RenLib library (neither RenLib's header nor a library that starts at "
                     "the centre)"));
    case Kind::badversion:
        return at(fault.position == 9
                      ? fill(tr("RenLib version %d.x is not one of 3.0 to 3.4"), fault.value)
                      : fill(tr("RenLib version 3.%d is not one of 3.0 to 3.4"), fault.value));
    case Kind::nodecut: return at(tr("a node is cut short by the end of the file"));
    case Kind::unknownflags:
        return at(fill(tr("extension flags %d that RenLib does not define (only 256, a board "
                          "text)"),
                       fault.value));
    case Kind::twocomments: return at(tr("a node with both an old and a new comment"));
    case Kind::unterminated: return at(tr("a comment or board text the file ends in"));
    case Kind::longtext:
        return at(fill(tr("a comment or board text longer than %zu bytes"), renlibmaxtext));
    case Kind::toodeep: return at(fill(tr("a line deeper than %d moves"), renlibmaxdepth));
    case Kind::rootsibling: return at(tr("the root of the tree says a sibling follows it"));
    case Kind::afterend: return at(tr("a node after the tree's last leaf"));
    case Kind::open:
        return at(fill(tr("the file ends before the tree does (the node at byte %d waits for "
                          "another)"),
                       fault.value));
    case Kind::toomanycontinuations:
        return at(
            fill(tr("the move %s"), describe(TreeBuilder::Status::toomanycontinuations).c_str()));
    case Kind::toomanyrecords:
        return at(fill(tr("the move %s"), describe(TreeBuilder::Status::toomanyrecords).c_str()));
    }
    return at(tr("not a sound RenLib library"));
}

std::optional<RenlibFault> parserenlib(std::span<const std::uint8_t> lib, TreeBuilder& builder,
                                       std::uint8_t defaultscore, RenlibRead* read, int depth,
                                       Notes* notes) {
    RenlibRead local;
    RenlibRead& counts = read != nullptr ? *read : local;
    counts = RenlibRead{};
    if (notes != nullptr) {
        *notes = Notes{};
    }
    SourceTree tree(builder, depth);
    tree.beginline(0);
    Importer importer(tree, defaultscore, counts, notes);
    auto fault = walk(lib, counts, importer);
    counts.scored = tree.scored();
    tree.finish(counts.fit, counts.defaultednodes);
    counts.defaulted = counts.defaultednodes.size();
    if (!fault && counts.fit.cut) {
        fault = RenlibFault{counts.fit.why == TreeBuilder::Status::toomanycontinuations
                                ? RenlibFault::Kind::toomanycontinuations
                                : RenlibFault::Kind::toomanyrecords,
                            importer.cutat(), importer.cutdepth()};
    }
    if (fault) {
        builder.clear();
        if (notes != nullptr) {
            *notes = Notes{};
        }
    }
    return fault;
}

std::optional<RenlibFault> checkrenlib(std::span<const std::uint8_t> lib) {
    RenlibRead read;
    return walk(lib, read, [](const Node&) { return std::optional<RenlibFault>{}; });
}

Bytes writerenlib(const Outline& book, const Notes* notes) {
    const std::vector<const MoveNote*> noted = notes != nullptr && notes->size() > 0
                                                   ? notesbynode(*notes, book)
                                                   : std::vector<const MoveNote*>{};
    const bool withnotes = !noted.empty();
    // The labels of each position that stand on no continuation of it: entries that are no move,
    // after its continuations.
    std::vector<std::vector<const BoardLabel*>> extras(noted.size());
    // Room for every node's bytes and score comment (12 at most), and for the notes' texts: a
    // character's GB18030 bytes are at most twice its UTF-8 ones, a line break takes a byte more.
    std::size_t room = renlibheadersize + 2 + static_cast<std::size_t>(book.size() - 1) * 12;
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(noted.size()); ++p) {
        const MoveNote* note = noted[static_cast<std::size_t>(p)];
        if (note == nullptr) {
            continue;
        }
        room += 3 * note->comment.size() + 16;
        std::array<bool, cellcount> continued{};
        for (std::int32_t c = book.firstchild(p); c != 0; c = book.nextsibling(c)) {
            continued[book[c].cell] = true;
        }
        for (const BoardLabel& label : note->labels) {
            room += 2 * label.text.size() + 8;
            if (!continued[label.cell]) {
                extras[static_cast<std::size_t>(p)].push_back(&label);
            }
        }
    }
    const auto extrasof = [&](std::int32_t node) {
        return withnotes ? extras[static_cast<std::size_t>(node)].size() : 0;
    };
    const auto extrasafter = [&](std::uint8_t* at, std::int32_t position) {
        const std::size_t n = extrasof(position);
        for (std::size_t k = 0; k < n; ++k) {
            const BoardLabel& label = *extras[static_cast<std::size_t>(position)][k];
            *at++ = celltables.cellof[label.cell];
            *at++ = static_cast<std::uint8_t>(flagnomove | flagleaf | flagextension |
                                              (k + 1 < n ? flagsibling : 0));
            at = putbytes(at, extboardtextbytes);
            at = puttext(at, gb18030(label.text));
        }
        return at;
    };

    Bytes out(room);
    std::uint8_t* at = putbytes(out.data(), magic);
    *at++ = writtenmajor;
    *at++ = writtenminor;
    std::memset(at, 0xFF, renlibheadersize - 10);
    at += renlibheadersize - 10;
    // The root: no cell; the empty board's comment, when it has one.
    const MoveNote* rootnote = withnotes ? noted[0] : nullptr;
    const bool rootcomment = rootnote != nullptr && !rootnote->comment.empty();
    *at++ = 0;
    *at++ = rootcomment ? flagcomment : 0;
    if (rootcomment) {
        at = puttext(at, commentbytesof(rootnote->comment));
    }
    if (book.size() == 1) {
        at = extrasafter(at, 0);
    }
    for (std::int32_t i = 1; i < book.size(); ++i) {
        const OutlineNode& node = book[i];
        bool sibling = book.nextsibling(i) != 0;
        bool leaf = book.leaf(i);
        const MoveNote* note = nullptr;
        const BoardLabel* label = nullptr;
        if (withnotes) {
            note = noted[static_cast<std::size_t>(i)];
            if (const MoveNote* before = noted[static_cast<std::size_t>(node.parent)]) {
                const auto found = std::lower_bound(
                    before->labels.begin(), before->labels.end(), node.cell,
                    [](const BoardLabel& l, std::uint8_t cell) { return l.cell < cell; });
                label =
                    found != before->labels.end() && found->cell == node.cell ? &*found : nullptr;
            }
            sibling = sibling || extrasof(node.parent) > 0;
            leaf = leaf && extrasof(i) == 0;
        }
        *at++ = celltables.cellof[node.cell];
        *at++ = static_cast<std::uint8_t>(flagcomment | (sibling ? flagsibling : 0) |
                                          (leaf ? flagleaf : 0) |
                                          (label != nullptr ? flagextension : 0));
        if (label != nullptr) {
            at = putbytes(at, extboardtextbytes);
        }
        if (note != nullptr && !note->comment.empty()) {
            at = puttext(at, commentbytesof(note->comment + "\n" + scorecomment(node.score)));
        } else {
            const CommentBytes& comment = commentbytes[node.score];
            std::memcpy(at, comment.bytes.data(), comment.bytes.size());
            at += comment.size;
        }
        if (label != nullptr) {
            at = puttext(at, gb18030(label->text));
        }
        // The positions whose continuations end here take their other labels now, the deepest
        // first.
        if (withnotes && book.leaf(i)) {
            for (std::int32_t n = i; book[n].end == i + 1; n = book[n].parent) {
                at = extrasafter(at, n);
                if (n == 0) {
                    break;
                }
            }
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

}  // namespace library
