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

#include "core/editor_state.h"
#include "library/disk/book_file.h"
#include "library/disk/book_rewrite.h"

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
    if (argc != 2 + (tool ? 1 : 0)) {
        std::fprintf(stderr, "usage: save-once [--tool] FILE\n");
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
    } else if (const auto failure = book.load(state)) {
        return fail(*failure);
    }
    const auto start = std::chrono::steady_clock::now();
    if (tool) {
        library::BookWrite write;
        write.parts = {&tree};
        library::BookWritten done;
        if (const auto failure = library::rewritebook(book, write, done)) {
            return fail(*failure);
        }
    } else if (const auto failure = book.save(state, library::Book::Changed::stop)) {
        return fail(*failure);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.9f\n", took.count());
    return 0;
}
