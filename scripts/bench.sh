#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs the benchmarks:
#   1. whole processes as a user meets them: "opening-book count" and the editor's first load
#      (book-once, with its scratch file and without it) against the read floor (a C program
#      that reads the file once and descrambles it once) and the lean read floor (the same with
#      the library's memory tricks) on the max-shape sweep and the deep book, taking turns,
#      medians of 30, with their peak memory;
#   2. the workbench's commands (positions --symmetric to /dev/null, a file and a pipe, stats,
#      check, diff) against opening-book count on the largest book and the deep one, taking
#      turns, medians of 30;
#   3. import and export of RenLib libraries (and merge, which writes the book the same way)
#      against opening-book count on the same two books, taking turns, medians of 30;
#   4. salvage of the largest book with a 4 KiB zeroed hole, and of the sound book, against
#      opening-book count of it, taking turns, medians of 30;
#   5. the engine client: the program's own cost per position (analyse against a fake engine
#      that answers at once, a book of 150 positions against a book of one, medians of 30), and
#      analyse --jobs 4 against --jobs 1 on the 150 positions with the real engine at a node
#      limit (medians of 5; skipped without the engine);
#   5b. grow: the program's own cost per grown position (grow --width 3 --depth 2 against the fake
#      engine, a book of 103 leaves against a book of one, medians of 30) against the real
#      engine's answer at 10 000 nodes (the same two growths, medians of 5), and grow --jobs 4
#      against --jobs 1 with the real engine (medians of 5; skipped without the engine);
#   6. the join of a sharded analysis (contrib/slurm/join.sbatch) over 1 000 000 result rows
#      made by the fake engine, against copying their bytes (medians of 5);
#   7. the text round trip: dump to a file against copying the same text to a file, import of
#      the dump against merge of the book (medians of 30);
#   8. SGF: import of a 600 KB opening tree (sgf-tree) against count of the book it makes, and
#      export and import of the two books (medians of 30);
#   9. the editor's save as a user meets it, from the click to the last scratch file removed
#      (save-once after a load), and the tool's rewrite of the book (save-once --tool: one
#      read-modify-write under the folder's lock), against a lean C floor doing the same file
#      work as the save (write-floor --scratch: both plain halves and their join as scratch
#      files, the book written, flushed and renamed, the folder flushed, the scratch files
#      removed) and against a plain durable write of the book alone (write-floor), medians of 30;
#   10. the real editor's start-up under Xvfb, timed from the X server's MapNotify of its count
#      box, with the empty and the largest book (medians of 20), and books with 10 000 notes
#      against the same books without;
#   11. the book's notes: books of 30 000 nodes with 10 000 notes (book-generator --notes)
#      against the same books without, each pair taking turns: the editor's first load
#      (book-once), check, the editor's save with its notes left and after a comment was edited
#      (save-once --notes), and import --add of a line without notes and of one with a note into
#      books of 29 000 nodes (medians of 15);
#   12. the Google Benchmark suite in one process, warm and cold (medians of 5).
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
    # The same load where its scratch file cannot be written (a folder holds its name): the load
    # goes on from memory, so the difference is what "Opening.dec" costs.
    mkdir -p "$work/load-$f" "$work/noscratch-$f/Opening.dec"
    cp "$work/$f.lib" "$work/load-$f/Opening.lib"
    cp "$work/$f.lib" "$work/noscratch-$f/Opening.lib"
    args+=(-- "floor $f=$build/bench/read-floor $work/$f.lib"
           "lean floor $f=$build/bench/read-floor --lean $work/$f.lib"
           "count $f=$build/cli/opening-book count $work/$f.lib"
           "load $f=$build/bench/book-once $work/load-$f/Opening.lib"
           "load without scratch $f=$build/bench/book-once $work/noscratch-$f/Opening.lib")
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
           "positions --symmetric >file $f=$book positions --symmetric $work/$f.lib >$work/$f.pos"
           "positions --symmetric >| $f=$book positions --symmetric $work/$f.lib >|"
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

