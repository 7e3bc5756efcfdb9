#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Unsaved work when the real editor is ended without being asked: SIGTERM, SIGHUP and SIGINT
# after a change (the tree written as Opening.lib.unsaved-<date>-<time>, loading with
# opening-book to the changed tree, Opening.lib byte for byte as it was, the editor ended by the
# signal, where the file went on standard error), the same without a change (no file), two
# signals at once (one file), and the X server going away under the editor. After them, the
# editor starts again on the book as it was and offers the work: 以后再说 leaves it, and
# 合并到定式库 brings it into the window's tree, which Ctrl+S writes into the book. A signal kills the editor (its parent's wait status
# says so, not only the shell's 128 + N).
# Usage: unsaved_e2e.sh OPENING-EDITOR OPENING-BOOK [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

# The editor runs under a parent that records how it ended, since a shell's status says 143 for
# a death by SIGTERM and for exit(143) alike: the wait status goes to $recorded/status ("signal
# 15", "exit 1"). The parent passes the three signals on and then ends the same way itself, so
# the shell sees what it saw without it.
recorded=$(mktemp -d)
trap 'cleanup; rm -rf "$recorded"' EXIT
cat >"$recorded/parent.py" <<'PY'
import os
import signal
import sys

editor, record = sys.argv[1], sys.argv[2]
child = os.fork()
if child == 0:
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.execv(editor, [editor])
for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
    signal.signal(signo, lambda signo, frame: os.kill(child, signo))
_, status = os.waitpid(child, 0)
with open(record, "w") as out:
    if os.WIFSIGNALED(status):
        out.write("signal %d\n" % os.WTERMSIG(status))
    else:
        out.write("exit %d\n" % os.WEXITSTATUS(status))
if os.WIFSIGNALED(status):
    signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
    os.kill(os.getpid(), os.WTERMSIG(status))
sys.exit(os.WEXITSTATUS(status))
PY
printf '#!/bin/sh\nexec python3 "%s/parent.py" "%s" "%s/status"\n' "$recorded" "$editor" "$recorded" \
    >"$recorded/editor"
chmod +x "$recorded/editor"
editor=$recorded/editor
# howended WANT WHAT: the editor's wait status as its parent saw it.
howended() {
    local got
    got=$(cat "$recorded/status" 2>/dev/null || true)
    [ "$got" = "$1" ] || fail "$2: the editor's wait status is '$got', not '$1'"
    echo "ok: $2 ($got)"
    rm -f "$recorded/status"
}

cd "$work"
printf 'h8:50 i9:60\n' | "$tool" import - Opening.lib
cp Opening.lib original.lib
changed=$'h8:50 i9:60\nd12:50'

