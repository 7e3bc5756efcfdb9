#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/get-engine.sh without a network: what it refuses (a repository or a checkout that does
# not give the pinned commit, a folder without the source, a source that does not build), each
# leaving the engine installed before untouched; then the real engine built from the source
# folder given, installed in the data folder of a fresh home, and found there by opening-book
# with no engine set.
#   get_engine_test.sh GET_ENGINE_SH OPENING_BOOK ENGINE_SOURCE_FOLDER
set -euo pipefail
script=$1
tool=$2
shared=$3
[ -d "$shared" ] || { echo "skipped: no engine source at $shared"; exit 77; }
command -v git >/dev/null || { echo "skipped: no git"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
mkdir home
export HOME=$work/home LC_ALL=C CMAKE_BUILD_PARALLEL_LEVEL=4
unset XDG_DATA_HOME XDG_CONFIG_HOME OPENING_ENGINE
installed=$HOME/.local/share/opening-editor/engines/pbrain-rapfi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
commit() {
    git -C "$1" add -A && git -C "$1" -c user.name=test -c user.email=test@example.org \
        commit --quiet -m "$2"
}

# A repository of the engine's shape at a commit that is not the pinned one, as a mirror or a
# checkout would be.
mkdir -p other/Rapfi/search
cp "$shared/rapfi/Rapfi/CMakeLists.txt" other/Rapfi/
git init --quiet other
commit other "not the pinned commit"
other=$(git -C other rev-parse HEAD)
# A copy of a source whose build fails.
mkdir -p broken/Rapfi/search
echo 'message(FATAL_ERROR "this source does not build")' >broken/Rapfi/CMakeLists.txt

# What was installed before stays while every refusal runs.
mkdir -p "$(dirname "$installed")"
printf '#!/bin/sh\necho before\n' >"$installed"
chmod +x "$installed"
cp "$installed" before

while IFS='|' read -r status args message; do
    read -ra words <<<"$args"
    set +e
    "$script" "${words[@]}" >out 2>err
    got=$?
    set -e
    [ "$got" = "$status" ] || fail "$args: status $got, not $status: $(cat err)"
    grep -qF -- "$message" err || fail "$args: \"$message\" not in: $(cat err)"
    cmp -s before "$installed" || fail "$args: the installed engine was changed"
    [ "$(ls -A "$(dirname "$installed")")" = pbrain-rapfi ] ||
        fail "$args: left $(ls -A "$(dirname "$installed")")"
done <<EOF
1|--repository file://$work/other|file://$work/other does not hold the pinned commit 3aedf3a2ab0ab710a9f3d00e57d5287ceb864894; nothing was built
1|--repository file://$work/missing|could not fetch from file://$work/missing (offline? build from a folder with --from DIR)
1|--from $work/other|$work/other is a git checkout at $other, not the pinned commit
1|--from $work/other/Rapfi|$work/other is a git checkout at $other, not the pinned commit
1|--from $work/missing|there is no folder $work/missing
1|--from $work/home|$work/home holds no engine source
2|--nodes 5|unknown argument: --nodes
2|--from|scripts/get-engine.sh --from DIR
1|--from $work/broken|the build failed; its log is
EOF
# The last case's log is kept, and says why.
kept=$(sed -n 's/.*the build failed; its log is //p' err)
grep -q "this source does not build" "$kept" 2>/dev/null || fail "the kept log $kept does not say why"
rm -f -- "$kept"

# The real engine, from the source folder (not a git checkout, which is said), then found by
# opening-book with no --engine, no OPENING_ENGINE and no setting file.
if "$script" --from "$shared" >out 2>err; then
    grep -qF "its commit is not checked" out || fail "a copy of the source is not said: $(cat out)"
    grep -qxF "Installed $installed" out || fail "the install is not said: $(cat out)"
    [ -x "$installed" ] && ! cmp -s before "$installed" || fail "the engine is not installed"
    [ "$(ls -A "$(dirname "$installed")")" = pbrain-rapfi ] ||
        fail "left $(ls -A "$(dirname "$installed")")"
    "$tool" eval --nodes 2000 "h8 i9" >eval.out 2>eval.err || fail "eval: $(cat eval.err)"
    grep -qE '^engine [0-9]+  best [a-o][0-9]+  line [a-o]' eval.out ||
        fail "the installed engine did not answer eval: $(cat eval.out eval.err)"
else
    fail "the build from $shared failed: $(cat err)"
fi

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "ok"
