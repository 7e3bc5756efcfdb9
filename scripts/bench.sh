#!/usr/bin/env bash
# Builds and runs the benchmarks: the Google Benchmark suite (load, save, drawing; medians of
# 5 repetitions) and the start-up of the real editor under Xvfb with the largest book.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --tests bc
"$root/scripts/build.sh" "$root/build" >/dev/null
"$root/build/bench/opening-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_counters_tabular=true "$@" 2>&1 | grep -vE '_(mean|stddev|cv)\b'
"$root/bench/startup.sh" "$root/build"