echo "== salvage of the largest book with a 4 KiB hole against opening-book count (each over its own earlier output)"
head -c 6000000 "$work/max30000.lib" > "$work/holed.lib"
head -c 4096 /dev/zero >> "$work/holed.lib"
tail -c +6004097 "$work/max30000.lib" >> "$work/holed.lib"
"$build/bench/process-bench" --runs 30 "count max30000=$book count $work/max30000.lib" \
    "salvage of the sound book=$book salvage $work/max30000.lib $work/sound-salvaged.lib" \
    "salvage with a 4 KiB hole=$book salvage $work/holed.lib $work/salvaged.lib"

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

echo "== grow: its own cost per grown position against the engine's, and --jobs 4 against --jobs 1"
"$build/tools/book-generator" --shape random --seed 1 2001 "$work/grow2000.lib"
growing="grow --width 3 --depth 2 --nodes 10000"
positions() {
    "$book" grow --width 3 --depth 2 --nodes 10000 --jobs 1 --engine "$fake" "$1" 2>&1 >/dev/null |
        sed -n 's/^opening-book: \([0-9]*\) positions evaluated.*/\1/p'
}
few=$(positions "$work/engine1.lib")
many=$(positions "$work/grow2000.lib")
echo "grown positions: $few and $many"
"$build/bench/process-bench" --runs 30 \
    "grow $few positions (fake)=$book $growing --jobs 1 --engine $fake $work/engine1.lib" \
    "grow $many positions (fake)=$book $growing --jobs 1 --engine $fake $work/grow2000.lib" |
    tee "$work/grow-own.txt"
if [ -x "$rapfi" ]; then
    "$build/bench/process-bench" --runs 5 --warmup 1 \
        "grow $few positions (rapfi)=$book $growing --jobs 1 --engine $rapfi $work/engine1.lib" \
        "grow $many positions --jobs 1 (rapfi)=$book $growing --jobs 1 --engine $rapfi $work/grow2000.lib" \
        "grow $many positions --jobs 4 (rapfi)=$book $growing --jobs 4 --engine $rapfi $work/grow2000.lib" |
        tee "$work/grow-rapfi.txt"
    cat "$work/grow-own.txt" "$work/grow-rapfi.txt" |
        awk -v n=$((many - few)) 'match($0, /median +[0-9.]+/) {
            m[++k] = substr($0, RSTART + 7, RLENGTH - 7) + 0 } END {
            own = (m[2] - m[1]) / n; engine = (m[4] - m[3]) / n
            printf "own cost per grown position: %.3f ms; the engine at 10 000 nodes: %.2f ms; %.2f %%\n",
                own, engine, 100 * own / engine
            printf "grow --jobs 4 throughput: %.2f x --jobs 1\n", m[4] / m[5] }'
else
    echo "skipped: no engine ($rapfi)"
fi

echo "== the join of a sharded analysis: 1 000 000 result rows against a copy of their bytes"
# A book holds at most 30 000 positions, so a million rows are the shards of 34 books' analyses
# (the fake engine's rows, as long as a real engine's best line of two moves makes them); the
# join reads them all and finds the rows of one of those books.
mkdir "$work/shards"
for s in $(seq 34); do
    "$build/tools/book-generator" --shape random --seed "$s" 30000 "$work/shards$s.lib"
    "$book" analyse --nodes 20000 --engine "$fake" --results "$work/shards/shard-$s" \
        "$work/shards$s.lib" >/dev/null 2>&1
done
# The join finds opening-book on the PATH, as a job does.
join="$root/contrib/slurm/join.sbatch"
export PATH="$build/cli:$PATH"
bash "$join" "$work/shards1.lib" "$work/shards" --nodes 20000 >/dev/null 2>&1
printf '%s: %d rows, %d bytes\n' "joined" "$(wc -l <"$work/shards/joined")" \
    "$(stat -c %s "$work/shards/joined")"
