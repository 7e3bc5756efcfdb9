#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures every figure of docs/performance.md into RESULTS, a folder of tab-separated rows that
# scripts/figures.sh writes the page from (and that scripts/figures.sh runs this for):
#   scripts/bench.sh [--runs N] [--only PART,PART...] [--build DIR] RESULTS [-- BENCHMARK-ARGS]
# Each figure is a command against its floor, the two taking turns in one run (process-bench,
# startup-time: a fresh process each time, the ratio taken run by run, its median), or an
# operation in one process against its floor run right after it (Google Benchmark's x_floor).
# The parts, each its own RESULTS/PART.tsv (the in-process suite RESULTS/inprocess.json):
#   reading    opening-book count and the editor's first load (book-once, with its scratch file
#              and without it) against the lean read floor (read-floor --lean: one read into huge
#              pages, one vectorised XOR) and the plain one (malloc, read, a loop of XORs), on the
#              max-shape sweep and the deep book, with their peak memory;
#   startup    the real editor under Xvfb, from its start to the X server's MapNotify of its count
#              box, with the largest and the deep book against the empty book;
#   saving     the editor's save as a user meets it (save-once after a load, from the call to the
#              last scratch file removed) and the tool's rewrite (save-once --tool: one
#              read-modify-write under the folder's lock) against a lean C floor doing the same
#              file work (write-floor --scratch), and a plain durable write of the book alone;
#   workbench  positions (to /dev/null, a file, a pipe), stats, check and diff against count;
#   exchange   RenLib export and import and merge against count; dump to a file against copying
#              its text, import of the dump against merge; SGF import of a 600 KB opening tree
#              against count of its book, export and import of the two large books;
#   salvage    the largest book with a 4 KiB zeroed hole, and the sound book, against count;
#   engines    analyse of 150 positions against one with a fake engine that answers at once (the
#              program's own cost per position), and --jobs 4 against --jobs 1 with the real
#              engine at a node limit (a row saying why when the engine is not built);
#   grow       grow --width 3 --depth 2 from the 103 leaves of a random book against the same
#              from a book of one move, with the fake engine (the program's own cost per grown
#              position) and with the real engine at 10 000 nodes (the engine's answer, and
#              --jobs 4 against --jobs 1), and a growth's results read back by grow --results
#              with no engine against copying their bytes;
#   join       contrib/slurm/join.sbatch over a million result rows against copying their bytes;
#   notes      books of 30 000 nodes with 10 000 notes (book-generator --notes) against the same
#              books without: the editor's first load (book-once), check, the editor's save with
#              its notes left and after a comment was edited (save-once --notes), import --add of
#              a line without notes and of one with a note into books of 29 000 nodes, and the
#              real editor's start-up (Xvfb) with the max and the random book;
#   inprocess  the Google Benchmark suite (the read, the save, the workbench, RenLib, the notes
#              beside the book, what a file is, renju's forbidden points, the board's redraw
#              and the redraw that marks them).
# Runs: medians of 51 whole processes (start-up 31; the join and the real engine 9, their runs
# take seconds), in one process 5 repetitions; --runs N takes at most N of each (a quick look,
# not figures to keep). About 15 minutes on the development machine.
# RESULTS/machine.tsv names the machine, the compiler and the run; RESULTS/books.tsv the books.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
most=""
only=""
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) most=$2; shift 2 ;;
    --only) only=",$2,"; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --) break ;;
    -*) echo "usage: scripts/bench.sh [--runs N] [--only PART,...] [--build DIR] RESULTS [-- BENCHMARK-ARGS]" >&2; exit 2 ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] && [ "$1" != -- ] || { echo "usage: scripts/bench.sh [--runs N] [--only PART,...] [--build DIR] RESULTS" >&2; exit 2; }
results=$(mkdir -p "$1" && cd "$1" && pwd)
shift
[ "${1:-}" = -- ] && shift
"$root/scripts/setup.sh" --tests
"$root/scripts/build.sh" "$build" >/dev/null
work=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
book="$build/cli/opening-book"
fake="$build/tools/fake-engine"
rapfi="$build/engines/pbrain-rapfi"
started=$(date +%s)

