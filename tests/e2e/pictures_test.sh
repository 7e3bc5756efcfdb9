#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The pictures in docs/pictures/ are what scripts/pictures.sh makes from the programs as built:
# each screenshot of the real window the same pixels (the same Debian packages and faces give the
# same pixels, so no tolerance: a change of the window's drawing is a change of its picture), each
# --picture PNG and SVG the same bytes, no picture missing and none left that is no longer made.
# On a difference it names the command that remakes them; the new ones stay in OUTDIR to look at.
# Usage: pictures_test.sh SOURCE-DIR BUILD-DIR OUTDIR
set -euo pipefail
root=$1
build=$2
out=$3
remake="scripts/pictures.sh --build $build docs/pictures"
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$out"
bash "$root/scripts/pictures.sh" --build "$build" "$out"

# samepixels A B: true when both are pictures of one size with every pixel alike
samepixels() {
    [ "$(identify -format '%wx%h' "$1")" = "$(identify -format '%wx%h' "$2")" ] &&
        compare -metric AE "$1" "$2" null: >/dev/null 2>&1
}
# The comparison itself must see one pixel changed.
first=$(bash "$root/scripts/pictures.sh" --list | awk '$1 == "shot" { print $2; exit }')
convert "$out/$first" -fill '#ff0000' -draw 'point 300,200' "$out/one-pixel-changed.png"
samepixels "$out/$first" "$out/one-pixel-changed.png" && fail "one changed pixel went unseen"
rm "$out/one-pixel-changed.png"
echo "ok: the comparison sees one pixel changed"

listed=()
while read -r kind name; do
    listed+=("$name")
    committed="$root/docs/pictures/$name"
    [ -f "$committed" ] || fail "docs/pictures/$name is missing; make it with: $remake"
    case $kind in
    shot)
        samepixels "$committed" "$out/$name" ||
            fail "docs/pictures/$name differs from the window now ($(compare -metric AE "$committed" "$out/$name" null: 2>&1 || true) pixels; the new one is $out/$name); remake them with: $remake"
        ;;
    picture)
        cmp -s "$committed" "$out/$name" ||
            fail "docs/pictures/$name differs from what --picture writes now ($out/$name); remake them with: $remake"
        ;;
    esac
    echo "ok: docs/pictures/$name is current"
done < <(bash "$root/scripts/pictures.sh" --list)
for file in "$root"/docs/pictures/*; do
    name=${file##*/}
    [[ " ${listed[*]} " == *" $name "* ]] ||
        fail "docs/pictures/$name is no longer made by scripts/pictures.sh: remove it (git rm)"
done
echo "pictures test passed"
