#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes every picture the documents show, from the programs as they are built:
#   scripts/pictures.sh [--build DIR] OUTDIR    the pictures, into OUTDIR
#   scripts/pictures.sh --list                  each picture's kind and name, one a line
# "shot" pictures are screenshots of the real window under Xvfb after a user's steps; "picture"
# ones are opening-editor --picture of a position. The committed copies are in docs/pictures/,
# and the test docs_pictures fails when one differs from what this makes; remake them with
#   scripts/pictures.sh docs/pictures
# Every run sees the same thing: the same book (below), a fresh Xvfb screen with no window
# manager (the window at 0,0, no frame), the pointer moved off the window before each shot (no
# hover, no tooltip; the server draws no cursor into a screenshot), the faces of the packages
# scripts/setup.sh installs and no others, and a home, settings and caches of its own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The pictures, one a line: "shot NAME STEP..." or "picture NAME MOVES [OPTION...]".
# Steps: click:CELL (a left click on the cell, e.g. h8), key:KEY (a real key event, as xdotool
# names it), caption:TEXT (waits until the caption holds TEXT). Moves: cells joined by commas.
# The editor asks the fake engine (tools/fake-engine) when F5 is pressed.
pictures=(
    "shot window.png key:Right key:Right key:Right key:F2"
    "shot first-click.png click:h8"
    "shot scores.png click:h8 click:i9 key:F2"
    "shot engine-answer.png click:h8 click:i9 click:j10 key:F5 caption:最佳着法"
    "picture position.png h8,i9,j10"
    "picture position.svg h8,i9,j10"
)

# The book every picture shows: a few openings from the centre, as dump prints them.
book='h8:50 i9:55 j10:48 g7:52
h8:50 i9:55 j10:48 i10:56
h8:50 i9:55 i10:60 j8:47
h8:50 i9:55 i10:60 g8:51 h10:58
h8:50 i9:55 i10:60 h10:45
h8:50 i9:55 i10:60 j11:44
h8:50 i9:55 i10:60 g11:40
h8:50 i9:55 i10:60 h11:53
h8:50 i9:55 g9:45
h8:50 i9:55 j9:52 j8:40
h8:50 i9:55 i7:42
h8:50 i8:53 j8:50 i10:58
h8:50 i8:53 i9:57
h8:50 i8:53 h10:44
h8:50 g9:49
h8:50 i7:38'

if [ "${1:-}" = --list ]; then
    for p in "${pictures[@]}"; do
        read -r kind name _ <<<"$p"
        echo "$kind $name"
    done
    exit 0
fi
build="$root/build"
if [ "${1:-}" = --build ]; then
    build=$(cd "$2" && pwd)
    shift 2
fi
[ $# = 1 ] || { echo "usage: scripts/pictures.sh [--build DIR] OUTDIR | --list" >&2; exit 2; }
out=$(mkdir -p "$1" && cd "$1" && pwd)
editor="$build/ui/opening-editor"
tool="$build/cli/opening-book"
fake="$build/tools/fake-engine"
shots=""
for program in "$editor" "$tool" "$fake"; do
    [ -x "$program" ] || { echo "missing $program: build first (scripts/build.sh)"; exit 1; }
done

source "$root/tests/e2e/xvfb_session.sh"

# A home, settings, data and caches of this run's own, and no setting of the caller's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 TZ=UTC
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME QT_FONT_DPI QT_SCREEN_SCALE_FACTORS \
    QT_ENABLE_HIGHDPI_SCALING QT_AUTO_SCREEN_SCALE_FACTOR QT_SCALE_FACTOR_ROUNDING_POLICY \
    QT_IM_MODULE XMODIFIERS
# Only the faces scripts/setup.sh installs (Debian's rendering rules for them as they are).
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/arphic</dir>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  <cachedir>$work/cache/fontconfig</cachedir>
</fontconfig>
EOF
export FONTCONFIG_FILE="$work/fonts.conf"
export OPENING_ENGINE="$fake"

cd "$work"
printf '%s\n' "$book" | "$tool" import - book.lib 2>/dev/null

# cell CELL: the column and row index of a cell name (h8: 7 7)
cell() {
    local letters=abcdefghijklmno
    local prefix=${letters%%"${1:0:1}"*}
    echo "${#prefix} $((15 - ${1:1}))"
}
# windowshot FILE: the window's pixels alone, without the date chunks ImageMagick would add
windowshot() {
    xwd -id "$win" -silent | convert xwd:- -strip -define png:exclude-chunks=date,time "png:$1"
}
# settle: waits until two screenshots half a second apart are the same
settle() {
    local previous=""
    for _ in $(seq 40); do
        windowshot "$work/now.png"
        local now
        now=$(md5sum <"$work/now.png")
        [ "$now" = "$previous" ] && return 0
        previous=$now
        sleep 0.5
    done
    fail "the window did not settle"
}
# changed WHAT: waits until the window differs from $work/before.png
changed() {
    for _ in $(seq 100); do
        windowshot "$work/now.png"
        cmp -s "$work/now.png" "$work/before.png" || return 0
        sleep 0.1
    done
    fail "$1 changed nothing in the window"
}
away() { xdotool mousemove 1000 740; }

for p in "${pictures[@]}"; do
    read -r kind name rest <<<"$p"
    case $kind in
    shot)
        rm -f Opening.lib
        cp book.lib Opening.lib
        rm -rf "$XDG_CONFIG_HOME/opening-editor"
        starteditor
        xdotool windowfocus --sync "$win"
        away
        settle
        for step in $rest; do
            windowshot "$work/before.png"
            case $step in
            click:*)
                read -r x y <<<"$(cell "${step#click:}")"
                clickcell "$x" "$y" 1
                away
                changed "$step"
                ;;
            key:*)
                xdotool key "${step#key:}"
                changed "$step"
                ;;
            caption:*)
                for _ in $(seq 100); do
                    case "$(xdotool getwindowname "$win")" in *"${step#caption:}"*) break ;; esac
                    sleep 0.1
                done
                case "$(xdotool getwindowname "$win")" in
                *"${step#caption:}"*) ;;
                *) fail "$name: the caption is '$(xdotool getwindowname "$win")', not one with '${step#caption:}'" ;;
                esac
                ;;
            *) fail "$name: unknown step $step" ;;
            esac
            settle
        done
        away
        settle
        windowshot "$out/$name"
        kill "$app"
        wait "$app" 2>/dev/null || true
        app=""
        ;;
    picture)
        read -r moves options <<<"$rest"
        rm -f "$out/$name"
        # shellcheck disable=SC2086 # the options are words
        QT_QPA_PLATFORM=offscreen "$editor" --picture "${moves//,/ }" "$out/$name" $options book.lib ||
            fail "$name: --picture failed"
        ;;
    *) fail "unknown kind of picture: $p" ;;
    esac
    echo "made $name"
done