runs() { [ -n "$most" ] && [ "$most" -lt "$1" ] && echo "$most" || echo "$1"; }
wanted() { [ -z "$only" ] || [[ $only == *",$1,"* ]]; }
inprocess="--benchmark_repetitions=$(runs 5)"
# measure PART [process-bench options] LABEL=COMMAND...: one process-bench run into PART.tsv
measure() {
    local part=$1
    shift
    "$build/bench/process-bench" --record "$results/$part.tsv" "$@"
}
# skipped PART FLOOR WHAT WHY: a row that says why this figure was not remade in this run
skipped() {
    [ -s "$results/$1.tsv" ] || printf 'floor\twhat\truns\tmedian_ms\tfastest_ms\tx_floor\tx_floor_q1\tx_floor_q3\tfloor_median_ms\tpeak_mb\tcommand\n' >"$results/$1.tsv"
    printf '%s\t%s\t0\t\t\t\t\t\t\t\tnot remade: %s\n' "$2" "$3" "$4" >>"$results/$1.tsv"
    echo "skipped: $3 ($4)"
}
# realengine PART LABEL=COMMAND...: commands that run the real engine, in a run of their own with
# fewer runs (each takes seconds); without the engine built, a row for each saying why
realengine() {
    local part=$1 pair
    shift
    if [ -x "$rapfi" ]; then
        measure "$part" --runs "$(runs 9)" --warmup 1 "$@"
    else
        for pair in "$@"; do
            skipped "$part" "${1%%=*}" "${pair%%=*}" "needs the real engine, $rapfi, not built"
        done
    fi
}
for part in reading startup saving workbench exchange salvage engines grow join notes; do
    wanted "$part" && rm -f "$results/$part.tsv"
done

echo "== the machine"
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
flags=$(sed -n "s/^CMAKE_CXX_FLAGS_${type^^}:[A-Z]*=//p" "$build/CMakeCache.txt")
{
    printf 'cpu\t%s\n' "$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
    printf 'cores\t%s\n' "$(nproc)"
    printf 'memory\t%s\n' "$(free -g | awk '/^Mem:/ { print $2 " GiB" }')"
    printf 'kernel\t%s\n' "$(uname -sr)"
    printf 'system\t%s\n' "$(. /etc/os-release && echo "$PRETTY_NAME")"
    printf 'file system\t%s (%s)\n' "$(findmnt -no FSTYPE -T "$work")" "$(findmnt -no SOURCE -T "$work")"
    printf 'huge pages\t%s\n' "$(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown)"
    printf 'compiler\t%s %s\n' "$("$cxx" --version | head -n 1)" "$flags"
    printf 'commit\t%s%s\n' "$(git -C "$root" rev-parse --short HEAD)" \
        "$(git -C "$root" diff --quiet HEAD -- . 2>/dev/null || echo ' (with changes)')"
    printf 'date\t%s\n' "$(date -u +%Y-%m-%d)"
    printf 'load at the start\t%s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
    printf 'runs\t%s\n' "whole processes $(runs 51) (start-up $(runs 31), the join and the real engine $(runs 9)), in one process $(runs 5) repetitions"
    printf 'in-process options\t%s\n' "$inprocess"
    printf 'work\t%s\n' "$work"
    printf 'build\t%s\n' "$build"
    printf 'root\t%s\n' "$root"
} >"$results/machine.tsv"
cat "$results/machine.tsv"

echo "== books"
: > "$work/empty.lib"
for n in 1000 3000 10000 30000; do
    "$build/tools/book-generator" --shape max "$n" "$work/max$n.lib"
done
"$build/tools/book-generator" --shape deep 30000 "$work/deep30000.lib"
"$build/tools/sgf-tree" --comments 90 29000 "$work/tree600.sgf"
"$book" import --format sgf "$work/tree600.sgf" "$work/tree600.lib" 2>/dev/null
{
    printf 'book\tmade by\tbytes\tnodes\tlines\tstored moves\tdeepest line\n'
    for f in max30000 deep30000 max10000 max3000 max1000 tree600 empty; do
        case $f in
        max*) made="build/tools/book-generator --shape max ${f#max} $f.lib" ;;
        deep*) made="build/tools/book-generator --shape deep ${f#deep} $f.lib" ;;
        tree600) made="build/tools/sgf-tree --comments 90 29000 tree600.sgf; build/cli/opening-book import --format sgf tree600.sgf tree600.lib" ;;
        empty) made=": >empty.lib" ;;
        esac
        "$book" stats "$work/$f.lib" | awk -F'  +' -v f="$f" -v made="$made" -v bytes="$(stat -c %s "$work/$f.lib")" '
            $1 == "nodes" { nodes = $2; sub(/ .*/, "", nodes) }
            $1 == "lines" { lines = $2 }
            $1 == "stored moves" { moves = $2 }
            $1 == "deepest line" { deep = $2; sub(/ moves.*/, "", deep) }
            END { printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", f, made, bytes, nodes + 0, lines + 0, moves + 0, deep + 0 }'
    done
} >"$results/books.tsv"
cat "$results/books.tsv"

