#!/usr/bin/env bash
# Configures and builds the project out of tree, in build/ (or the folder given).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$root/build"}
shift || true
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOPENING_BUILD_UI=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
