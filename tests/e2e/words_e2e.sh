#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's words in every locale, in the real window under Xvfb: the question about a FILE
# that is not there is titled 澜枰定式编辑器 under zh_CN, under C (LANGUAGE=C too) and under a
# German locale, and pictured alone it is the same pixels under C and de_DE; in the German one the
# count box and Ctrl+O's dialog carry their Chinese titles, and a usage error on standard error is
# the Chinese one. The words come from the catalog the editor carries, not from the locale.
# Usage: words_e2e.sh OPENING-EDITOR OPENING-BOOK [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
command -v compare >/dev/null || { echo "missing compare (scripts/setup.sh installs imagemagick)"; exit 1; }
locale -a | grep -qx 'de_DE.utf8' || fail "de_DE.UTF-8 is no locale here (locales-all)"
# inlocale VARIABLE=VALUE... -- COMMAND...: becomes the command with only those of the locale's variables
# set (xdotool and the rest of the script keep the test's own).
inlocale() {
    local vars=()
    while [ "$1" != -- ]; do vars+=("$1"); shift; done
    shift
    exec env -u LANG -u LC_ALL -u LC_MESSAGES -u LANGUAGE "${vars[@]}" "$@"
}
# boxshot NAME VARIABLE=VALUE...: under that locale, the question about a FILE that is not there,
# as a picture of the box alone in $work/NAME.png; Escape then is 取消, and no editor starts.
boxshot() {
    local name=$1
    shift
    (cd "$work" && inlocale "$@" -- "$editor" typo-nosuch.lib) >"$work/$name.log" 2>&1 &
    app=$!
    # Found by the process: under C, Qt writes the title's UTF-8 into WM_NAME as Latin-1, which
    # xdotool's search by name does not match (the title itself, _NET_WM_NAME, is right).
    local box="" title=""
    for _ in $(seq 200); do
        box=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1 || true)
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "$name: no question"
    title=$(xdotool getwindowname "$box")
    [ "$title" = 澜枰定式编辑器 ] || fail "$name: the question is titled '$title'"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$box")"
    shot
    convert "$work/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/$name.png"
    [ -n "$shots" ] && cp "$work/$name.png" "$shots/words-question-$name.png"
    xdotool windowfocus --sync "$box"
    xdotool key Escape
    ended 1 "$name: the question answered 取消"
}

boxshot zh LANG=zh_CN.UTF-8
boxshot c LC_ALL=C LANGUAGE=C
boxshot de LANG=de_DE.UTF-8 LANGUAGE=de
# The fonts follow the locale (under zh_CN the file's name is drawn in the Chinese face), so the
# pictures are compared between the two other locales, whose faces are the same: the same words.
differ=$(compare -metric AE "$work/c.png" "$work/de.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "the question under de_DE differs from the one under C in $differ pixels"
echo "ok: the question under de_DE is the one under C, pixel for pixel"
[ ! -e "$work/typo-nosuch.lib" ] || fail "取消 made typo-nosuch.lib"

# Still German: the count box and the window, Ctrl+O's dialog, a usage error.
printf 'h8:50 i9:60\n' | "$tool" import - "$work/Opening.lib" 2>/dev/null
printf '#!/bin/sh\nexec env -u LANG -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 LANGUAGE=de "%s" "$@"\n' \
    "$editor" >"$work/editor-de"
chmod +x "$work/editor-de"
editor=$work/editor-de
starteditor
echo "ok: the count box is titled 澜枰定式编辑器 under de_DE"
xdotool windowfocus --sync "$win"
xdotool key ctrl+o
dialog=$(await '^打开定式库$') || fail "Ctrl+O's dialog is not titled 打开定式库 under de_DE"
echo "ok: Ctrl+O's dialog is titled 打开定式库 under de_DE"
sleep 0.3
[ -n "$shots" ] && shot && cp "$work/shot.png" "$shots/words-open-de.png"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
sleep 0.3
kill "$app"
wait "$app" 2>/dev/null || true
app=""
said=$("$editor" --bogus 2>&1 || true)  # still under de_DE
[ "$said" = "opening-editor：不认识的选项“--bogus”。用 opening-editor --help 查看用法。" ] ||
    fail "a usage error under de_DE said: $said"
echo "ok: a usage error under de_DE is in Chinese"
echo "words e2e passed"
