# SPDX-License-Identifier: GPL-3.0-or-later
# An Xvfb display of the script's own, for the shell tests that start the real editor. Sourced;
# startxvfb needs $work (a scratch folder) and sets xvfb (the server's pid) and DISPLAY; its
# screen is $xvfbscreen when set (a window at scale 2 needs more than 1024 x 768).

# Xvfb picks a free display itself and writes its number to the pipe once it accepts clients;
# lock files left by killed servers cannot use up the choice. -noreset: by default the server
# resets when its last client leaves, and drops a client still setting up its connection then;
# the editor starting while an xdotool search disconnects was that client ("could not connect to
# display", about one start in thirty under load).
startxvfb() {
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${xvfbscreen:-1024x768x24}" 3>"$work/displayfd" \
        >/dev/null 2>&1 &
    xvfb=$!
    local display=""
    read -r -t 20 display <"$work/displayfd" || true
    rm -f "$work/displayfd"
    [ -n "$display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
    export DISPLAY=":$display"
    # No desktop session here: say so, rather than have libdbus try to start a bus and leak on
    # failing.
    export DBUS_SESSION_BUS_ADDRESS=disabled:
}
