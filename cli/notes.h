// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The book's notes in opening-book: read from the notes file beside a book (FILE.notes), printed
// after dump's lines (dump --notes), carried by the exports, and the notes check finds on move
// orders the book does not hold.

#include "cli/tool.h"
#include "library/notes/book_notes.h"
#include "library/notes/noted_book.h"
#include "library/tree/book_staging.h"

#include <optional>
#include <string>

namespace booknotes {

// Reads the notes file beside the book file into notes (none when there is no such file); false
// after a message saying why it cannot be read.
bool readnotes(const std::string& book, library::Notes& notes);

// check's rows on the notes of the book file, whose tree is book: a note on a move order the book
// does not hold is kept, and listed (the first 20, then how many more); rule gets the book's own
// rule, as the notes name it. False after a message when the notes cannot be read.
bool checkrows(const std::string& file, const library::TreeBuilder& book, std::string& out,
               std::optional<library::Rule>& rule);

// After merge wrote OUT with the books' notes: how many comments and labels OUT's notes file
// holds, and how many of later books were not kept.
void reportmerged(const std::string& out, const library::NotesJoin& join);

// opening-book rule [NAME] [FILE]: prints the book's rule, or gives it NAME.
int runrule(const tool::Args& args);

extern const char* const dumpdetails;
extern const char* const ruledetails;

}  // namespace booknotes
