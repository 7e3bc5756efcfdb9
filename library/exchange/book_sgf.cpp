// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/exchange/book_sgf.h"

#include "library/disk/printable.h"
#include "library/disk/words.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_text.h"

#include <array>
#include <climits>
#include <string_view>

namespace library {

namespace {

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
    std::size_t at = 0;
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
    std::optional<Value> value;
    std::size_t morecomments = 0;  // C and V values beyond the first, never read
    std::size_t morevalues = 0;
    std::optional<Value> size;
    std::optional<Value> game;
    std::optional<Value> rule;
    std::size_t sizeat = 0;
    std::size_t gameat = 0;
};

// The score a comment holds in the form "score N", its escapes taken out (a backslash keeps the
// byte after it; one before a line break removes both).
std::optional<std::uint8_t> commentscoreof(const Value& v) {
    constexpr std::size_t longest = 24;
    if (v.raw.size() > longest) {
        return std::nullopt;
    }
    std::array<char, longest> text{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < v.raw.size(); ++i) {
        std::uint8_t c = v.raw[i];
        if (c == '\\' && i + 1 < v.raw.size()) {
            c = v.raw[++i];
            if (c == '\n' || c == '\r') {
                if (i + 1 < v.raw.size() && v.raw[i + 1] == (c == '\n' ? '\r' : '\n')) {
                    ++i;
                }
                continue;
            }
        }
        text[n++] = static_cast<char>(c);
    }
    return commentscore(std::string_view(text.data(), n));
}

// V[] as a score: a whole number 0..255, a '+' before it and zeros after a point allowed.
std::optional<std::uint8_t> valuescoreof(const Value& v) {
    std::string_view t = v.text();
    if (t.starts_with('+')) {
        t.remove_prefix(1);
    }
    if (const std::size_t point = t.find('.'); point != std::string_view::npos) {
        if (t.find_first_not_of('0', point + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        t = t.substr(0, point);
    }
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

Point pointof(const Value& v, std::uint8_t& packed) {
    if (v.raw.empty() || v.text() == "tt") {
        return Point::pass;
    }
    if (v.raw.size() != 2) {
        return Point::offboard;
    }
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
           SgfRead& read)
        : b_(b), tree_(tree), defaultscore_(defaultscore), read_(read) {}

    std::optional<SgfFault> run();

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
    void drop(const Node& node) {
        read_.comments += (node.comment ? 1 : 0) + node.morecomments;
        read_.values += (node.value ? 1 : 0) + node.morevalues;
    }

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
};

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
    std::optional<std::uint8_t> score;
    bool bycomment = false;
    if (node.comment) {
        score = commentscoreof(*node.comment);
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
        drop(node);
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
    // What did not give the score is not kept.
    read_.comments += (node.comment && !bycomment ? 1 : 0) + node.morecomments;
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
                                 std::uint8_t defaultscore, SgfRead* read, int depth) {
    SgfRead local;
    SgfRead& counts = read != nullptr ? *read : local;
    counts = SgfRead{};
    SourceTree tree(builder, depth);
    tree.beginline(0);
    Reader reader(sgf, tree, defaultscore, counts);
    auto fault = reader.run();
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
    }
    return fault;
}

std::string writesgf(const Outline& book, core::Rule rule) {
    static constexpr std::string_view root = "(;FF[4]GM[4]SZ[15]CA[UTF-8]";
    std::string out;
    out.reserve(root.size() + 16 + static_cast<std::size_t>(book.size()) * 20 + 2);
    out += root;
    if (rule != core::Rule::freestyle) {
        out += "RU[";
        out += core::rulename(rule);
        out += ']';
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
        out += "]C[score ";
        out += scoretext(node.score);
        out += ']';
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
