#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The engine keys in the real window under Xvfb, as real key events: F5 on a position (the
# caption says the engine thinks, then shows its score and move, the move marked on the board),
# Shift+F5 stores the score (the caption's " *", a save writes it), Esc stops an engine at work,
# and SIGTERM, SIGKILL or the display's end while it thinks end the editor with nothing of the
# engine left (after SIGKILL its folder stays, and the next F5 removes it); the engine set in the
# F6 dialog, F5 drawing its line and Ctrl+F5 adding its move. Against the fake
# engine, answering slowly, and then against the real engine when it is built: its answer in the
# window is what opening-book eval prints for the position.
# Usage: engine_e2e.sh OPENING-EDITOR OPENING-BOOK FAKE-ENGINE [REAL-ENGINE] [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
fake=$3
real=${4:-}
shots=${5:-}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
# The engines' folders in a temporary folder of this test's own, to see what is left there.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
unset OPENING_ENGINE
marker="engine-e2e-$$"
crimson=220,20,60

cd "$work"
printf 'h8:50 i9:60\n' | "$tool" import - Opening.lib 2>/dev/null

# expect_title TEXT WHAT: waits until the caption holds TEXT.
expect_title() {
    local name=""
    for _ in $(seq 100); do
        name=$(xdotool getwindowname "$win")
        case "$name" in *"$1"*) echo "ok: $2 ($name)"; return ;; esac
        sleep 0.1
    done
    fail "$2: the caption is '$name'"
}
# markedat X Y WHAT: the engine's mark at the corners of cell X, Y.
markedat() {
    expect "$(( 27 * $1 + 3 ))" "$(( 27 * $2 + 3 ))" "$crimson" "$3 (top left)"
    expect "$(( 27 * $1 + 27 ))" "$(( 27 * $2 + 27 ))" "$crimson" "$3 (bottom right)"
}
# enginefolders: the engines' folders in TMPDIR (Qt keeps its runtime folder there too).
enginefolders() {
    ls "$TMPDIR" | grep '^opening-engine-' || true
}
# noengine WHAT: no process with the marker is left.
noengine() {
    for _ in $(seq 50); do
        pgrep -f "$marker" >/dev/null || { echo "ok: $1"; return; }
        sleep 0.1
    done
    fail "$1: engine processes left: $(pgrep -af "$marker")"
}

export OPENING_ENGINE="'$fake' slow=1500 marker=$marker"
starteditor
xdotool mousemove --window "$win" 420 425 click 1      # the focus to the board
xdotool windowfocus --sync "$win"
clickcell 7 7 1
clickcell 8 6 1                                         # h8 i9: the fake engine plays i8, 75
xdotool key F5
expect_title "引擎思考中" "F5: the caption says the engine thinks"
expect_title "引擎评分 75　最佳着法 i8" "the engine's score and move in the caption"
markedat 8 7 "i8 marked"
[ -n "$shots" ] && cp "$work/shot.png" "$shots/engine-answer.png"
noengine "the engine ended after its answer"
xdotool key shift+F5
expect_caption unsaved "Shift+F5 stored the score"
xdotool key ctrl+s
expect_caption saved "Ctrl+S saved"
[ "$("$tool" dump Opening.lib)" = "h8:50 i9:75" ] || fail "the saved book is '$("$tool" dump Opening.lib)'"
echo "ok: the book holds the engine's score"

xdotool key Escape
expect "$(( 27 * 8 + 3 ))" "$(( 27 * 7 + 3 ))" "$board" "Esc took the mark away"
xdotool key F5
expect_title "引擎思考中" "F5 again"
pgrep -f "$marker" >/dev/null || fail "no engine at work"
xdotool key Escape
noengine "Esc stopped the engine"
expect_title "Opening Editor project" "and the caption is the editor's"
case "$(xdotool getwindowname "$win")" in *引擎*) fail "the caption still names the engine" ;; esac

xdotool key F5
expect_title "引擎思考中" "F5 once more"
kill -TERM "$app"
ended 143 "SIGTERM while the engine thinks ended the editor"
noengine "nothing of the engine is left"

# SIGKILL cannot be caught: the kernel ends the engine with the editor (its parent-death signal).
# The engine never answers and reads nothing more, so nothing else would end it.
export OPENING_ENGINE="'$fake' hang=1 marker=$marker"
starteditor
xdotool mousemove --window "$win" 420 425 click 1
xdotool windowfocus --sync "$win"
clickcell 7 7 1
xdotool key F5
expect_title "引擎思考中" "F5 before SIGKILL"
kill -KILL "$app"
ended 137 "SIGKILL ended the editor"
noengine "the engine went with it"
[ -n "$(enginefolders)" ] || fail "no engine folder after SIGKILL: the test no longer shows one"

# The display goes away while the engine thinks: Qt ends the editor, the engine goes first.
starteditor
xdotool mousemove --window "$win" 420 425 click 1
xdotool windowfocus --sync "$win"
clickcell 7 7 1
xdotool key F5
expect_title "引擎思考中" "F5 before the display goes"
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=""
ended 1 "the editor ended with its display"
noengine "nothing of the engine is left after the display"
[ -z "$(enginefolders)" ] || fail "engine folders left: $(enginefolders)"
echo "ok: the folder SIGKILL left was removed at the next F5, and no other is left"
startxvfb

