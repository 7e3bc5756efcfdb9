#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/figures_page.py writes the measured blocks of a page from bench.sh's rows and leaves the
# prose alone: each row's ratio with its quartiles, absolute times and peak memory beside it, the
# floor marked, the commands as typed from the clone (the work and build folders shortened), a
# figure that could not be remade saying why, the in-process rows' median over the repetitions
# (aggregates ignored), a named floor's ratio of medians (by the floor's own counter where it
# has the one taken as the time; one far below 0.01 not rounded to nothing), a per-item sentence and a share of one difference in another
# (each saying why where a row was not remade); a block whose rows are missing is an error that
# writes nothing; --check passes on the page written and names the first line a changed figure
# is on.
# Usage: figures_page_test.sh FIGURES-PAGE-PY
set -euo pipefail
writer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work"
mkdir r
printf 'cpu\tTest CPU\ncores\t2\nwork\t/W\nbuild\t/B\nroot\t/R\nminutes\t1.5\n' >r/machine.tsv
printf 'book\tmade by\tbytes\tnodes\tlines\tstored moves\tdeepest line\nmax30000\tbook-generator --shape max 30000\t11792984\t30000\t27829\t5868662\t211\n' >r/books.tsv
{
    printf 'floor\twhat\truns\tmedian_ms\tfastest_ms\tx_floor\tx_floor_q1\tx_floor_q3\tfloor_median_ms\tpeak_mb\tcommand\n'
    printf 'floor a\tfloor a\t30\t2.5000\t2.0000\t1.0000\t1.0000\t1.0000\t2.5000\t13.5\t/B/bench/read-floor --lean /W/max30000.lib\n'
    printf 'floor a\tcount | max\t30\t7.1234\t6.0000\t2.4912\t2.4000\t2.6000\t2.5000\t17.6\t/B/cli/opening-book count /W/max30000.lib >/W/out.txt\n'
    printf 'floor a\tslow one\t30\t1234.5\t1000\t493.8\t490\t495\t2.5\t20.0\t/R/contrib/x.sh /W/a\n'
    printf 'floor b\tnot here\t0\t\t\t\t\t\t\t\tnot remade: needs the real engine, /B/engines/pbrain-rapfi, not built\n'
} >r/part.tsv
# Three repetitions of an operation (x_floor 1.5, 2, 1.75; a counter "per" in seconds, a
# 30 000th of its time) and of a floor in microseconds, and an aggregate row that must not count.
python3 - <<'PY'
import json
b = []
for i, (t, x) in enumerate([(3.0, 1.5), (4.0, 2.0), (3.5, 1.75)]):
    b.append(dict(name="BM_Op/30000", run_name="BM_Op/30000", run_type="iteration", real_time=t,
                  time_unit="ms", x_floor=x, floor_ms=2.0, MB=11.79, per=t / 30000,
                  label="max 30000 | read floor"))
    b.append(dict(name="BM_Floor/30000", run_name="BM_Floor/30000", run_type="iteration",
                  real_time=2000.0 + i, time_unit="us", label="max 30000"))
    # An operation thousands of times faster than its floor (70 ns against 2 ms).
    b.append(dict(name="BM_Tiny", run_name="BM_Tiny", run_type="iteration", real_time=70.0,
                  time_unit="ns"))
    # A floor with the same counter ("per" as BM_Op's: 0.4 ms a thing).
    b.append(dict(name="BM_Twin/30000", run_name="BM_Twin/30000", run_type="iteration",
                  real_time=4.0, time_unit="ms", per=4.0 / 10000, label="max 30000"))
b.append(dict(name="BM_Op/30000_median", run_name="BM_Op/30000", run_type="aggregate",
              real_time=99, time_unit="ms", x_floor=9, floor_ms=9, label="max 30000 | read floor"))
