// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every import of opening-book shares, whatever its sources (cli/exchange.cpp: texts and
// RenLib libraries; cli/sources.cpp: SGF trees and Piskvork game records): its options, the
// refusal of a source larger than the tables, the counts it reports, and the one write of all its
// sources into the book.

#include "cli/tool.h"
#include "library/disk/file_io.h"
#include "library/exchange/source_read.h"
#include "library/exchange/source_tree.h"
#include "library/notes/book_notes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace exchange {

// What every import takes: the score of a move its source gives none (--score, 0..255, default
// 50), how many moves of each line it keeps (--depth, 1..225, default all), and with --add whose
// score wins where the book and a source both hold a move (--prefer source|book, default book).
struct ImportOptions {
    std::uint8_t score = library::defaultsourcescore;
    int depth = core::maxmoves;
    bool prefersource = false;
};
// Reads import's options; a bad one is a usage error (its status, 2), else 0.
int importoptions(const tool::Args& args, ImportOptions& options);

// The book an import writes: --into FILE, else the operand after SOURCE, else Opening.lib.
const std::string& importbook(const tool::Args& args);
// The import given, its operands as sources into Opening.lib, with --add when add: "opening-book
// import --add a.psq b.psq --into Opening.lib", for a message.
std::string intocommand(const tool::Args& args, bool add);

// A source read for an import: its lines, and what standard error says of it once the book is
// written.
struct ReadSource {
    std::string name;  // as messages show it: quoted, or standard input
    library::ImportSource lines;
    std::string what;      // its form: "SGF, 1 game tree"
    std::string moves;     // the moves it gave, as an addition says it: "4 moves, 2 scored ..."
    std::string newmoves;  // the same for a new book: "4 new moves, 2 scored ..."
    std::string rule;                // the rule it names, or why it names none (or nothing)
    std::vector<std::string> notes;  // the lines that follow: what was not kept, and so on
    library::Notes booknotes;        // its comments, labels and rule, for the book's notes file
};

// Says that a source needs more than the tables hold at the depth asked and at which depth it
// fits; returns 1.
int refusefit(const std::string& source, const library::SourceFit& fit);
// Notes how many moves --depth left out, when it left out any.
void reportdepth(const library::SourceFit& fit, std::vector<std::string>& notes);
// Reads a source file whole (at most library::maxtextbytes), or says why not (false).
bool readsource(const std::string& file, library::Buffer& bytes);
// Notes what a source held that the book does not keep ("not kept: 1 comment and 2 marks"),
// when anything was left out.
void reportnotkept(const std::vector<std::string>& dropped, std::vector<std::string>& notes);
// Notes where lines ended early, when any did: "lines ended early at 1 pass and 2 moves off the
// board; 3 moves below were not entered". others are the format's own kinds, as words.
void reportended(std::size_t passes, std::size_t offboard, std::size_t takencell,
                 std::vector<std::string> others, std::size_t below,
                 std::vector<std::string>& notes);

// Writes the sources read, in their order, as the book (importbook) in one read-modify-write:
// replacing it, or with --add adding their lines to the book's; the sources' notes go to the
// book's notes file under the same lock (the first source's first, or with --add the book's).
// Then says what was written, what each source gave, and what of its notes was kept. Returns the
// exit status.
int writeimport(const tool::Args& args, const ImportOptions& options,
                std::vector<ReadSource>& sources);

// "4 new moves" or, as an addition says it, "4 moves": how a source's moves text begins.
std::string readmoves(std::size_t moves, bool added);

extern const char* const importdetails;

}  // namespace exchange
