#!/usr/bin/env bash
# The editor in a real window under Xvfb, driven with xdotool as a user would: start it on a
# known book, dismiss the node count, place and take back stones, change a score, save, and
# compare the written Opening.lib with the expected bytes; check screenshot pixels on the way.
# Usage: editor_e2e.sh OPENING-EDITOR OPENING-BOOK [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}

for cmd in Xvfb xdotool xwd convert; do
    command -v "$cmd" >/dev/null || { echo "missing $cmd (scripts/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for n in $(seq 91 160); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
Xvfb ":$display" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
# No desktop session here: say so, rather than have libdbus try to start a bus and leak on failing.
export DBUS_SESSION_BUS_ADDRESS=disabled:

fail() { echo "FAIL: $*"; [ -n "$shots" ] && cp "$work/shot.png" "$shots/e2e-failed.png" 2>/dev/null; exit 1; }
shot() { xwd -root -silent | convert xwd:- "png:$work/shot.png"; }
# colour of the window's pixel (x, y) in the last screenshot, as r,g,b
pixel() {
    convert "$work/shot.png" -crop "1x1+$((wx + $1))+$((wy + $2))" \
        -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]' info:
}
expect() {  # expect X Y COLOUR WHAT: takes screenshots until the pixel shows it (up to 10 s)
    local got=""
    for _ in $(seq 50); do
        shot
        got=$(pixel "$1" "$2")
        [ "$got" = "$3" ] && { echo "ok: $4"; return; }
        sleep 0.2
    done
    fail "$4: pixel ($1, $2) is $got, expected $3"
}
centre() { echo $((27 * $1 + 15)); }
clickcell() {  # clickcell X Y BUTTON
    xdotool mousemove --window "$win" "$(centre "$1")" "$(centre "$2")"
    sleep 0.1
    xdotool click "$3"
}

mark=0,32,253
black=0,0,0
white=255,255,255
board=255,223,2

cd "$work"
printf 'h8:50 i9:60\n' | "$tool" import - Opening.lib

"$editor" >"$work/editor.log" 2>&1 &
app=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^澜枰定式编辑器$' | head -1) ||
    fail "no node count box"
[ -z "$(xdotool search --onlyvisible --name 'v1\.0' 2>/dev/null)" ] || fail "window shown before the count box"
# Return closes the box; the key release then meets a window that is gone, which xdotool reports.
xdotool key --window "$box" Return 2>/dev/null || true
win=$(timeout 20 xdotool search --sync --onlyvisible --name 'v1\.0' | head -1) || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X
wy=$Y
echo "window $win at $wx,$wy size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 634 ] && [ "$HEIGHT" = 435 ] || fail "window is ${WIDTH}x$HEIGHT"

expect "$(centre 7)" "$(centre 7)" "$mark" "the book's first move h8 is marked"
expect 30 30 "$board" "the board colour"

clickcell 7 7 1                                    # h8, black: followed
expect "$(( $(centre 7) - 9 ))" "$(( $(centre 7) - 8 ))" "$black" "black stone on h8"
expect "$(centre 8)" "$(centre 6)" "$mark" "i9 is marked as the book's reply"

clickcell 8 6 1                                    # i9, white: followed
expect "$(( $(centre 8) - 7 ))" "$(( $(centre 6) - 7 ))" "$white" "white stone on i9"

clickcell 2 12 3                                   # right click anywhere takes i9 back
expect "$(centre 8)" "$(centre 6)" "$mark" "i9 taken back and marked again"

clickcell 6 6 1                                    # g9, white: a new move with the bar's 50
expect "$(( $(centre 6) - 7 ))" "$(( $(centre 6) - 7 ))" "$white" "white stone on g9"

# Score 77 for g9: type it into the text box and store it.
xdotool mousemove --window "$win" 498 20 click 1
sleep 0.1
xdotool key ctrl+a
xdotool type --delay 50 77
sleep 0.2
xdotool mousemove --window "$win" 569 20 click 1   # 修改当前着法评分
xdotool mousemove --window "$win" 529 291 click 1  # 写入澜枰定式库
[ -n "$shots" ] && cp "$work/shot.png" "$shots/e2e-board.png"

expected=$'h8:50 i9:60\nh8:50 g9:77'
got=""
for _ in $(seq 50); do
    got=$("$tool" dump Opening.lib 2>/dev/null || true)
    [ "$got" = "$expected" ] && break
    sleep 0.2
done
[ "$got" = "$expected" ] || fail "saved book is '$got'"
printf '%s\n' "$expected" | "$tool" import - expected.lib
cmp Opening.lib expected.lib || fail "Opening.lib differs from the expected bytes"
echo "ok: Opening.lib holds the expected bytes: $(od -An -tu1 Opening.lib | tr -s ' ')"
left=$(ls -A | grep -vxE 'Opening\.lib|editor\.log|expected\.lib|shot\.png' || true)
[ -z "$left" ] || fail "temporary files left: $left"

clickcell 3 3 1                                    # a change that is never saved
xdotool mousemove --window "$win" 529 384 click 1  # 退出
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the editor did not exit"
status=0
wait "$app" || status=$?
app=""
[ "$status" = 0 ] || { cat "$work/editor.log"; fail "the editor exited with status $status"; }
cmp Opening.lib expected.lib || fail "exit changed Opening.lib"
echo "ok: exit left Opening.lib as saved"
echo "e2e passed"
