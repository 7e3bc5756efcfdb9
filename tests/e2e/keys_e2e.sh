#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The keys of the workbench in the real window under Xvfb, as real key events from the start-up
# focus on, with no click first: → follows the best continuation, End to the end of the line,
# ↑ and ↓ go between the continuations of a position, ← takes the last stone back, none of them
# changing the book, and after Enter in the score box they walk again; Ctrl+Z undoes a new move
# and a stored score, Ctrl+Y and Ctrl+Shift+Z redo them; F2 shows the scores and is remembered in
# the settings file; then the book saved is the changed one, and Ctrl+C puts on the clipboard the
# picture --picture draws of the position.
# Usage: keys_e2e.sh OPENING-EDITOR OPENING-BOOK [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
command -v xclip >/dev/null || { echo "missing xclip (scripts/setup.sh --tests installs it)"; exit 1; }

cd "$work"
printf 'h8:50 i9:60 j10:70\nh8:50 g9:65\nd4:40\n' | "$tool" import - Opening.lib 2>/dev/null
cp Opening.lib original.lib

# A stone's pixel: black stones at (-9, -8) from the centre, white ones at (-7, -7).
blackat() { expect "$(( $(centre "$1") - 9 ))" "$(( $(centre "$2") - 8 ))" "$black" "$3"; }
whiteat() { expect "$(( $(centre "$1") - 7 ))" "$(( $(centre "$2") - 7 ))" "$white" "$3"; }
emptyat() { expect "$(( $(centre "$1") - 7 ))" "$(( $(centre "$2") - 7 ))" "$board" "$3"; }

starteditor
# The start-up focus is on 读取澜枰定式库: → walks the book from there, with no click first.
xdotool windowfocus --sync "$win"

xdotool key Right
blackat 7 7 "→ placed the best first move, h8, from the start-up focus"
xdotool key Right
whiteat 6 6 "→ followed the best reply, g9 (65 over i9's 60)"
xdotool key Up
whiteat 8 6 "↑ went to the continuation before it, i9"
emptyat 6 6 "g9 is off the board"
xdotool key Down
whiteat 6 6 "↓ went back to g9"
xdotool key Home End
blackat 7 7 "Home, then End: h8 again"
whiteat 6 6 "End followed to the end of the best line"
xdotool key Left
emptyat 6 6 "← took g9 back"
# Enter in the score box stores the score shown and gives the focus back to the buttons, where
# End walks again.
xdotool mousemove --window "$win" 498 20 click 1
xdotool key Return
xdotool key End
whiteat 6 6 "after Enter in the score box, End followed to the end again"
xdotool key Left
expect_caption saved "walking the book changed nothing"
cmp Opening.lib original.lib || fail "the keys wrote the book"

clickcell 10 4 1                                     # k11: a new move after h8
whiteat 10 4 "k11, a new move"
expect_caption unsaved "k11 is unsaved"
xdotool key ctrl+z
emptyat 10 4 "Ctrl+Z took the new move out"
expect_caption saved "and the marker went"
xdotool key ctrl+y
whiteat 10 4 "Ctrl+Y brought it back"
expect_caption unsaved "unsaved again"
xdotool key ctrl+z ctrl+shift+z
whiteat 10 4 "Ctrl+Z, Ctrl+Shift+Z: back again"

xdotool key Left                                     # back to h8: i9, g9 and k11 marked
xdotool key F2
# i9's "60" on a plate in the mark's place: the plate covers the grid line beside the mark, and
# the 6's top, in the board's colour, is on it.
expect "$(( $(centre 8) - 5 ))" "$(centre 6)" "$mark" "F2: a plate over the grid line at i9"
expect "$(( $(centre 8) - 3 ))" "$(( $(centre 6) - 4 ))" "$board" "F2: i9's score on its plate"
[ -n "$shots" ] && shot && cp "$work/shot.png" "$shots/keys-scores.png"
grep -qx 'scores=true' "$XDG_CONFIG_HOME/opening-editor/opening-editor.ini" ||
    fail "F2 is not in the settings file"
xdotool key F2
expect "$(( $(centre 8) - 5 ))" "$(centre 6)" "$black" "F2 again: the grid line there again"
grep -qx 'scores=false' "$XDG_CONFIG_HOME/opening-editor/opening-editor.ini" ||
    fail "F2 off is not in the settings file"

xdotool key ctrl+s
expect_caption saved "Ctrl+S saved"
expected=$'h8:50 i9:60 j10:70\nh8:50 g9:65\nh8:50 k11:50\nd4:40'
got=$("$tool" dump Opening.lib)
[ "$got" = "$expected" ] || fail "the saved book is '$got'"
echo "ok: the book holds the redone move"

# Ctrl+C: the board as drawn on the clipboard, the very pixels --picture draws of the position.
xdotool key ctrl+c
got=""
for _ in $(seq 50); do
    xclip -selection clipboard -t image/png -o >clip.png 2>/dev/null && [ -s clip.png ] && break
    sleep 0.2
done
[ -s clip.png ] || fail "no picture on the clipboard after Ctrl+C"
"$editor" --picture h8 picture.png 2>/dev/null || fail "--picture h8"
differ=$(compare -metric AE clip.png picture.png null: 2>&1 || true)
[ "$differ" = 0 ] || fail "the clipboard's picture differs from --picture in $differ pixels"
echo "ok: Ctrl+C put the board on the clipboard, $(identify -format '%wx%h' clip.png), as --picture draws it"
echo "keys e2e passed"