json.dump({"context": {}, "benchmarks": b}, open("r/inprocess.json", "w"))
PY
cat >page.md <<'MD'
# Page
Prose stays.
<!-- figures machine -->
old
<!-- end figures -->
<!-- figures books -->
<!-- end figures -->
<!-- figures process part -->
stale row
<!-- end figures -->
<!-- figures inprocess filter=^BM_Op/ extra=MB:File_(MB) -->
<!-- end figures -->
<!-- figures inprocess filter=^BM_Op/ floor=BM_Floor/30000 -->
<!-- end figures -->
<!-- figures inprocess filter=^BM_Op/ floor=BM_Floor/30000 time=per -->
<!-- end figures -->
<!-- figures inprocess filter=^BM_Op/ floor=BM_Twin/30000 time=per -->
<!-- end figures -->
<!-- figures inprocess filter=^BM_Tiny floor=BM_Floor/30000 -->
<!-- end figures -->
<!-- figures per part "count | max" "floor a" 2 "Per thing" -->
<!-- end figures -->
<!-- figures share part "count | max" "floor a" "slow one" "floor a" "Its share" -->
<!-- end figures -->
Prose after.
MD
cp page.md written.md
python3 "$writer" r written.md || fail "the writer failed"
cat >expected.md <<'MD'
# Page
Prose stays.
<!-- figures machine -->
| Machine and run |  |
| --- | --- |
| cpu | Test CPU |
| cores | 2 |
| minutes | 1.5 |
<!-- end figures -->
<!-- figures books -->
| Book | Made by | File | Nodes | Lines | Stored moves | Longest line |
| --- | --- | --- | --- | --- | --- | --- |
| max30000 | `book-generator --shape max 30000` | 11.79 MB | 30000 | 27829 | 5868662 | 211 |
<!-- end figures -->
<!-- figures process part -->
| What | Floor | × floor (quartiles) | Time | Floor's time | Peak memory | Command |
| --- | --- | --- | --- | --- | --- | --- |
| floor a | (the floor) | 1 | 2.50 ms |  | 13.5 MB | `build/bench/read-floor --lean max30000.lib` |
| count \| max | floor a | 2.49 × (2.40–2.60) | 7.12 ms | 2.50 ms | 17.6 MB | `build/cli/opening-book count max30000.lib >out.txt` |
| slow one | floor a | 494 × (490–495) | 1.23 s | 2.50 ms | 20.0 MB | `contrib/x.sh a` |
| not here | floor b | not remade: needs the real engine, build/engines/pbrain-rapfi, not built |  |  |  |  |

Medians of 30 runs, taking turns with the floor; the ratio is the median of the ratios of the runs taken in the same turn.
<!-- end figures -->
<!-- figures inprocess filter=^BM_Op/ extra=MB:File_(MB) -->
| Benchmark | Book | Floor | × floor | Time | Floor's time | File (MB) | Command |
| --- | --- | --- | --- | --- | --- | --- | --- |
| `BM_Op/30000` | max 30000 | read floor | 1.75 × (1.62–1.88) | 3.50 ms | 2.00 ms | 11.8 | `build/bench/opening-bench --benchmark_filter='^BM_Op/30000$'` |

In one process (Google Benchmark), medians of 3 repetitions; the ratio the median of the benchmark's own ratios, its floor run right after each run (quartiles in brackets).
<!-- end figures -->
<!-- figures inprocess filter=^BM_Op/ floor=BM_Floor/30000 -->
| Benchmark | Book | Floor | × floor | Time | Floor's time | Command |
| --- | --- | --- | --- | --- | --- | --- |
| `BM_Op/30000` | max 30000 | `BM_Floor/30000` | 1.75 × | 3.50 ms | 2.00 ms | `build/bench/opening-bench --benchmark_filter='^BM_Op/30000$'` |

In one process (Google Benchmark), medians of 3 repetitions; the ratio of the two medians of the same run.
<!-- end figures -->
<!-- figures inprocess filter=^BM_Op/ floor=BM_Floor/30000 time=per -->
| Benchmark | Book | Floor | × floor | Time | Floor's time | Command |
| --- | --- | --- | --- | --- | --- | --- |
| `BM_Op/30000` | max 30000 | `BM_Floor/30000` | 0.06 × | 0.12 ms | 2.00 ms | `build/bench/opening-bench --benchmark_filter='^BM_Op/30000$'` |

In one process (Google Benchmark), medians of 3 repetitions; the ratio of the two medians of the same run.
<!-- end figures -->
<!-- figures inprocess filter=^BM_Op/ floor=BM_Twin/30000 time=per -->
| Benchmark | Book | Floor | × floor | Time | Floor's time | Command |
| --- | --- | --- | --- | --- | --- | --- |
| `BM_Op/30000` | max 30000 | `BM_Twin/30000` | 0.29 × | 0.12 ms | 0.40 ms | `build/bench/opening-bench --benchmark_filter='^BM_Op/30000$'` |

