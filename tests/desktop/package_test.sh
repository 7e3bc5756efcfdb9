#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` from the build folder into a temporary folder, then its file
# list (`dpkg-deb -c`: the two programs, the launcher, the metadata and six icons, owned by root,
# with the usual modes, nothing else) and its control fields (`dpkg-deb -I`: dependencies found by
# dpkg-shlibdeps plus the fonts and Qt's translations). The packaged tool is run to see that the
# package holds a working program.
# Usage: package_test.sh BUILD-FOLDER
set -euo pipefail
build=$1

for cmd in cpack dpkg-deb dpkg-shlibdeps; do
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
LIST
)
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort)
[ "$got" = "$expected" ] || fail "the package's files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$got"))"
dirs=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')
[ -z "$dirs" ] || fail "folders not root's 0755: $dirs"
echo "ok: dpkg-deb -c lists the programs, the launcher, the metadata and the icons"

dpkg-deb -I "$deb" >"$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = opening-editor ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-arphic-uming \
    qt6-translations-l10n; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
echo "ok: dpkg-deb -I: Depends: $depends"

dpkg-deb -x "$deb" "$work/root"
printf 'h8:50 i9:60\n' | "$work/root/usr/bin/opening-book" import - "$work/book.lib"
[ "$("$work/root/usr/bin/opening-book" check "$work/book.lib")" = "ok: 3 nodes, 1 lines" ] ||
    fail "the packaged opening-book does not work"
echo "ok: the packaged opening-book works"
echo "package test passed"
