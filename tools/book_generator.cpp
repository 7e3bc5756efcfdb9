// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a generated opening book, as the editor's save writes it:
//   book-generator [--shape deep|max|random] [--seed N] [--notes N] NODES FILE
// NODES counts the tree's nodes with the root, as "opening-book count" does (at most 30000).
// --notes N also writes N notes on its moves (note_shapes.h) as its notes file, FILE.notes.

#include "book_shapes.h"
#include "note_shapes.h"

#include "library/disk/book_file.h"
#include "library/notes/notes_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    std::string shape = "deep";
    unsigned seed = 1;
    int notes = 0;
    int nodes = -1;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--shape" && i + 1 < argc) {
            shape = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--notes" && i + 1 < argc) {
            notes = std::atoi(argv[++i]);
        } else if (nodes < 0) {
            nodes = std::atoi(arg.c_str());
        } else {
            file = arg;
        }
    }
    if (nodes < 1 || nodes > core::maxnodes || file.empty() ||
        (shape != "deep" && shape != "max" && shape != "random")) {
        std::fprintf(stderr, "usage: book-generator [--shape deep|max|random] [--seed N] "
                             "[--notes N] NODES FILE\n");
        return 2;
    }
    core::EditorState state;
    if (shape == "deep") {
        shapes::deepbook(state, nodes, seed);
    } else if (shape == "max") {
        shapes::maxbook(state, nodes, seed);
    } else {
        shapes::randombook(state, nodes, seed);
    }
    if (const auto failure = library::savelib(state, file)) {
        std::fprintf(stderr, "book-generator: %s\n", library::describe(*failure).c_str());
        return 1;
    }
    if (notes > 0) {
        library::TreeBuilder builder;
        if (const auto failure = library::readbook(file, builder)) {
            std::fprintf(stderr, "book-generator: %s\n", library::describe(*failure).c_str());
            return 1;
        }
        const library::Outline book = library::outline(builder);
        if (const auto failure = library::writenotesfile(
                library::notesbeside(file), shapes::randomnotes(book, notes, seed), book)) {
            std::fprintf(stderr, "book-generator: %s\n", library::describe(*failure).c_str());
            return 1;
        }
    }
    return 0;
}
