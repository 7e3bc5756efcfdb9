#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two real editors and a terminal on one book, under Xvfb, driven with xdotool as users would:
# both editors read the book, each adds a line of its own, the terminal adds one with
# opening-book import --add, then each editor saves with Ctrl+S, finds the book changed on disk
# and answers the question with Return (合并). The book then holds every line, both captions are
# saved, and nothing but the book is left in the folder.
# Usage: many_hands_e2e.sh OPENING-EDITOR OPENING-BOOK [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

cd "$work"
printf 'h8:50 i9:60\n' | "$tool" import - Opening.lib 2>/dev/null

starteditor
first=$win
# The second editor, started as the first was; its window is the one that is not the first's.
(cd "$work" && exec "$editor") >"$work/second.log" 2>&1 &
secondapp=$!
trap 'kill "$secondapp" 2>/dev/null || true; cleanup' EXIT
answer Return "the second editor's node count dismissed"
second=""
for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name 'v1\.0' 2>/dev/null || true); do
        [ "$id" != "$first" ] && second=$id
    done
    [ -n "$second" ] && break
    sleep 0.1
done
[ -n "$second" ] || fail "no second window"
# No window manager: both windows open at 0,0; the second goes beside the first.
xdotool windowmove --sync "$second" 640 0
echo "ok: two editors on the book ($first, $second)"

win=$first
clickcell 7 7 1  # h8, followed
clickcell 6 8 1  # g7, new
expect_caption unsaved "the first editor's line g7 is unsaved"
win=$second
clickcell 7 7 1  # h8, followed
clickcell 8 8 1  # i7, new
expect_caption unsaved "the second editor's line i7 is unsaved"
printf 'a1:7\n' | "$tool" import --add - 2>/dev/null
echo "ok: the terminal added a1"

for win in "$first" "$second"; do
    xdotool windowfocus --sync "$win"
    xdotool key ctrl+s
    box=$(await '^澜枰定式编辑器$') || fail "no question at the save"
    shot
    [ -n "$shots" ] && cp "$work/shot.png" "$shots/many-hands-question.png"
    answer Return "the save asks, and Enter is 合并"
    answer Return "the box says what was merged"
    expect_caption saved "the merged book is written"
done

expected=$'h8:50 i9:60\nh8:50 i7:50\nh8:50 g7:50\na1:7'
got=$("$tool" dump Opening.lib)
[ "$got" = "$expected" ] || fail "the book holds '$got'"
echo "ok: the book holds every line"
left=$(ls -A | grep -vxE 'Opening\.lib|editor\.log|second\.log|shot\.png' || true)
[ -z "$left" ] || fail "files left beside the book: $left"
echo "ok: nothing but the book in the folder"