# The engine set as a new user sets it: F6, the program picked in the file dialog (from a folder
# with a blank in its name), a node limit typed, Return; the setting file holds exactly that, F5
# asks that engine, its line is drawn over the board, Ctrl+F5 adds its move, and opening-book
# eval asks the same engine.
unset OPENING_ENGINE
mkdir -p "$work/my engines"
cp "$fake" "$work/my engines/pbrain-fake"
printf 'h8:50 i9:60\n' | "$tool" import --force - Opening.lib 2>/dev/null
starteditor
xdotool mousemove --window "$win" 420 425 click 1
xdotool windowfocus --sync "$win"
xdotool key End                                          # h8 i9
xdotool key F6
dialog=$(await '^引擎设置$') || fail "F6 opened no dialog"
echo "ok: F6 opened the engine's settings"
xdotool mousemove --window "$dialog" 495 21 click 1      # 选择程序…
files=$(await '^选择引擎程序$') || fail "选择程序… opened no file dialog"
xdotool windowfocus --sync "$files"
xdotool type --delay 5 "$work/my engines/pbrain-fake"
xdotool key Return
for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name '^选择引擎程序$' 2>/dev/null)" ] && break
    sleep 0.1
done
xdotool windowfocus --sync "$dialog"
xdotool mousemove --window "$dialog" 430 78
sleep 0.2
xdotool click 1                                          # the node limit's field
xdotool type 20000
[ -n "$shots" ] && { shot; cp "$work/shot.png" "$shots/engine-dialog.png"; }
xdotool key Return                                       # 确定
setting=$XDG_CONFIG_HOME/opening-editor/engine
for _ in $(seq 50); do [ -s "$setting" ] && break; sleep 0.1; done
[ "$(cat "$setting")" = "'$work/my engines/pbrain-fake'"$'\n'"nodes = 20000" ] ||
    fail "the setting file holds '$(cat "$setting" 2>/dev/null)'"
echo "ok: the dialog wrote the setting file"
xdotool windowfocus --sync "$win"
xdotool key F5
expect_title "引擎评分 75　最佳着法 i8" "F5 asked the engine of the dialog"
expect "$(( $(centre 9) - 6 ))" "$(( $(centre 7) - 6 ))" 255,246,181 "its line: j8 a white stone"
[ -n "$shots" ] && cp "$work/shot.png" "$shots/engine-line.png"
xdotool key ctrl+F5
expect_caption unsaved "Ctrl+F5 added the engine's move"
xdotool key ctrl+s
expect_caption saved "Ctrl+S saved"
[ "$("$tool" dump Opening.lib)" = "h8:50 i9:60 i8:25" ] ||
    fail "the saved book is '$("$tool" dump Opening.lib)'"
echo "ok: the book holds the engine's move and its score"
[ "$("$tool" eval "h8 i9" 2>&1)" = "engine 75  best i8  line i8 j8" ] ||
    fail "opening-book eval said '$("$tool" eval "h8 i9" 2>&1)'"
echo "ok: opening-book eval asks the engine of the dialog"
kill -TERM "$app"
ended 143 "the editor ended"
rm "$setting" "$XDG_CONFIG_HOME/opening-editor/opening-editor.ini"

if [ -n "$real" ] && [ -x "$real" ]; then
    # The real engine under a node limit, set as a user sets it.
    mkdir -p "$XDG_CONFIG_HOME/opening-editor"
    printf '[engine]\nnodes=20000\n' >"$XDG_CONFIG_HOME/opening-editor/opening-editor.ini"
    export OPENING_ENGINE="'$real'"
    said=$("$tool" eval --nodes 20000 "h8 i7 h7" 2>/dev/null)
    score=$(sed -E 's/^engine ([0-9]+)  best ([a-o][0-9]+).*/\1/' <<<"$said")
    best=$(sed -E 's/^engine ([0-9]+)  best ([a-o][0-9]+).*/\2/' <<<"$said")
    column=$(( $(printf '%d' "'${best:0:1}") - 97 ))
    row=$(( 15 - ${best:1} ))
    printf 'h8:50 i7:50 h7:50\n' | "$tool" import --force - Opening.lib 2>/dev/null
    starteditor
    xdotool mousemove --window "$win" 420 425 click 1
    xdotool windowfocus --sync "$win"
    xdotool key End                                      # h8 i7 h7, the book's line
    expect "$(( $(centre 7) - 9 ))" "$(( $(centre 8) - 8 ))" "$black" "End: h7 played"
    xdotool key F5
    expect_title "引擎评分 $score　最佳着法 $best" "Rapfi: as eval says ($said)"
    markedat "$column" "$row" "Rapfi's move $best marked"
    [ -n "$shots" ] && cp "$work/shot.png" "$shots/engine-rapfi.png"
    kill -TERM "$app"
    ended 143 "the editor ended"
else
    echo "skipped: no engine (the real engine's part)"
fi
echo "engine e2e passed"
