#!/usr/bin/env bash
# The editor in a real window under Xvfb, driven with xdotool as a user would: start it on a
# known book, dismiss the node count, place and take back stones, change a score, save, and
# compare the written Opening.lib with the expected bytes; press Space after board clicks (it must
# not fire the last button), delete a move and take the delete back with Ctrl+Z; watch the unsaved
# marker in the caption, take stones back with Backspace, Ctrl+click and Home, save with Ctrl+S;
# check screenshot pixels on the way.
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

# Xvfb picks a free display itself and writes its number to the pipe once it accepts clients;
# lock files left by killed servers cannot use up the choice. -noreset: by default the server
# resets when its last client leaves, and drops a client still setting up its connection then;
# the editor starting while an xdotool search disconnects was that client ("could not connect to
# display", about one start in thirty under load).
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
display=""
read -r -t 20 display <"$work/displayfd" || true
rm -f "$work/displayfd"
[ -n "$display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$display"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
# No desktop session here: say so, rather than have libdbus try to start a bus and leak on failing.
export DBUS_SESSION_BUS_ADDRESS=disabled:

fail() {
    echo "FAIL: $*"
    [ -s "$work/editor.log" ] && { echo "--- the editor's output:"; cat "$work/editor.log"; }
    [ -n "$shots" ] && cp "$work/shot.png" "$shots/e2e-failed.png" 2>/dev/null
    exit 1
}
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
# expect_caption unsaved|saved WHAT: waits until the caption ends with " *", or does not
expect_caption() {
    local name=""
    for _ in $(seq 50); do
        name=$(xdotool getwindowname "$win")
        case "$1:$name" in
        unsaved:*' *' | saved:*[!*]) echo "ok: $2 ($name)"; return ;;
        esac
        sleep 0.2
    done
    fail "$2: the caption is '$name'"
}
# The first visible window whose name matches, waited for up to 20 s. A window that closes while
# xdotool looks at it (the count box after Return) makes that search fail with BadWindow; the
# next one does not see it.
await() {
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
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
box=$(await '^澜枰定式编辑器$') || fail "no node count box"
[ -z "$(xdotool search --onlyvisible --name 'v1\.0' 2>/dev/null)" ] || fail "window shown before the count box"
# Return closes the box on the press. Sent to the box as a window, the release would go to a window
# that is gone and leave Return held (its autorepeat then closes later boxes); a real key on the
# focused box is released wherever the focus goes.
xdotool windowfocus --sync "$box"
xdotool key Return
win=$(await 'v1\.0') || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X
wy=$Y
echo "window $win at $wx,$wy size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 634 ] && [ "$HEIGHT" = 435 ] || fail "window is ${WIDTH}x$HEIGHT"

expect "$(centre 7)" "$(centre 7)" "$mark" "the book's first move h8 is marked"
expect_caption saved "the book as read"
expect 30 30 "$board" "the board colour"

clickcell 7 7 1                                    # h8, black: followed
expect "$(( $(centre 7) - 9 ))" "$(( $(centre 7) - 8 ))" "$black" "black stone on h8"
expect "$(centre 8)" "$(centre 6)" "$mark" "i9 is marked as the book's reply"

# The focus started on 读取澜枰定式库; after the board press Space must not read the book again
# (the board would be empty, and i9 below would be a black first stone).
xdotool key space
clickcell 8 6 1                                    # i9, white: followed
expect "$(( $(centre 8) - 7 ))" "$(( $(centre 6) - 7 ))" "$white" "white stone on i9"
expect "$(( $(centre 7) - 9 ))" "$(( $(centre 7) - 8 ))" "$black" "Space after a board press left h8"

clickcell 2 12 3                                   # right click anywhere takes i9 back
expect "$(centre 8)" "$(centre 6)" "$mark" "i9 taken back and marked again"

expect_caption saved "following the book and taking back change nothing"
clickcell 6 6 1                                    # g9, white: a new move with the bar's 50
expect "$(( $(centre 6) - 7 ))" "$(( $(centre 6) - 7 ))" "$white" "white stone on g9"
expect_caption unsaved "the new move g9 is unsaved"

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
expect_caption saved "the save cleared the marker"
left=$(ls -A | grep -vxE 'Opening\.lib|editor\.log|expected\.lib|shot\.png' || true)
[ -z "$left" ] || fail "temporary files left: $left"

# The focus is on 写入澜枰定式库 now; after a board press Space must not save.
clickcell 2 4 1                                    # c11, black: new, unsaved
expect "$(( $(centre 2) - 9 ))" "$(( $(centre 4) - 8 ))" "$black" "black stone on c11"
xdotool key space
clickcell 12 10 1                                  # m5, white: processed after the Space
expect "$(( $(centre 12) - 7 ))" "$(( $(centre 10) - 7 ))" "$white" "white stone on m5"
expect "$(( $(centre 2) - 9 ))" "$(( $(centre 4) - 8 ))" "$black" "c11 still on the board"
cmp Opening.lib expected.lib || fail "Space after a board press changed Opening.lib"
echo "ok: Space after a board press left Opening.lib as saved"

# 删除当前点 takes m5 off and out of the tree; Ctrl+Z puts it back.
xdotool mousemove --window "$win" 529 104 click 1  # 删除当前点
expect "$(( $(centre 12) - 7 ))" "$(( $(centre 10) - 7 ))" "$board" "m5 deleted"
xdotool key ctrl+z
expect "$(( $(centre 12) - 7 ))" "$(( $(centre 10) - 7 ))" "$white" "Ctrl+Z put m5 back"

# The focus is on 删除当前点 now; after a board press Space must not delete.
clickcell 10 2 1                                   # k13, black
expect "$(( $(centre 10) - 9 ))" "$(( $(centre 2) - 8 ))" "$black" "black stone on k13"
xdotool key space
clickcell 1 12 1                                   # b3, white: processed after the Space
expect "$(( $(centre 1) - 7 ))" "$(( $(centre 12) - 7 ))" "$white" "white stone on b3"
expect "$(( $(centre 10) - 9 ))" "$(( $(centre 2) - 8 ))" "$black" "k13 still on the board"

expect_caption unsaved "c11, m5, k13 and b3 are unsaved"

# Backspace takes b3 back (the move stays in the book); Ctrl+S saves the line as it is.
xdotool key BackSpace
expect "$(( $(centre 1) - 7 ))" "$(( $(centre 12) - 7 ))" "$board" "Backspace took b3 back"
expect "$(( $(centre 10) - 9 ))" "$(( $(centre 2) - 8 ))" "$black" "k13 is still on the board"
xdotool key ctrl+s
expect_caption saved "Ctrl+S saved the book"
expected2=$'h8:50 i9:60\nh8:50 g9:77 c11:77 m5:77 k13:77 b3:77'
got=""
for _ in $(seq 50); do
    got=$("$tool" dump Opening.lib 2>/dev/null || true)
    [ "$got" = "$expected2" ] && break
    sleep 0.2
done
[ "$got" = "$expected2" ] || fail "the book Ctrl+S saved is '$got'"
echo "ok: Ctrl+S wrote the book"
cp Opening.lib expected2.lib

# Ctrl+click on h8 leaves h8 alone on the board, g9 marked as its continuation; Home clears it.
xdotool mousemove --window "$win" "$(centre 7)" "$(centre 7)"
sleep 0.1
xdotool keydown ctrl click 1 keyup ctrl
expect "$(centre 6)" "$(centre 6)" "$mark" "Ctrl+click on h8 took back g9 and after"
expect "$(( $(centre 7) - 9 ))" "$(( $(centre 7) - 8 ))" "$black" "h8 stays"
expect "$(( $(centre 10) - 9 ))" "$(( $(centre 2) - 8 ))" "$board" "k13 is gone"
xdotool key Home
expect "$(centre 7)" "$(centre 7)" "$mark" "Home took back h8: the empty board"
expect_caption saved "taking back changed nothing"

clickcell 3 3 1                                    # a change that is never saved
expect_caption unsaved "d12 is unsaved"
xdotool mousemove --window "$win" 529 384 click 1  # 退出
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the editor did not exit"
status=0
wait "$app" || status=$?
app=""
[ "$status" = 0 ] || { cat "$work/editor.log"; fail "the editor exited with status $status"; }
cmp Opening.lib expected2.lib || fail "exit changed Opening.lib"
echo "ok: exit left Opening.lib as saved"
echo "e2e passed"
