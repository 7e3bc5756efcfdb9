#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Slurm scripts' own rules, run as Slurm runs a task (its variables set for shard K of N), on
# any machine: what they refuse, which options win, and names that look like options.
#   scripts_test.sh OPENING_BOOK FAKE_ENGINE CONTRIB_SLURM
set -euo pipefail
tool=$1
fake=$2
contrib=$3
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
mkdir bin config
ln -s "$tool" bin/opening-book
ln -s "$fake" bin/fake-engine
export PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" LC_ALL=C
unset OPENING_ENGINE SLURM_ARRAY_TASK_ID SLURM_ARRAY_TASK_COUNT SLURM_ARRAY_TASK_MIN \
    SLURM_ARRAY_TASK_MAX SLURM_CPUS_ON_NODE

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A book named like an option, with a blank.
book="-my book.lib"
printf '%s\n' "h8:50 i9:55 j10:60 g7:40" "j10:58 i9:55 h8:52 g7:44" "h8:50 g9:48 f10:52" \
    "h8:50 h9:50" | opening-book import - -- "$book" 2>/dev/null
cp -- "$book" one.lib
cp -- "$book" unscored.lib
opening-book analyse --engine fake-engine --write one.lib >one.rows 2>/dev/null

# Refusals: exit status, words on standard error, and nothing made.
#   the task's ID, COUNT, MIN and MAX | script | arguments (1: BOOK, 2: BOOK RESULTS_DIR) | status
#   | words
# (the arrays 0,2-4 and 1-7:2 have 4 tasks, but not 1 to 4)
again="run it as a job array numbered from 1"
cases=(
    "|analyse|2|2|$again"
    "0 4 0 4|analyse|2|2|$again"
    "3 4 1 7|analyse|2|2|$again"
    "1 2 1 2|analyse|1|2|usage: sbatch --array=1-N analyse.sbatch BOOK RESULTS_DIR [OPTION...]"
    "|join|1|2|usage: sbatch --dependency=afterok:JOB join.sbatch [--grow] BOOK RESULTS_DIR [OPTION...]"
    "|join|2|1|join.sbatch: no shard's results in results (files shard-1, shard-2, ..."
    "|grow|2|2|$again"
    "1 2 1 2|grow|1|2|usage: sbatch --array=1-N grow.sbatch BOOK RESULTS_DIR [OPTION...]"
)
for c in "${cases[@]}"; do
    IFS='|' read -r vars script count status words <<<"$c"
    read -r -a task <<<"$vars"
    env=()
    if [ ${#task[@]} = 4 ]; then
        env=("SLURM_ARRAY_TASK_ID=${task[0]}" "SLURM_ARRAY_TASK_COUNT=${task[1]}"
            "SLURM_ARRAY_TASK_MIN=${task[2]}" "SLURM_ARRAY_TASK_MAX=${task[3]}")
    fi
    argv=("$book")
    if [ "$count" = 2 ]; then
        argv+=(results --engine fake-engine)
    fi
    got=0
    env "${env[@]}" bash "$contrib/$script.sbatch" "${argv[@]}" >out 2>err || got=$?
    [ "$got" = "$status" ] || fail "$script ($vars, $count arguments): exit $got, not $status"
    grep -qF -- "$words" err || fail "$script ($vars, $count arguments) said: $(cat err)"
    [ ! -e results ] || fail "$script ($vars, $count arguments) made a results folder"
    rm -rf results
done

# Shards 1 to 3 as tasks with 2 CPUs: --write among the options is left to the join, --shard and
# --results give way to the task's own, and the options' --jobs 1 to the 2 CPUs Slurm gave.
for k in 1 2 3; do
    SLURM_ARRAY_TASK_ID=$k SLURM_ARRAY_TASK_COUNT=3 SLURM_ARRAY_TASK_MIN=1 \
        SLURM_ARRAY_TASK_MAX=3 SLURM_CPUS_ON_NODE=2 \
        bash "$contrib/analyse.sbatch" "$book" "shard results" --engine fake-engine --write \
        --shard 1/1 --results elsewhere --jobs 1 >out 2>err || fail "shard $k: $(cat err)"
    [ ! -s out ] || fail "shard $k printed rows: $(head -n 2 out)"
    grep -q "shard $k/3: 3 positions of 9" err || fail "shard $k did not run its shard: $(cat err)"
    grep -qw "with 1 engine" err || fail "shard $k did not take the options' --jobs 1: $(cat err)"
    [ "$(wc -l <"shard results/shard-$k")" = 3 ] || fail "shard $k's results file"
done
[ ! -e elsewhere ] || fail "a shard used the options' --results"
cmp -- "$book" unscored.lib || fail "a shard wrote the book"

# A file in the results folder that is no shard's is left out of the join.
echo "not a result" >"shard results/shard-notes"
bash "$contrib/join.sbatch" "$book" "shard results" --engine fake-engine --write >rows 2>err ||
    fail "the join: $(cat err)"
cmp one.rows rows || fail "the join's rows are not one run's"
grep -q "0 positions evaluated; 9 from " err || fail "the join evaluated: $(cat err)"
cmp -- one.lib "$book" || fail "the book the join wrote is not one run's"
[ "$(ls -A "shard results")" = "$(printf '%s\n' joined shard-1 shard-2 shard-3 shard-notes)" ] ||
    fail "the results folder holds" $(ls -A "shard results")

# A growth two plies deep on 3 shards, one array per ply: each task's --known is the other
# shards' rows, the options' --shard, --results, --known and --write give way, and the join
# (--grow) prints one run's rows and writes its book.
cp unscored.lib grown.lib
cp unscored.lib grow.lib
grow=(--engine fake-engine --width 2 --depth 2)
opening-book grow "${grow[@]}" --write grown.lib >grown.rows 2>/dev/null
for ply in 1 2; do
    for k in 1 2 3; do
        SLURM_ARRAY_TASK_ID=$k SLURM_ARRAY_TASK_COUNT=3 SLURM_ARRAY_TASK_MIN=1 \
            SLURM_ARRAY_TASK_MAX=3 bash "$contrib/grow.sbatch" grow.lib "grow results" \
            "${grow[@]}" --write --shard 1/1 --results elsewhere --known elsewhere >out 2>err ||
            fail "grow ply $ply shard $k: $(cat err)"
        [ ! -s out ] || fail "grow ply $ply shard $k printed rows: $(head -n 2 out)"
    done
done
# Run one after another, a task finds the ply before complete and does its share of the next.
[ -z "$(cat "grow results"/shard-* | sed 's/  .*//' | sort | uniq -d)" ] ||
    fail "a position was evaluated by two grow shards"
[ ! -e elsewhere ] || fail "a grow shard used the options' --results"
cmp -- grow.lib unscored.lib || fail "a grow shard wrote the book"
bash "$contrib/join.sbatch" --grow grow.lib "grow results" "${grow[@]}" --write >rows 2>err ||
    fail "the grow join: $(cat err)"
cmp grown.rows rows || fail "the grow join's rows are not one run's"
grep -q "0 positions evaluated; 9 from the results" err || fail "the grow join evaluated: $(cat err)"
cmp grown.lib grow.lib || fail "the book the grow join wrote is not one run's"
[ "$(ls -A "grow results")" = "$(printf '%s\n' joined shard-1 shard-2 shard-3)" ] ||
    fail "the grow results folder holds" $(ls -A "grow results")

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "passed"
