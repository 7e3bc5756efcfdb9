// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which half length N reads the book: every candidate weighed by the chain of records it frames
// from the start (and, for a file with bytes put in or taken out, back from the end of the half
// with one half moved), against how readily this file's bytes frame records by chance.

#include "library/rescue/salvage/framing.h"

#include <optional>
#include <span>
#include <vector>

namespace library::salvage {

// How readily a wrong half length frames records from the start: the chance of a first record,
// and of each one more once one has framed (much likelier: a half length that lines up with the
// book's bytes once tends to for a while).
struct Chance {
    double first = 0.5;
    double more = 0.5;
    // The same for the book's own bytes read askew with the keys right, which one wrong half
    // length in 256 does; 0 when not measured.
    double askewfirst = 0;
    double askewmore = 0;
};

struct Reading {
    std::size_t half = 0;
    bool bylength = false;        // half the file's length, borne out: reading goes on after damage
    // Half the length, borne out by the file's length and both filler bytes but not by its
    // first record: what it reads may be the book's bytes askew (see choosehalves()), so none of
    // it is vouched for.
    bool askew = false;
    std::size_t nearby = margin;  // records framed just before a damage, dropped with it
    // How readily the file's bytes frame records by chance: what a chain in the rest of a file
    // with bytes put in or taken out must beat.
    Chance chance;
};

// How surprising a chain of `records` records is as chance at one place: minus the log of the
// chance that a wrong half length frames that many (0 for none).
double surprise(const Chance& chance, int records);

// The layouts of a file with bytes put in or taken out that read the part after that damage,
// for a reading of its part before it with half length n: the move half moved by the difference
// the file's length shows, or the score half.
std::vector<Layout> movedlayouts(std::size_t n, std::size_t length);

// The half lengths the records bear out, the likeliest first, each with how surprising its
// records are as chance (see surprise()); how readily records frame by chance is measured on
// this file's wrong half lengths (Candidates::survey). Half the length is weighed by its chain
// from the start, by that chain and the chain back from the end of the half together when both
// filler bytes read 0 (a 0 there is as likely by chance as among the file's first bytes), or by
// its longest chain anywhere when they do or the middle of the file is zeroed. Any other half
// length by its chain from the start, with the longest chain back from the end of the half for
// the rest of the file read with either half moved by the difference the file's length shows
// (bytes put in or taken out), weighed against every candidate it had to beat; a chain whose
// counts are the score half's own record starts, or past which the score half no longer reads
// like one, does not count. Of those settled, the ones outweighed by the likeliest are left out;
// more than one left: which is the book's cannot be told.
// `plain0` gets half the length's layout when it was built.
std::vector<Reading> choosehalves(const Scrambled& file, const Erased& erased,
                                  std::optional<Halves>& plain0);

}  // namespace library::salvage
