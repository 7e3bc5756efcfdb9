#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Rapfi, a free gomoku engine (GPL-3.0, https://github.com/dhbloo/rapfi), and installs it
# where opening-editor and opening-book look for an engine when none is set:
#   $XDG_DATA_HOME/opening-editor/engines/pbrain-rapfi (~/.local/share/opening-editor/engines/...)
#
#   scripts/get-engine.sh                  fetches the source with git at the pinned commit
#   scripts/get-engine.sh --from DIR       builds the source in DIR instead (a folder holding
#                                          Rapfi/CMakeLists.txt, or that folder itself)
#   scripts/get-engine.sh --repository URL fetches from URL instead (a mirror); what it gives
#                                          must still be the pinned commit
#
# The pinned commit is the checksum of what is fetched: a repository that does not give it is
# refused and nothing is built. A folder that is a git checkout must be at that commit too; one
# that is not (a copy of the source) is built as it is, which the script says. The build is the
# engine's single-threaded one with its built-in evaluation, SSE only, so it runs on any x86-64
# machine, answers the same way every time under a node limit and needs no weight file. It needs
# git (to fetch), cmake and a C++17 compiler; CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs.
# An engine already installed is replaced only by one that was built and answered.
set -euo pipefail

pinned=3aedf3a2ab0ab710a9f3d00e57d5287ceb864894
repository=https://github.com/dhbloo/rapfi.git
from=
data=${XDG_DATA_HOME:-}
if [ "${data#/}" = "$data" ]; then
    # Unset, empty or relative: the XDG default, as the programs take it.
    data=$HOME/.local/share
fi
into=$data/opening-editor/engines

usage() {
    if [ "$1" = 0 ]; then
        sed -n '7,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    else
        sed -n '7,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    fi
    exit "$1"
}
fail() {
    echo "get-engine.sh: $*" >&2
    exit 1
}

while [ $# -gt 0 ]; do
    case "$1" in
    --from) [ $# -ge 2 ] || usage 2; from=$2; shift 2 ;;
    --repository) [ $# -ge 2 ] || usage 2; repository=$2; shift 2 ;;
    -h | --help) usage 0 ;;
    *) echo "get-engine.sh: unknown argument: $1" >&2; usage 2 ;;
    esac
done

command -v cmake >/dev/null || fail "cmake is missing (scripts/setup.sh installs it)"
command -v c++ >/dev/null || fail "a C++ compiler is missing (scripts/setup.sh installs g++)"

work=$(mktemp -d "${TMPDIR:-/tmp}/get-engine.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

if [ -n "$from" ]; then
    [ -d "$from" ] || fail "there is no folder $from"
    source=
    for candidate in "$from/Rapfi" "$from/rapfi/Rapfi" "$from"; do
        if [ -f "$candidate/CMakeLists.txt" ] && [ -d "$candidate/search" ]; then
            source=$(cd "$candidate" && pwd)
            break
        fi
    done
    [ -n "$source" ] || fail "$from holds no engine source (no Rapfi/CMakeLists.txt in it)"
    # A checkout of the engine's repository holds Rapfi/ at its top; a copy inside some other
    # repository is a copy.
    top=
    if command -v git >/dev/null; then
        top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null) || top=
    fi
    if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$source/.." && pwd -P)" ]; then
        head=$(git -C "$top" rev-parse HEAD 2>/dev/null) || head="no commit"
        [ "$head" = "$pinned" ] ||
            fail "$top is a git checkout at $head, not the pinned commit $pinned; nothing was built"
        echo "Building the engine from $source (commit $pinned)"
    else
        echo "Building the engine from $source (a copy, not a git checkout: its commit is not checked)"
    fi
else
    command -v git >/dev/null ||
        fail "git is missing (apt-get install git), or build from a folder with --from DIR"
    echo "Fetching the engine's source (commit $pinned) from $repository"
    clone=$work/rapfi
    git init --quiet "$clone"
    # Only the pinned commit when the server gives a commit by its id, else the whole history.
    if ! git -C "$clone" fetch --quiet --depth 1 -- "$repository" "$pinned" 2>/dev/null; then
        git -C "$clone" fetch --quiet -- "$repository" '+refs/heads/*:refs/remotes/origin/*' \
            '+refs/tags/*:refs/tags/*' ||
            fail "could not fetch from $repository (offline? build from a folder with --from DIR)"
    fi
    git -C "$clone" cat-file -e "$pinned^{commit}" 2>/dev/null ||
        fail "$repository does not hold the pinned commit $pinned; nothing was built"
    git -C "$clone" -c advice.detachedHead=false checkout --quiet "$pinned"
    head=$(git -C "$clone" rev-parse HEAD)
    [ "$head" = "$pinned" ] ||
        fail "the clone is at $head, not the pinned commit $pinned; nothing was built"
    # Submodules the build reads (those under Rapfi/; the commit pins theirs), none other: the
    # build needs no network weights.
    if [ -f "$clone/.gitmodules" ]; then
        mapfile -t modules < <(git -C "$clone" config -f .gitmodules --get-regexp '\.path$' |
            awk '$2 ~ /^Rapfi\// { print $2 }')
        if [ ${#modules[@]} -gt 0 ]; then
            git -C "$clone" submodule --quiet update --init --recursive -- "${modules[@]}" ||
                fail "could not fetch the engine's submodules ${modules[*]}"
        fi
    fi
    source=$clone/Rapfi
    [ -f "$source/CMakeLists.txt" ] || fail "the commit $pinned holds no Rapfi/CMakeLists.txt"
fi

echo "Building (a minute or two)"
log=$work/build.log
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if ! cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
        -DNO_MULTI_THREADING=ON -DNO_COMMAND_MODULES=ON \
        -DUSE_SSE=ON -DUSE_AVX2=OFF -DUSE_AVX512=OFF -DUSE_BMI2=OFF -DUSE_VNNI=OFF >"$log" 2>&1 ||
    ! cmake --build "$work/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >>"$log" 2>&1; then
    kept=$(mktemp "${TMPDIR:-/tmp}/get-engine-build.XXXXXX.log")
    cp -- "$log" "$kept"
    tail -n 20 -- "$log" >&2
    fail "the build failed; its log is $kept"
fi
binary=$(find "$work/build" -maxdepth 2 -type f -perm -u+x -name 'pbrain-*' | head -n 1)
[ -n "$binary" ] || fail "the build made no pbrain program"

# The engine must answer the protocol's first command before it replaces anything. It runs in an
# empty folder, as the programs start it (it would read a config.toml found where it runs).
mkdir "$work/run"
answer=$(cd "$work/run" && printf 'START 15\nEND\n' | timeout 30 "$binary" 2>/dev/null | tr -d '\r') || true
grep -qx OK <<<"$answer" || fail "the engine built does not answer START 15 with OK; nothing was installed"

mkdir -p -- "$into"
# Installed under a temporary name and renamed, so that a program starting it never meets half
# a file.
install -m 0755 -- "$binary" "$into/.pbrain-rapfi.new"
mv -f -- "$into/.pbrain-rapfi.new" "$into/pbrain-rapfi"
echo "Installed $into/pbrain-rapfi"
echo "opening-editor (F5) and opening-book eval and analyse use it when no other engine is set."
