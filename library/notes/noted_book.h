// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A book and its notes together: the notes file as a load or a write of the book finds it
// (library/disk/book_file.h reads and writes it as bytes, under the book's rules), read into
// notes; the notes of several books merged into one write of the book; and the book's rule.
//
// Merging: the notes of the parts, in their order, each comment and each label the first one
// given for its move order (or its cell of that position), as loading keeps a move's first
// score; where the book itself is not a part, its own notes come after them all, so a note of the
// book that no part gives stays. The book's settings are its own: a part only fills in one the
// book lacks (the rule an SGF file names, say).

#include "library/disk/book_file.h"
#include "library/disk/book_rewrite.h"
#include "library/notes/book_notes.h"
#include "library/notes/notes_file.h"
#include "library/tree/book_outline.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace library {

// The notes file as found (Book::load, or a change under the lock) read into notes (cleared
// first): what look says is that of readnotesfile.
NotesLook readnotes(const NotesFound& found, Notes& notes);

// The notes of a load, read on the load's thread for them (Book::load): what look says, and the
// notes (none when look says they cannot be read).
class NotesParse final : public NotesReader {
public:
    void read(const NotesFound& found) override;
    Notes notes;
    NotesLook look;
};

// What a merge of notes took and left.
struct NotesMerged {
    // Per part (in the order of the parts), the comments and labels taken from it.
    std::vector<std::size_t> comments;
    std::vector<std::size_t> labels;
    // Comments and labels a later part gave another text than the one taken: in all, and per
    // part (of the parts only, not of the book after them).
    std::size_t othercomments = 0;
    std::size_t otherlabels = 0;
    std::vector<std::size_t> lostcomments;
    std::vector<std::size_t> lostlabels;
    // Of those, the book's own ones (the book after a part that gave its move order a note).
    std::size_t replacedcomments = 0;
    std::size_t replacedlabels = 0;
    bool settingsfilled = false;  // a part gave a setting the book lacked
    std::optional<std::size_t> rulefrom;  // the part whose rule the book took, when one did
};

// Merges parts into one set of notes, as above; nullptr stands for the book's own notes (book).
Notes mergenotes(const std::vector<const Notes*>& parts, const Notes& book, NotesMerged& merged);

// The notes' part of a write of the book (BookWrite::notes, mergesave): the parts' notes merged
// with the notes file as the write finds it, and written for the new book. The file is written
// only when the merged notes differ from its own, and kept first when one of its notes was
// replaced (unless it is the version the Book last read or wrote: the editor's merge at a save,
// whose own notes are the newer) or it held remarks. A notes file that cannot be read or is no
// notes file refuses the write.
class NotesJoin final : public NotesMerge {
public:
    explicit NotesJoin(std::vector<const Notes*> parts) : parts_(std::move(parts)) {}

    bool rewrite(const NotesFound& now, const Outline& tree, NotesWrite& notes) override;

    // After the write: the merged notes, what the merge took and left, and whether the file was
    // written (or why the write was refused: the file's failure or fault, and its name).
    [[nodiscard]] const Notes& notes() const { return notes_; }
    [[nodiscard]] const NotesMerged& merged() const { return merged_; }
    [[nodiscard]] bool written() const { return written_; }
    [[nodiscard]] const NotesLook& look() const { return look_; }

private:
    std::vector<const Notes*> parts_;
    Notes notes_;
    NotesMerged merged_;
    NotesLook look_;
    std::string text_;
    bool written_ = false;
};

// The book's rule, from the settings of the notes file beside it; none when there is no such
// file or it names none. look says what went wrong reading it (and is then no rule).
std::optional<Rule> bookrule(const std::filesystem::path& book, NotesLook& look);

// Gives the book a rule in its notes file (made when there is none), as a change of the book
// under the folder's lock that leaves the book itself as it is. before gets the rule the file
// named until then. A notes file that cannot be read, or is no notes file, is left as it is and
// said in look; nothing is written then, nor when the book has that rule already.
Outcome setbookrule(Book& book, Rule rule, std::optional<Rule>& before, NotesLook& look);

}  // namespace library
