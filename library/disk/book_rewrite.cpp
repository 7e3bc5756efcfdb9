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

class Rewriting final : public BookChange {
public:
    Rewriting(const std::filesystem::path& file, const BookWrite& write, BookWritten& done)
        : file_(file), write_(write), done_(done) {}

    [[nodiscard]] bool readsnotes() const override { return write_.notes != nullptr; }

    Rewrite rewrite(const OnDisk& now, Buffer& plain, NotesWrite& notes) override {
        done_ = BookWritten{};
        done_.existed = now.exists;
        // An unsound book reads as the root alone.
        const Outline old = outline(*now.tree);
        const bool unsound = now.exists && now.failure.has_value();
        done_.oldnodes = unsound ? 0 : old.size();
        done_.oldlines = unsound ? 0 : linesof(old);
        const bool usesbook =
            write_.rescore != nullptr || write_.additions != nullptr ||
            std::find(write_.parts.begin(), write_.parts.end(), nullptr) != write_.parts.end();
        if (usesbook && (unsound || (write_.rescore != nullptr && !now.exists))) {
            done_.refused = BookWritten::Refused::unsound;
            done_.unsound = now.exists ? now.failure
                                       : filefailure(Failure::Action::open, file_, ENOENT);
            return Rewrite::nothing;
        }
        if (write_.parts.size() == 1 && write_.parts[0] != nullptr) {
            done_.tree = *write_.parts[0];
        } else if (!merge(old)) {
            return Rewrite::nothing;
        }
        done_.lines = linesof(done_.tree);
        if (done_.tree.size() <= 1 && done_.oldlines > 0 && !write_.force) {
            done_.refused = BookWritten::Refused::emptying;
            return Rewrite::nothing;
        }
        if (!usesbook && done_.oldlines > 0) {
            countloss(old);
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
    // The parts entered one after another, then the rescore given; false after a refusal.
    bool merge(const Outline& old) {
        TreeBuilder merged;
        std::vector<MergeConflict> conflicts;
        for (std::size_t k = 0; k < write_.parts.size(); ++k) {
            const Outline& part = write_.parts[k] != nullptr ? *write_.parts[k] : old;
            if (const auto fault = mergeinto(merged, part, k, conflicts)) {
                done_.refused = BookWritten::Refused::nofit;
                done_.nofit = *fault;
                for (std::int32_t n = fault->node; n != 0; n = part[n].parent) {
                    done_.nofitline.insert(done_.nofitline.begin(), part[n].cell);
                }
                return false;
            }
        }
        if (write_.rescore != nullptr) {
            rescore(merged);
        }
        if (write_.additions != nullptr && !add(merged)) {
            return false;
        }
        std::vector<std::int32_t> index;
        done_.tree = outline(merged, &index);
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
    void countloss(const Outline& old) {
        std::vector<bool> unchosen(static_cast<std::size_t>(done_.tree.size()), false);
        if (write_.unchosen != nullptr) {
            for (const std::int32_t node : *write_.unchosen) {
                unchosen[static_cast<std::size_t>(node)] = true;
            }
        }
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

ImportWrite::ImportWrite(const TreeBuilder& tree, const std::vector<std::int32_t>* unchosen,
                         bool add) {
    std::vector<std::int32_t> index;
    lines = outline(tree, &index);
    if (add) {
        write.parts = {nullptr, &lines};
        return;
    }
    write.parts = {&lines};
    if (unchosen != nullptr) {
        for (const std::int32_t node : *unchosen) {
            defaulted.push_back(index[static_cast<std::size_t>(node)]);
        }
        write.unchosen = &defaulted;
    }
}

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
