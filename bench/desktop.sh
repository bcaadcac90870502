# Sourced by the benchmarks that drive the real window: a virtual display with a window manager,
# as on a desktop, and the form typed from the keyboard.

# start_display <width>x<height>: starts Xvfb on a display number that no other X server holds,
# which Xvfb picks itself (-displayfd), so that two runs on one machine never meet, and exports
# DISPLAY once it takes clients. It ends with the caller's jobs.
start_display() {
    local told number=
    told=$(mktemp -u)
    mkfifo "$told"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$told" >/dev/null 2>&1 &
    read -r number <"$told" || true
    rm -f "$told"
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$number
}

# start_window_manager: openbox on $DISPLAY, returned once it manages the screen: a window mapped
# while it is still starting can be left unmanaged, and so never shown. It ends with the caller's
# jobs, and $! is its process.
start_window_manager() {
    local ready wm
    ready=$(mktemp -u)
    openbox --sm-disable --startup "touch '$ready'" >/dev/null 2>&1 &
    wm=$!
    until [ -e "$ready" ]; do
        kill -0 "$wm" 2>/dev/null || { echo "openbox did not start" >&2; return 1; }
        sleep 0.1
    done
    rm -f "$ready"
}

# start_desktop: a display of its own with a window manager on it; both end with the caller's
# jobs.
start_desktop() {
    start_display 1280x1024
    start_window_manager
}

# Waits until a window of that exact title is mapped, looking each time the window manager's list
# of windows changes: polling would take the processor from the batch it times.
wait_for() {
    local title=$1
    coproc spy { exec xprop -root -spy _NET_CLIENT_LIST; }
    while read -r _ <&"${spy[0]}"; do
        xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 && break
    done
    kill "$spy_PID" 2>/dev/null || true
    wait "$spy_PID" 2>/dev/null || true
}

# type_form <count> <folder> <min MB> <max MB>: fills the form of a window just opened, short of
# the Return that starts the batch.
type_form() {
    wait_for Quelbrant
    xdotool search --onlyvisible --name '^Quelbrant$' windowactivate --sync >/dev/null 2>&1
    # The count is selected at start; the rest of the form is reached with Tab.
    xdotool type --delay 0 "$1"
    xdotool key Tab
    xdotool type --delay 0 "$2"
    xdotool key Tab Tab Tab
    xdotool key ctrl+a
    xdotool type --delay 0 "$3"
    xdotool key Tab ctrl+a
    xdotool type --delay 0 "$4"
}
