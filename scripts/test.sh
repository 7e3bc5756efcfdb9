#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine, builds, and runs every test:
#   1. the normal build and its tests (unit, window, the real window under Xvfb, corpus replay,
#      the installed files and the Debian package);
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the seven fuzz targets, 60 seconds each with a fixed seed.
# scripts/test.sh --quick runs step 1 alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=false
[ "${1:-}" = "--quick" ] && quick=true
jobs=$(nproc)

"$root/scripts/setup.sh" --tests

echo "== normal build"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
$quick && exit 0

echo "== sanitizer build (ASan + UBSan)"
"$root/scripts/build.sh" "$root/build-asan" -DOPENING_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== bounded fuzz runs (libFuzzer, ASan + UBSan)"
CXX=clang++ "$root/scripts/build.sh" "$root/build-fuzz" -DOPENING_FUZZ=ON -DOPENING_BUILD_UI=OFF \
    -DOPENING_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
for target in load salvage text renlib sgf psq notes; do
    scratch=$(mktemp -d)
    status=0
    "$root/build-fuzz/fuzz/fuzz_$target" -seed=1 -max_total_time=60 -print_final_stats=1 \
        -artifact_prefix="$scratch/" "$scratch" "$root/fuzz/corpus/$target" >"$scratch/log" 2>&1 ||
        status=$?
    grep -E '^(Done|stat::number_of_executed_units)' "$scratch/log" | sed "s/^/fuzz_$target: /"
    if [ "$status" != 0 ]; then
        tail -n 40 "$scratch/log"
        echo "fuzz_$target failed (status $status); the input is in $scratch"
        exit 1
    fi
    rm -rf "$scratch"
done
echo "== all tests passed"
