#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A player's RenLib library with comments and board texts, as a new user meets it: imported into a
# book, its comments read under the board in the real window, a label on its cell, one comment
# edited with F3 in the real dialog and saved, the book exported back to RenLib, and that library
# read again with the edited comment and the rest as they were.
# Usage: notes_e2e.sh OPENING-EDITOR OPENING-BOOK LIBRARY [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
library=$3
shots=${4:-}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
keep() { [ -n "$shots" ] && shot && cp "$work/shot.png" "$shots/$1"; return 0; }
# The pixels of the band under the column letters that are not the board's colour.
inkunder() {
    shot
    convert "$work/shot.png" -crop "400x12+$((wx + 15))+$((wy + 422))" \
        -fill white -opaque 'rgb(255,223,2)' -fill black +opaque white \
        -format '%[fx:int((1-mean)*w*h+.5)]' info:
}
captionis() {  # captionis unsaved|saved WHAT
    expect_caption "$@"
}

cd "$work"
"$tool" import --format renlib "$library" 2>"$work/import.txt"
grep -q 'notes kept in "Opening.lib.notes": 4 comments and 2 labels' "$work/import.txt" ||
    fail "the import kept no comments: $(cat "$work/import.txt")"
echo "ok: the library's comments and board texts went to the book's notes"

starteditor
xdotool windowfocus --sync "$win"
[ "$(inkunder)" -gt 20 ] || fail "no comment under the board on the empty board"
echo "ok: the empty board's comment is under the board"
keep notes-start.png
xdotool key Right
blackat() { expect "$(( $(centre "$1") - 9 ))" "$(( $(centre "$2") - 8 ))" "$black" "$3"; }
blackat 7 7 "→ placed h8"
# i7, a continuation labelled A: the label's plate in the marks' blue stands in the dot's place.
expect "$(( $(centre 8) - 3 ))" "$(( $(centre 8) - 5 ))" "$mark" "the label A marks i7"
[ "$(inkunder)" -gt 20 ] || fail "no comment under the board on h8"
echo "ok: h8's comment is under the board"
keep notes-h8.png

# F3: the comment in the real dialog, replaced and accepted.
xdotool key F3
dialog=$(await '^着法注释$') || fail "no dialog after F3"
xdotool windowfocus --sync "$dialog"
sleep 0.3
keep notes-dialog.png
xdotool key ctrl+a
xdotool type --delay 20 "edited in the window"
# The text takes Tab and Return, as any editor of several lines: 确定 is clicked, right of the
# middle of the dialog's bottom row.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --window "$dialog" $((WIDTH - 137)) $((HEIGHT - 24)) click 1
captionis unsaved "the edited comment is unsaved"
keep notes-edited.png
xdotool windowfocus --sync "$win"
xdotool key ctrl+s
captionis saved "Ctrl+S saved it"
grep -qx '> edited in the window' Opening.lib.notes || fail "the notes file lacks the edit"
echo "ok: the notes file holds the edited comment"
kill "$app"; wait "$app" 2>/dev/null || true
app=""

# Back to RenLib, and read again: the edit and every other comment and board text.
"$tool" export --format renlib back.lib 2>/dev/null
"$tool" import --format renlib back.lib again.lib 2>/dev/null
"$tool" dump --notes again.lib > again.txt
"$tool" dump --notes Opening.lib > book.txt
diff book.txt again.txt >/dev/null || fail "the library read again differs: $(diff book.txt again.txt)"
grep -qx '> edited in the window' again.txt || fail "the exported library lacks the edit"
grep -qx '> 黑胜' again.txt || fail "the exported library lost a comment"
grep -qx '@ i7 A' again.txt || fail "the exported library lost a board text"
echo "ok: exported to RenLib and read again, with the edit and the rest"
echo "notes e2e passed"
