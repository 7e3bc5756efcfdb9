// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the book file and of the board drawing, in one process, on generated books: the
// largest file the tables allow (30 000 nodes of the "max" shape, 11.8 MB) and smaller books of the
// same shape, and the 30 000-node book of the "deep" shape (4.95 MB) as a second case. The
// whole-process figures a user meets come from process-bench and startup-time (scripts/bench.sh).
//
// Every file operation also reports x_floor: its time as a multiple of the floor for the same
// bytes, the floor run right after each run of the operation:
//   read floor:  read the book file whole into fresh memory (no zero-fill) and descramble it once;
//   write floor: scramble the bytes once and write them durably (write, fsync, rename), the least
//                any save that cannot tear the book must do;
//   memory floor: copy the book's bytes once into fresh memory and scramble them;
//   count floor: what "opening-book count" does in one process (read the book into the tree),
//                the yardstick of the workbench's commands (positions, stats, diff).
// A "cold" variant starts from fresh tables and buffers each time, as a new process does (the
// kernel hands out and clears their pages again); the plain ones reuse them, warm.
// ns_per_move is the time per stored move of the book, floor_ms the floor's own time per run, and
// each benchmark's label names its book and its floor ("max 30000 | read floor"), for the rows
// scripts/figures.sh writes.

#include "board/board.h"
#include "board/surface.h"
#include "core/editor_state.h"
#include "core/tree_walk.h"
#include "library/analysis/book_diff.h"
#include "library/analysis/book_positions.h"
#include "library/analysis/book_stats.h"
#include "library/disk/book_file.h"
#include "library/exchange/book_export.h"
#include "library/exchange/book_renlib.h"
#include "library/exchange/book_sgf.h"
#include "library/exchange/book_text.h"
#include "library/exchange/source_kind.h"
#include "library/notes/noted_book.h"
#include "library/notes/notes_file.h"
#include "library/tree/book_format.h"
#include "library/tree/book_outline.h"
#include "tools/book_shapes.h"
#include "tools/note_shapes.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The benchmarks' argument: nodes, plus this for the deep shape, or this for the random one.
constexpr int deepshape = 100000;
constexpr int randomshape = 200000;

struct Book {
    std::unique_ptr<core::EditorState> tree;
    library::Bytes plain;
    library::Bytes scrambled;
    fs::path dir;
    fs::path lib;
    double moves = 0;
};

fs::path scratch() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "opening-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

Book& book(int arg) {
    static std::map<int, Book> books;
    auto it = books.find(arg);
    if (it != books.end())
        return it->second;
    Book b;
    b.tree = std::make_unique<core::EditorState>();
    if (arg >= randomshape) {
        shapes::randombook(*b.tree, arg - randomshape, 1);
    } else if (arg >= deepshape) {
        shapes::deepbook(*b.tree, arg - deepshape, 1);
    } else {
        shapes::maxbook(*b.tree, arg, 1);
    }
    b.plain = library::writebook(*b.tree);
    b.scrambled = b.plain;
    library::scramble(b.scrambled);
    b.moves = static_cast<double>(b.plain.size() - 2) / 2;  // records' counts included
    b.dir = scratch() / std::to_string(arg);
    fs::create_directories(b.dir / "saved");
    b.lib = b.dir / "Opening.lib";
    if (library::writefile(b.lib, b.scrambled, library::Replace::durable))
        std::abort();
    return books.emplace(arg, std::move(b)).first->second;
}

void readfloorbody(const Book& b) {
    library::Buffer bytes;
    if (library::readfile(b.lib, bytes))
        std::abort();
    library::scramble(bytes.span());
    benchmark::DoNotOptimize(bytes.data());
}

void writefloorbody(Book& b) {
    library::scramble(b.plain);  // scramble in place and back, so the bytes stay the plain book
    if (library::writefile(b.dir / "floor.lib", b.plain, library::Replace::durable))
        std::abort();
    library::scramble(b.plain);
}

