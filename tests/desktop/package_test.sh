#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` from the build folder into a temporary folder, then its file
# list (`dpkg-deb -c`: the two programs, their manual pages, the tool's catalogs and completion,
# the launcher, the metadata, six icons, the copyright, the changelog and lintian's overrides,
# owned by root, with the usual modes, nothing else), its control fields (`dpkg-deb -I`: section,
# priority, maintainer, dependencies found by dpkg-shlibdeps plus the fonts and Qt's
# translations), and lintian's verdict: no error and no warning. The packaged tool is run to see
# that the package holds a working program that finds its own catalogs.
# Usage: package_test.sh BUILD-FOLDER VERSION
set -euo pipefail
build=$1
version=$2

for cmd in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$cmd" >/dev/null || { echo "missing $cmd (scripts/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
debs=("$work"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "not one package: ${debs[*]}"
deb=${debs[0]}
echo "ok: $(basename "$deb")"

id=org.openingeditor.OpeningEditor
icons=./usr/share/icons/hicolor
doc=./usr/share/doc/opening-editor
expected=$(sort <<LIST
-rwxr-xr-x root/root ./usr/bin/opening-book
-rwxr-xr-x root/root ./usr/bin/opening-editor
-rw-r--r-- root/root ./usr/share/applications/$id.desktop
-rw-r--r-- root/root ./usr/share/metainfo/$id.metainfo.xml
-rw-r--r-- root/root $icons/32x32/apps/$id.png
-rw-r--r-- root/root $icons/48x48/apps/$id.png
-rw-r--r-- root/root $icons/64x64/apps/$id.png
-rw-r--r-- root/root $icons/128x128/apps/$id.png
-rw-r--r-- root/root $icons/256x256/apps/$id.png
-rw-r--r-- root/root $icons/scalable/apps/$id.svg
-rw-r--r-- root/root ./usr/share/man/man1/opening-book.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/opening-editor.1.gz
-rw-r--r-- root/root ./usr/share/locale/zh_CN/LC_MESSAGES/opening-book.mo
-rw-r--r-- root/root ./usr/share/locale/zh/LC_MESSAGES/opening-book.mo
-rw-r--r-- root/root ./usr/share/bash-completion/completions/opening-book
-rw-r--r-- root/root $doc/copyright
-rw-r--r-- root/root $doc/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/lintian/overrides/opening-editor
LIST
)
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort)
[ "$got" = "$expected" ] || fail "the package's files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$got"))"
dirs=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')
[ -z "$dirs" ] || fail "folders not root's 0755: $dirs"
echo "ok: dpkg-deb -c lists the programs, their manual pages, the catalogs, the completion, the" \
    "launcher, the metadata, the icons, the copyright, the changelog and the overrides"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = opening-editor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version), not $version-1"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = editors ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
synopsis=$(field Description | head -n 1)
[ -n "$synopsis" ] && [ ${#synopsis} -le 80 ] && [[ "$synopsis" != *. ]] ||
    fail "Description's synopsis: '$synopsis'"
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-arphic-uming \
    qt6-translations-l10n; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
echo "ok: dpkg-deb -I: Section: editors, Priority: optional, Maintainer: $(field Maintainer)," \
    "Depends: $depends"

dpkg-deb -x "$deb" "$work/root"
# The changelog's newest entry is the package's version.
newest=$(gzip -dc "$work/root/$doc/changelog.Debian.gz" | head -n 1)
[[ "$newest" == "opening-editor ($version-1) "* ]] || fail "the changelog begins with '$newest'"
grep -qxF 'License: GPL-3+' "$work/root/$doc/copyright" || fail "the copyright names no GPL-3+"
echo "ok: the changelog's newest entry is $version-1, the copyright is GPL-3+"

# lintian's tags: errors and warnings fail the package (the overridden ones, listed after, are
# tags that do not apply, each with its reason in packaging/lintian-overrides).
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian found errors or warnings"; }
! grep -E '^[EW]: ' "$work/lintian.log" || fail "lintian: errors or warnings"
lintian --show-overrides "$deb" 2>/dev/null | grep '^O: ' >>"$work/lintian.log" || true
grep -E '^[IO]: ' "$work/lintian.log" | sed 's/^/lintian: /' || true
echo "ok: lintian: no error, no warning"

tool=$work/root/usr/bin/opening-book
printf 'h8:50 i9:60\n' | LC_ALL=C "$tool" import - "$work/book.lib" 2>/dev/null
[ "$(LC_ALL=C "$tool" check "$work/book.lib")" = "ok: 3 nodes, 1 lines" ] ||
    fail "the packaged opening-book does not work"
# Unpacked anywhere, it finds the catalogs beside its own folder.
said=$(LC_ALL=zh_CN.UTF-8 "$tool" count "$work/missing.lib" 2>&1 || true)
[ "$said" = "opening-book：无法打开“$work/missing.lib”：文件或文件夹不存在" ] ||
    fail "the packaged opening-book does not find its catalog: $said"
echo "ok: the packaged opening-book works, in Chinese too"
echo "package test passed"