if wanted reading; then
    echo "== reading: count and the editor's first load against the read floors"
    for f in max30000 deep30000 max10000 max3000 max1000 empty; do
        # The same load where its scratch file cannot be written (a folder holds its name): the
        # load goes on from memory, so the difference is what "Opening.dec" costs.
        mkdir -p "$work/load-$f" "$work/noscratch-$f/Opening.dec"
        cp "$work/$f.lib" "$work/load-$f/Opening.lib"
        cp "$work/$f.lib" "$work/noscratch-$f/Opening.lib"
        measure reading --runs "$(runs 51)" \
            "lean read floor, $f=$build/bench/read-floor --lean $work/$f.lib" \
            "plain read floor, $f=$build/bench/read-floor $work/$f.lib" \
            "count, $f=$book count $work/$f.lib" \
            "the editor's first load, $f=$build/bench/book-once $work/load-$f/Opening.lib" \
            "first load without its scratch file, $f=$build/bench/book-once $work/noscratch-$f/Opening.lib"
    done
fi

# startups PART LABEL=FOLDER...: the real editor's start-up in each folder against the first's,
# under an Xvfb of its own, into PART.tsv
startups() {
    local part=$1
    shift
    Xvfb -displayfd 5 -nolisten tcp -noreset -screen 0 1024x768x24 5>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    (
        unset QT_QPA_PLATFORM QT_SCALE_FACTOR
        export DISPLAY=":$(cat "$work/display")" DBUS_SESSION_BUS_ADDRESS=disabled: \
            XDG_CONFIG_HOME="$work/config"
        "$build/bench/startup-time" --runs "$(runs 31)" --record "$results/$part.tsv" \
            "$build/ui/opening-editor" "$@" 2>/dev/null
    )
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
    : >"$work/display"
}

if wanted startup; then
    echo "== start-up: the editor from its start to the count box on screen (Xvfb)"
    for f in empty max30000 deep30000; do
        mkdir -p "$work/startup-$f"
        cp "$work/$f.lib" "$work/startup-$f/Opening.lib"
    done
    startups startup "start-up, empty=$work/startup-empty" \
        "start-up, max30000=$work/startup-max30000" \
        "start-up, deep30000=$work/startup-deep30000"
fi

if wanted saving; then
    echo "== saving: the editor's save and the tool's rewrite against the same file work done lean in C"
    for f in max30000 deep30000 tree600; do
        mkdir -p "$work/save-$f" "$work/rewrite-$f" "$work/floor-$f" "$work/plain-$f"
        cp "$work/$f.lib" "$work/save-$f/Opening.lib"
        cp "$work/$f.lib" "$work/rewrite-$f/Opening.lib"
        cp "$work/$f.lib" "$work/floor-$f/Opening.lib"
        measure saving --inner --runs "$(runs 51)" \
            "save floor, $f=$build/bench/write-floor --scratch $work/$f.lib $work/floor-$f/Opening.lib" \
            "Ctrl+S, $f=$build/bench/save-once $work/save-$f/Opening.lib" \
            "the tool's rewrite, $f=$build/bench/save-once --tool $work/rewrite-$f/Opening.lib" \
            "durable write of the book alone, $f=$build/bench/write-floor $work/$f.lib $work/plain-$f/Opening.lib"
    done
fi

if wanted workbench; then
    echo "== the workbench's commands against count (diff: a copy, and every score changed)"
    for f in max30000 deep30000; do
        cp "$work/$f.lib" "$work/$f-copy.lib"
        "$book" dump "$work/$f.lib" |
            awk '{ for (i = 1; i <= NF; i++) { split($i, m, ":"); $i = m[1] ":" (m[2] + 1) % 101 } print }' |
            "$book" import - "$work/$f-rescored.lib"
        measure workbench --runs "$(runs 51)" --allow-status 1 \
            "count, $f=$book count $work/$f.lib" \
            "positions --symmetric, $f=$book positions --symmetric $work/$f.lib" \
            "positions --symmetric to a file, $f=$book positions --symmetric $work/$f.lib >$work/$f.pos" \
            "positions --symmetric into a pipe, $f=$book positions --symmetric $work/$f.lib >|" \
            "positions, $f=$book positions $work/$f.lib" \
            "stats, $f=$book stats $work/$f.lib" \
            "check, $f=$book check $work/$f.lib" \
            "diff of the book and its copy, $f=$book diff $work/$f.lib $work/$f-copy.lib" \
            "diff of the book and its re-scored twin, $f=$book diff $work/$f.lib $work/$f-rescored.lib"
    done
