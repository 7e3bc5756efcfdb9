#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the whole project out of tree (the editor, the tool, the tests, the
# benchmarks, the generators), in build/ or the folder given; further arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$root/build"}
shift || true
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOPENING_BUILD_UI=ON \
    -DOPENING_BUILD_TESTS=ON -DOPENING_BUILD_BENCH=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
