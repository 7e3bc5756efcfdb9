// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/disk/book_rewrite.h"

#include "library/analysis/book_diff.h"
#include "library/tree/book_walk.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace library {

namespace {

int linesof(const Outline& tree) {
    int lines = 0;
    for (std::int32_t i = 1; i < tree.size(); ++i) {
        lines += tree.leaf(i) ? 1 : 0;
    }
    return lines;
}

// Leaves of a's subtree at node: the lines through that move.
int leavesbelow(const Outline& a, std::int32_t node) {
    int leaves = 0;
    for (std::int32_t i = node; i < a[node].end; ++i) {
        leaves += a.leaf(i) ? 1 : 0;
    }
    return leaves;
}

// The child of node on cell in the builder's tree, or 0.
std::int32_t childon(const TreeBuilder& tree, std::int32_t node, std::uint8_t cell) {
    for (std::int32_t c = tree.firstchild(node); c != 0; c = tree.nextsibling(c)) {
        if (tree.cellof(c) == cell) {
            return c;
        }
    }
    return 0;
}

// The tree of no move.
const TreeBuilder& rootalone() {
    static const TreeBuilder none;
    return none;
}

class Rewriting final : public BookChange {
public:
    Rewriting(const std::filesystem::path& file, const BookWrite& write, BookWritten& done)
        : file_(file), write_(write), done_(done) {}

    [[nodiscard]] bool readsnotes() const override { return write_.notes != nullptr; }

    Rewrite rewrite(const OnDisk& now, Buffer& plain, NotesWrite& notes) override {
        done_ = BookWritten{};
        done_.existed = now.exists;
        done_.kind = now.kind;
        // A file that is no book is written over only when forced, and then read as no book;
        // a rescore has no book to give its scores to.
        const bool notabook = now.exists && now.kind != SourceKind::book;
        if (notabook && (!write_.force || write_.rescore != nullptr)) {
            done_.refused = BookWritten::Refused::notabook;
            return Rewrite::nothing;
        }
        // An unsound book reads as the root alone, and so does a file that is no book, even when
        // its bytes happen to frame as one.
        const bool unsound = notabook || (now.exists && now.failure.has_value());
        const Outline old = outline(notabook ? rootalone() : *now.tree);
        done_.oldnodes = unsound ? 0 : old.size();
        done_.oldlines = unsound ? 0 : linesof(old);
        const bool usesbook =
            write_.rescore != nullptr || write_.additions != nullptr ||
            std::find(write_.parts.begin(), write_.parts.end(), nullptr) != write_.parts.end();
        if (usesbook && !notabook && (unsound || (write_.rescore != nullptr && !now.exists))) {
            done_.refused = BookWritten::Refused::unsound;
            done_.unsound = now.exists ? now.failure
                                       : filefailure(Failure::Action::open, file_, ENOENT);
            return Rewrite::nothing;
        }
        std::vector<bool> unchosen;  // per node of the new tree: its score no one chose
        if (write_.parts.size() == 1 && write_.parts[0] != nullptr) {
            done_.tree = *write_.parts[0];
            done_.newmoves = {done_.tree.size() - 1};
            unchosen = marked(done_.tree, 0);
        } else if (!merge(old, unchosen)) {
            return Rewrite::nothing;
        }
        done_.lines = linesof(done_.tree);
        if (done_.tree.size() <= 1 && done_.oldlines > 0 && !write_.force) {
            done_.refused = BookWritten::Refused::emptying;
            return Rewrite::nothing;
        }
        if (!usesbook && done_.oldlines > 0) {
            countloss(old, unchosen);
        }
        if (write_.notes != nullptr && !write_.notes->rewrite(*now.notes, done_.tree, notes)) {
            done_.refused = BookWritten::Refused::notes;
            return Rewrite::nothing;
        }
        writeplain(done_.tree, plain);
        const bool loses = done_.droppedlines > 0 || done_.replacedscores > 0;
        return loses || unsound ? Rewrite::keep : Rewrite::write;
    }

private:
    // Per node of the part-th part, whether its score is one no one chose.
    std::vector<bool> marked(const Outline& part, std::size_t k) const {
        std::vector<bool> marks(static_cast<std::size_t>(part.size()), false);
        if (k < write_.unchosen.size() && write_.unchosen[k] != nullptr) {
            for (const std::int32_t node : *write_.unchosen[k]) {
                marks[static_cast<std::size_t>(node)] = true;
            }
        }
        return marks;
    }

