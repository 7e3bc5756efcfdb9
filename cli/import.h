// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every import of opening-book shares, whatever its source (cli/exchange.cpp: texts and
// RenLib libraries; cli/sources.cpp: SGF trees and Piskvork game records): its options, the
// refusal of a source larger than the tables, the counts it reports, and the write of its tree
// into the book.

#include "cli/tool.h"
#include "library/disk/file_io.h"
#include "library/exchange/source_read.h"
#include "library/exchange/source_tree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace exchange {

// What every import takes: the score of a move its source gives none (--score, 0..255, default
// 50) and how many moves of each line it keeps (--depth, 1..225, default all).
struct ImportOptions {
    std::uint8_t score = library::defaultsourcescore;
    int depth = core::maxmoves;
};
// Reads import's options; a bad one is a usage error (its status, 2), else 0.
int importoptions(const tool::Args& args, ImportOptions& options);

// Says that a source needs more than the tables hold at the depth asked and at which depth it
// fits; returns 1.
int refusefit(const std::string& source, const library::SourceFit& fit);
// Says how many moves --depth left out, when it left out any.
void reportdepth(const library::SourceFit& fit);
// Reads a source file whole (at most library::maxtextbytes), or says why not (false).
bool readsource(const std::string& file, library::Buffer& bytes);
// "not kept: 1 comment and 2 marks", when anything was left out.
void reportnotkept(const std::vector<std::string>& dropped);
// Says where lines ended early, when any did: "lines ended early at 1 pass and 2 moves off the
// board; 3 moves below were not entered". others are the format's own kinds, as words.
void reportended(std::size_t passes, std::size_t offboard, std::size_t takencell,
                 std::vector<std::string> others, std::size_t below);

// Writes an import's tree (read from source, a name for messages) as the book: replacing it, or
// with --add adding its lines to the book's. unchosen: nodes of tree whose scores were a default.
// The source's notes go to the book's notes file with them (the source's first, or with --add
// the book's). After a write, summary says what the source held, and then standard error what
// was kept of its notes and what was not. Returns the exit status.
int writeimport(const tool::Args& args, library::Book& book, const library::TreeBuilder& tree,
                const std::string& source, const std::vector<std::int32_t>* unchosen,
                const library::Notes* notes, const std::function<void()>& summary);

// How an import's report begins, on standard error: "imported \"x\" (what) into
// \"Opening.lib\" (5 nodes): <moves>" or, with --add, "read \"x\" (what): <moves>". source is
// the source's name as a message shows it (quoted, or standard input); moves says how many moves
// the source gave and how they were scored, beginning with readmoves: "4 new moves" or, with
// --add, "4 moves".
void reportstart(const std::string& source, const std::string& what, const std::string& file,
                 int nodes, const std::string& moves, bool added);
std::string readmoves(std::size_t moves, bool added);

extern const char* const importdetails;

}  // namespace exchange
