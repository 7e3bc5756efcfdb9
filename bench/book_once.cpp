// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's first load in a fresh process, "Opening.dec" and the notes file included (read
// while the book is), for process-bench to time against the read floor as a user meets it:
//   book-once FILE

#include "core/editor_state.h"
#include "library/disk/book_file.h"
#include "library/notes/noted_book.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: book-once FILE\n");
        return 2;
    }
    core::EditorState state;
    library::Book book(argv[1]);
    library::NotesFound found;
    library::NotesParse notes;
    if (const auto failure = book.load(state, &found, &notes)) {
        std::fprintf(stderr, "book-once: %s\n", library::describe(*failure).c_str());
        return 1;
    }
    if (notes.look.failure || notes.look.fault) {
        std::fprintf(stderr, "book-once: the notes cannot be read\n");
        return 1;
    }
    return 0;
}