# case NAME SIGNALS CHANGE: starts the editor, makes a new move when CHANGE is 1, sends each of
# SIGNALS, and checks what is left.
case_() {
    local name=$1 signals=$2 change=$3 first
    rm -f Opening.lib.unsaved-*
    starteditor
    expect "$(centre 7)" "$(centre 7)" "$mark" "$name: the book's first move h8 is marked"
    if [ "$change" = 1 ]; then
        clickcell 3 3 1                        # d12: a new first move
        expect_caption unsaved "$name: d12 is unsaved"
    else
        clickcell 7 7 1                        # h8: following the book changes nothing
        expect "$(( $(centre 7) - 9 ))" "$(( $(centre 7) - 8 ))" "$black" "$name: h8 played"
        expect_caption saved "$name: nothing unsaved"
    fi
    first=${signals%% *}
    for s in $signals; do kill "-$s" "$app"; done
    ended "$((128 + $(kill -l "$first")))" "$name: the editor ended by SIG$first"
    howended "signal $(kill -l "$first")" "$name: killed by SIG$first, not an exit status"
    cmp Opening.lib original.lib || fail "$name: Opening.lib changed"
    local kept=(Opening.lib.unsaved-*)
    if [ "$change" = 1 ]; then
        [ ${#kept[@]} = 1 ] && [ -f "${kept[0]}" ] || fail "$name: not one file of unsaved work: ${kept[*]}"
        [ "$("$tool" dump "${kept[0]}")" = "$changed" ] || fail "$name: ${kept[0]} holds '$("$tool" dump "${kept[0]}")'"
        grep -qF "$work/${kept[0]}" editor.log || { cat editor.log; fail "$name: standard error does not name ${kept[0]}"; }
        echo "ok: $name: ${kept[0]} holds the changed tree, Opening.lib as it was"
    else
        [ ! -e "${kept[0]}" ] || fail "$name: a file of unsaved work without a change: ${kept[*]}"
        echo "ok: $name: no file without a change"
    fi
    left=$(ls -A | grep -vxE 'Opening\.lib|original\.lib|editor\.log|shot\.png|Opening\.lib\.unsaved-.*' || true)
    [ -z "$left" ] || fail "$name: files left: $left"
}

case_ SIGTERM TERM 1
case_ SIGHUP HUP 1
case_ SIGINT INT 1
case_ "SIGTERM, nothing unsaved" TERM 0
case_ "two SIGTERMs at once" "TERM TERM" 1

# nextbox PREVIOUS: the box (titled as the count box) shown after the one with id PREVIOUS.
nextbox() {
    local box
    for _ in $(seq 100); do
        box=$(await '^澜枰定式编辑器$') || return 1
        [ "$box" != "$1" ] && { echo "$box"; return 0; }
        sleep 0.1
    done
    return 1
}
# press BOX KEY WHAT: the box focused and answered with a real key.
press() {
    xdotool windowfocus --sync "$1"
    xdotool key "$2"
    echo "ok: $3"
}
# startoffered KEY WHAT: the editor started with work left aside: after the count box, before
# the window, the offer of it comes, answered with KEY; $box is the offer's window.
startoffered() {
    (cd "$work" && exec "$editor") >"$work/editor.log" 2>&1 &
    app=$!
    local count
    count=$(await '^澜枰定式编辑器$') || fail "$2: no count box"
    press "$count" Return "$2: the count box"
    box=$(nextbox "$count") || fail "$2: no offer of the work left aside"
    sleep 0.3
    [ -z "$(xdotool search --onlyvisible --name 'v1\.0' 2>/dev/null)" ] ||
        fail "$2: the window shown before the offer"
    shot
    [ -n "$shots" ] && cp "$work/shot.png" "$shots/unsaved-offer.png"
    press "$box" "$1" "$2: the offer answered with $1"
}

# Started again after the signals, the editor reads the book as it was and offers the work left
# aside; 以后再说 (Escape) leaves it, the book as it was.
startoffered Escape "started again"
win=$(await 'v1\.0') || fail "started again: no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X
wy=$Y
expect "$(centre 7)" "$(centre 7)" "$mark" "started again: h8 is marked"
expect "$(centre 3)" "$(centre 3)" "$black" "started again: d12 is not in the book (no mark on its grid point)"
expect_caption saved "started again: nothing unsaved"
[ -n "$shots" ] && cp "$work/shot.png" "$shots/unsaved-started-again.png"
kill -TERM "$app"
ended 143 "started again, then SIGTERM without a change"
howended "signal 15" "started again, then SIGTERM: killed by it"

# Once more: 合并到定式库 (Return) brings d12 into the window's tree, unsaved, and a box says so;
# Ctrl+S then writes it into the book.
kept=(Opening.lib.unsaved-*)
startoffered Return "taken back"
added=$(nextbox "$box") || fail "taken back: no box of what was added"
press "$added" Return "taken back: the box of what was added"
win=$(await 'v1\.0') || fail "taken back: no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X
wy=$Y
expect "$(centre 3)" "$(centre 3)" "$mark" "taken back: d12 is a first move of the tree"
expect_caption unsaved "taken back: unsaved until a save"
cmp Opening.lib original.lib || fail "taken back: Opening.lib written before a save"
[ -n "$shots" ] && cp "$work/shot.png" "$shots/unsaved-taken-back.png"
xdotool windowfocus --sync "$win"
xdotool key ctrl+s
expect_caption saved "taken back: saved"
[ "$("$tool" dump Opening.lib)" = "$changed" ] || fail "taken back: the book holds '$("$tool" dump Opening.lib)'"
[ -f "${kept[0]}" ] || fail "taken back: ${kept[0]} was removed"
echo "ok: taken back: the book holds the work, ${kept[0]} still there"
kill -TERM "$app"
ended 143 "taken back, then SIGTERM without a change"
howended "signal 15" "taken back, then SIGTERM: killed by it"
cp original.lib Opening.lib

# The X server goes away under the editor, as at the end of a desktop session: Qt ends the
# editor (exit status 1), and the work is kept first.
rm -f Opening.lib.unsaved-*
starteditor
clickcell 3 3 1
expect_caption unsaved "display lost: d12 is unsaved"
kill "$xvfb"
xvfb=""
ended 1 "the editor ended with its display"
howended "exit 1" "the editor exited with its display"
kept=(Opening.lib.unsaved-*)
[ ${#kept[@]} = 1 ] && [ -f "${kept[0]}" ] || { cat editor.log; fail "display lost: no file of unsaved work"; }
[ "$("$tool" dump "${kept[0]}")" = "$changed" ] || fail "display lost: ${kept[0]} holds the wrong tree"
cmp Opening.lib original.lib || fail "display lost: Opening.lib changed"
echo "ok: display lost: ${kept[0]} holds the changed tree, Opening.lib as it was"
echo "unsaved e2e passed"
