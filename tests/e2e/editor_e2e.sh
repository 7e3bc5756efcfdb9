#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor in a real window under Xvfb, driven with xdotool as a user would: start it on a
# known book, dismiss the node count, place and take back stones, change a score, save, and
# compare the written Opening.lib with the expected bytes; press Space after board clicks (it must
# not fire the last button), delete a move and take the delete back with Ctrl+Z; watch the unsaved
# marker in the caption, take stones back with Backspace, Ctrl+click and Home, save with Ctrl+S;
# press Space after clicking 删除当前点; quit with unsaved work, answer the question with Escape
# (取消) and, at the close button, with Return (写入); check screenshot pixels on the way.
# Usage: editor_e2e.sh OPENING-EDITOR OPENING-BOOK SCREENSHOT-FOLDER CLOSE-WINDOW
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}
closewindow=${4:-}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

cd "$work"
printf 'h8:50 i9:60\n' | "$tool" import - Opening.lib

starteditor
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

# A click on 删除当前点 leaves no focus on it: Space right after must not delete c11 too (Ctrl+Z
# would then bring back c11 and not m5).
xdotool mousemove --window "$win" 529 104 click 1  # 删除当前点
expect "$(( $(centre 12) - 7 ))" "$(( $(centre 10) - 7 ))" "$board" "m5 deleted again"
xdotool key space
xdotool key ctrl+z
expect "$(( $(centre 12) - 7 ))" "$(( $(centre 10) - 7 ))" "$white" "Ctrl+Z put m5 back again"
expect "$(( $(centre 2) - 9 ))" "$(( $(centre 4) - 8 ))" "$black" "Space after clicking 删除当前点 left c11"

# After a board press Space must not delete either.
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

clickcell 3 3 1                                    # d12: unsaved
expect_caption unsaved "d12 is unsaved"
xdotool mousemove --window "$win" 529 384 click 1  # 退出: asks first
answer Escape "退出 asked; Escape is 取消"
expect "$(( $(centre 3) - 9 ))" "$(( $(centre 3) - 8 ))" "$black" "d12 still on the board"
expect_caption unsaved "取消 kept the marker"
kill -0 "$app" || fail "the editor ended after 取消"
cmp Opening.lib expected2.lib || fail "取消 changed Opening.lib"
[ -n "$shots" ] && shot && cp "$work/shot.png" "$shots/e2e-after-cancel.png"

"$closewindow" "$win"                              # the close button, as a window manager sends it
answer Return "the close button asked; Return is 写入"
ended 0 "写入 saved and closed the window"
expected3=$'h8:50 i9:60\nh8:50 g9:77 c11:77 m5:77 k13:77 b3:77\nd12:0'  # the bar showed the empty board's 0
got=$("$tool" dump Opening.lib)
[ "$got" = "$expected3" ] || fail "the book 写入 saved is '$got'"
echo "ok: 写入 wrote d12 into Opening.lib"
left=$(ls -A | grep -vxE 'Opening\.lib|editor\.log|expected2?\.lib|shot\.png' || true)
[ -z "$left" ] || fail "files left: $left"
echo "e2e passed"
