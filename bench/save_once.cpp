// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's save as a user meets it, from the click to the book on disk: the book is loaded
// (not timed) as the editor loads it at start-up, then saved once as "写入澜枰定式库" saves it, and
// the seconds from the call to its return (the new book flushed, renamed and its folder flushed)
// are printed, for process-bench --inner:
//   save-once FILE

#include "core/editor_state.h"
#include "library/disk/book_file.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save-once FILE\n");
        return 2;
    }
    core::EditorState state;
    library::Book book(argv[1]);
    if (const auto failure = book.load(state)) {
        std::fprintf(stderr, "save-once: %s\n", library::describe(*failure).c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    if (const auto failure = book.save(state)) {
        std::fprintf(stderr, "save-once: %s\n", library::describe(*failure).c_str());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.9f\n", took.count());
    return 0;
}