    // The parts entered one after another (with prefer, a later part's chosen score replacing
    // the book's own), then the rescore given; unchosen marks the new tree's nodes whose scores
    // no one chose. False after a refusal.
    bool merge(const Outline& old, std::vector<bool>& unchosen) {
        TreeBuilder merged;
        std::vector<MergeConflict> conflicts;
        std::vector<bool> defaulted;  // per node of merged: its score no one chose
        std::vector<bool> booksown;   // per node of merged: the book's, with the book's score
        std::vector<std::int32_t> placed;
        for (std::size_t k = 0; k < write_.parts.size(); ++k) {
            const bool isbook = write_.parts[k] == nullptr;
            const Outline& part = isbook ? old : *write_.parts[k];
            const std::int32_t before = merged.nodecount();
            const std::size_t noted = conflicts.size();
            if (const auto fault = mergeinto(merged, part, k, conflicts, &placed)) {
                done_.refused = BookWritten::Refused::nofit;
                done_.nofit = *fault;
                for (std::int32_t n = fault->node; n != 0; n = part[n].parent) {
                    done_.nofitline.insert(done_.nofitline.begin(), part[n].cell);
                }
                return false;
            }
            done_.newmoves.push_back(merged.nodecount() - before);
            defaulted.resize(static_cast<std::size_t>(merged.nodecount()), false);
            booksown.resize(static_cast<std::size_t>(merged.nodecount()), false);
            const std::vector<bool> marks = marked(part, k);
            std::vector<bool> taken(static_cast<std::size_t>(merged.nodecount()), false);
            for (std::int32_t i = 1; i < part.size(); ++i) {
                const auto at = static_cast<std::size_t>(placed[static_cast<std::size_t>(i)]);
                const bool chosen = !marks[static_cast<std::size_t>(i)];
                if (static_cast<std::int32_t>(at) >= before) {
                    defaulted[at] = !chosen;
                    booksown[at] = isbook;
                } else if (write_.prefer && booksown[at] && chosen &&
                           merged.scoreof(static_cast<std::int32_t>(at)) != part[i].score) {
                    merged.setscore(static_cast<std::int32_t>(at), part[i].score);
                    booksown[at] = false;
                    taken[at] = true;
                    ++done_.preferred;
                }
            }
            // A move that took this part's score is no conflict: it kept no first score.
            conflicts.erase(std::remove_if(conflicts.begin() + static_cast<std::ptrdiff_t>(noted),
                                           conflicts.end(),
                                           [&](const MergeConflict& c) {
                                               return taken[static_cast<std::size_t>(c.node)];
                                           }),
                            conflicts.end());
        }
        done_.replacedscores += static_cast<int>(done_.preferred);
        if (write_.rescore != nullptr) {
            rescore(merged);
        }
        if (write_.additions != nullptr && !add(merged)) {
            return false;
        }
        std::vector<std::int32_t> index;
        done_.tree = outline(merged, &index);
        unchosen.assign(static_cast<std::size_t>(done_.tree.size()), false);
        for (std::size_t n = 1; n < defaulted.size(); ++n) {
            unchosen[static_cast<std::size_t>(index[n])] = defaulted[n];
        }
        for (MergeConflict c : conflicts) {
            c.node = index[static_cast<std::size_t>(c.node)];
            done_.conflicts.push_back(c);
        }
        return true;
    }

    // Each scored move of the base found by its move order in the merged book, and given its
    // score there unless that move's score is no longer the one the base had.
    void rescore(TreeBuilder& merged) {
        const Outline& base = *write_.rescore->base;
        std::array<std::int32_t, core::maxmoves + 1> path{};  // merged's node per depth, 0: gone
        for (std::int32_t i = 1; i < base.size(); ++i) {
            const OutlineNode& node = base[i];
            const std::int32_t parent = path[node.depth - 1];
            const std::int32_t at =
                node.depth == 1 || parent != 0 ? childon(merged, parent, node.cell) : 0;
            path[node.depth] = at;
            const std::optional<std::uint8_t>& score =
                write_.rescore->scores[static_cast<std::size_t>(i)];
            if (!score) {
                continue;
            }
            if (at == 0) {
                ++done_.gone;
            } else if (merged.scoreof(at) != node.score) {
                ++done_.leftalone;
            } else {
                ++done_.scored;
                if (*score != node.score) {
                    ++done_.rescored;
                    ++done_.replacedscores;
                }
                merged.setscore(at, *score);
            }
        }
    }

    // Each added move of the base entered under its parent, found by its move order in the
    // merged book; false after a move that found no room.
    bool add(TreeBuilder& merged) {
        const Outline& base = *write_.additions->base;
        // merged's node per depth of the base's line, -1 where the line left the book.
        std::array<std::int32_t, core::maxmoves + 1> path{};
        std::array<std::uint8_t, core::maxmoves + 1> line{};
        for (std::int32_t i = 1; i < base.size(); ++i) {
            const OutlineNode& node = base[i];
            const std::int32_t parent = path[node.depth - 1];
            line[node.depth] = node.cell;
            const bool added = write_.additions->added[static_cast<std::size_t>(i)];
            const std::int32_t at = parent < 0 ? 0 : childon(merged, parent, node.cell);
            if (parent < 0 || (!added && at == 0)) {
                path[node.depth] = -1;
                done_.gone += added ? 1 : 0;
                continue;
            }
            if (at != 0) {
                path[node.depth] = at;
                done_.already += added ? 1 : 0;
                continue;
            }
            merged.beginline(0);
            for (int d = 1; d < node.depth; ++d) {
                merged.entermove(line[static_cast<std::size_t>(d)], 0);  // there already
            }
            const TreeBuilder::Status status = merged.entermove(node.cell, node.score);
            if (status != TreeBuilder::Status::ok) {
                merged.endline();
                done_.refused = BookWritten::Refused::nofit;
                done_.nofit = MergeFault{write_.parts.size(), i, status};
                done_.nofitline.assign(line.begin() + 1, line.begin() + node.depth + 1);
                return false;
            }
            path[node.depth] = merged.pathnode(node.depth);
            merged.endline();
            ++done_.added;
        }
        return true;
    }

