// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every figure the salvage weighs its evidence with, in one place: how many records settle what,
// how far reading looks, and how unlikely chance must be. They were measured on damaged random
// books of many shapes (tests/library/salvage/damage_test.cpp; docs/reliability.md has the figures).

#include "core/editor_state.h"

#include <cmath>
#include <cstddef>

namespace library::salvage {

constexpr int maxcount = core::maxmoves;
// The farthest the next record can begin after a record at p: p + 226.
constexpr std::size_t reach = core::maxmoves + 1;
// Zero bytes in a row that are taken as a zeroed stretch of the file. A book's own byte scrambles
// to zero only where it equals its key (its position mod 256), so a long run of them needs a run
// of bytes that count up with their positions, which books hardly ever hold.
constexpr std::size_t zerorun = 8;


// How much agreement settles what:
// records framed in a row from the first that settle a half length other than half the length,
constexpr int settling = 3;
// ... and that settle half the length, when no other half length frames more,
constexpr int lengthsettling = 2;
// records framed in a row anywhere that settle half the length when both filler bytes read 0,
constexpr int fillersettling = 4;
// records framed in a row that a place to resume reading at must begin,
constexpr int resuming = 3;
// records framed just before a damage that are dropped with it: a damage can leave the record
// it begins in framed, and the next record or two framed by chance, before anything fails,
constexpr std::size_t margin = 3;
// and records followed from every place to resume at, to find where their chains meet.
constexpr int horizon = 32;
// Records followed from the start for each candidate half length in the first pass.
constexpr int followed = 64;
// Candidates weighed, nearest half the length first, in a file whose length and filler bytes
// are a book's (see choosehalves()): enough to measure how readily wrong ones frame.
constexpr std::size_t sealedsurvey = 1 << 14;
// Score-half bytes from the start in which a half length's bytes read askew are measured.
constexpr std::size_t askewspan = 2048;
// ... and the record starts looked at for each of the 256 ways of reading them askew.
constexpr int askewmarks = 16;

// Surprise that settles a half length: chance would do as well in one file in a million.
inline const double settled = std::log(1e6);
// Surprise by which a half length must fall short of the likeliest to be left out: ten thousand
// times likelier chance than it.
inline const double outweighed = std::log(1e4);

// What makes a half length contested (see contested()): records are short when a 0 (a record
// start or a score of 0) stands at least every tenth byte of the score half, or the chain's
// records have fewer than ten moves; then half lengths this many bytes either side read it
// nearly as well; and, for any records, half lengths this many times 256 bytes either side.
constexpr double shortrecords = 0.1;
constexpr std::ptrdiff_t nearbytes = 8;
constexpr std::ptrdiff_t keyedoffsets = 4;

}  // namespace library::salvage