fi

if wanted exchange; then
    echo "== exchange: RenLib, the text round trip and SGF (each writing over its own earlier output)"
    for f in max30000 deep30000; do
        "$book" export --format renlib "$work/$f-renlib.lib" "$work/$f.lib"
        "$book" dump "$work/$f.lib" > "$work/$f.txt"
        "$book" export --format sgf "$work/$f.sgf" "$work/$f.lib"
        measure exchange --runs "$(runs 51)" \
            "count, $f=$book count $work/$f.lib" \
            "export --format renlib, $f=$book export --format renlib $work/$f-export.lib $work/$f.lib" \
            "import --format renlib, $f=$book import --format renlib $work/$f-renlib.lib $work/$f-imported.lib" \
            "merge of the book alone, $f=$book merge $work/$f-merged.lib $work/$f.lib" \
            "export --format sgf, $f=$book export --format sgf $work/$f-export.sgf $work/$f.lib" \
            "import --format sgf of that export, $f=$book import --format sgf $work/$f.sgf $work/$f-fromsgf.lib"
        measure exchange --runs "$(runs 51)" \
            "cat of its dump to a file, $f=/bin/cat $work/$f.txt >$work/$f-copy.txt" \
            "cp of its dump, $f=/bin/cp $work/$f.txt $work/$f-cp.txt" \
            "dump to a file, $f=$book dump $work/$f.lib >$work/$f-dump.txt"
        # A run of its own: in the turns above, a durable write waited for the disk to take the
        # texts written before it, and merge, the floor here, would pay for them.
        sync
        measure exchange --runs "$(runs 51)" \
            "merge, $f=$book merge $work/$f-merged.lib $work/$f.lib" \
            "import of its dump, $f=$book import $work/$f.txt $work/$f-fromtext.lib"
    done
    measure exchange --runs "$(runs 51)" \
        "count, tree600=$book count $work/tree600.lib" \
        "import --format sgf of the 600 KB tree, tree600=$book import --format sgf $work/tree600.sgf $work/tree600-imported.lib"
fi

if wanted salvage; then
    echo "== salvage of the largest book with a 4 KiB hole against count (each over its own earlier output)"
    head -c 6000000 "$work/max30000.lib" > "$work/holed.lib"
    head -c 4096 /dev/zero >> "$work/holed.lib"
    tail -c +6004097 "$work/max30000.lib" >> "$work/holed.lib"
    measure salvage --runs "$(runs 51)" "count, max30000=$book count $work/max30000.lib" \
        "salvage of the sound book, max30000=$book salvage $work/max30000.lib $work/sound-salvaged.lib" \
        "salvage with a 4 KiB hole at byte 6 000 000, max30000=$book salvage $work/holed.lib $work/salvaged.lib"
fi

if wanted engines; then
    echo "== engines: the program's own cost per position, and --jobs 4 against --jobs 1"
    "$build/tools/book-generator" --shape random --seed 1 151 "$work/engine150.lib"
    "$build/tools/book-generator" --shape random --seed 1 2 "$work/engine1.lib"
    measure engines --runs "$(runs 51)" \
        "analyse of 1 position (fake engine)=$book analyse --jobs 1 --engine $fake $work/engine1.lib" \
        "analyse of 150 positions (fake engine)=$book analyse --jobs 1 --engine $fake $work/engine150.lib"
    realengine engines \
        "analyse --jobs 1, 150 positions (rapfi, 20 000 nodes)=$book analyse --jobs 1 --nodes 20000 --engine $rapfi $work/engine150.lib" \
        "analyse --jobs 4, 150 positions (rapfi, 20 000 nodes)=$book analyse --jobs 4 --nodes 20000 --engine $rapfi $work/engine150.lib"
fi

