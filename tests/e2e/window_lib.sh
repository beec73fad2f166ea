# What the window tests share, sourced by them after they set
#   e2e_tag   the prefix of their messages ("e2e", "edit e2e")
#   e2e_who   what runs in the window, for messages ("game", "editor")
#   work      their own scratch folder (removed at exit)
# It gives: cleanup at exit (the program, the X server, the folder), fail,
# a virtual X server of 540x960 with its screen in a file (window_start),
# log waits, pictures of the screen and finger drags that the character takes.
# The program's pid goes in game_pid and its log in $work/game.log.
#
# Every wait follows the program's own progress (a line in its log, a value
# it stored); none assumes a speed. The wall limit, E2E_LIMIT seconds
# (default 300), only catches a program that hung: CI shares a loaded
# machine, where a frame can take a second.
e2e_limit=${E2E_LIMIT:-300}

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
    local end=$((SECONDS + e2e_limit))
    until [ -s "$work/display" ]; do
        kill -0 "$xvfb_pid" 2>/dev/null && [ $SECONDS -lt $end ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        sleep 0.05
    done
    export DISPLAY=":$(cat "$work/display")"
    export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
}

# Waits until the log holds PATTERN at least COUNT times (default 1); fails
# with WHAT (default: what it waited for) if the program stops first or
# the wall limit passes.
wait_log() {
    local pattern=$1 count=${2:-1} what=${3:-}
    local end=$((SECONDS + e2e_limit))
    while [ "$(grep -c -- "$pattern" "$work/game.log" || true)" -lt "$count" ]; do
        [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null && fail "the $e2e_who stopped while waiting for '$pattern'"
        [ $SECONDS -lt $end ] || fail "${what:-no '$pattern' (x$count) in the log after ${e2e_limit}s}"
        sleep 0.05
    done
}

# Waits until COMMAND... succeeds (run again every 0.1 s); fails with WHAT
# if the program stops first or the wall limit passes.
wait_until() {
    local what=$1 end=$((SECONDS + e2e_limit))
    shift
    until "$@"; do
        [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null && fail "the $e2e_who stopped while waiting for $what"
        [ $SECONDS -lt $end ] || fail "$what, after ${e2e_limit}s"
        sleep 0.1
    done
}

count_log() { grep -c -- "$1" "$work/game.log" || true; }

# A picture of the screen as OUT/NAME.png.
shot() { python3 "$here/xwd_to_png.py" "$work/Xvfb_screen0" "$out/$1.png"; echo "$e2e_tag: picture $out/$1.png"; }

# A finger drag of 220 pixels in eight steps about 50 ms apart (the drag's
# own speed), across the middle of the window at height drag_y. The game
# decides a swipe from the press and release events themselves, so the
# drag counts however slow the frames are.
drag_y=430
drag() {
    local x=270 y=$drag_y dx=0 dy=0
    case "$1" in
        U) dy=-220 ;; D) dy=220 ;; L) dx=-220 ;; R) dx=220 ;;
        *) fail "unknown swipe $1" ;;
    esac
    xdotool mousemove $((x - dx / 2)) $((y - dy / 2)) mousedown 1
    for i in 1 2 3 4 5 6 7 8; do
        xdotool sleep 0.05 mousemove $((x - dx / 2 + dx * i / 8)) $((y - dy / 2 + dy * i / 8))
    done
    xdotool mouseup 1
}

# The swipes the character takes: the player logs "swipe up" (at debug
# level) when it takes one, which it does only while it stands, and
# "player: standing" once that swipe's slides are over (a swipe that loses
# the level may end without it). level_begins marks a level's start (call it
# once its opening cover has lifted); swipe waits until the character stands
# after the level's previous swipe, drags once, and fails unless the
# character takes that drag.
taken="\] swipe \(left\|right\|up\|down\)\$"
standing="player: standing\$"
level_taken=0
level_standing=0
level_begins() { level_taken=$(count_log "$taken"); level_standing=$(count_log "$standing"); }
swipe() {
    local made=$(($(count_log "$taken") - level_taken))
    [ $made -gt 0 ] && wait_log "$standing" $((level_standing + made)) "swipe $made of the level never came to rest"
    drag "$1"
    wait_log "$taken" $((level_taken + made + 1)) "the drag for swipe $((made + 1)) ($1) of the level was not taken"
}