"$build/bench/process-bench" --runs 5 \
    "cat joined >file=/bin/cat $work/shards/joined >$work/joined-copy" \
    "analyse --results joined=$book analyse --nodes 20000 --results $work/shards/joined $work/shards1.lib" \
    "join.sbatch (cat and analyse)=/bin/bash $join $work/shards1.lib $work/shards --nodes 20000" \
    "join.sbatch --write=/bin/bash $join $work/shards1.lib $work/shards --nodes 20000 --write" \
    "join.sbatch --symmetric=/bin/bash $join $work/shards1.lib $work/shards --nodes 20000 --symmetric"

echo "== the text round trip: dump to a file against copying its text, import of the dump against merge"
args=()
for f in max30000 deep30000; do
    "$book" dump "$work/$f.lib" > "$work/$f.txt"
    args+=(-- "cat $f.txt >file=/bin/cat $work/$f.txt >$work/$f-copy.txt"
           "cp $f.txt file=/bin/cp $work/$f.txt $work/$f-cp.txt"
           "dump $f >file=$book dump $work/$f.lib >$work/$f-dump.txt"
           -- "merge $f=$book merge $work/$f-merged.lib $work/$f.lib"
           "import $f.txt=$book import $work/$f.txt $work/$f-fromtext.lib")
done
"$build/bench/process-bench" --runs 30 "${args[@]:1}"
printf '%-16s %10d bytes\n' "max30000.txt" "$(stat -c %s "$work/max30000.txt")" \
    "deep30000.txt" "$(stat -c %s "$work/deep30000.txt")"

echo "== SGF: a 600 KB opening tree imported against count of the book it makes; the books' export and import"
"$build/tools/sgf-tree" --comments 90 29000 "$work/tree600.sgf"
"$book" import --format sgf "$work/tree600.sgf" "$work/tree600.lib" 2>/dev/null
printf '%-16s %10d bytes -> %s\n' "tree600.sgf" "$(stat -c %s "$work/tree600.sgf")" \
    "$("$book" check "$work/tree600.lib")"
args=(-- "count tree600=$book count $work/tree600.lib"
      "import --format sgf tree600=$book import --format sgf $work/tree600.sgf $work/tree600-imported.lib")
for f in max30000 deep30000; do
    "$book" export --format sgf "$work/$f.sgf" "$work/$f.lib"
    args+=(-- "count $f=$book count $work/$f.lib"
           "export --format sgf $f=$book export --format sgf $work/$f-export.sgf $work/$f.lib"
           "import --format sgf $f=$book import --format sgf $work/$f.sgf $work/$f-fromsgf.lib")
done
"$build/bench/process-bench" --runs 30 "${args[@]:1}"
printf '%-16s %10d bytes\n' "max30000.sgf" "$(stat -c %s "$work/max30000.sgf")"

echo "== the editor's save and the tool's rewrite, against the same file work done lean in C"
args=()
for f in tree600 max30000 deep30000; do
    mkdir -p "$work/save-$f" "$work/rewrite-$f" "$work/floor-$f" "$work/plain-$f"
    cp "$work/$f.lib" "$work/save-$f/Opening.lib"
    cp "$work/$f.lib" "$work/rewrite-$f/Opening.lib"
    cp "$work/$f.lib" "$work/floor-$f/Opening.lib"
    args+=(-- "save floor $f=$build/bench/write-floor --scratch $work/$f.lib $work/floor-$f/Opening.lib"
           "save $f=$build/bench/save-once $work/save-$f/Opening.lib"
           "rewrite $f=$build/bench/save-once --tool $work/rewrite-$f/Opening.lib"
           "durable write $f=$build/bench/write-floor $work/$f.lib $work/plain-$f/Opening.lib")
done
"$build/bench/process-bench" --inner --runs 30 "${args[@]:1}"