In one process (Google Benchmark), medians of 3 repetitions; the ratio of the two medians of the same run.
<!-- end figures -->
<!-- figures inprocess filter=^BM_Tiny floor=BM_Floor/30000 -->
| Benchmark | Book | Floor | × floor | Time | Floor's time | Command |
| --- | --- | --- | --- | --- | --- | --- |
| `BM_Tiny` |  | `BM_Floor/30000` | 0.000035 × | 70 ns | 2.00 ms | `build/bench/opening-bench --benchmark_filter='^BM_Tiny$'` |

In one process (Google Benchmark), medians of 3 repetitions; the ratio of the two medians of the same run.
<!-- end figures -->
<!-- figures per part "count | max" "floor a" 2 "Per thing" -->
Per thing: **2.31 ms** ((7.12 ms − 2.50 ms) / 2, "count | max" and "floor a" above).
<!-- end figures -->
<!-- figures share part "count | max" "floor a" "slow one" "floor a" "Its share" -->
Its share: **0.38 %** ((7.12 ms − 2.50 ms) / (1.23 s − 2.50 ms), "count | max" and "floor a" against "slow one" and "floor a" above).
<!-- end figures -->
Prose after.
MD
diff -u expected.md written.md || fail "the page written differs from the expected one"
echo "ok: the blocks written from the rows, the prose kept"

python3 "$writer" r written.md --check || fail "--check refused the page just written"
sed 's/2\.49 × (2\.40–2\.60)/2.50 × (2.40–2.60)/' written.md >changed.md
status=0
python3 "$writer" r changed.md --check 2>err.txt || status=$?
[ "$status" = 1 ] || fail "--check of a changed figure ended with $status, not 1"
grep -qF 'changed.md:19:' err.txt || fail "--check did not name line 19: $(cat err.txt)"
echo "ok: --check passes the page written and names the line of a changed figure"

rm r/part.tsv
cp page.md missing.md
status=0
python3 "$writer" r missing.md 2>err.txt || status=$?
[ "$status" != 0 ] || fail "a block without its rows was written"
grep -qF 'part.tsv is not in the results' err.txt || fail "the error is '$(cat err.txt)'"
cmp -s page.md missing.md || fail "a failed run changed the page"
echo "ok: a block without its rows is an error and the page stays as it was"

# A sentence over a row not remade says why; over a row the run does not have, it is an error.
printf 'floor\twhat\truns\tmedian_ms\tfastest_ms\tx_floor\tx_floor_q1\tx_floor_q3\tfloor_median_ms\tpeak_mb\tcommand\n' >r/part.tsv
printf 'floor a\tfloor a\t30\t2.5000\t2.0000\t1.0000\t1.0000\t1.0000\t2.5000\t13.5\tx\n' >>r/part.tsv
printf 'floor a\tcount | max\t30\t7.1234\t6.0000\t2.4912\t2.4000\t2.6000\t2.5000\t17.6\tx\n' >>r/part.tsv
printf 'slow one\tslow one\t0\t\t\t\t\t\t\t\tnot remade: needs the real engine\n' >>r/part.tsv
while IFS= read -r case; do
    block=${case% => *}
    outcome=${case#* => }
    printf '<!-- figures %s -->\n<!-- end figures -->\n' "$block" >sentence.md
    status=0
    python3 "$writer" r sentence.md 2>err.txt || status=$?
    case $outcome in
    error:*)
        [ "$status" != 0 ] || fail "$block was written"
        grep -qF "${outcome#error:}" err.txt || fail "$block: the error is '$(cat err.txt)'" ;;
    *)
        [ "$status" = 0 ] || fail "$block: $(cat err.txt)"
        sed -n 2p sentence.md | grep -qxF "$outcome" || fail "$block wrote '$(sed -n 2p sentence.md)'" ;;
    esac
done <<'CASES'
share part "count | max" "floor a" "slow one" "floor a" "Its share" => Its share: not remade: needs the real engine.
per part "slow one" "floor a" 2 "Per thing" => Per thing: not remade: needs the real engine.
per part "count | max" "gone" 2 "Per thing" => error:gone is not in part.tsv
share part "gone" "floor a" "slow one" "floor a" "Its share" => error:gone is not in part.tsv
CASES
echo "ok: a sentence over a row not remade says why, over a row not in the run is an error"
