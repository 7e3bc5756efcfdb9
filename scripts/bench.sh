#!/usr/bin/env bash
# Builds and runs the benchmarks:
#   1. whole processes as a user meets them: "opening-book count" and the editor's first load
#      (book-once) against the read floor (a C program that reads the file once and descrambles
#      it once) on the max-shape sweep and the deep book, taking turns, medians of 30, with their
#      peak memory;
#   2. the workbench's commands (positions --symmetric, stats, check, diff) against opening-book
#      count on the largest book and the deep one, taking turns, medians of 30;
#   3. import and export of RenLib libraries (and merge, which writes the book the same way)
#      against opening-book count on the same two books, taking turns, medians of 30;
#   4. the engine client: the program's own cost per position (analyse against a fake engine
#      that answers at once, a book of 150 positions against a book of one, medians of 30), and
#      analyse --jobs 4 against --jobs 1 on the 150 positions with the real engine at a node
#      limit (medians of 5; skipped without the engine);
#   5. the real editor's start-up under Xvfb, timed from the X server's MapNotify of its count
#      box, with the empty and the largest book (medians of 20);
#   6. the Google Benchmark suite in one process, warm and cold (medians of 5).
# Extra arguments go to the Google Benchmark suite (e.g. --benchmark_filter=Savelib).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --tests
"$root/scripts/build.sh" "$root/build" >/dev/null
build="$root/build"
work=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

echo "== books"
: > "$work/empty.lib"
for n in 1000 3000 10000 30000; do
    "$build/tools/book-generator" --shape max "$n" "$work/max$n.lib"
done
"$build/tools/book-generator" --shape deep 30000 "$work/deep30000.lib"
for f in "$work"/*.lib; do
    printf '%-16s %10d bytes  %s\n' "$(basename "$f")" "$(stat -c %s "$f")" \
        "$("$build/cli/opening-book" check "$f")"
done

echo "== whole processes: opening-book count and the editor's first load against the read floor"
args=()
for f in empty max1000 max3000 max10000 max30000 deep30000; do
    mkdir -p "$work/load-$f"
    cp "$work/$f.lib" "$work/load-$f/Opening.lib"
    args+=(-- "floor $f=$build/bench/read-floor $work/$f.lib"
           "count $f=$build/cli/opening-book count $work/$f.lib"
           "load $f=$build/bench/book-once $work/load-$f/Opening.lib")
done
"$build/bench/process-bench" --runs 30 "${args[@]:1}"

echo "== the workbench's commands against opening-book count (diff: a copy, and every score changed)"
book="$build/cli/opening-book"
args=()
for f in max30000 deep30000; do
    cp "$work/$f.lib" "$work/$f-copy.lib"
    "$book" dump "$work/$f.lib" |
        awk '{ for (i = 1; i <= NF; i++) { split($i, m, ":"); $i = m[1] ":" (m[2] + 1) % 101 } print }' |
        "$book" import - "$work/$f-rescored.lib"
    args+=(-- "count $f=$book count $work/$f.lib"
           "positions --symmetric $f=$book positions --symmetric $work/$f.lib"
           "positions $f=$book positions $work/$f.lib"
           "stats $f=$book stats $work/$f.lib"
           "check $f=$book check $work/$f.lib"
           "diff copy $f=$book diff $work/$f.lib $work/$f-copy.lib"
           "diff rescored $f=$book diff $work/$f.lib $work/$f-rescored.lib")
done
"$build/bench/process-bench" --runs 30 --allow-status 1 "${args[@]:1}"

echo "== RenLib import and export against opening-book count (each over its own earlier output)"
args=()
for f in max30000 deep30000; do
    "$book" export --format renlib "$work/$f-renlib.lib" "$work/$f.lib"
    args+=(-- "count $f=$book count $work/$f.lib"
           "export --format renlib $f=$book export --format renlib $work/$f-export.lib $work/$f.lib"
           "import --format renlib $f=$book import --format renlib $work/$f-renlib.lib $work/$f-imported.lib"
           "merge $f=$book merge $work/$f-merged.lib $work/$f.lib")
done
"$build/bench/process-bench" --runs 30 "${args[@]:1}"

echo "== the engine client: its own cost per position, and --jobs 4 against --jobs 1"
"$build/tools/book-generator" --shape random --seed 1 151 "$work/engine150.lib"
"$build/tools/book-generator" --shape random --seed 1 2 "$work/engine1.lib"
fake="$build/tools/fake-engine"
"$build/bench/process-bench" --runs 30 \
    "analyse 1 position (fake)=$book analyse --jobs 1 --engine $fake $work/engine1.lib" \
    "analyse 150 positions (fake)=$book analyse --jobs 1 --engine $fake $work/engine150.lib" |
    tee "$work/own.txt"
awk 'match($0, /median +[0-9.]+/) { m[++n] = substr($0, RSTART + 7, RLENGTH - 7) + 0 } END {
    printf "own cost per position: %.3f ms ((150 positions - 1 position) / 149)\n", (m[2] - m[1]) / 149 }' \
    "$work/own.txt"
rapfi="$build/engines/pbrain-rapfi"
if [ -x "$rapfi" ]; then
    "$build/bench/process-bench" --runs 5 --warmup 1 \
        "analyse --jobs 1 (rapfi)=$book analyse --jobs 1 --nodes 20000 --engine $rapfi $work/engine150.lib" \
        "analyse --jobs 4 (rapfi)=$book analyse --jobs 4 --nodes 20000 --engine $rapfi $work/engine150.lib" |
        tee "$work/jobs.txt"
    awk 'match($0, /median +[0-9.]+/) { m[++n] = substr($0, RSTART + 7, RLENGTH - 7) + 0 } END {
        printf "--jobs 4 throughput: %.2f x --jobs 1\n", m[1] / m[2] }' "$work/jobs.txt"
else
    echo "skipped: no engine ($rapfi)"
fi

echo "== the editor from its start to the count box on screen (Xvfb)"
Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" DBUS_SESSION_BUS_ADDRESS=disabled:
unset QT_QPA_PLATFORM
mkdir -p "$work/e" "$work/m" "$work/d"
cp "$work/empty.lib" "$work/e/Opening.lib"
cp "$work/max30000.lib" "$work/m/Opening.lib"
cp "$work/deep30000.lib" "$work/d/Opening.lib"
"$build/bench/startup-time" --runs 20 "$build/ui/opening-editor" "empty book=$work/e" \
    "max 30000 (11.8 MB)=$work/m" "deep 30000 (4.95 MB)=$work/d" 2>/dev/null

echo "== in one process (Google Benchmark, medians of 5)"
"$build/bench/opening-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_counters_tabular=true "$@" 2>&1 | grep -vE '_(mean|stddev|cv)\b'