echo "== the book's notes: 10 000 notes on books of 30 000 nodes against the same books without"
args=()
saves=()
adds=()
for shape in max deep random; do
    plain=$work/notes-$shape-plain
    noted=$work/notes-$shape-noted
    mkdir -p "$plain" "$noted"
    "$build/tools/book-generator" --shape "$shape" 30000 "$plain/Opening.lib"
    "$build/tools/book-generator" --shape "$shape" --notes 10000 30000 "$noted/Opening.lib"
    printf '%-16s %10d bytes of notes\n' "$shape" "$(stat -c %s "$noted/Opening.lib.notes")"
    args+=(-- "load $shape=$build/bench/book-once $plain/Opening.lib"
           "load $shape with notes=$build/bench/book-once $noted/Opening.lib"
           -- "check $shape=$book check $plain/Opening.lib"
           "check $shape with notes=$book check $noted/Opening.lib")
    for kind in plain left edited; do
        mkdir -p "$work/notes-save-$shape-$kind"
        cp "$([ "$kind" = plain ] && echo "$plain" || echo "$noted")"/Opening.lib* \
            "$work/notes-save-$shape-$kind/"
    done
    saves+=(-- "save $shape=$build/bench/save-once $work/notes-save-$shape-plain/Opening.lib"
            "save $shape, notes left=$build/bench/save-once $work/notes-save-$shape-left/Opening.lib"
            "save $shape, a comment edited=$build/bench/save-once --notes $work/notes-save-$shape-edited/Opening.lib")
    # A new line off the first 20 moves of the book's first line, without a note and with one,
    # into books with room for it.
    "$build/tools/book-generator" --shape "$shape" 29000 "$work/add-$shape.lib"
    "$build/tools/book-generator" --shape "$shape" --notes 10000 29000 "$work/add-$shape-noted.lib"
    row=$("$book" dump "$work/add-$shape.lib" | sed -n 1p | cut -d ' ' -f 1-20)
    for cell in {a..o}{1..15}; do
        [[ " $row " == *" $cell:"* ]] || break
    done
    printf '%s %s:10\n' "$row" "$cell" > "$work/add-$shape.txt"
    printf '%s %s:10\n[%s %s]\n> a new note\n' "$row" "$cell" \
        "$(sed 's/:[0-9]*//g' <<<"$row")" "$cell" > "$work/add-$shape-noted.txt"
    for kind in plain left noted; do
        mkdir -p "$work/notes-add-$shape-$kind"
        cp "$work/add-$shape$([ "$kind" = plain ] || echo -noted).lib" \
            "$work/notes-add-$shape-$kind/Opening.lib"
        [ "$kind" = plain ] ||
            cp "$work/add-$shape-noted.lib.notes" "$work/notes-add-$shape-$kind/Opening.lib.notes"
    done
    adds+=(-- "import --add $shape=$book import --add $work/add-$shape.txt $work/notes-add-$shape-plain/Opening.lib"
           "import --add $shape, notes left=$book import --add $work/add-$shape.txt $work/notes-add-$shape-left/Opening.lib"
           "import --add $shape, a note added=$book import --add $work/add-$shape-noted.txt $work/notes-add-$shape-noted/Opening.lib")
done
"$build/bench/process-bench" --runs 15 "${args[@]:1}"
"$build/bench/process-bench" --inner --runs 15 "${saves[@]:1}"
"$build/bench/process-bench" --runs 15 "${adds[@]:1}"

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
"$build/bench/startup-time" --runs 20 "$build/ui/opening-editor" \
    "max 30000=$work/notes-max-plain" "max 30000, 10 000 notes=$work/notes-max-noted" \
    "random 30000=$work/notes-random-plain" "random 30000, 10 000 notes=$work/notes-random-noted" \
    2>/dev/null

echo "== in one process (Google Benchmark, medians of 5)"
"$build/bench/opening-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_counters_tabular=true "$@" 2>&1 | grep -vE '_(mean|stddev|cv)\b'
