#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Re-measures every figure of docs/performance.md in one run and writes the page from the
# measurements:
#   scripts/figures.sh [--runs N] [--build DIR]
# scripts/bench.sh measures into a fresh folder, which then replaces docs/measured/ (the rows the
# page is made from, kept beside it so that a test can check the page against them), and
# scripts/figures_page.py writes the page's tables from them; the prose around the tables is left
# as it is. About 15 minutes on the development machine; --runs N takes at most N runs of each
# figure (a quick look at the page, not figures to keep).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
options=()
while [ $# -gt 0 ]; do
    case "$1" in
    --runs | --build) options+=("$1" "$2"); shift 2 ;;
    *) echo "usage: scripts/figures.sh [--runs N] [--build DIR]" >&2; exit 2 ;;
    esac
done
fresh=$(mktemp -d "$root/docs/.measuring.XXXXXX")
trap 'rm -rf "$fresh"' EXIT
"$root/scripts/bench.sh" "${options[@]}" "$fresh"
rm -rf "$root/docs/measured"
mv "$fresh" "$root/docs/measured"
chmod 755 "$root/docs/measured"
python3 "$root/scripts/figures_page.py" "$root/docs/measured" "$root/docs/performance.md"
echo "== docs/performance.md written from docs/measured/ ($(sed -n 's/^minutes\t//p' "$root/docs/measured/machine.tsv") min)"
