#!/usr/bin/env bash
# Start-up of the real editor under Xvfb with the largest book the tables allow, and its memory:
#   bench/startup.sh [BUILD-FOLDER]
# For an empty book and for a 30 000-node book of the deepest lines it prints, over 10 starts,
# the median time from process start to the node-count box on screen (the book read and drawn),
# from the box's OK to the window on screen, and the editor's peak resident memory (VmHWM).
set -euo pipefail
build=${1:-build}
editor=$(realpath "$build/ui/opening-editor")
generator=$(realpath "$build/tools/book-generator")
work=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
for n in $(seq 170 220); do
    [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] && { display=$n; break; }
done
Xvfb ":$display" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS=disabled:
unset QT_QPA_PLATFORM

now() { date +%s.%N; }
# Waits for a visible window whose name matches, polling every 2 ms; prints its id.
await() {
    local id=""
    for _ in $(seq 5000); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.002
    done
    echo "timed out waiting for $1" >&2
    exit 1
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure() {  # measure LABEL
    local box=() shown=() hwm=()
    for _ in $(seq 10); do
        local t0 t1 t2 pid b
        t0=$(now)
        "$editor" >/dev/null 2>&1 &
        pid=$!
        b=$(await '^澜枰定式编辑器$')
        t1=$(now)
        xdotool key --window "$b" Return 2>/dev/null || true
        t1b=$(now)
        await 'v1\.0' >/dev/null
        t2=$(now)
        hwm+=("$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")")
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        box+=("$(echo "$t1 - $t0" | bc)")
        shown+=("$(echo "$t2 - $t1b" | bc)")
    done
    printf '%-28s start to count box %6.3f s   OK to window %6.3f s   peak memory %6.1f MB\n' "$1" \
        "$(printf '%s\n' "${box[@]}" | median)" "$(printf '%s\n' "${shown[@]}" | median)" \
        "$(echo "$(printf '%s\n' "${hwm[@]}" | median) / 1024" | bc -l)"
}

cd "$work"
: > Opening.lib
measure "empty book"
"$generator" --shape deep 30000 Opening.lib
measure "30000 nodes, $(( $(stat -c %s Opening.lib) / 1024 )) KB"
