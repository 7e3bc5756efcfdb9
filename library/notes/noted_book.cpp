// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/notes/noted_book.h"

#include <algorithm>

namespace library {

// Turns the bytes of a notes file into notes, merges the notes of several parts with the book's
// own, and reads or changes the rule among the book's settings. Bytes come in through readnotes or
// readnotesfile, and what is to be written goes out as text from writenotes. NotesJoin and
// RuleChange keep that text in a member, because the NotesWrite they fill gets a pointer and a
// length into it. A failure or a fault ends both before they ask for a write.
NotesLook readnotes(const NotesFound& found, Notes& notes) {
    notes = Notes{};
    NotesLook look;
    look.found = found.exists;
    look.failure = found.failure;
    if (found.exists && !found.failure) {
        look.fault =
            parsenotes({reinterpret_cast<const char*>(found.bytes.data()), found.bytes.size()},
                       notes, 1, &look.remarks);
    }
    return look;
}

// When readnotes throws, look is not assigned and notes may be half filled, so both are set afresh
// and the lack of memory is told as a failure of the file.
void NotesParse::read(const NotesFound& found) {
    try {
        look = readnotes(found, notes);
    } catch (const std::bad_alloc&) {
        notes = Notes{};
        look = NotesLook{};
        look.found = true;
        look.failure = memoryfailure(found.file);
    }
}

namespace {

const BoardLabel* labelon(const MoveNote& note, std::uint8_t cell) {
    // The search by halves needs the labels in order of their cells. It stops at the first label
    // not below cell, which may be a later one: with labels on 3 and 7, asking for 5 finds 7, and
    // the comparison turns that into nullptr.
    const auto at =
        std::lower_bound(note.labels.begin(), note.labels.end(), cell,
                         [](const BoardLabel& label, std::uint8_t c) { return label.cell < c; });
    return at != note.labels.end() && at->cell == cell ? &*at : nullptr;
}

}  // namespace

// The first text given wins: with the parts A, nullptr, B, a comment of A stands against the
// book's, and the book's against B's. The same text given again counts neither as taken nor as
// lost.
Notes mergenotes(const std::vector<const Notes*>& parts, const Notes& book, NotesMerged& merged) {
    merged = NotesMerged{};
    merged.comments.assign(parts.size(), 0);
    merged.labels.assign(parts.size(), 0);
    merged.lostcomments.assign(parts.size(), 0);
    merged.lostlabels.assign(parts.size(), 0);
    Notes out;
    out.settings = book.settings;
    // Takes from's notes where out has none; counts them, and those not taken, on the part's
    // index (k, or none for the book after the parts).
    std::size_t uncounted = 0;
    const auto take = [&](const Notes& from, std::optional<std::size_t> k, bool isbook) {
        std::size_t* comments = k ? &merged.comments[*k] : &uncounted;
        std::size_t* labels = k ? &merged.labels[*k] : &uncounted;
        std::size_t* lostcomments = k ? &merged.lostcomments[*k] : &uncounted;
        std::size_t* lostlabels = k ? &merged.lostlabels[*k] : &uncounted;
        for (const auto& [order, note] : from) {
            const MoveNote* there = out.find(order);
            if (!note.comment.empty()) {
                if (there == nullptr || there->comment.empty()) {
                    out.addcomment(order, note.comment);
                    *comments += 1;
                } else if (there->comment != note.comment) {
                    ++merged.othercomments;
                    *lostcomments += 1;
                    merged.replacedcomments += isbook ? 1 : 0;
                }
            }
            for (const BoardLabel& label : note.labels) {
                // Looked up again for each label, since addcomment or the addlabel before may have
                // made the note that was missing above.
                there = out.find(order);
                const BoardLabel* on = there != nullptr ? labelon(*there, label.cell) : nullptr;
                if (on == nullptr) {
                    out.addlabel(order, label.cell, label.text);
                    *labels += 1;
                } else if (on->text != label.text) {
                    ++merged.otherlabels;
                    *lostlabels += 1;
                    merged.replacedlabels += isbook ? 1 : 0;
                }
            }
        }
        if (isbook) {
            return;
        }
        // A part fills in only the settings the book lacks.
        if (!out.settings.rule && from.settings.rule) {
            out.settings.rule = from.settings.rule;
            merged.settingsfilled = true;
            merged.rulefrom = k;
        }
        // Matched by name alone: a value the book or an earlier part gave stays, and a differing
        // one is dropped without being counted.
        for (const auto& setting : from.settings.others) {
            const auto& others = out.settings.others;
            if (std::none_of(others.begin(), others.end(),
                             [&](const auto& given) { return given.first == setting.first; })) {
                out.settings.others.push_back(setting);
                merged.settingsfilled = true;
            }
        }
    };
    bool bookseen = false;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const bool isbook = parts[k] == nullptr;
        bookseen = bookseen || isbook;
        take(isbook ? book : *parts[k], k, isbook);
    }
    // Here the book has no index, so its counts go to uncounted, while replacedcomments and
    // replacedlabels still grow.
    if (!bookseen) {
        take(book, std::nullopt, true);
    }
    return out;
}

