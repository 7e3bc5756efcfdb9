#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A new user's first hour in the real window under Xvfb, with real keys and the real boxes: the
# editor started on a book, → at once shows the book's first move, and the caption names the
# book; Ctrl+O's file dialog opens a second book, whose name the caption then carries; a RenLib
# library chosen with Ctrl+O is asked about and its line added to that book; the second book's line
# copied with Ctrl+C (text beside the picture), pasted with Ctrl+V into a fresh start in another
# folder, where the moves are added; a delete of a move with moves below it says so under the
# board; a mistyped FILE is asked about and 取消 makes nothing.
# Usage: first_hour_e2e.sh OPENING-EDITOR OPENING-BOOK [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
command -v xclip >/dev/null || { echo "missing xclip (scripts/setup.sh --tests installs it)"; exit 1; }
keep() { [ -n "$shots" ] && shot && cp "$work/shot.png" "$shots/$1"; return 0; }
blackat() { expect "$(( $(centre "$1") - 9 ))" "$(( $(centre "$2") - 8 ))" "$black" "$3"; }
whiteat() { expect "$(( $(centre "$1") - 7 ))" "$(( $(centre "$2") - 7 ))" "$white" "$3"; }
captionis() {  # captionis TEXT WHAT: waits until the caption ends with TEXT
    local name=""
    for _ in $(seq 50); do
        name=$(xdotool getwindowname "$win")
        [[ "$name" == *"$1" ]] && { echo "ok: $2 ($name)"; return; }
        sleep 0.2
    done
    fail "$2: the caption is '$name'"
}

cd "$work"
printf 'h8:50 i9:60 j10:70\nh8:50 g9:40\n' | "$tool" import - Opening.lib 2>/dev/null
mkdir books
printf 'd4:50 e5:60 f6:70\nd4:50 c5:30\n' | "$tool" import - books/friend.lib 2>/dev/null

starteditor
xdotool windowfocus --sync "$win"
captionis " — $work/Opening.lib" "the caption names the book in the working folder"
xdotool key Right
blackat 7 7 "→ right after the count box showed the book's first move, h8"
keep first-hour-right.png

# Ctrl+O: the file dialog, the second book typed in, the caption naming it.
xdotool key ctrl+o
dialog=$(await '^打开定式库$') || fail "no file dialog after Ctrl+O"
xdotool windowfocus --sync "$dialog"
sleep 0.3
keep first-hour-dialog.png
xdotool type --delay 20 "$work/books/friend.lib"
xdotool key Return
captionis " — friend.lib" "Ctrl+O opened friend.lib"
expect "$(centre 3)" "$(centre 11)" "$mark" "friend.lib's first move d4 is marked"
xdotool windowfocus --sync "$win"
xdotool key End
whiteat 4 10 "End followed friend.lib's line: e5"
blackat 5 9 "and f6"
keep first-hour-friend.png

# Ctrl+O of a RenLib library (a ".lib" too): asked about, never called damaged; 添加到定式库
# (Return) adds its lines to friend.lib in the window, unsaved, and a box says what was added.
# (A real drag needs a program to drag from; the drop itself is Qt's drop event in books_test.)
printf 'k11:50 l12:60 m13:70\nk11:50 j10:40\n' | "$tool" import - books/other.lib 2>/dev/null
"$tool" export --format renlib books/renju.lib books/other.lib 2>/dev/null
xdotool key ctrl+o
dialog=$(await '^打开定式库$') || fail "no file dialog for the library"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "$work/books/renju.lib"
xdotool key Return
question=$(await '^澜枰定式编辑器$') || fail "no question about the RenLib library"
sleep 0.3
keep first-hour-renlib-question.png
xdotool windowfocus --sync "$question"
xdotool key Return
added=""
for _ in $(seq 100); do
    added=$(xdotool search --onlyvisible --name '^澜枰定式编辑器$' 2>/dev/null | grep -vx "$question" | head -1 || true)
    [ -n "$added" ] && break
    sleep 0.1
