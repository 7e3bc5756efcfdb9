#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# opening-editor's command line with no display at all (DISPLAY and QT_QPA_PLATFORM unset):
# --help and --version (with the project's version, OPENING_VERSION in the environment) answer,
# a mistake is a usage error, and --picture writes the position as PNG (at scale 1 and 2) and as
# SVG; the SVG parses as XML with the shapes of the position, and
# rsvg-convert renders it like the PNG. The book is read, never written.
# Usage: picture_cli.sh OPENING-EDITOR OPENING-BOOK [SCREENSHOT-FOLDER]
set -euo pipefail
editor=$1
tool=$2
shots=${3:-}
for cmd in python3 rsvg-convert identify compare; do
    command -v "$cmd" >/dev/null || { echo "missing $cmd (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL: $*"; exit 1; }
cd "$work"

help=$("$editor" --help) || fail "--help ended with $?"
for word in '用法：' '--picture' '--book-folder' 'FILE' 'Ctrl+Y' 'F2' 'F4 显示或隐藏禁手点' \
    'F6 设置引擎' 'Ctrl+F5 把引擎的着法' '引擎的线路'; do
    grep -qF -- "$word" <<<"$help" || fail "--help does not mention $word"
done
echo "ok: --help without a display"
version=$("$editor" --version) || fail "--version ended with $?"
# The project's version, as CMake has it (OPENING_VERSION from the test), and the licence.
[ "$(head -n 1 <<<"$version")" = "opening-editor ${OPENING_VERSION:?}" ] ||
    fail "--version says '$version'"
grep -qF 'GPLv3+' <<<"$version" || fail "--version names no licence: '$version'"
echo "ok: --version without a display: $(head -n 1 <<<"$version")"
status=0
"$editor" --no-such-option 2>err.txt || status=$?
[ "$status" = 2 ] || fail "an unknown option ended with $status, not 2"
grep -qF -- '--no-such-option' err.txt || fail "the usage error does not name the option"
echo "ok: an unknown option is a usage error without a display"

printf 'h8:50 i9:60 j10:70\nh8:50 g9:40\n' | "$tool" import - Opening.lib 2>/dev/null
cp Opening.lib book-before.lib
"$editor" --picture "h8 i9" position.png 2>err.txt || { cat err.txt; fail "--picture PNG"; }
[ "$(identify -format '%wx%h' position.png)" = 435x435 ] || fail "the PNG is not 435 x 435"
"$editor" --picture "h8 i9" --scale 2 double.png 2>/dev/null || fail "--picture --scale 2"
[ "$(identify -format '%wx%h' double.png)" = 870x870 ] || fail "the PNG at scale 2 is not 870 x 870"
"$editor" --picture "h8 i9" position.svg 2>/dev/null || fail "--picture SVG"
echo "ok: --picture wrote PNG at scale 1 and 2, and SVG"

# The SVG as XML: an svg element of the board's size with the position's shapes: 5 star points,
# 2 stones, the white one's outline and 1 mark (j10, the book's continuation) as circles.
python3 - position.svg <<'PY' || fail "the SVG does not parse as the position"
import sys
import xml.etree.ElementTree as ET
ns = "{http://www.w3.org/2000/svg}"
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == ns + "svg", root.tag
assert root.get("width") == "435" and root.get("viewBox") == "0 0 435 435", root.attrib
circles = list(root.iter(ns + "circle"))
assert len(circles) == 9, len(circles)
fills = [c.get("fill", "#000000") for c in circles]  # the star points take their group's
assert fills.count("#000000") + fills.count("none") == 7 and fills.count("#ffffff") == 1 and fills.count("#0020fd") == 1, fills
mark = [c for c in circles if c.get("fill") == "#0020fd"][0]
assert (float(mark.get("cx")), float(mark.get("cy"))) == (15 + 27 * 9, 15 + 27 * 5), mark.attrib
paths = list(root.iter(ns + "path"))
assert len(paths) == 3, len(paths)  # the labels and two numbers
print("ok: the SVG parses: %d circles, %d paths" % (len(circles), len(paths)))
PY
rsvg-convert -w 435 -h 435 position.svg -o rendered.png
differ=$(compare -metric AE -fuzz 25% position.png rendered.png null: 2>&1 || true)
[ "$differ" -lt 4000 ] || fail "the rendered SVG differs from the PNG in $differ pixels of 189225"
echo "ok: rsvg-convert renders the SVG like the PNG ($differ of 189225 pixels differ, at the edges)"
[ -n "$shots" ] && cp position.png "$shots/picture.png" && cp rendered.png "$shots/picture-svg.png"

cmp Opening.lib book-before.lib || fail "--picture changed the book"
left=$(ls -A | grep -vxE 'Opening\.lib|book-before\.lib|position\.(png|svg)|double\.png|rendered\.png|err\.txt|runtime' || true)
[ -z "$left" ] || fail "files left: $left"
echo "picture test passed"
