#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine, builds the editor, opening-book, book-generator and sgf-tree
# in build/ (no tests, no benchmarks), links the three command-line programs into ~/.local/bin
# (the per-user folder of programs; never over a file of the user's) and starts the editor.
# Arguments go to the editor (--help lists them). Without any, it edits Opening.lib in the
# working directory, except in the source tree (where `git clean` would take the book): there it
# edits the per-user book, as the desktop's menu does.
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
cmake --build "$build" -j "$(nproc)" --target opening-editor opening-book book-generator sgf-tree

# A link is made where none is, and replaces only a link (one to an earlier clone's build); a
# file of the user's at the name is left, and said.
bin=$HOME/.local/bin
mkdir -p "$bin"
for program in cli/opening-book tools/book-generator tools/sgf-tree; do
    name=$(basename "$program")
    if [ -L "$bin/$name" ] || [ ! -e "$bin/$name" ]; then
        ln -sfn "$build/$program" "$bin/$name"
        echo "$bin/$name -> $build/$program"
    else
        echo "$bin/$name is a file of yours, left as it is; $name is $build/$program"
    fi
done
case ":$PATH:" in
*":$bin:"*) echo "$bin is on your PATH." ;;
*)
    echo "$bin is not on your PATH yet: Debian's ~/.profile adds it at your next login, or now:"
    echo "    export PATH=\"\$HOME/.local/bin:\$PATH\""
    ;;
esac
echo "The editor is $build/ui/opening-editor; an engine for F5: $root/scripts/get-engine.sh"
if [ $# = 0 ]; then
    case "$PWD/" in
    "$root"/*)
        echo "Started in the source tree, so the editor edits your own book, the one the menu opens (start it from another folder to edit the Opening.lib there)."
        set -- --book-folder
        ;;
    esac
fi
exec "$build/ui/opening-editor" "$@"
