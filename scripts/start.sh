#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine, builds the editor and opening-book (nothing else) in build/,
# and starts the editor. Arguments go to the editor (--help lists them). Without any, it edits
# Opening.lib in the working directory, except in the source tree (where `git clean` would take
# the book): there it edits the per-user book, as the desktop's menu does.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
"$root/scripts/setup.sh"
options=()
if [ ! -f "$build/CMakeCache.txt" ]; then
    # A first build needs neither the tests nor the benchmarks (scripts/test.sh turns them on).
    options=(-DOPENING_BUILD_TESTS=OFF -DOPENING_BUILD_BENCH=OFF)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target opening-editor opening-book
if [ $# = 0 ]; then
    case "$PWD/" in
    "$root"/*)
        echo "start.sh: started in the source tree, so the editor edits your own book, the one the menu opens (start it from another folder to edit the Opening.lib there)"
        set -- --book-folder
        ;;
    esac
fi
exec "$build/ui/opening-editor" "$@"
