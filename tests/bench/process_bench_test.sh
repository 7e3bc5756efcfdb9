#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# process-bench's ratio to the floor is taken run by run (the two ran in the same turn) and its
# median and quartiles are those of these ratios, not the ratio of the medians; each group has its
# own floor; --record writes the rows scripts/figures.sh reads, one header however often it appends.
# The times are the ones the commands print (--inner), so nothing here depends on the machine.
# Usage: process_bench_test.sh PROCESS-BENCH
set -euo pipefail
bench=$1
script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/scripted_time.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/rows.tsv" ] && cat "$work/rows.tsv"; exit 1; }

# Floor 1, 1, 10 ms; the command 1, 10, 10 ms: the ratios run by run are 1, 10 and 1 (median 1,
# quartiles 1 and 5.5), while the ratio of the medians would be 10. The second group's floor is
# its own first command: 2, 4, 8 ms against 4, 4, 4 ms, ratios 0.5, 1, 2.
"$bench" --inner --warmup 0 --runs 3 --record "$work/rows.tsv" \
    "floor=/bin/bash $script $work/a 0.001 0.001 0.010" \
    "same turn=/bin/bash $script $work/b 0.001 0.010 0.010" \
    -- "second floor=/bin/bash $script $work/c 0.002 0.004 0.008" \
    "against it=/bin/bash $script $work/d 0.004 0.004 0.004" >"$work/out.txt" ||
    fail "process-bench failed: $(cat "$work/out.txt")"
row() { awk -F'\t' -v what="$1" '$2 == what' "$work/rows.tsv"; }
field() { row "$1" | cut -f "$2"; }
[ "$(head -n 1 "$work/rows.tsv")" = "$(printf 'floor\twhat\truns\tmedian_ms\tfastest_ms\tx_floor\tx_floor_q1\tx_floor_q3\tfloor_median_ms\tpeak_mb\tcommand')" ] ||
    fail "the header is '$(head -n 1 "$work/rows.tsv")'"
check() {  # check WHAT COLUMN EXPECTED MEANING
    [ "$(field "$1" "$2")" = "$3" ] || fail "$1: $4 is '$(field "$1" "$2")', not $3"
}
check "same turn" 1 floor "the floor"
check "same turn" 3 3 "the runs"
check "same turn" 4 10.0000 "the median"
check "same turn" 5 1.0000 "the fastest run"
check "same turn" 6 1.0000 "the paired median ratio"
check "same turn" 7 1.0000 "the first quartile"
check "same turn" 8 5.5000 "the third quartile"
check "same turn" 9 1.0000 "the floor's median"
check "floor" 6 1.0000 "the floor's own ratio"
check "against it" 1 "second floor" "the second group's floor"
check "against it" 6 1.0000 "the paired median ratio"
check "against it" 7 0.7500 "the first quartile"
check "against it" 8 1.5000 "the third quartile"
check "against it" 9 4.0000 "the floor's median"
check "against it" 11 "/bin/bash $script $work/d 0.004 0.004 0.004" "the command"
grep -q '^same turn .* 1\.00 x floor .*(1\.00-5\.50)' "$work/out.txt" ||
    fail "the printed line is '$(grep '^same turn' "$work/out.txt")'"
echo "ok: ratios run by run, their median and quartiles, a floor per group"

# Appending: one header, the rows after it; redirections written as a shell would.
rm -f "$work"/[abcd]
"$bench" --warmup 0 --runs 1 --record "$work/rows.tsv" "echo=/bin/echo hi >$work/hi.txt" >/dev/null ||
    fail "the second run failed"
[ "$(grep -c $'^floor\twhat' "$work/rows.tsv")" = 1 ] || fail "the header was written twice"
check "echo" 11 "/bin/echo hi >$work/hi.txt" "the command with its output"
[ "$(wc -l <"$work/rows.tsv")" = 6 ] || fail "$(wc -l <"$work/rows.tsv") lines, not 6"
echo "ok: --record appends under one header"