void memoryfloorbody(const Book& b) {
    library::Buffer copy;
    copy.resize(b.plain.size());
    std::memcpy(copy.data(), b.plain.data(), b.plain.size());
    library::scramble(copy.span());
    benchmark::DoNotOptimize(copy.data());
}

void countfloorbody(const Book& b) {
    static core::EditorState state;
    if (library::readbook(b.lib, state))
        std::abort();
    benchmark::DoNotOptimize(state.nodecount);
}

// The editor's load and save of the book, the yardsticks of what its notes add to them.
void loadbody(const Book& b) {
    static core::EditorState state;
    if (library::loadlib(state, b.lib))
        std::abort();
}
void savebody(Book& b) {
    static std::map<const Book*, library::Book> savers;
    library::Book& saver = savers.try_emplace(&b, b.dir / "saved" / "Opening.lib").first->second;
    if (saver.save(*b.tree))
        std::abort();
}

constexpr int readfloor = 0, writefloor = 1, memoryfloor = 2, countfloor = 3, loadfloor = 4,
              savefloor = 5;

void floorbody(int which, Book& b) {
    switch (which) {
    case readfloor: readfloorbody(b); break;
    case writefloor: writefloorbody(b); break;
    case countfloor: countfloorbody(b); break;
    case loadfloor: loadbody(b); break;
    case savefloor: savebody(b); break;
    default: memoryfloorbody(b); break;
    }
}

// The names the labels give the books and the floors.
std::string bookname(int arg) {
    if (arg >= randomshape)
        return "random " + std::to_string(arg - randomshape);
    if (arg >= deepshape)
        return "deep " + std::to_string(arg - deepshape);
    return "max " + std::to_string(arg);
}
const char* floorname(int which) {
    switch (which) {
    case readfloor: return "read floor";
    case writefloor: return "write floor";
    case countfloor: return "count";
    case loadfloor: return "loadlib";
    case savefloor: return "savelib";
    default: return "memory floor";
    }
}

// Runs body in the benchmark loop and reports its cost per stored move and, for which >= 0, its
// ratio to that floor. The floor runs after every run of the body, outside the timed part, so
// both see the machine in the same state.
template <class Fn> void timed(benchmark::State& state, int arg, int which, Fn&& body) {
    Book& b = book(arg);
    double own = 0;
    double floors = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        body(b);
        own += std::chrono::duration<double>(Clock::now() - t0).count();
        if (which >= 0) {
            state.PauseTiming();
            const auto f0 = Clock::now();
            floorbody(which, b);
            floors += std::chrono::duration<double>(Clock::now() - f0).count();
            state.ResumeTiming();
        }
    }
    if (which >= 0) {
        state.counters["x_floor"] = own / floors;
        state.counters["floor_ms"] = floors / static_cast<double>(state.iterations()) * 1e3;
    }
    state.SetLabel(bookname(arg) + (which >= 0 ? std::string(" | ") + floorname(which) : ""));
    state.counters["ns_per_move"] = own / static_cast<double>(state.iterations()) * 1e9 / b.moves;
    state.counters["MB"] = static_cast<double>(b.scrambled.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(b.scrambled.size()));
}

