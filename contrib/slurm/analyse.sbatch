#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One shard of an analysis, as a task of a Slurm job array:
#   sbatch --array=1-N contrib/slurm/analyse.sbatch BOOK RESULTS_DIR [OPTION...]
# Task K runs
#   opening-book analyse [--jobs C] OPTION... --shard K/N --results RESULTS_DIR/shard-K -- BOOK
# with its rows to /dev/null (the results file keeps them) and its summary in Slurm's output file.
# C is the CPUs Slurm gave the task (an OPTION --jobs J comes later and wins); --write is left
# out, since join.sbatch writes the book once every shard is done; --shard and --results are
# the task's own. opening-book and the engine are found on the PATH the job inherits; a task
# that is requeued or run again goes on from its results file.
#SBATCH --job-name=opening-analyse
set -euo pipefail
me=analyse.sbatch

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
exec opening-book analyse "${options[@]}" --shard "$task/$count" --results "$results/shard-$task" \
    -- "$book" >/dev/null
