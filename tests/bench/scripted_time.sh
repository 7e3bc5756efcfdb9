#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A command for process-bench --inner that "takes" the times it is given, one per run: it prints
# the next of SECONDS... (kept in COUNTER, a file of its own), as a command timing itself would.
#   scripted_time.sh COUNTER SECONDS...
set -euo pipefail
counter=$1
shift
n=$(cat "$counter" 2>/dev/null || echo 0)
echo $((n + 1)) >"$counter"
times=("$@")
echo "${times[n]}"