if wanted grow; then
    echo "== grow: the program's own cost per grown position, the engine's, --jobs 4 against --jobs 1"
    "$build/tools/book-generator" --shape random --seed 1 2 "$work/grow1.lib"
    "$build/tools/book-generator" --shape random --seed 1 2001 "$work/grow2000.lib"
    growing="grow --width 3 --depth 2 --nodes 10000"
    # The positions a growth evaluates, as its summary counts them; they name the rows, so that
    # the page's sentences, which divide by their difference, find no rows when they change.
    grown() {
        "$book" $growing --jobs 1 --engine "$fake" "$1" 2>&1 >/dev/null |
            sed -n 's/^opening-book: \([0-9]*\) positions evaluated.*/\1/p'
    }
    few=$(grown "$work/grow1.lib")
    many=$(grown "$work/grow2000.lib")
    measure grow --runs "$(runs 51)" \
        "grow of a book of one move, $few positions (fake engine)=$book $growing --jobs 1 --engine $fake $work/grow1.lib" \
        "grow of a book of 2 001 nodes, $many positions (fake engine)=$book $growing --jobs 1 --engine $fake $work/grow2000.lib"
    realengine grow \
        "grow --jobs 1, $many positions (rapfi, 10 000 nodes)=$book $growing --jobs 1 --engine $rapfi $work/grow2000.lib" \
        "grow --jobs 4, $many positions (rapfi, 10 000 nodes)=$book $growing --jobs 4 --engine $rapfi $work/grow2000.lib" \
        "grow --jobs 1 of a book of one move, $few positions (rapfi, 10 000 nodes)=$book $growing --jobs 1 --engine $rapfi $work/grow1.lib"
    # The join of a growth: the rows of two plies at width 10 (as a cluster's shards leave them,
    # the fake engine's answers), read back and grown again by grow --results with no engine.
    "$build/tools/book-generator" --shape random --seed 1 3001 "$work/grow3000.lib"
    "$book" grow --width 10 --depth 2 --nodes 10000 --jobs 1 --engine "$fake" \
        --results "$work/grown3000" "$work/grow3000.lib" >/dev/null 2>&1
    rows=$(printf '%d rows, %d bytes' "$(wc -l <"$work/grown3000")" "$(stat -c %s "$work/grown3000")")
    measure grow --runs "$(runs 51)" \
        "cat of the grown rows ($rows) to a file=/bin/cat $work/grown3000 >$work/grown-copy" \
        "grow --results of those rows, no engine=$book grow --width 10 --depth 2 --nodes 10000 --results $work/grown3000 $work/grow3000.lib"
fi

if wanted join; then
    echo "== the join of a sharded analysis: a million result rows against a copy of their bytes"
    # A book holds at most 30 000 positions, so a million rows are the shards of 34 books' analyses
    # (the fake engine's rows, as long as a real engine's best line of two moves makes them); the
    # join reads them all and finds the rows of one of those books.
    mkdir "$work/shards"
    for s in $(seq 34); do
        "$build/tools/book-generator" --shape random --seed "$s" 30000 "$work/shards$s.lib"
        "$book" analyse --nodes 20000 --engine "$fake" --results "$work/shards/shard-$s" \
            "$work/shards$s.lib" >/dev/null 2>&1
    done
    join="$root/contrib/slurm/join.sbatch"
    (
        # The join finds opening-book on the PATH, as a job does.
        export PATH="$build/cli:$PATH"
        bash "$join" "$work/shards1.lib" "$work/shards" --nodes 20000 >/dev/null 2>&1
        joined=$(printf '%d rows, %d bytes' "$(wc -l <"$work/shards/joined")" \
            "$(stat -c %s "$work/shards/joined")")
        measure join --runs "$(runs 9)" \
            "cat of the joined rows ($joined) to a file=/bin/cat $work/shards/joined >$work/joined-copy" \
            "analyse --results joined=$book analyse --nodes 20000 --results $work/shards/joined $work/shards1.lib" \
            "join.sbatch (cat, then analyse)=/bin/bash $join $work/shards1.lib $work/shards --nodes 20000" \
            "join.sbatch --write=/bin/bash $join $work/shards1.lib $work/shards --nodes 20000 --write" \
            "join.sbatch --symmetric=/bin/bash $join $work/shards1.lib $work/shards --nodes 20000 --symmetric"
    )
fi