done
[ -n "$added" ] || fail "no box saying what the library added"
sleep 0.3
keep first-hour-renlib-added.png
xdotool windowfocus --sync "$added"
xdotool key Return
captionis " — friend.lib *" "the library's line is in friend.lib, unsaved"
xdotool windowfocus --sync "$win"
xdotool key Home
expect "$(centre 10)" "$(centre 4)" "$mark" "the library's first move k11 is marked beside d4"
expect "$(centre 3)" "$(centre 11)" "$mark" "and d4 still"
keep first-hour-renlib.png
xdotool key End
blackat 5 9 "End follows friend.lib's line to f6 again"

# Ctrl+C: the line as text beside the picture.
xdotool key ctrl+c
got=""
for _ in $(seq 50); do
    got=$(xclip -selection clipboard -o 2>/dev/null || true)
    [ -n "$got" ] && break
    sleep 0.2
done
[ "$got" = "d4 e5 f6" ] || fail "the clipboard's text is '$got'"
targets=$(xclip -selection clipboard -t TARGETS -o)
grep -qx 'image/png' <<<"$targets" || fail "no picture beside the text: $targets"
echo "ok: Ctrl+C offered the line as text, d4 e5 f6, and the picture"

# A fresh start in another folder (the first editor still owns the clipboard): Ctrl+V walks to
# the line, adding the moves that book lacks.
first=$app
firstwin=$win
mkdir fresh
(cd fresh && exec "$editor") >"$work/fresh.log" 2>&1 &
app=$!
box=$(await '^澜枰定式编辑器$') || fail "no count box for the fresh start"
xdotool windowfocus --sync "$box"
xdotool key Return
win=""
for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name "fresh/Opening.lib" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || fail "no window for the fresh start"
eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X
wy=$Y
xdotool windowfocus --sync "$win"
xdotool key ctrl+v
blackat 3 11 "Ctrl+V placed d4 in the fresh start"
whiteat 4 10 "e5"
blackat 5 9 "f6"
expect_caption unsaved "the pasted moves are new to this book"
keep first-hour-pasted.png
xdotool key ctrl+s
expect_caption saved "Ctrl+S saved them"
got=$("$tool" dump fresh/Opening.lib)
[ "$got" = "d4:50 e5:50 f6:50" ] || fail "the fresh book holds '$got'"
echo "ok: the fresh book holds the pasted line"

# A delete of d4 takes e5 and f6 with it: the line under the letters says so.
xdotool key Home Right
blackat 3 11 "→ back on d4"
xdotool key Delete
expect_caption unsaved "the delete is unsaved"
shot
inked=$(convert "$work/shot.png" -crop "400x12+$((wx + 15))+$((wy + 422))" \
    -fill white -opaque 'rgb(255,223,2)' -fill black +opaque white \
    -format '%[fx:int((1-mean)*w*h+.5)]' info:)
[ "$inked" -gt 0 ] || fail "no words under the board after the delete"
echo "ok: words under the board after a delete of three nodes ($inked pixels of ink)"
keep first-hour-deleted.png
xdotool key ctrl+z
expect "$(( $(centre 3) - 9 ))" "$(( $(centre 11) - 8 ))" "$black" "Ctrl+Z brought d4 back"

kill "$app"; wait "$app" 2>/dev/null || true
kill "$first"; wait "$first" 2>/dev/null || true
app=""

# A mistyped FILE: a question before anything is made; Escape (取消) makes nothing.
("$editor" typo-nosuch.lib) >"$work/typo.log" 2>&1 &
app=$!
answer Escape "a FILE that is not there was asked about; Escape is 取消"
ended 1 "取消 started no editor"
[ ! -e typo-nosuch.lib ] || fail "取消 made typo-nosuch.lib"
echo "first hour e2e passed"
