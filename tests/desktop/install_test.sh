#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor as a desktop finds it once installed: `cmake --install` into a temporary DESTDIR,
# the launcher and the metadata checked by the desktop's own validators, the icon at every size,
# and the installed editor started by the launcher's own command line under Xvfb, in a fresh
# home, from a folder that is not the book's (as a menu starts it): its windows are found by the
# launcher's StartupWMClass, its book is made in the per-user book folder, and the installed
# opening-book reads that book. The last screenshot is left in the folder given.
# Usage: install_test.sh BUILD-FOLDER [SCREENSHOT-FOLDER]
set -euo pipefail
build=$1
shots=${2:-}

for cmd in Xvfb xdotool import identify compare rsvg-convert desktop-file-validate appstreamcli; do
    command -v "$cmd" >/dev/null || { echo "missing $cmd (scripts/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
usr=$work/root/usr
[ -x "$usr/bin/opening-editor" ] && [ -x "$usr/bin/opening-book" ] || fail "programs not in bin/"

desktops=("$usr"/share/applications/*.desktop)
[ ${#desktops[@]} = 1 ] && [ -f "${desktops[0]}" ] || fail "not one launcher: ${desktops[*]}"
desktop=${desktops[0]}
id=$(basename "$desktop" .desktop)
metainfo=$usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
echo "ok: desktop-file-validate $id.desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
echo "ok: appstreamcli validate $id.metainfo.xml"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"

key() { sed -n "s/^$1=//p" "$desktop"; }
icon=$(key Icon)
for size in 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x$size/apps/$icon.png
    [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x$size" ] ||
        fail "no ${size}x$size icon $png"
done
# The scalable icon, drawn by librsvg as a desktop draws it, is the same picture as the largest
# rendering (their edges' smoothing aside).
svg=$usr/share/icons/hicolor/scalable/apps/$icon.svg
rsvg-convert -w 256 -h 256 "$svg" -o "$work/svg.png" || fail "librsvg cannot draw $svg"
difference=$(compare -metric RMSE "$work/svg.png" "$usr/share/icons/hicolor/256x256/apps/$icon.png" \
    null: 2>&1 | sed 's/.*(\(.*\))/\1/') || true
awk -v d="$difference" 'BEGIN { exit !(d != "" && d < 0.03) }' ||
    fail "the scalable icon differs from the 256-pixel one (RMSE $difference)"
echo "ok: the icon $icon at 32, 48, 64, 128, 256 pixels and scalable (RMSE $difference)"

startxvfb
unset QT_QPA_PLATFORM QT_SCALE_FACTOR XDG_DATA_HOME

# The launcher's command line as a menu runs it: the installed programs on the PATH, the home
# folder as the working directory.
mkdir -p "$work/home"
export HOME=$work/home PATH="$usr/bin:$PATH"
command -v "$(key TryExec)" >/dev/null || fail "TryExec $(key TryExec) not on the PATH"
launcher=$(key Exec)
[[ "$launcher" == *' %f' ]] || fail "the launcher's Exec '$launcher' does not pass a file (%f)"
# A menu start gives no file: the field code expands to nothing.
(cd "$HOME" && exec sh -c "exec ${launcher//%f/}") >"$work/editor.log" 2>&1 &
app=$!
class=$(key StartupWMClass)
# The first visible window of the launcher's class whose title matches, waited for up to 20 s (a
# window that closes while xdotool looks at it fails that search; the next one does not see it).
await() {
    local w
    for _ in $(seq 200); do
        for w in $(xdotool search --onlyvisible --class "^$class\$" 2>/dev/null || true); do
            # $1 unquoted: a pattern.
            [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == $1 ]] && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
box=$(await 澜枰定式编辑器) || { cat "$work/editor.log"; fail "no count box of class $class"; }
xdotool windowfocus --sync "$box"
xdotool key Return
win=$(await '*v1.0*') || fail "no editor window of class $class"
echo "ok: the launcher's command started the installed editor, window class $class"
sleep 0.3
import -window root "$work/shot.png"
[ -n "$shots" ] && cp "$work/shot.png" "$shots/installed-editor.png"

book=$HOME/.local/share/opening-editor/Opening.lib
[ -f "$book" ] || fail "no book in the per-user book folder $book"
[ ! -e "$HOME/Opening.lib" ] || fail "the book was made in the working directory"
[ "$(opening-book count "$book")" = 1 ] || fail "the installed opening-book cannot read $book"
echo "ok: the book is $book, the installed opening-book reads it"
kill "$app"
wait "$app" 2>/dev/null || true
app=""

# A file manager opening a book elsewhere passes its full name for %f: the editor edits that
# book (Ctrl+S writes it anew, the same bytes under a new inode), not the per-user one.
mkdir -p "$work/elsewhere"
friend=$work/elsewhere/friend.lib
printf 'h8:50 i9:60\n' | opening-book import - "$friend" 2>/dev/null
cp "$friend" "$work/friend-before.lib"
inode=$(stat -c %i "$friend")
userbook=$(stat -c %i:%Y "$book")
(cd "$HOME" && exec sh -c "exec ${launcher//%f/$friend}") >"$work/editor.log" 2>&1 &
app=$!
box=$(await 澜枰定式编辑器) || { cat "$work/editor.log"; fail "no count box for $friend"; }
xdotool windowfocus --sync "$box"
xdotool key Return
win=$(await '*v1.0*') || fail "no editor window for $friend"
xdotool windowfocus --sync "$win"
xdotool key ctrl+s
for _ in $(seq 50); do [ "$(stat -c %i "$friend")" != "$inode" ] && break; sleep 0.1; done
[ "$(stat -c %i "$friend")" != "$inode" ] || fail "Ctrl+S did not write $friend"
cmp "$friend" "$work/friend-before.lib" || fail "$friend changed its bytes"
[ "$(stat -c %i:%Y "$book")" = "$userbook" ] || fail "the per-user book was written"
left=$(ls -A "$work/elsewhere" | grep -vx friend.lib || true)
[ -z "$left" ] || fail "files left beside $friend: $left"
echo "ok: the launcher with a file edits that file ($friend)"
kill "$app"
wait "$app" 2>/dev/null || true
app=""
echo "install test passed"