bool NotesJoin::rewrite(const NotesFound& now, const Outline& tree, NotesWrite& notes) {
    Notes own;
    look_ = readnotes(now, own);
    if (look_.failure || look_.fault) {
        return false;
    }
    notes_ = mergenotes(parts_, own, merged_);
    written_ = notes_ != own;
    if (!written_) {
        return true;  // the file holds these notes already (or there is none, and none to add)
    }
    text_ = writenotes(notes_, tree);
    notes.what = NotesWrite::What::write;
    notes.bytes = {reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()};
    // What the new file does not hold of the old one: a note of the book replaced (unless the
    // file is the version the writer read, whose notes it replaces on purpose), or a remark.
    notes.keep =
        (merged_.replacedcomments + merged_.replacedlabels > 0 && !now.known) || look_.remarks > 0;
    return true;
}

std::optional<Rule> bookrule(const std::filesystem::path& book, NotesLook& look) {
    look = NotesLook{};
    std::filesystem::path file;
    if (auto failure = notesfileof(book, file)) {
        look.failure = failure;
        return std::nullopt;
    }
    Notes notes;
    look = readnotesfile(file, notes);
    // A missing file and one with a fault both leave notes empty, so no rule comes out; look tells
    // the two apart.
    return notes.settings.rule;
}

namespace {

class RuleChange final : public BookChange {
public:
    RuleChange(Rule rule, std::optional<Rule>& before, NotesLook& look)
        : rule_(rule), before_(before), look_(look) {}

    [[nodiscard]] bool readsnotes() const override { return true; }

    // Both returns leave the book's moves alone; the notes file is to be written only once
    // notes.what says so. A file without a rule gives an empty before_, which equals no rule, so a
    // first rule goes through.
    Rewrite rewrite(const OnDisk& now, Buffer&, NotesWrite& notes) override {
        Notes found;
        look_ = readnotes(*now.notes, found);
        before_ = found.settings.rule;
        if (look_.failure || look_.fault || before_ == rule_) {
            return Rewrite::leave;
        }
        found.settings.rule = rule_;
        text_ = writenotes(found, outline(*now.tree));
        notes.what = NotesWrite::What::write;
        notes.bytes = {reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()};
        notes.keep = look_.remarks > 0;
        return Rewrite::leave;
    }

private:
    Rule rule_;
    std::optional<Rule>& before_;
    NotesLook& look_;
    std::string text_;
};

}  // namespace

Outcome setbookrule(Book& book, Rule rule, std::optional<Rule>& before, NotesLook& look) {
    before.reset();
    look = NotesLook{};
    RuleChange change(rule, before, look);
    return book.change(change);
}

}  // namespace library