int argof(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void BM_ReadFloor(benchmark::State& s) {
    timed(s, argof(s), -1, readfloorbody);
}
void BM_WriteFloor(benchmark::State& s) {
    timed(s, argof(s), -1, writefloorbody);
}
void BM_MemoryFloor(benchmark::State& s) {
    timed(s, argof(s), -1, memoryfloorbody);
}

// What "opening-book count" does: read, descramble, parse, build and install the tree.
void BM_ReadBook(benchmark::State& s) {
    static core::EditorState state;
    timed(s, argof(s), readfloor, [&](Book& b) {
        if (library::readbook(b.lib, state))
            std::abort();
    });
}

// The same from fresh tables, as a new process does it: the tree's table and the staging tree
// are made anew each time.
void BM_ReadBookCold(benchmark::State& s) {
    timed(s, argof(s), readfloor, [&](Book& b) {
        core::EditorState state;
        library::Buffer bytes;
        if (library::readfile(b.lib, bytes))
            std::abort();
        library::scramble(bytes.span());
        library::TreeBuilder builder;
        if (library::parsebook(bytes.span(), builder))
            std::abort();
        bytes = library::Buffer{};
        builder.install(state);
        benchmark::DoNotOptimize(state.movelist.get());
    });
}

// The in-memory part of a load: parse the plain book and build the tree.
void BM_ParseAndBuild(benchmark::State& s) {
    static core::EditorState state;
    timed(s, argof(s), memoryfloor, [&](Book& b) {
        if (library::loadbook(b.plain, state))
            std::abort();
    });
}

// The editor's load, "Opening.dec" included.
void BM_Loadlib(benchmark::State& s) {
    timed(s, argof(s), readfloor, loadbody);
}

// The editor's first load, into a fresh table.
void BM_LoadlibCold(benchmark::State& s) {
    timed(s, argof(s), readfloor, [&](Book& b) {
        core::EditorState state;
        if (library::loadlib(state, b.lib))
            std::abort();
        benchmark::DoNotOptimize(state.movelist.get());
    });
}

// The in-memory part of a save: walk the tree into the plain book and scramble it.
void BM_WriteBook(benchmark::State& s) {
    timed(s, argof(s), memoryfloor, [&](Book& b) {
        library::Bytes bytes = library::writebook(*b.tree);
        library::scramble(bytes);
        benchmark::DoNotOptimize(bytes.data());
    });
}

// The editor's save: the three temporary files and the durable replacement of "Opening.lib",
// after the check that the file on disk is the one it wrote last.
void BM_Savelib(benchmark::State& s) {
    timed(s, argof(s), writefloor, savebody);
}

// The digest a load takes of the book's bytes, and a save's last look before its rename: the
// file on disk read again, into memory the save already holds, and its digest compared with the
// one of the version last read or written.
void BM_Digest(benchmark::State& s) {
    timed(s, argof(s), memoryfloor,
          [&](Book& b) { benchmark::DoNotOptimize(library::digest(b.scrambled)); });
}
void BM_LastLook(benchmark::State& s) {
    library::Buffer bytes;  // the save's own memory, which the look reads into
    timed(s, argof(s), readfloor, [&](Book& b) {
        if (library::readfile(b.lib, bytes))
            std::abort();
        benchmark::DoNotOptimize(library::digest(bytes.span()));
    });
}

// What the fixed table itself costs: every child slot of every record in use looked at once,
// as any walk of the tree or any install of a new one must.
void BM_TableSweep(benchmark::State& s) {
    timed(s, argof(s), memoryfloor, [&](Book& b) {
        std::size_t children = 0;
        for (int i = 0; i < b.tree->nodecount; ++i) {
            const core::movenode& node = b.tree->movelist[static_cast<std::size_t>(i)];
            for (int j = library::detail::nextchild(node, 0); j < core::maxchildren;
                 j = library::detail::nextchild(node, j + 1)) {
                ++children;
            }
        }
        benchmark::DoNotOptimize(children);
    });
}

// What the temporary "Opening.dec" costs a load: the plain book written to a new file, then
// deleted.
void BM_ScratchFileFloor(benchmark::State& s) {
    timed(s, argof(s), readfloor, [&](Book& b) {
        if (library::writefile(b.dir / "Opening.dec", b.plain, library::Replace::scratch))
            std::abort();
        if (library::removefile(b.dir / "Opening.dec"))
            std::abort();
    });
}

// The window's check for unsaved changes after each change of the tree: the tree's shape taken
// and compared with the one last read or written.
void BM_TreeShape(benchmark::State& s) {
    timed(s, argof(s), memoryfloor, [&](Book& b) {
        static core::TreeShape saved;
        static core::TreeShape now;
        if (saved.empty())
            core::treeshape(*b.tree, saved);
        core::treeshape(*b.tree, now);
        benchmark::DoNotOptimize(now == saved);
    });
}

// A tooltip's count of the lines through a move, for the whole book: the most any tooltip counts.
void BM_LinesThrough(benchmark::State& s) {
    timed(s, argof(s), memoryfloor,
          [&](Book& b) { benchmark::DoNotOptimize(core::linesthrough(*b.tree, 0)); });
}

// The workbench's commands in one process, each against what count does with the same book.

// A book's file read into the staging tree and laid out in save order, as the commands read it.
library::Outline outlineof(const fs::path& file) {
    library::TreeBuilder& builder = library::stagingbuilder();
    if (library::readbook(file, builder))
        std::abort();
    return library::outline(builder);
}

// Output as the tool writes it, a megabyte at a time (here dropped instead of written).
struct Sink {
    std::string text;
    std::size_t total = 0;
    void add(std::string_view part) {
        text += part;
        text += '\n';
        if (text.size() >= (std::size_t{1} << 20)) {
            total += text.size();
            text.clear();
        }
    }
};

// A second file of the book: a copy of its bytes, or the same tree with every score changed.
const fs::path& twin(Book& b, bool rescored) {
    static std::map<std::pair<const Book*, bool>, fs::path> twins;
    fs::path& file = twins[{&b, rescored}];
    if (file.empty()) {
        file = b.dir / (rescored ? "rescored.lib" : "copy.lib");
        library::Bytes bytes = b.scrambled;
        if (rescored) {
            core::EditorState other;
            if (library::loadbook(b.plain, other))
                std::abort();
            for (int i = 1; i < other.nodecount; ++i) {
                auto& score = other.movelist[static_cast<std::size_t>(i)].score;
                score = static_cast<std::uint8_t>((score + 1) % 101);
            }
            bytes = library::writebook(other);
            library::scramble(bytes);
        }
        if (library::writefile(file, bytes, library::Replace::durable))
            std::abort();
    }
    return file;
}

// opening-book positions [--symmetric]: the groups found and every row of them written as text.
template <bool Symmetric> void BM_Positions(benchmark::State& s) {
    timed(s, argof(s), countfloor, [&](Book& b) {
        const library::Outline tree = outlineof(b.lib);
        const library::Transpositions found = library::transpositions(tree, Symmetric);
        library::OrderText order(tree, true);
        Sink out;
        for (const std::int32_t node : found.nodes) {
            out.add(order.of(node));
        }
        benchmark::DoNotOptimize(out.total);
    });
}

// opening-book stats.
void BM_Stats(benchmark::State& s) {
    timed(s, argof(s), countfloor, [&](Book& b) {
        const library::BookStats stats = library::bookstats(outlineof(b.lib));
        benchmark::DoNotOptimize(stats.positions);
    });
}

// opening-book diff of the book and a copy (every node compared, nothing printed), and of the
// book and its twin with every score changed (a row per node).
template <bool Rescored> void BM_Diff(benchmark::State& s) {
    timed(s, argof(s), countfloor, [&](Book& b) {
        const library::Outline a = outlineof(b.lib);
        const library::Outline other = outlineof(twin(b, Rescored));
        const auto differences = library::difference(a, other);
        library::OrderText order(a, false);
        Sink out;
        for (const library::Difference& d : differences) {
            out.add(order.of(d.a));
        }
        benchmark::DoNotOptimize(out.total);
    });
}

// opening-book export --format renlib: the book read and laid out, written as a RenLib library,
// and the library written durably over an earlier export (which is recognised by its mark).
void BM_RenlibExport(benchmark::State& s) {
    timed(s, argof(s), countfloor, [&](Book& b) {
        const library::Bytes lib = library::writerenlib(outlineof(b.lib));
        library::ExportResult result;
        if (library::writeexport(b.dir / "export.lib", lib, false, &result) || result.refused)
            std::abort();
    });
}

// The book as the RenLib library its export writes, made once.
const library::Bytes& renlibof(Book& b) {
    static std::map<const Book*, library::Bytes> libs;
    library::Bytes& lib = libs[&b];
    if (lib.empty()) {
        lib = library::writerenlib(outlineof(b.lib));
    }
    return lib;
}

// opening-book import --format renlib: the library read into the staging tree alone, and the
// whole import (library read and entered, the tree installed and saved as a save does over the
// book an earlier import wrote).
void BM_RenlibRead(benchmark::State& s) {
    timed(s, argof(s), countfloor, [&](Book& b) {
        static library::TreeBuilder builder;
        const fs::path file = b.dir / "library.lib";
        if (!fs::exists(file) && library::writefile(file, renlibof(b), library::Replace::durable))
            std::abort();
        library::Bytes bytes;
        if (library::readfile(file, bytes) || library::parserenlib(bytes, builder, 50))
            std::abort();
        benchmark::DoNotOptimize(builder.nodecount());
    });
}
void BM_RenlibImport(benchmark::State& s) {
    timed(s, argof(s), countfloor, [&](Book& b) {
        static library::TreeBuilder builder;
        static core::EditorState state;
        const fs::path file = b.dir / "library.lib";
        if (!fs::exists(file) && library::writefile(file, renlibof(b), library::Replace::durable))
            std::abort();
        library::Bytes bytes;
        if (library::readfile(file, bytes) || library::parserenlib(bytes, builder, 50))
            std::abort();
        builder.install(state);
        if (library::savelib(state, b.dir / "imported.lib"))
            std::abort();
    });
}

// What a file is, as import without --format and check, count and dump ask it, on the forms of
// the book: range(1) 0 the book as a save writes it (its first byte decides), 1 the book with
// another first byte (its framing walked), 2 its dump, 3 its RenLib export, 4 its SGF export.
// x_floor, for the walk of the framing alone (the others read a few bytes): against copying and
// descrambling the book once.
void BM_SourceKind(benchmark::State& s) {
    static std::map<std::pair<int, int>, library::Bytes> forms;
    const int form = static_cast<int>(s.range(1));
    library::Bytes& bytes = forms[{argof(s), form}];
    if (bytes.empty()) {
        Book& b = book(argof(s));
        const auto text = [](const std::string& t) { return library::Bytes(t.begin(), t.end()); };
        switch (form) {
        case 0: bytes = b.scrambled; break;
        case 1:
            bytes = b.scrambled;
            bytes[0] = 0x80;
            break;
        case 2: bytes = text(library::linestext(outlineof(b.lib))); break;
        case 3: bytes = library::writerenlib(outlineof(b.lib)); break;
        default: bytes = text(library::writesgf(outlineof(b.lib))); break;
        }
    }
    const library::SourceKind expected[] = {library::SourceKind::book, library::SourceKind::book,
                                            library::SourceKind::text, library::SourceKind::renlib,
                                            library::SourceKind::sgf};
    timed(s, argof(s), form == 1 ? memoryfloor : -1, [&](Book&) {
        if (library::sourcekind(bytes) != expected[form])
            std::abort();
    });
}

// 10 000 notes on the book's moves (shapes::randomnotes), in their file beside the book.
struct NotedBook {
    library::Outline outline;
    library::Notes notes;
    fs::path file;
};
NotedBook& notedbook(Book& b) {
    static std::map<const Book*, NotedBook> noted;
    NotedBook& n = noted[&b];
    if (n.file.empty()) {
        library::TreeBuilder builder;
        if (library::parsebook(b.plain, builder))
            std::abort();
        n.outline = library::outline(builder);
        n.notes = shapes::randomnotes(n.outline, 10000, 1);
        n.file = b.dir / "Opening.lib.notes";
        if (library::writenotesfile(n.file, n.notes, n.outline))
            std::abort();
    }
    return n;
}

// What the notes add to a load: their file read and parsed (x_floor against the editor's load of
// the book alone, so the load of both is 1 + x_floor times the book's). MB: the notes file.
void BM_NotesRead(benchmark::State& s) {
    timed(s, argof(s), loadfloor, [&](Book& b) {
        library::Notes notes;
        const library::NotesLook look = library::readnotesfile(notedbook(b).file, notes);
        if (look.failure || look.fault)
            std::abort();
        benchmark::DoNotOptimize(notes.size());
    });
    s.counters["MB"] = static_cast<double>(fs::file_size(notedbook(book(argof(s))).file)) / 1e6;
}
// What they add to a save: placed in the book's order, written as text and replaced durably
// (x_floor against the editor's save of the book alone).
void BM_NotesWrite(benchmark::State& s) {
    timed(s, argof(s), savefloor, [&](Book& b) {
        const NotedBook& n = notedbook(b);
        if (library::writenotesfile(b.dir / "saved" / "Opening.lib.notes", n.notes, n.outline))
            std::abort();
    });
    s.counters["MB"] = static_cast<double>(fs::file_size(notedbook(book(argof(s))).file)) / 1e6;
}
// The editor's load of a book and its notes (the notes file read after the book, and read into
// notes), against the load of the same book alone: the target is x_floor 1.2.
void BM_LoadNoted(benchmark::State& s) {
    timed(s, argof(s), loadfloor, [&](Book& b) {
        static core::EditorState state;
        notedbook(b);
        library::Book book(b.lib);
        library::NotesFound found;
        library::NotesParse notes;
        if (book.load(state, &found, &notes) || notes.look.fault)
            std::abort();
        benchmark::DoNotOptimize(notes.notes.size());
    });
}
// The editor's save after a comment was edited (the notes placed on the tree's shape, written as
// text and flushed while the book is written, renamed first), against the save of the book
// alone.
void BM_SaveNoted(benchmark::State& s) {
    timed(s, argof(s), savefloor, [&](Book& b) {
        static std::map<const Book*, library::Book> savers;
        library::Book& saver =
            savers.try_emplace(&b, b.dir / "saved" / "Opening.lib").first->second;
        const NotedBook& n = notedbook(b);
        std::string text;
        library::NotesWrite notes;
        notes.what = library::NotesWrite::What::write;
        notes.make = [&] {
            core::TreeShape shape;
            core::treeshape(*b.tree, shape);
            text = library::writenotes(n.notes, library::outline(shape));
            return std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        };
        if (saver.save(*b.tree, library::Book::Changed::keep, notes))
            std::abort();
    });
}

// The in-memory parts: the text parsed, and the notes written as text.
void BM_NotesParse(benchmark::State& s) {
    timed(s, argof(s), loadfloor, [&](Book& b) {
        static std::map<const Book*, std::string> texts;
        const NotedBook& n = notedbook(b);
        std::string& text = texts[&b];
        if (text.empty())
            text = library::writenotes(n.notes, n.outline);
        library::Notes notes;
        if (library::parsenotes(text, notes))
            std::abort();
        benchmark::DoNotOptimize(notes.size());
    });
}
void BM_NotesText(benchmark::State& s) {
    timed(s, argof(s), savefloor, [&](Book& b) {
        const NotedBook& n = notedbook(b);
        benchmark::DoNotOptimize(library::writenotes(n.notes, n.outline).size());
    });
}

// The sweep of the max shape, and the deep shape's largest book.
void sizes(benchmark::internal::Benchmark* b) {
    for (const int n : {1000, 3000, 10000, 30000})
        b->Arg(n);
    b->Arg(deepshape + 30000);
    b->Unit(benchmark::kMillisecond);
}
void largest(benchmark::internal::Benchmark* b) {
    b->Arg(30000);
    b->Arg(deepshape + 30000);
    b->Unit(benchmark::kMillisecond);
}
// Books of 30 000 nodes: the max and deep shapes' lines of 210 to 225 moves, and random lines of
// up to 40, nearer what players keep.
void notedsizes(benchmark::internal::Benchmark* b) {
    largest(b);
    b->Arg(randomshape + 30000);
}

BENCHMARK(BM_ReadFloor)->Apply(largest);
BENCHMARK(BM_WriteFloor)->Apply(largest);
BENCHMARK(BM_MemoryFloor)->Apply(largest);
BENCHMARK(BM_ScratchFileFloor)->Apply(largest);
BENCHMARK(BM_TableSweep)->Apply(largest);
BENCHMARK(BM_Digest)->Apply(largest);
BENCHMARK(BM_LastLook)->Apply(largest);
BENCHMARK(BM_TreeShape)->Apply(largest);
BENCHMARK(BM_LinesThrough)->Apply(largest);
BENCHMARK(BM_ReadBook)->Apply(sizes);
BENCHMARK(BM_ReadBookCold)->Apply(sizes);
BENCHMARK(BM_ParseAndBuild)->Apply(sizes);
BENCHMARK(BM_Loadlib)->Apply(sizes);
BENCHMARK(BM_LoadlibCold)->Apply(sizes);
BENCHMARK(BM_WriteBook)->Apply(sizes);
BENCHMARK(BM_Savelib)->Apply(sizes);
BENCHMARK(BM_Positions<false>)->Name("BM_Positions")->Apply(largest);
BENCHMARK(BM_Positions<true>)->Name("BM_PositionsSymmetric")->Apply(largest);
BENCHMARK(BM_Stats)->Apply(largest);
BENCHMARK(BM_Diff<false>)->Name("BM_DiffSame")->Apply(largest);
BENCHMARK(BM_Diff<true>)->Name("BM_DiffRescored")->Apply(largest);
BENCHMARK(BM_RenlibExport)->Apply(largest);
BENCHMARK(BM_RenlibRead)->Apply(largest);
BENCHMARK(BM_RenlibImport)->Apply(largest);
BENCHMARK(BM_LoadNoted)->Apply(notedsizes);
BENCHMARK(BM_SaveNoted)->Apply(notedsizes);
BENCHMARK(BM_SourceKind)->ArgsProduct({{30000}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotesRead)->Apply(notedsizes);
BENCHMARK(BM_NotesWrite)->Apply(notedsizes);
BENCHMARK(BM_NotesParse)->Apply(notedsizes);
BENCHMARK(BM_NotesText)->Apply(notedsizes);

// A full board: 225 stones, and a current node with 100 children to mark.
void BM_RefreshFull(benchmark::State& s) {
    static core::EditorState state;
    board::Surface surface;
    board::Board b(state, surface);
    for (int n = 0; n < 225; ++n) {
        state.board[n % 15][n / 15] = static_cast<std::uint8_t>(n + 1);
    }
    state.moveno = 226;
    state.nodecount = 101;
    for (int c = 1; c <= 100; ++c) {
        state.movelist[0].next[static_cast<std::size_t>(c - 1)] = c;
        state.movelist[static_cast<std::size_t>(c)].x = static_cast<std::uint8_t>(c % 15);
        state.movelist[static_cast<std::size_t>(c)].y = static_cast<std::uint8_t>(c / 15);
    }
    for (auto _ : s) {
        b.refreshscr();
        benchmark::DoNotOptimize(surface.image().constBits());
    }
}
BENCHMARK(BM_RefreshFull)->Unit(benchmark::kMicrosecond);

// The empty board with the largest book's first moves marked.
void BM_RefreshEmpty(benchmark::State& s) {
    static core::EditorState state;
    if (library::loadbook(book(30000).plain, state))
        std::abort();
    board::Surface surface;
    board::Board b(state, surface);
    for (auto _ : s) {
        b.refreshscr();
        benchmark::DoNotOptimize(surface.image().constBits());
    }
}
BENCHMARK(BM_RefreshEmpty)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    return 0;
}