    // What the new tree loses of the book it replaces (by move orders, see difference): the
    // lines under each move only in the book, and its moves given a score no one chose.
    void countloss(const Outline& old, const std::vector<bool>& unchosen) {
        for (const Difference& d : difference(old, done_.tree)) {
            if (d.kind == Difference::Kind::onlya) {
                done_.droppedlines += leavesbelow(old, d.a);
            } else if (d.kind == Difference::Kind::rescored &&
                       unchosen[static_cast<std::size_t>(d.b)]) {
                ++done_.replacedscores;
            }
        }
    }

    const std::filesystem::path& file_;
    const BookWrite& write_;
    BookWritten& done_;
};

class MergingSave final : public BookChange {
public:
    MergingSave(core::EditorState& state, MergedSave& done, NotesMerge* notes)
        : state_(state), done_(done), notes_(notes) {}

    [[nodiscard]] bool readsnotes() const override { return notes_ != nullptr; }

    Rewrite rewrite(const OnDisk& now, Buffer& plain, NotesWrite& notes) override {
        if (now.exists && now.failure) {
            done_.refused = BookWritten::Refused::unsound;
            done_.unsound = now.failure;
            return Rewrite::nothing;
        }
        if (const auto fault = graft(state_, outline(*now.tree), done_.grafted, done_.conflicts)) {
            done_.refused = BookWritten::Refused::nofit;
            done_.nofit = *fault;
            return Rewrite::nothing;
        }
        grafted_ = true;
        if (notes_ != nullptr) {
            core::TreeShape shape;
            core::treeshape(state_, shape);
            if (!notes_->rewrite(*now.notes, outline(shape), notes)) {
                done_.refused = BookWritten::Refused::notes;
                return Rewrite::nothing;
            }
        }
        // Empty for a tree deeper than a board, which the save reports.
        static_cast<void>(writeplain(state_, plain));
        return Rewrite::write;
    }
    [[nodiscard]] bool grafted() const { return grafted_; }

private:
    core::EditorState& state_;
    MergedSave& done_;
    NotesMerge* notes_;
    bool grafted_ = false;
};

}  // namespace

ImportSource::ImportSource(const TreeBuilder& tree, const std::vector<std::int32_t>* unchosen) {
    std::vector<std::int32_t> index;
    lines = outline(tree, &index);
    if (unchosen != nullptr) {
        for (const std::int32_t node : *unchosen) {
            defaulted.push_back(index[static_cast<std::size_t>(node)]);
        }
    }
}

ImportWrite::ImportWrite(std::vector<ImportSource> read, bool add, bool prefer)
    : sources(std::move(read)) {
    if (add) {
        write.parts.push_back(nullptr);
        write.unchosen.push_back(nullptr);
        write.prefer = prefer;
    }
    for (const ImportSource& source : sources) {
        write.parts.push_back(&source.lines);
        write.unchosen.push_back(&source.defaulted);
    }
}

namespace {

std::vector<ImportSource> onesource(const TreeBuilder& tree,
                                    const std::vector<std::int32_t>* unchosen) {
    std::vector<ImportSource> read;
    read.emplace_back(tree, unchosen);
    return read;
}

}  // namespace

ImportWrite::ImportWrite(const TreeBuilder& tree, const std::vector<std::int32_t>* unchosen,
                         bool add)
    : ImportWrite(onesource(tree, unchosen), add) {}

Outcome rewritebook(Book& book, const BookWrite& write, BookWritten& done) {
    done = BookWritten{};
    Rewriting rewriting(book.file(), write, done);
    return book.change(rewriting);
}

Outcome mergesave(Book& book, core::EditorState& state, MergedSave& done, NotesMerge* notes) {
    done = MergedSave{};
    MergingSave merging(state, done, notes);
    Outcome failure = book.change(merging);
    const bool refused = done.refused != BookWritten::Refused::no;
    if (((failure && !failure->committed) || refused) && merging.grafted()) {
        ungraft(state, done.grafted);
        done.grafted = Grafted{state.nodecount, {}, {}};
    }
    return failure;
}

}  // namespace library
