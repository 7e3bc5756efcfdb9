#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine, builds the editor and opening-book (nothing else) in build/,
# and starts the editor in the working directory, where it reads and writes Opening.lib: run it
# from your book's folder. Arguments go to the editor (--help lists them).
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
exec "$build/ui/opening-editor" "$@"
