#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages as man shows them and as the programs are: both compressed pages render
# without a warning (groff -ww, mandoc -Tlint, man --warnings -l), and they hold what the
# programs take: opening-book(1) has a part for every command of opening-book --help, headed by
# that command's own synopsis, naming each of its options and --format's values, and
# opening-editor(1) names every option of opening-editor --help.
# Usage: manual_test.sh MAN-FOLDER OPENING-BOOK OPENING-EDITOR
set -euo pipefail
pages=$1
tool=$2
editor=$3
export LC_ALL=C.UTF-8

for cmd in groff mandoc man gzip; do
    command -v "$cmd" >/dev/null || { echo "missing $cmd (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for page in opening-book opening-editor; do
    gz=$pages/$page.1.gz
    gzip -t "$gz" || fail "$gz is no gzip file"
    gzip -dc "$gz" >"$work/$page.1"
    groff -man -Tutf8 -ww -z "$work/$page.1" 2>"$work/groff" || fail "groff $page.1"
    [ ! -s "$work/groff" ] || fail "groff -ww $page.1: $(cat "$work/groff")"
    mandoc -Tlint -W warning "$work/$page.1" >"$work/mandoc" 2>&1 || fail "mandoc -Tlint $page.1: $(cat "$work/mandoc")"
    [ ! -s "$work/mandoc" ] || fail "mandoc -Tlint $page.1: $(cat "$work/mandoc")"
    MANWIDTH=80 man --warnings -l "$gz" >"$work/shown" 2>"$work/man" || fail "man -l $gz"
    [ ! -s "$work/man" ] || fail "man --warnings -l $page.1: $(cat "$work/man")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
        "SEE ALSO"; do
        grep -qx "$section" "$work/shown" || fail "$page(1) has no $section"
    done
    echo "ok: $page(1) renders without a warning (groff -ww, mandoc -Tlint, man --warnings)"
done

# The page's text as roff has it, "\-" read as "-".
page=$(sed 's/\\-/-/g' "$work/opening-book.1")
commands=$(LC_ALL=C "$tool" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ "$(wc -l <<<"$commands")" -ge 13 ] || fail "opening-book --help lists too few commands: $commands"
headings=$(sed -n 's/^\.SS "\(.*\)"$/\1/p' <<<"$page")
for command in $commands; do
    synopsis=$(LC_ALL=C "$tool" "$command" --help | head -n 1 | sed 's/^usage: opening-book //')
    grep -qxF "$synopsis" <<<"$headings" ||
        fail "opening-book(1) has no part headed \"$synopsis\" (its headings: $headings)"
    # The command's part: from its heading to the next heading.
    part=$(awk -v h=".SS \"$synopsis\"" '$0 == h { on = 1; next } /^\.S[SH] / { on = 0 } on' <<<"$page")
    for option in $(grep -o -- '--[a-z]\+' <<<"$synopsis" | sort -u); do
        grep -qF -- "$option" <<<"$part" || fail "the part of $command does not describe $option"
    done
    formats=$(sed -n 's/.*--format \([a-z|]*\).*/\1/p' <<<"$synopsis" | tr '|' ' ')
    for format in $formats; do
        grep -qF -- "--format $format" <<<"$part" ||
            fail "the part of $command does not describe --format $format"
    done
done
for heading in $(sed 's/ .*//' <<<"$headings"); do
    grep -qxF "$heading" <<<"$commands" || fail "opening-book(1) describes $heading, no command"
done
echo "ok: opening-book(1) describes its $(wc -l <<<"$commands") commands with their synopses," \
    "options and formats"

editorpage=$(sed 's/\\-/-/g' "$work/opening-editor.1")
for option in $("$editor" --help | grep -o -- '--[a-z-]\+' | sort -u); do
    grep -qF -- "$option" <<<"$editorpage" || fail "opening-editor(1) does not describe $option"
done
echo "ok: opening-editor(1) describes every option of opening-editor --help"
echo "manual test passed"
