#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One shard of a growth, as a task of a Slurm job array; one array per ply:
#   sbatch --array=1-N contrib/slurm/grow.sbatch BOOK RESULTS_DIR [OPTION...]
# Task K runs
#   opening-book grow [--jobs C] OPTION... --shard K/N --results RESULTS_DIR/shard-K
#       --known OTHERS -- BOOK
# where OTHERS is the other shards' files (RESULTS_DIR/shard-J) joined with cat into a temporary
# file of the task's own. grow evaluates the task's share of the first ply the shards' files do
# not yet complete (a ply's positions are the replies of the ply before, so each ply waits for
# the array before it), and its summary goes to Slurm's output file. So the next array is
# submitted to start once this one is done, and join.sbatch --grow after the last:
#   a=$(sbatch --parsable --array=1-N grow.sbatch BOOK RESULTS_DIR OPTION...)
#   a=$(sbatch --parsable --dependency=afterok:$a --array=1-N grow.sbatch BOOK RESULTS_DIR ...)
#   sbatch --dependency=afterok:$a join.sbatch --grow BOOK RESULTS_DIR OPTION...
# one grow.sbatch for each of the --depth D plies. C is the CPUs Slurm gave the task (an OPTION
# --jobs J comes later and wins); --write is left out, since join.sbatch writes the book once;
# --shard, --results and --known are the task's own. opening-book and the engine are found on the
# PATH the job inherits; a task that is requeued or run again goes on from its results file.
#SBATCH --job-name=opening-grow
set -euo pipefail
me=grow.sbatch

if [ $# -lt 2 ]; then
    echo "usage: sbatch --array=1-N $me BOOK RESULTS_DIR [OPTION...]" >&2
    exit 2
fi
book=$1
results=$2
shift 2

# Shard K of N needs K to run from 1 to N: N tasks numbered from 1 up to N are 1-N.
if [ "${SLURM_ARRAY_TASK_MIN:-}" != 1 ] ||
    [ "${SLURM_ARRAY_TASK_MAX:-}" != "${SLURM_ARRAY_TASK_COUNT:-}" ]; then
    echo "$me: run it as a job array numbered from 1: sbatch --array=1-N $me BOOK RESULTS_DIR [OPTION...]" >&2
    exit 2
fi
task=$SLURM_ARRAY_TASK_ID
count=$SLURM_ARRAY_TASK_COUNT

options=()
if [ -n "${SLURM_CPUS_ON_NODE:-}" ]; then
    options+=(--jobs "$SLURM_CPUS_ON_NODE")
fi
for option in "$@"; do
    if [ "$option" != --write ]; then
        options+=("$option")
    fi
done

mkdir -p -- "$results"
# The other shards' rows, as they are now: those of the plies before are whole (their arrays are
# done); a shard of this array still at work adds rows grow does not need.
others=$(mktemp "${TMPDIR:-/tmp}/opening-grow-known.XXXXXX")
trap 'rm -f -- "$others"' EXIT
for file in "$results"/shard-*; do
    if [[ ${file##*/} =~ ^shard-[1-9][0-9]*$ ]] && [ "${file##*/}" != "shard-$task" ]; then
        cat -- "$file" >>"$others"
    fi
done
opening-book grow "${options[@]}" --shard "$task/$count" --results "$results/shard-$task" \
    --known "$others" -- "$book" >/dev/null
