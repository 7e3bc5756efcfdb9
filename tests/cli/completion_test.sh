#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# opening-book's bash completion, sourced into bash: what it offers after a word as bash splits
# the line (commands, each command's options, --format's values, engines, files where a file
# goes, nothing where MOVES goes), the same options and formats as the tool's own --help for
# every command, and Tab pressed in a real interactive bash (through a terminal) completing a
# command, an option and a value.
# Usage: completion_test.sh COMPLETION-SCRIPT OPENING-BOOK
set -euo pipefail
script=$1
tool=$2
export LC_ALL=C.UTF-8
command -v python3 >/dev/null || { echo "missing python3 (scripts/setup.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work"
touch Opening.lib friend.lib notes.txt
mkdir books engines
printf '#!/bin/sh\n' >engines/pbrain-test
chmod +x engines/pbrain-test

# shellcheck source=/dev/null
source "$script"

# What the completion offers for the words given (the last one being completed), sorted, on one
# line.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _opening_book
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

check() {
    local expected=$1
    shift
    local got
    got=$(offered "$@")
    [ "$got" = "$expected" ] || fail "after '$*': '$got', not '$expected'"
}

commands="analyse check count diff dump eval export find forbidden grow help import merge positions"
commands+=" rule salvage stats"
check "--help --version $commands" opening-book ""
check "import" opening-book im
check "dump" opening-book du
check "positions" opening-book help po
check "--add --depth --force --format --help --into --prefer --score" opening-book import --
check "--force --format" opening-book import --fo
check "psq renlib sgf text" opening-book import --format ""
check "renlib sgf text" opening-book export --format ""
check "renlib" opening-book export --format r
check "renlib sgf text" opening-book export --format = ""
check "sgf" opening-book import --format = s
check "" opening-book import --score ""
check "book source" opening-book import --add --prefer ""
check "friend.lib" opening-book import --add a.psq --into fr
check "" opening-book analyse --write --only-default --default ""
check "freestyle renju standard" opening-book analyse --rule ""
check "renju" opening-book check --rule = r
check "Opening.lib" opening-book check --rule renju Op
check "" opening-book eval ""
check "" opening-book forbidden ""
check "" opening-book find ""
check "Opening.lib" opening-book find "h8 i9" Op
check "Opening.lib" opening-book dump Op
check "renju" opening-book rule re
check "standard" opening-book rule st
check "Opening.lib" opening-book rule renju Op
check "friend.lib" opening-book import --format renlib fr
check "friend.lib" opening-book merge out.lib Opening.lib fr
check "notes.txt" opening-book analyse --results no
check "notes.txt" opening-book grow --known no
check "black white" opening-book grow --side ""
check "renju" opening-book grow --rule r
check "Opening.lib" opening-book grow --side black --rule renju --from "h8 i9" Op
check "--symmetric" opening-book find "h8 i9" --s
check "Opening.lib" opening-book dump -- Op
check "" opening-book dump -- --he
PATH=$work/engines:$PATH check "pbrain-test" opening-book eval --engine pbrain-t
echo "ok: commands, options, formats, engines and files offered where they go"

# Every command's options and formats as its usage names them.
for command in $(LC_ALL=C "$tool" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p'); do
    synopsis=$(LC_ALL=C "$tool" "$command" --help | head -n 1)
    expected=$( (grep -o -- '--[a-z][a-z-]*' <<<"$synopsis"; echo --help) | LC_ALL=C sort -u | tr '\n' ' ' |
        sed 's/ $//')
    check "$expected" opening-book "$command" --
    formats=$(sed -n 's/.*--format \([a-z|]*\).*/\1/p' <<<"$synopsis" | tr '|' '\n' | LC_ALL=C sort |
        tr '\n' ' ' | sed 's/ $//')
    [ -z "$formats" ] || check "$formats" opening-book "$command" --format ""
done
echo "ok: every command's options and formats are those of its --help"

# Tab in an interactive bash, as a user presses it: the line as readline leaves it.
typed() {
    python3 - "$script" "$1" <<'PYTHON'
import os, pty, select, sys, time
script, line = sys.argv[1], sys.argv[2]
pid, fd = pty.fork()
if pid == 0:
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
def settle(seconds=0.3):
    end = time.time() + seconds
    while time.time() < end:
        if select.select([fd], [], [], 0.05)[0]:
            try:
                os.read(fd, 4096)
            except OSError:
                break
settle()
os.write(fd, ("source '%s'; bind -x '\"\\C-t\": printf %%s \"$READLINE_LINE\" > line.txt'\n"
              % script).encode())
settle()
os.write(fd, line.encode() + b"\t")
settle()
os.write(fd, b"\x14")
settle()
os.write(fd, b"\x03exit\n")
settle()
os.close(fd)
os.kill(pid, 9)
os.waitpid(pid, 0)
PYTHON
    cat line.txt
    rm -f line.txt
}
for pair in "opening-book im|opening-book import " \
    "opening-book export --format=r|opening-book export --format=renlib " \
    "opening-book import --ad|opening-book import --add " \
    "opening-book check Op|opening-book check Opening.lib "; do
    line=${pair%%|*}
    expected=${pair#*|}
    got=$(typed "$line")
    [ "$got" = "$expected" ] || fail "Tab after '$line' gave '$got', not '$expected'"
done
echo "ok: Tab in an interactive bash completes a command, an option, a value and a file"
echo "completion test passed"
