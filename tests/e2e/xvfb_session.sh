# SPDX-License-Identifier: GPL-3.0-or-later
# What the end-to-end scripts share: a fresh folder ($work) and an Xvfb display of their own, the
# editor's window found and dismissed as a user would, screenshots and their pixels, the caption.
# Sourced with editor, shots set; sets work, xvfb, app, win, wx, wy and XDG_CONFIG_HOME.

for cmd in Xvfb xdotool xwd convert; do
    command -v "$cmd" >/dev/null || { echo "missing $cmd (scripts/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
# Settings and per-user data of the run's own: the user's recent books, F2's choice and book
# folder are never touched by a test (a script may point them elsewhere after this).
# They live beside $work, not in it: the scripts look at what the editor leaves in $work.
own=$(mktemp -d)
export XDG_CONFIG_HOME=$own/config XDG_DATA_HOME=$own/data
xvfb=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work" "$own"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
startxvfb
unset QT_QPA_PLATFORM QT_SCALE_FACTOR

fail() {
    echo "FAIL: $*"
    [ -s "$work/editor.log" ] && { echo "--- the editor's output:"; cat "$work/editor.log"; }
    [ -n "$shots" ] && cp "$work/shot.png" "$shots/e2e-failed.png" 2>/dev/null
    exit 1
}
shot() { xwd -root -silent | convert xwd:- "png:$work/shot.png"; }
# colour of the window's pixel (x, y) in the last screenshot, as r,g,b
pixel() {
    convert "$work/shot.png" -crop "1x1+$((wx + $1))+$((wy + $2))" \
        -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]' info:
}
expect() {  # expect X Y COLOUR WHAT: takes screenshots until the pixel shows it (up to 10 s)
    local got=""
    for _ in $(seq 50); do
        shot
        got=$(pixel "$1" "$2")
        [ "$got" = "$3" ] && { echo "ok: $4"; return; }
        sleep 0.2
    done
    fail "$4: pixel ($1, $2) is $got, expected $3"
}
# expect_caption unsaved|saved WHAT: waits until the caption ends with " *", or does not
expect_caption() {
    local name=""
    for _ in $(seq 50); do
        name=$(xdotool getwindowname "$win")
        case "$1:$name" in
        unsaved:*' *' | saved:*[!*]) echo "ok: $2 ($name)"; return ;;
        esac
        sleep 0.2
    done
    fail "$2: the caption is '$name'"
}
# The first visible window whose name matches, waited for up to 20 s. A window that closes while
# xdotool looks at it (the count box after Return) makes that search fail with BadWindow; the
# next one does not see it.
await() {
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
centre() { echo $((27 * $1 + 15)); }
clickcell() {  # clickcell X Y BUTTON
    xdotool mousemove --window "$win" "$(centre "$1")" "$(centre "$2")"
    sleep 0.1
    xdotool click "$3"
}

# starteditor: the editor in $work, its output in $work/editor.log; the count box dismissed with
# Return, the window found ($win at $wx,$wy).
starteditor() {
    (cd "$work" && exec "$editor") >"$work/editor.log" 2>&1 &
    app=$!
    local box
    box=$(await '^澜枰定式编辑器$') || fail "no node count box"
    [ -z "$(xdotool search --onlyvisible --name 'v1\.0' 2>/dev/null)" ] ||
        fail "window shown before the count box"
    # Return closes the box on the press. Sent to the box as a window, the release would go to a
    # window that is gone and leave Return held (its autorepeat then closes later boxes); a real
    # key on the focused box is released wherever the focus goes.
    xdotool windowfocus --sync "$box"
    xdotool key Return
    win=$(await 'v1\.0') || fail "no window"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    wx=$X
    wy=$Y
}
# answer KEY WHAT: the question box (titled as the count box) focused and answered with a key.
answer() {
    local box
    box=$(await '^澜枰定式编辑器$') || fail "$2: no question"
    xdotool windowfocus --sync "$box"
    xdotool key "$1"
    echo "ok: $2"
}
# ended STATUS WHAT: waits up to 10 s for the editor to end, with that exit status.
ended() {
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "$2: the editor did not end"
    local status=0
    wait "$app" || status=$?
    app=""
    [ "$status" = "$1" ] || fail "$2: the editor ended with status $status, not $1"
    echo "ok: $2 (status $status)"
}

mark=0,32,253
black=0,0,0
white=255,255,255
board=255,223,2
