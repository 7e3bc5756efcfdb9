#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shipped Slurm scripts on a real Slurm: a single-node cluster of the test's own runs
# analyse.sbatch as an array of 4 and join.sbatch after it, then grow.sbatch as an array of 4 for
# each of two plies and join.sbatch --grow after them, and the rows each join prints, the book it
# writes and the results are compared byte for byte with one run on one machine.
#   slurm_test.sh OPENING_BOOK FAKE_ENGINE BOOK_GENERATOR CONTRIB_SLURM
# The cluster (munged, slurmctld, slurmd) runs in network and process namespaces of its own: its
# ports are on a loopback no other cluster and no second run of this test sees, its key, socket,
# state and spool are in a temporary folder, and whatever is left when the test ends, by any path,
# is killed with the namespace. Exit 77 (skipped) with the reason when it cannot run.
set -euo pipefail

skip() {
    echo "skipped: $*"
    exit 77
}

if [ "${1:-}" != --inside ]; then
    if [ $# -ne 4 ]; then
        echo "usage: $0 OPENING_BOOK FAKE_ENGINE BOOK_GENERATOR CONTRIB_SLURM" >&2
        exit 2
    fi
    if [ "$(id -u)" != 0 ]; then
        skip "a cluster of its own needs root (slurmd starts each job as its user)"
    fi
    for program in munged slurmctld slurmd sbatch scontrol sinfo unshare ip; do
        if ! command -v "$program" >/dev/null; then
            skip "no $program (scripts/setup.sh --tests installs munge, slurm-wlm and iproute2)"
        fi
    done
    if ! unshare --net --pid --mount --fork --mount-proc true 2>/dev/null; then
        skip "no network and process namespaces here (unshare --net --pid failed)"
    fi
    work=$(mktemp -d)
    trap 'rm -rf -- "$work"' EXIT
    # In the background, so that a signal to the test is handled at once: SIGKILL to unshare
    # takes the namespace's first process with it (--kill-child), and the kernel the rest.
    unshare --net --pid --mount --fork --mount-proc --kill-child bash "$0" --inside "$work" "$@" &
    inside=$!
    trap 'kill -KILL "$inside" 2>/dev/null' INT TERM HUP
    status=0
    wait "$inside" || status=$?
    exit "$status"
fi

# Inside the namespaces, as their first process.
work=$2
tool=$3
fake=$4
generator=$5
contrib=$6
cd "$work"
chmod 755 "$work"  # munged wants every folder above its socket open to all

logs() {
    for file in "$work"/log/* "$work"/cluster/slurm-*; do
        if [ -s "$file" ]; then
            echo "--- ${file#"$work"/}"
            tail -n 30 "$file"
        fi
    done
}
fail() {
    echo "FAIL: $*"
    logs
    exit 1
}

daemons=()
stop() {
    # The daemons first, so that they end as they would on a cluster; what the jobs left is
    # killed by the kernel when this, the namespace's first process, exits.
    for pid in "${daemons[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${daemons[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    done
}
trap stop EXIT

# The programs as a user has them: on the PATH, which the jobs inherit.
mkdir bin log config
ln -s "$tool" bin/opening-book
ln -s "$fake" bin/fake-engine
export PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" LC_ALL=C
unset OPENING_ENGINE

# The daemons look up the address they listen on for IPv4 hosts that have an address of their
# own (AI_ADDRCONFIG), and 127.0.0.1 alone does not count: a second loopback address does.
ip link set lo up
ip address add 127.0.0.2/8 dev lo

mkdir -m 755 munge
mkdir -m 700 munge/private
head -c 1024 /dev/urandom >munge/private/munge.key
chmod 400 munge/private/munge.key
munged --foreground --socket="$work/munge/socket" --key-file="$work/munge/private/munge.key" \
    --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/private/seed" \
    --log-file="$work/log/munged.log" >"$work/log/munged.out" 2>&1 &
daemons+=($!)
until [ -S munge/socket ]; do
    [ "$SECONDS" -lt 10 ] || fail "munged did not make its socket within 10 s"
    sleep 0.1
done

host=$(uname -n)
host=${host%%.*}
mkdir state spool
cat >slurm.conf <<EOF
ClusterName=openingtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=6817
SlurmdPort=6818
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=node1 NodeAddr=127.0.0.1 NodeHostname=$host CPUs=4 RealMemory=1000 State=UNKNOWN
PartitionName=test Nodes=node1 Default=YES MaxTime=10 State=UP
EOF
export SLURM_CONF="$work/slurm.conf"
slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" -N node1 >"$work/log/slurmd.out" 2>&1 &
daemons+=($!)
# A client waits for a controller that does not answer: each look has a limit of its own.
node() { timeout 10 sinfo -h -n node1 -o %T 2>/dev/null || true; }
until [ "$(node)" = idle ]; do
    [ "$SECONDS" -lt 60 ] || fail "the node did not come up idle within 60 s: $(node)"
    sleep 0.1
done

# A book with transpositions, images under the board's symmetries, a five, and a random part.
mkdir one cluster
"$generator" --shape random --seed 7 300 random.lib
{
    printf '%s\n' "h8:50 i9:55 j10:60 g7:40" "j10:58 i9:55 h8:52 g7:44" "h8:50 g9:48 f10:52" \
        "h8:50 h9:50" "h8 a1 i8 a2 j8 a3 k8 a4 l8 a5"
    opening-book dump random.lib
} >book.txt
opening-book import book.txt one/Opening.lib 2>/dev/null
cp one/Opening.lib cluster/Opening.lib
cp one/Opening.lib unscored.lib

# The engine's command has a blank in a quoted word and the results folder one in its name: both
# must reach opening-book as they were given.
options=(--engine "fake-engine 'log=$work/one/engine asked'" --nodes 20000 --symmetric --write)
(cd one && opening-book analyse "${options[@]}" --results results Opening.lib >rows 2>err) ||
    fail "the run on one machine failed: $(cat one/err)"

cd cluster
options[1]="fake-engine 'log=$work/cluster/engine asked'"
array=$(sbatch --parsable --array=1-4 "$contrib/analyse.sbatch" Opening.lib "shard results" \
    "${options[@]}")
array=${array%%;*}
join=$(sbatch --parsable --dependency="afterok:$array" "$contrib/join.sbatch" Opening.lib \
    "shard results" "${options[@]}")
join=${join%%;*}

state() { timeout 10 scontrol show job -o "$1" 2>/dev/null || true; }
# Waits for a job that depends on others to complete.
waitfor() {
    local submitted=$SECONDS job
    while true; do
        job=$(state "$1")
        case $job in
        *JobState=COMPLETED*) break ;;
        *Reason=DependencyNeverSatisfied*) fail "a job before $1 failed, so it can never start" ;;
        *JobState=PENDING* | *JobState=CONFIGURING* | *JobState=RUNNING* | *JobState=COMPLETING*) ;;
        *) fail "job $1 ended so: ${job:-no such job}" ;;
        esac
        [ $((SECONDS - submitted)) -lt 120 ] || fail "job $1 did not end within 120 s: $job"
        sleep 0.1
    done
}
waitfor "$join"

tasks=$(state "$array")
[ "$(grep -c 'JobState=COMPLETED .*ExitCode=0:0' <<<"$tasks")" = 4 ] ||
    fail "not 4 tasks that completed with 0: $tasks"
for k in 1 2 3 4; do
    grep -q "shard $k/4: " "slurm-${array}_$k.out" || fail "task $k did not run shard $k/4"
    # One CPU a task, so one engine: the --jobs the script gives from Slurm's allocation.
    grep -qw "with 1 engine" "slurm-${array}_$k.out" || fail "task $k did not run one engine"
done

cmp ../one/rows "slurm-$join.out" || fail "the join's rows are not those of one machine"
evaluated=$(sed -n 's/^opening-book: \([0-9]*\) positions evaluated .*/\1/p' ../one/err)
grep -q "^opening-book: 0 positions evaluated; $evaluated from " "slurm-$join.err" ||
    fail "the join evaluated positions itself or missed rows: $(cat "slurm-$join.err")"
cmp ../one/Opening.lib Opening.lib || fail "the book the join wrote is not the one machine's"
kept=(Opening.lib.kept-*)
[ ${#kept[@]} = 1 ] || fail "the book was written ${#kept[@]} times (shards must not write it)"
cmp ../unscored.lib "${kept[0]}" || fail "the kept copy is not the book as it was"
cmp <(sort ../one/results) <(sort "shard results/joined") ||
    fail "the joined results are not the one machine's"
cmp <(cat "shard results"/shard-[1-4]) "shard results/joined" || fail "joined is not the shards' cat"
[ -z "$(sort "engine asked" | uniq -d)" ] || fail "a position was evaluated by two shards"
cmp <(sort ../one/"engine asked") <(sort "engine asked") ||
    fail "the cluster asked the engine about other positions than one machine did"
echo "passed: shards $array (4 tasks) and join $join agree with one machine byte for byte"

# The same book grown two plies deep by the engine's 3 best replies: one array of 4 per ply, each
# starting once the one before is done, then the join with --grow.
cd "$work"
mkdir grow-one grow-cluster
cp unscored.lib grow-one/Opening.lib
cp unscored.lib grow-cluster/Opening.lib
growing=(--engine "fake-engine 'log=$work/grow-one/engine asked'" --nodes 20000 --width 3 --depth 2
    --write)
(cd grow-one && opening-book grow "${growing[@]}" --results results Opening.lib >rows 2>err) ||
    fail "the growth on one machine failed: $(cat grow-one/err)"
cd grow-cluster
growing[1]="fake-engine 'log=$work/grow-cluster/engine asked'"
after=()
arrays=()
for ply in 1 2; do
    array=$(sbatch --parsable "${after[@]}" --array=1-4 "$contrib/grow.sbatch" Opening.lib \
        "grow results" "${growing[@]}")
    array=${array%%;*}
    arrays+=("$array")
    after=(--dependency="afterok:$array")
done
join=$(sbatch --parsable "${after[@]}" "$contrib/join.sbatch" --grow Opening.lib "grow results" \
    "${growing[@]}")
join=${join%%;*}
waitfor "$join"
for array in "${arrays[@]}"; do
    [ "$(state "$array" | grep -c 'JobState=COMPLETED .*ExitCode=0:0')" = 4 ] ||
        fail "not 4 grow tasks of $array that completed with 0: $(state "$array")"
done
grep -q "shard 1/4: ply 1 of 2 is complete when every shard" "slurm-${arrays[0]}_1.out" ||
    fail "task 1 of the first array did not stop at ply 1: $(cat "slurm-${arrays[0]}_1.out")"
cmp ../grow-one/rows "slurm-$join.out" || fail "the grow join's rows are not those of one machine"
evaluated=$(sed -n 's/^opening-book: \([0-9]*\) positions evaluated .*/\1/p' ../grow-one/err)
grep -q "^opening-book: 0 positions evaluated; $evaluated from the results" "slurm-$join.err" ||
    fail "the grow join evaluated positions itself or missed rows: $(cat "slurm-$join.err")"
cmp ../grow-one/Opening.lib Opening.lib || fail "the book the grow join wrote is not the one machine's"
[ -z "$(ls Opening.lib.kept-* 2>/dev/null)" ] || fail "the growth kept a copy of the book"
cmp <(sort ../grow-one/results) <(sort "grow results/joined") ||
    fail "the grown results are not the one machine's"
# The won position each engine's start tries YXNBEST on is no position of the book.
asked() { grep -v ' nbest 1$' "$1" | sort; }
[ -z "$(asked "engine asked" | uniq -d)" ] || fail "a position was grown by two shards"
cmp <(asked ../grow-one/"engine asked") <(asked "engine asked") ||
    fail "the cluster asked the engine about other positions than one machine did"
echo "passed: grow arrays ${arrays[*]} (4 tasks each) and join $join agree with one machine"