if wanted notes; then
    echo "== notes: 10 000 notes on books of 30 000 nodes against the same books without"
    for shape in max deep random; do
        plain=$work/notes-$shape-plain
        noted=$work/notes-$shape-noted
        mkdir -p "$plain" "$noted"
        "$build/tools/book-generator" --shape "$shape" 30000 "$plain/Opening.lib"
        "$build/tools/book-generator" --shape "$shape" --notes 10000 30000 "$noted/Opening.lib"
        for kind in plain left edited; do
            mkdir -p "$work/notes-save-$shape-$kind"
            cp "$([ "$kind" = plain ] && echo "$plain" || echo "$noted")"/Opening.lib* \
                "$work/notes-save-$shape-$kind/"
        done
        # A new line off the first 20 moves of the book's first line, without a note and with
        # one, into books with room for it.
        "$build/tools/book-generator" --shape "$shape" 29000 "$work/add-$shape.lib"
        "$build/tools/book-generator" --shape "$shape" --notes 10000 29000 "$work/add-$shape-noted.lib"
        row=$("$book" dump "$work/add-$shape.lib" | sed -n 1p | cut -d ' ' -f 1-20)
        for cell in {a..o}{1..15}; do
            [[ " $row " == *" $cell:"* ]] || break
        done
        printf '%s %s:10\n' "$row" "$cell" >"$work/add-$shape.txt"
        printf '%s %s:10\n[%s %s]\n> a new note\n' "$row" "$cell" \
            "$(sed 's/:[0-9]*//g' <<<"$row")" "$cell" >"$work/add-$shape-noted.txt"
        for kind in plain left noted; do
            mkdir -p "$work/notes-add-$shape-$kind"
            cp "$work/add-$shape$([ "$kind" = plain ] || echo -noted).lib" \
                "$work/notes-add-$shape-$kind/Opening.lib"
            [ "$kind" = plain ] ||
                cp "$work/add-$shape-noted.lib.notes" "$work/notes-add-$shape-$kind/Opening.lib.notes"
        done
        measure notes --runs "$(runs 51)" \
            "load, $shape=$build/bench/book-once $plain/Opening.lib" \
            "load with notes, $shape=$build/bench/book-once $noted/Opening.lib" \
            -- "check, $shape=$book check $plain/Opening.lib" \
            "check with notes, $shape=$book check $noted/Opening.lib"
        measure notes --inner --runs "$(runs 51)" \
            "save, $shape=$build/bench/save-once $work/notes-save-$shape-plain/Opening.lib" \
            "save, notes left, $shape=$build/bench/save-once $work/notes-save-$shape-left/Opening.lib" \
            "save, a comment edited, $shape=$build/bench/save-once --notes $work/notes-save-$shape-edited/Opening.lib"
        measure notes --runs "$(runs 51)" \
            "import --add, $shape=$book import --add $work/add-$shape.txt $work/notes-add-$shape-plain/Opening.lib" \
            "import --add, notes left, $shape=$book import --add $work/add-$shape.txt $work/notes-add-$shape-left/Opening.lib" \
            "import --add, a note added, $shape=$book import --add $work/add-$shape-noted.txt $work/notes-add-$shape-noted/Opening.lib"
    done
    for shape in max random; do
        startups notes "start-up, $shape=$work/notes-$shape-plain" \
            "start-up with notes, $shape=$work/notes-$shape-noted"
    done
fi

if wanted inprocess; then
    echo "== in one process (Google Benchmark, $(runs 5) repetitions)"
    "$build/bench/opening-bench" $inprocess \
        --benchmark_out="$results/inprocess.json" --benchmark_out_format=json \
        --benchmark_display_aggregates_only=true --benchmark_counters_tabular=true "$@" 2>&1 |
        grep -vE '_(mean|stddev|cv)\b'
    # The repetitions alone, a benchmark a line: the page takes its own medians and quartiles.
    python3 - "$results/inprocess.json" <<'PY'
import json
import sys
data = json.load(open(sys.argv[1]))
runs = [b for b in data["benchmarks"] if b.get("run_type") == "iteration"]
with open(sys.argv[1], "w") as out:
    out.write('{"context": ' + json.dumps(data["context"], ensure_ascii=False) + ',\n"benchmarks": [\n')
    out.write(",\n".join(json.dumps(b, ensure_ascii=False) for b in runs) + "\n]}\n")
PY
fi

printf 'load at the end\t%s\nminutes\t%s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)" \
    "$(awk -v s="$(( $(date +%s) - started ))" 'BEGIN { printf "%.1f", s / 60 }')" >>"$results/machine.tsv"
echo "== measured into $results in $(( ($(date +%s) - started) / 60 )) min"
