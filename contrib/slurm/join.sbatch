#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The last step of an analysis run as a Slurm job array (analyse.sbatch), or of a growth run as one
# array per ply (grow.sbatch, with --grow): once every shard is done,
#   sbatch --dependency=afterok:JOB contrib/slurm/join.sbatch [--grow] BOOK RESULTS_DIR [OPTION...]
# joins the shards' results files (RESULTS_DIR/shard-K) into RESULTS_DIR/joined with cat and runs
#   opening-book analyse [--jobs C] OPTION... --results RESULTS_DIR/joined -- BOOK
# (grow with --grow) which finds every position there and prints the rows one
# "opening-book analyse OPTION... BOOK" (grow) prints (into slurm-JOB.out; its summary goes to
# slurm-JOB.err), writing the book when --write is among the OPTIONs. Positions no shard's file
# holds (a file deleted, a ply no array grew) are evaluated by this run. A BOOK named --grow is
# given as ./--grow. It runs outside Slurm as well: bash join.sbatch [--grow] BOOK RESULTS_DIR
# [OPTION...].
#SBATCH --job-name=opening-join
#SBATCH --error=slurm-%j.err
set -euo pipefail
me=join.sbatch

command=analyse
if [ "${1:-}" = --grow ]; then
    command=grow
    shift
fi
if [ $# -lt 2 ]; then
    echo "usage: sbatch --dependency=afterok:JOB $me [--grow] BOOK RESULTS_DIR [OPTION...]" >&2
    exit 2
fi
book=$1
results=$2
shift 2

shards=()
for file in "$results"/shard-*; do
    if [[ ${file##*/} =~ ^shard-[1-9][0-9]*$ ]]; then
        shards+=("$file")
    fi
done
if [ ${#shards[@]} -eq 0 ]; then
    echo "$me: no shard's results in $results (files shard-1, shard-2, ... as $command.sbatch writes them)" >&2
    exit 1
fi

# Made beside the joined file and renamed over it: a run still reading the old one keeps it whole.
joining=$(mktemp "$results/.joined.XXXXXX")
trap 'rm -f -- "$joining"' EXIT
cat -- "${shards[@]}" >"$joining"
mv -f -- "$joining" "$results/joined"

options=()
if [ -n "${SLURM_CPUS_ON_NODE:-}" ]; then
    options+=(--jobs "$SLURM_CPUS_ON_NODE")
fi
exec opening-book "$command" "${options[@]}" "$@" --results "$results/joined" -- "$book"
