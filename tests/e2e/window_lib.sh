# What the window tests share, sourced by them after they set
#   e2e_tag   the prefix of their messages ("e2e", "edit e2e")
#   e2e_who   what runs in the window, for messages ("game", "editor")
#   work      their own scratch folder (removed at exit)
# It gives: cleanup at exit (the program, the X server, the folder), fail,
# a virtual X server of 540x960 with its screen in a file (window_start),
# log waits, pictures of the screen and finger drags that the character takes.
# The program's pid goes in game_pid and its log in $work/game.log.

game_pid=""
xvfb_pid=""

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$e2e_tag: FAILED: $*" >&2
    [ -f "$work/game.log" ] && { echo "--- last lines of the $e2e_who's log:" >&2; tail -n 40 "$work/game.log" >&2; }
    exit 1
}

# Our own X server on a free display number, with its screen in a file.
window_start() {
    local tool
    for tool in Xvfb xdotool python3; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
    done
    Xvfb -displayfd 3 -screen 0 540x960x24 -fbdir "$work" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"
    export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
}

# Waits until the log holds PATTERN at least COUNT times (default 1), for at
# most TIMEOUT seconds; then fails with WHAT (default: what it waited for).
wait_log() {
    local pattern=$1 count=${2:-1} timeout=${3:-30} what=${4:-}
    local end=$((SECONDS + timeout))
    while [ "$(grep -c -- "$pattern" "$work/game.log" || true)" -lt "$count" ]; do
        [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null && fail "the $e2e_who stopped while waiting for '$pattern'"
        [ $SECONDS -lt $end ] || fail "${what:-no '$pattern' (x$count) in the log after ${timeout}s}"
        sleep 0.05
    done
}

count_log() { grep -c -- "$1" "$work/game.log" || true; }

# A picture of the screen as OUT/NAME.png.
shot() { python3 "$here/xwd_to_png.py" "$work/Xvfb_screen0" "$out/$1.png"; echo "$e2e_tag: picture $out/$1.png"; }

# A finger drag of 220 pixels in eight steps, across the middle of the window
# at height drag_y.
drag_y=430
drag() {
    local x=270 y=$drag_y dx=0 dy=0
    case "$1" in
        U) dy=-220 ;; D) dy=220 ;; L) dx=-220 ;; R) dx=220 ;;
        *) fail "unknown swipe $1" ;;
    esac
    xdotool mousemove $((x - dx / 2)) $((y - dy / 2))
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1  # a slow frame still sees the press before the movement
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((x - dx / 2 + dx * i / 8)) $((y - dy / 2 + dy * i / 8))
        sleep 0.05
    done
    xdotool mouseup 1
}

# A swipe the character takes: the player logs "swipe up" (at debug level)
# when it takes one, and takes one only while it stands, so a drag that came
# while it still slid (a slow machine) is dragged again.
swipe() {
    local taken="\] swipe \(left\|right\|up\|down\)\$"
    local want=$(($(count_log "$taken") + 1)) tries=0 end
    while :; do
        drag "$1"
        end=$((SECONDS + 3))
        while [ "$(count_log "$taken")" -lt $want ] && [ $SECONDS -lt $end ]; do sleep 0.1; done
        [ "$(count_log "$taken")" -ge $want ] && break
        tries=$((tries + 1))
        [ $tries -lt 10 ] || fail "the character took no swipe $1 in $tries drags"
    done
    sleep 0.6  # most slides are over by now; a longer one makes the next drag wait
}
