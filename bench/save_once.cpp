// SPDX-License-Identifier: GPL-3.0-or-later
// A save as a user meets it, in a fresh process, timed from the call to its return (the new book
// flushed, renamed over the old one, the folder flushed and the last scratch file removed); the
// seconds are printed, for process-bench --inner:
//   save-once FILE         the editor's save ("写入澜枰定式库", Ctrl+S): the book is loaded as
//                          the editor loads it at start-up (not timed), then saved once as the
//                          window saves it (a book changed on disk would be asked about)
//   save-once --tool FILE  the tool's rewrite (import of the book's own lines): the tree the
//                          tool writes is read from FILE first (not timed), then written as the
//                          tool writes a book, one read-modify-write under the folder's lock
//                          that reads the book again and counts what the new one would lose
//   save-once --notes FILE the editor's save after a comment was edited: the book and its notes
//                          are loaded, then saved with the notes written again as the window
//                          writes them (made and flushed while the book is written)

#include "core/editor_state.h"
#include "core/tree_walk.h"
#include "library/disk/book_file.h"
#include "library/disk/book_rewrite.h"
#include "library/notes/noted_book.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

int fail(const library::Failure& failure) {
    std::fprintf(stderr, "save-once: %s\n", library::describe(failure).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool tool = argc == 3 && std::strcmp(argv[1], "--tool") == 0;
    const bool noted = argc == 3 && std::strcmp(argv[1], "--notes") == 0;
    if (argc != 2 + (tool || noted ? 1 : 0)) {
        std::fprintf(stderr, "usage: save-once [--tool|--notes] FILE\n");
        return 2;
    }
    library::Book book(argv[argc - 1]);
    core::EditorState state;
    library::Outline tree;
    if (tool) {
        library::TreeBuilder builder;
        if (const auto failure = book.read(builder)) {
            return fail(*failure);
        }
        tree = library::outline(builder);
    }
    library::NotesFound found;
    library::NotesParse notes;
    if (!tool) {
        if (const auto failure = book.load(state, &found, &notes)) {
            return fail(*failure);
        }
    }
    // As the window writes its notes after a comment was edited.
    std::string text;
    core::TreeShape shape;
    library::NotesWrite noteswrite;
    if (noted) {
        noteswrite.what = library::NotesWrite::What::write;
        noteswrite.make = [&] {
            core::treeshape(state, shape);
            text = library::writenotes(notes.notes, library::outline(shape));
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 text.size());
        };
    }
    const auto start = std::chrono::steady_clock::now();
    if (tool) {
        library::BookWrite write;
        write.parts = {&tree};
        library::BookWritten done;
        if (const auto failure = library::rewritebook(book, write, done)) {
            return fail(*failure);
        }
    } else if (const auto failure = book.save(state, library::Book::Changed::stop, noteswrite)) {
        return fail(*failure);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.9f\n", took.count());
    return 0;
}
