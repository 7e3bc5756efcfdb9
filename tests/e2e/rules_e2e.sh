#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's rule in the real window under Xvfb, at scales 1 and 2: with the setting
# engine/rule at renju, the position of a book's line with black to move shows a red cross
# through each forbidden point (the double three i8, a continuation of the book, and the
# overline o14 on the board's edge); F4 takes the crosses away and brings them back; white to
# move shows none. Screenshots of each scale, with and without F2's scores.
# Usage: rules_e2e.sh OPENING-EDITOR OPENING-BOOK [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}

xvfbscreen=1600x1200x24
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
mkdir -p "$XDG_CONFIG_HOME/opening-editor"
printf '[engine]\nrule=renju\n' >"$XDG_CONFIG_HOME/opening-editor/opening-editor.ini"

cd "$work"
game="h8:50 a1:50 j8:50 a2:50 i10:50 a3:50 i11:50 a5:50 o15:50 c1:50 o13:50 c3:50 o12:50 c5:50"
game="$game o11:50 c7:50 o10:50 e1:50"
printf '%s i8:40\n%s g8:65\n' "$game" "$game" | "$tool" import - Opening.lib 2>/dev/null
[ "$("$tool" forbidden "$game")" = "i8 o14" ] || fail "the book's position is not the one meant"

red=255,0,0
for scale in 1 2; do
    export QT_SCALE_FACTOR=$scale
    # The first pixel of a cross's upper left stroke, 10 pixels up and left of the point, in the
    # window's pixels at this scale.
    stroke() { echo $(( (27 * $1 + 15 - 10) * scale )) $(( (27 * $2 + 15 - 10) * scale )); }
    starteditor
    xdotool windowfocus --sync "$win"
    xdotool key End Left                      # the line's end, then back to black to move
    # shellcheck disable=SC2046 # two numbers
    expect $(stroke 8 7) "$red" "scale $scale: a cross through i8, the book's continuation"
    # shellcheck disable=SC2046
    expect $(stroke 14 1) "$red" "scale $scale: a cross through o14, on the board's edge"
    [ -n "$shots" ] && cp "$work/shot.png" "$shots/rules-forbidden-$scale.png"
    xdotool key F2
    sleep 0.3
    [ -n "$shots" ] && shot && cp "$work/shot.png" "$shots/rules-forbidden-scores-$scale.png"
    xdotool key F2 F4
    # shellcheck disable=SC2046
    expect $(stroke 8 7) "$board" "scale $scale: F4 took the crosses away"
    xdotool key F4
    # shellcheck disable=SC2046
    expect $(stroke 8 7) "$red" "scale $scale: F4 brought them back"
    xdotool key End
    # shellcheck disable=SC2046
    expect $(stroke 14 1) "$board" "scale $scale: none with white to move"
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=""
done
echo "rules e2e passed"
