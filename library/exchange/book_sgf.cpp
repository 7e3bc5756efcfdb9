// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/book_sgf.h"

#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_text.h"
#include "library/notes/note_text.h"

#include <array>
#include <climits>
#include <cstring>
#include <string_view>

namespace library {

namespace {

// Turns SGF bytes into moves in a builder's tree, and an outline back into SGF text. Reading is
// one forward pass: run() follows the parentheses, readnode() frames one node's properties as
// views into the file's bytes, and takenode() judges that node and enters at most one move. The
// reader tracks two lines, the file's and the tree's, and rewinds the tree only when a move needs
// it. parsesgf() opens the tree's first line before the pass, finishes the tree after it even on a
// fault, and empties the builder when the file is refused. Writing needs no recursion, since each
// outline node knows where its subtree ends.
bool isspace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isupper(std::uint8_t c) {
    return c >= 'A' && c <= 'Z';
}
bool isletter(std::uint8_t c) {
    return isupper(c) || (c >= 'a' && c <= 'z');
}

// A value's bytes as the file holds them, escapes included, and where it starts (0-based).
struct Value {
    // Filled in by readnode() as the byte just after the "[", so it indexes the whole file and not
    // raw.
    std::size_t at = 0;
    // A view, not a copy: the file's bytes must outlive the Value and the Node that holds it.
    std::span<const std::uint8_t> raw;
    [[nodiscard]] std::string_view text() const {
        return {reinterpret_cast<const char*>(raw.data()), raw.size()};
    }
};

// The properties of one node that the book reads.
struct Node {
    std::size_t at = 0;  // its ';'
    int moves = 0;       // B and W properties, and values beyond a property's first
    bool black = false;
    Value move;
    bool placed = false;  // AB or AW with a stone
    std::size_t placedat = 0;
    bool cleared = false;  // AE with a cell
    std::optional<Value> comment;
    std::vector<Value> labels;  // the values of LB
    std::size_t labelsat = 0;
    std::optional<Value> value;
    std::size_t morecomments = 0;  // C and V values beyond the first, never read
    std::size_t morevalues = 0;
    std::optional<Value> size;
    std::optional<Value> game;
    std::optional<Value> rule;
    std::size_t sizeat = 0;
    std::size_t gameat = 0;
};

// A text value's bytes with its escapes taken out (a backslash keeps the byte after it; one
// before a line break removes both) and its line breaks (CR LF, LF CR, CR, LF) as one LF.
std::string textof(std::span<const std::uint8_t> raw) {
    std::string text;
    text.reserve(raw.size());
    const auto linebreak = [&](std::size_t& i) {
        const std::uint8_t c = raw[i];
        if (c != '\n' && c != '\r') {
            return false;
        }
        if (i + 1 < raw.size() && raw[i + 1] == (c == '\n' ? '\r' : '\n')) {
            ++i;
        }
        return true;
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            ++i;
            if (!linebreak(i)) {
                text += static_cast<char>(raw[i]);
            }
        } else if (linebreak(i)) {
            text += '\n';
        } else {
            text += static_cast<char>(raw[i]);
        }
    }
    return text;
}

// A comment's text: its bytes as they are when no escape or CR changes them (most comments, so a
// read without notes copies nothing), else taken out into buffer.
std::string_view textof(const Value& v, std::string& buffer) {
    const std::string_view text = v.text();
    if (std::memchr(text.data(), '\\', text.size()) == nullptr &&
        std::memchr(text.data(), '\r', text.size()) == nullptr) {
        return text;
    }
    buffer = textof(v.raw);
    return buffer;
}

// V[] as a score: a whole number 0..255, a '+' before it and zeros after a point allowed.
std::optional<std::uint8_t> valuescoreof(const Value& v) {
    std::string_view t = v.text();
    if (t.starts_with('+')) {
        t.remove_prefix(1);
    }
    // "+12.00" becomes "12" and "12." does too, while "12.5" is no score. A lone "." leaves
    // nothing before the point and fails the empty test below.
    if (const std::size_t point = t.find('.'); point != std::string_view::npos) {
        if (t.find_first_not_of('0', point + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        t = t.substr(0, point);
    }
    // Three digits at most keep the sum at 999 or less, so the int cannot overflow before the
    // range test. Leading zeros pass within that length: "007" is 7, "0007" is refused, and so is
    // "-1".
    if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : t) {
        value = value * 10 + (c - '0');
    }
    if (value > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// SZ[15] or SZ[15:15].
bool fifteen(const Value& size) {
    return size.text() == "15" || size.text() == "15:15";
}

// The rule an RU[] names: the names files use for the three rules, letters in any case, blanks,
// '-' and '_' left out ("Free-style Gomoku"), and the numbers the Gomocup protocol gives them.
// "gomoku" alone is the game whose rule is five or more, as Gomocup's freestyle league and most
// servers use the word. Any other value names no rule: it is reported, never guessed at.
std::optional<core::Rule> ruleof(const Value& v) {
    constexpr std::size_t longest = 24;
    std::array<char, longest> name{};
    std::size_t n = 0;
    for (const std::uint8_t c : v.raw) {
        if (c == ' ' || c == '-' || c == '_' || c == '\t') {
            continue;
        }
        if (n == longest) {
            return std::nullopt;
        }
        name[n++] = static_cast<char>(isupper(c) ? c - 'A' + 'a' : c);
    }
    struct Named {
        std::string_view name;
        core::Rule rule;
    };
    static constexpr std::array<Named, 9> names{{
        {"freestyle", core::Rule::freestyle},
        {"gomoku", core::Rule::freestyle},
        {"freestylegomoku", core::Rule::freestyle},
        {"0", core::Rule::freestyle},
        {"standard", core::Rule::standard},
        {"standardgomoku", core::Rule::standard},
        {"1", core::Rule::standard},
        {"renju", core::Rule::renju},
        {"4", core::Rule::renju},
    }};
    const std::string_view given(name.data(), n);
    for (const Named& named : names) {
        if (named.name == given) {
            return named.rule;
        }
    }
    return std::nullopt;
}

enum class Point { cell, pass, offboard };

// Writes packed only when it returns cell; for a pass or a point off the board the caller's value
// stays as it was.
Point pointof(const Value& v, std::uint8_t& packed) {
    // "tt" has to be tested before the range check: it would read as column 19, row 19 and be
    // taken for a point off the board.
    if (v.raw.empty() || v.text() == "tt") {
        return Point::pass;
    }
    if (v.raw.size() != 2) {
        return Point::offboard;
    }
    // The bytes promote to int, so anything below 'a', capitals included, turns negative and is
    // caught as off the board. "hh" gives 7, 7, and 'o' (14) is the last letter on a 15-wide
    // board.
    const int x = v.raw[0] - 'a';
    const int y = v.raw[1] - 'a';
    if (x < 0 || x >= core::boardsize || y < 0 || y >= core::boardsize) {
        return Point::offboard;
    }
    packed = packpoint(x, y);
    return Point::cell;
}

class Reader {
public:
    Reader(std::span<const std::uint8_t> b, SourceTree& tree, std::uint8_t defaultscore,
           SgfRead& read, Notes* notes)
        : b_(b), tree_(tree), defaultscore_(defaultscore), read_(read), notes_(notes) {}

    std::optional<SgfFault> run();
    // Decodes the texts of the notes kept and hands them to the notes, once the file is read.
    void finishnotes();

    [[nodiscard]] std::size_t cutat() const { return cutat_; }

private:
    using Kind = SgfFault::Kind;

    // An open game tree or variation: the line as it was where it opened.
    struct Open {
        std::size_t at = 0;  // its '('
        int depth = 0;
        bool ended = false;
        bool branched = false;  // its sequence has met its first variation
    };

    void skipspace() {
        while (at_ < b_.size() && isspace(b_[at_])) {
            ++at_;
        }
    }
    std::optional<SgfFault> readnode(Node& node);
    std::optional<SgfFault> takenode(const Node& node);
    void takerule(const Value& value);
    // A node that gives the book nothing: its comment, labels and value are not kept.
    void drop(const Node& node) {
        read_.comments += (node.comment && !node.comment->raw.empty() ? 1 : 0) + node.morecomments;
        read_.labels += node.labels.size();
        read_.values += (node.value ? 1 : 0) + node.morevalues;
    }
    // A comment on the move of the line's first d moves, and the labels of that position, kept
    // when the book holds it.
    void keep(int d, std::string_view comment, const std::vector<Value>& labels);

    // A text a note will hold once its charset is known: a comment (cell < 0) or a label.
    struct Pending {
        MoveOrder order;
        int cell = -1;
        std::string bytes;
    };

    std::span<const std::uint8_t> b_;
    SourceTree& tree_;
    std::uint8_t defaultscore_;
    SgfRead& read_;
    std::size_t at_ = 0;
    std::vector<Open> opens_;
    int depth_ = 0;          // moves of the line so far
    bool ended_ = false;     // a node ended the line: the nodes below are not entered
    int entered_ = 0;        // moves of the tree's line
    bool root_ = false;      // the next node is a game tree's root
    bool skipping_ = false;  // the game tree is passed over (SgfRead::skipped)
    std::size_t cutat_ = 0;
    Notes* notes_;
    std::vector<Pending> pending_;
    std::array<char, core::maxmoves + 1> cells_{};  // the line's moves from 1 on, as a move order
    int inbook_ = 0;  // the line's first inbook_ moves are in the tree
};

void Reader::keep(int d, std::string_view comment, const std::vector<Value>& labels) {
    if (notes_ == nullptr || inbook_ != d) {
        read_.comments += comment.empty() ? 0 : 1;
        read_.labels += labels.size();
        return;
    }
    const MoveOrder order(cells_.data() + 1, static_cast<std::size_t>(d));
    if (!comment.empty()) {
        pending_.push_back(Pending{order, -1, std::string(comment)});
    }
    for (const Value& label : labels) {
        // point:text, the first ':' that no backslash escapes ending the point.
        std::size_t colon = 0;
        while (colon < label.raw.size() && label.raw[colon] != ':') {
            colon += label.raw[colon] == '\\' ? 2 : 1;
        }
        std::uint8_t packed = 0;
        const Value point{label.at, label.raw.first(std::min(colon, label.raw.size()))};
        if (colon >= label.raw.size() || pointof(point, packed) != Point::cell) {
            ++read_.labels;
            continue;
        }
        std::string text = textof(label.raw.subspan(colon + 1));
        if (!text.empty()) {
            pending_.push_back(Pending{order, packed, std::move(text)});
        }
    }
}

void Reader::finishnotes() {
    if (notes_ == nullptr) {
        return;
    }
    bool utf8 = true;
    for (const Pending& p : pending_) {
        utf8 = utf8 && utf8length(p.bytes) == p.bytes.size();
    }
    read_.gb18030 = !utf8;
    const Charset charset = utf8 ? Charset::utf8 : Charset::gb18030;
    for (Pending& p : pending_) {
        bool replaced = false;
        const bool comment = p.cell < 0;
        std::string text =
            notetext(p.bytes, charset, comment ? TextUse::comment : TextUse::label, &replaced);
        const bool kept =
            comment ? notes_->addcomment(p.order, std::move(text))
                    : notes_->addlabel(p.order, static_cast<std::uint8_t>(p.cell), std::move(text));
        if (comment) {
            ++(kept ? read_.notecomments : read_.comments);
        } else {
            ++(kept ? read_.notelabels : read_.labels);
        }
        read_.replaced += kept && replaced ? 1 : 0;
    }
    pending_.clear();
}

std::optional<SgfFault> Reader::readnode(Node& node) {
    const std::size_t n = b_.size();
    node.at = at_;
    ++at_;  // the ';'
    while (true) {
        skipspace();
        if (at_ == n || !isletter(b_[at_])) {
            return std::nullopt;
        }
        // A name is its capital letters (FF[3] lets lower-case letters stand between them).
        const std::size_t nameat = at_;
        std::array<char, 3> name{};
        std::size_t letters = 0;
        bool longname = false;
        for (; at_ < n && isletter(b_[at_]); ++at_) {
            if (isupper(b_[at_])) {
                if (letters < name.size()) {
                    name[letters] = static_cast<char>(b_[at_]);
                } else {
                    longname = true;
                }
                ++letters;
            }
        }
        if (letters == 0) {
            return SgfFault{Kind::badproperty, nameat + 1, {}};
        }
        const std::string_view id =
            longname ? std::string_view{} : std::string_view(name.data(), letters);
        skipspace();
        if (at_ == n || b_[at_] != '[') {
            return SgfFault{Kind::novalue, at_ + 1, {}};
        }
        int values = 0;
        while (at_ < n && b_[at_] == '[') {
            const std::size_t open = at_;
            std::size_t i = at_ + 1;
            while (i < n && b_[i] != ']') {
                i += b_[i] == '\\' ? 2 : 1;
            }
            if (i >= n) {
                return SgfFault{Kind::unterminated, open + 1, {}};
            }
            const Value v{open + 1, b_.subspan(open + 1, i - open - 1)};
            at_ = i + 1;
            ++values;
            if (id == "B" || id == "W") {
                if (++node.moves == 1) {
                    node.black = id == "B";
                    node.move = v;
                }
            } else if (id == "AB" || id == "AW") {
                if (!v.raw.empty() && !node.placed) {
                    node.placed = true;
                    node.placedat = nameat;
                }
            } else if (id == "AE") {
                node.cleared = node.cleared || !v.raw.empty();
            } else if (id == "LB") {
                // Every value of the node's first LB; as for any property, a second is not read.
                if (node.labelsat == 0) {
                    node.labelsat = nameat;
                }
                if (node.labelsat == nameat) {
                    node.labels.push_back(v);
                }
            } else if (id == "C" || id == "V") {
                // A property given twice in a node (which SGF does not allow), or with a list of
                // values: the first counts, and the others are counted as not kept.
                std::optional<Value>& first = id == "C" ? node.comment : node.value;
                if (!first) {
                    first = v;
                } else {
                    ++(id == "C" ? node.morecomments : node.morevalues);
                }
            } else if (id == "SZ") {
                // A size said more than once is 15 x 15 only when each says so: the first that
                // says otherwise is the one named.
                if (!node.size || (fifteen(*node.size) && !fifteen(v))) {
                    node.size = v;
                    node.sizeat = nameat;
                }
            } else if (values == 1 && id == "GM" && !node.game) {
                node.game = v;
                node.gameat = nameat;
            } else if (values == 1 && id == "RU" && !node.rule) {
                node.rule = v;
            }
            skipspace();
        }
    }
}

// Why a game tree's root makes it no tree of the book: another game or board, or stones set up.
std::optional<SgfFault> rootfault(const Node& node) {
    using Kind = SgfFault::Kind;
    const std::string_view game = node.game ? node.game->text() : "4";
    if (game != "1" && game != "4" && game != "5") {
        return SgfFault{Kind::game, node.gameat + 1, printable(game, 40)};
    }
    if (node.size) {
        if (!fifteen(*node.size)) {
            return SgfFault{Kind::boardsize, node.sizeat + 1, printable(node.size->text(), 40)};
        }
    } else if (game == "1") {
        return SgfFault{Kind::boardsize, node.gameat + 1, "19 (GM[1] without SZ[])"};
    } else if (game == "5") {
        // GM[5] is another game, which has no size: only its SZ[15] makes it five in a row.
        return SgfFault{Kind::game, node.gameat + 1, "5"};
    }
    if (node.placed) {
        return SgfFault{Kind::setup, node.placedat + 1, {}};
    }
    return std::nullopt;
}

void Reader::takerule(const Value& value) {
    if (value.raw.empty() || !read_.otherrule.empty()) {
        return;
    }
    const std::optional<core::Rule> rule = ruleof(value);
    if (rule && read_.ruletext.empty()) {
        read_.rule = rule;
        read_.ruletext = printable(value.text(), 40);
    } else if (!rule || rule != read_.rule) {
        read_.otherrule = printable(value.text(), 40);
        read_.unknownrule = !rule;
        read_.rule.reset();
    }
}

std::optional<SgfFault> Reader::takenode(const Node& node) {
    if (skipping_) {
        return std::nullopt;
    }
    const bool root = root_;
    if (root) {
        root_ = false;
        if (auto fault = rootfault(node)) {
            read_.skipped.push_back(std::move(*fault));
            skipping_ = true;
            return std::nullopt;
        }
        read_.gm5 = read_.gm5 || (node.game && node.game->text() == "5");
        if (node.rule) {
            takerule(*node.rule);
        }
    }
    // The root's AE clears cells of the empty board: it changes nothing.
    const bool setup = node.placed || (node.cleared && !root);
    inbook_ = std::min(inbook_, depth_);
    if (node.moves == 0 && !setup && !ended_) {
        // A node without a move shows the position of the line so far.
        std::string unescaped;
        keep(depth_, node.comment ? textof(*node.comment, unescaped) : std::string_view{},
             node.labels);
        read_.values += node.value ? 1 : 0;
        return std::nullopt;
    }
    if (node.moves == 0 && !setup) {
        drop(node);
        return std::nullopt;
    }
    if (ended_) {
        read_.below += node.moves > 0 ? 1 : 0;
        drop(node);
        return std::nullopt;
    }
    std::uint8_t packed = 0;
    const int d = depth_ + 1;
    const Point point = node.moves > 0 ? pointof(node.move, packed) : Point::offboard;
    std::size_t* ends = nullptr;
    if (setup || node.moves > 1) {
        ends = &read_.setup;
    } else if (point == Point::pass) {
        ends = &read_.passes;
    } else if (point == Point::offboard) {
        ends = &read_.offboard;
    } else if (node.black != (d % 2 == 1)) {
        ends = &read_.outofturn;
    }
    if (ends != nullptr) {
        ++*ends;
        ended_ = true;
        drop(node);
        return std::nullopt;
    }
    // The comment less its score line.
    std::optional<std::uint8_t> score;
    bool bycomment = false;
    std::string unescaped;
    std::string_view comment;
    if (node.comment) {
        score = scoreline(textof(*node.comment, unescaped), comment);
        bycomment = score.has_value();
    }
    if (!score && node.value) {
        score = valuescoreof(*node.value);
    }
    if (d <= entered_) {
        tree_.endline();
        tree_.beginline(d - 1);
    }
    const SourceTree::Entered entered =
        tree_.entermove(packed, score.value_or(defaultscore_), score.has_value());
    if (entered == SourceTree::Entered::samecell) {
        ++read_.takencell;
        ended_ = true;
        entered_ = d - 1;
        read_.comments += (comment.empty() ? 0 : 1) + node.morecomments;
        read_.labels += node.labels.size();
        read_.values += (node.value ? 1 : 0) + node.morevalues;
        return std::nullopt;
    }
    if (cutat_ == 0 && tree_.cut()) {
        cutat_ = node.at + 1;
    }
    depth_ = d;
    entered_ = d;
    if (entered == SourceTree::Entered::fresh && score && !tree_.cut()) {
        ++(bycomment ? read_.commented : read_.valued);
    }
    if (entered != SourceTree::Entered::beyond) {
        cells_[static_cast<std::size_t>(d)] = static_cast<char>(packed);
        inbook_ = d;
    }
    // The comment less its score line is a note; a V[] that did not give the score is not kept.
    keep(d, comment, node.labels);
    read_.comments += node.morecomments;
    read_.values += (node.value && (bycomment || !score) ? 1 : 0) + node.morevalues;
    return std::nullopt;
}

std::optional<SgfFault> Reader::run() {
    const std::size_t n = b_.size();
    if (n >= 3 && b_[0] == 0xEF && b_[1] == 0xBB && b_[2] == 0xBF) {
        at_ = 3;
    }
    skipspace();
    if (at_ == n) {
        return SgfFault{Kind::empty, n + 1, {}};
    }
    if (b_[at_] != '(') {
        return SgfFault{Kind::notsgf, at_ + 1, {}};
    }
    while (true) {
        skipspace();
        if (at_ == n) {
            if (!opens_.empty()) {
                return SgfFault{Kind::unclosed, n + 1, std::to_string(opens_.back().at + 1)};
            }
            if (read_.skipped.size() == read_.trees) {
                return read_.skipped.front();  // no tree of the collection is one of the book's
            }
            return std::nullopt;
        }
        const std::uint8_t c = b_[at_];
        if (c == '(') {
            if (opens_.empty()) {
                ++read_.trees;
                depth_ = 0;
                ended_ = false;
                root_ = true;
                skipping_ = false;
            } else {
                opens_.back().branched = true;
            }
            opens_.push_back(Open{at_, depth_, ended_, false});
            ++at_;
            skipspace();
            if (at_ == n) {
                return SgfFault{Kind::unclosed, n + 1, std::to_string(opens_.back().at + 1)};
            }
            if (b_[at_] != ';') {
                return SgfFault{Kind::nonode, at_ + 1, {}};
            }
        } else if (c == ';') {
            if (opens_.empty()) {
                return SgfFault{Kind::trailing, at_ + 1, {}};
            }
            if (opens_.back().branched) {
                return SgfFault{Kind::afterbranches, at_ + 1, {}};
            }
            Node node;
            if (auto fault = readnode(node)) {
                return fault;
            }
            if (auto fault = takenode(node)) {
                return fault;
            }
        } else if (c == ')') {
            if (opens_.empty()) {
                return SgfFault{Kind::unbalanced, at_ + 1, {}};
            }
            depth_ = opens_.back().depth;
            ended_ = opens_.back().ended;
            opens_.pop_back();
            ++at_;
        } else if (opens_.empty()) {
            // After the last game tree: the end-of-file byte of old systems, or NUL padding.
            if (c != 0 && c != 0x1A) {
                return SgfFault{Kind::trailing, at_ + 1, {}};
            }
            ++at_;
        } else {
            return SgfFault{Kind::unexpected, at_ + 1, {}};
        }
    }
}

}  // namespace

std::string describe(const SgfFault& fault) {
    using Kind = SgfFault::Kind;
    const auto at = [&](const std::string& what) {
        return fill(tr("byte %zu: %s"), fault.position, what.c_str());
    };
    const char* value = fault.value.c_str();
    switch (fault.kind) {
    case Kind::empty: return at(tr("the file holds no SGF game tree"));
    case Kind::notsgf: return at(tr("not an SGF file (a game tree begins with \"(;\")"));
    case Kind::nonode: return at(tr("a game tree or variation that does not begin with a node"));
    case Kind::unexpected: return at(tr("a byte that begins no node, property or variation"));
    case Kind::badproperty: return at(tr("a property name without a capital letter"));
    case Kind::novalue: return at(tr("a property without a value"));
    case Kind::unterminated: return at(tr("a value that the file ends in (no \"]\")"));
    case Kind::unclosed:
        return at(fill(tr("the file ends inside a game tree (the \"(\" at byte %s is not closed)"),
                       value));
    case Kind::unbalanced: return at(tr("a \")\" that closes no game tree"));
    case Kind::afterbranches: return at(tr("a node after the variations of its sequence"));
    case Kind::trailing: return at(tr("bytes after the last game tree"));
    case Kind::boardsize:
        return at(
            fill(tr("a board of size %s, not %d x %d"), value, core::boardsize, core::boardsize));
    case Kind::game:
        return at(
            fill(tr("GM[%s] is not five in a row (GM[4], or GM[1] or GM[5] with SZ[15])"), value));
    case Kind::setup:
        return at(tr("stones set up on the game tree's root (AB[], AW[]): a book is a move order "
                     "from the empty board, and a set-up position does not say in which order "
                     "its stones were played"));
    case Kind::toomanycontinuations:
        return at(
            fill(tr("the move %s"), describe(TreeBuilder::Status::toomanycontinuations).c_str()));
    case Kind::toomanyrecords:
        return at(fill(tr("the move %s"), describe(TreeBuilder::Status::toomanyrecords).c_str()));
    }
    return at(tr("not a sound SGF file"));
}

std::optional<SgfFault> parsesgf(std::span<const std::uint8_t> sgf, TreeBuilder& builder,
                                 std::uint8_t defaultscore, SgfRead* read, int depth,
                                 Notes* notes) {
    SgfRead local;
    SgfRead& counts = read != nullptr ? *read : local;
    counts = SgfRead{};
    if (notes != nullptr) {
        *notes = Notes{};
    }
    SourceTree tree(builder, depth);
    tree.beginline(0);
    Reader reader(sgf, tree, defaultscore, counts, notes);
    auto fault = reader.run();
    if (!fault) {
        reader.finishnotes();
        if (notes != nullptr) {
            notes->settings.rule = counts.rule;  // the book's rule, where it has none
        }
    }
    tree.finish(counts.fit, counts.defaultednodes);
    counts.defaulted = counts.defaultednodes.size();
    if (!fault && counts.fit.cut) {
        fault = SgfFault{counts.fit.why == TreeBuilder::Status::toomanycontinuations
                             ? SgfFault::Kind::toomanycontinuations
                             : SgfFault::Kind::toomanyrecords,
                         reader.cutat(),
                         {}};
    }
    if (fault) {
        builder.clear();
        if (notes != nullptr) {
            *notes = Notes{};
        }
    }
    return fault;
}

namespace {

// Text as an SGF value holds it: "\\" and "]" escaped, and in a composed value ":" too.
void escaped(std::string& out, std::string_view text, bool composed) {
    for (const char c : text) {
        if (c == '\\' || c == ']' || (composed && c == ':')) {
            out += '\\';
        }
        out += c;
    }
}

void labelsof(std::string& out, const MoveNote& note) {
    if (note.labels.empty()) {
        return;
    }
    out += "LB";
    for (const BoardLabel& label : note.labels) {
        const Cell cell = unpackpoint(label.cell);
        out += '[';
        out += static_cast<char>('a' + cell.x);
        out += static_cast<char>('a' + cell.y);
        out += ':';
        escaped(out, label.text, true);
        out += ']';
    }
}

}  // namespace

std::string writesgf(const Outline& book, const Notes* notes, core::Rule rule) {
    static constexpr std::string_view root = "(;FF[4]GM[4]SZ[15]CA[UTF-8]";
    const std::vector<const MoveNote*> noted = notes != nullptr && notes->size() > 0
                                                   ? notesbynode(*notes, book)
                                                   : std::vector<const MoveNote*>{};
    std::string out;
    out.reserve(root.size() + 16 + static_cast<std::size_t>(book.size()) * 20 + 2);
    out += root;
    // The book's own rule, kept in its notes, is said even when it is freestyle, so that the
    // export reads back to the same notes; without one, the rule given, freestyle by saying none.
    const std::optional<core::Rule> own =
        notes != nullptr ? notes->settings.rule : std::optional<core::Rule>();
    if (own || rule != core::Rule::freestyle) {
        out += "RU[";
        out += core::rulename(own.value_or(rule));
        out += ']';
    }
    if (const MoveNote* note = noted.empty() ? nullptr : noted[0]) {
        if (!note->comment.empty()) {
            out += "C[";
            escaped(out, note->comment, false);
            out += ']';
        }
        labelsof(out, *note);
    }
    for (std::int32_t i = 1; i < book.size(); ++i) {
        const OutlineNode& node = book[i];
        if (book[node.parent].children > 1) {
            out += "\n(";
        }
        const Cell cell = unpackpoint(node.cell);
        out += node.depth % 2 == 1 ? ";B[" : ";W[";
        out += static_cast<char>('a' + cell.x);
        out += static_cast<char>('a' + cell.y);
        out += "]C[";
        const MoveNote* note = noted.empty() ? nullptr : noted[static_cast<std::size_t>(i)];
        if (note != nullptr && !note->comment.empty()) {
            escaped(out, note->comment, false);
            out += '\n';
        }
        out += "score ";
        out += scoretext(node.score);
        out += ']';
        if (note != nullptr) {
            labelsof(out, *note);
        }
        // The variations that end with this leaf close here.
        for (std::int32_t n = i; n != 0 && book[n].end == i + 1; n = book[n].parent) {
            if (book[book[n].parent].children > 1) {
                out += ')';
            }
        }
    }
    out += ")\n";
    return out;
}

}  // namespace library
