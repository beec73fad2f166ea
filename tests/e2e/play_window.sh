#!/usr/bin/env bash
# The whole game as a player plays it: the real executable in a 540x960
# window on its own virtual X server, driven by mouse drags and clicks
# (xdotool), checked through its log, its saved progress and pictures of
# the screen at each panel.
#
#   play_window.sh SLIDESTACK OUT_DIR
#
# Run 1 (a fresh save): start-up, loading, level 1; the settings open and
# close; the first swipe hides the hint; three swipes win; the win panel
# comes; its next button starts level 2 with the label one higher.
# Run 2 (same save): level 2 starts from the saved progress; the corner
# restart button reloads it behind its cover; one swipe up runs onto a bridge
# gap with no cube: the lose panel comes; retry shows an interstitial over the
# restarted level, which closes once it allows. `save show` checks the store
# after each run. Pictures go to OUT_DIR.
#
# Screen positions are those of our layouts (assets/layouts/screens) on a
# 540x960 window: half a pixel per unit of the 1080x1920 reference screen.
set -euo pipefail

exe=$(realpath "$1")
out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
rm -f "$out"/*.png
work=$(mktemp -d /tmp/slidestack-e2e-XXXXXX)
save="$work/save"
game_pid=""
xvfb_pid=""

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "e2e: FAILED: $*" >&2
    [ -f "$work/game.log" ] && { echo "--- last lines of the game's log:" >&2; tail -n 40 "$work/game.log" >&2; }
    exit 1
}

for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
done

# Our own X server on a free display number, with its screen in a file.
Xvfb -displayfd 3 -screen 0 540x960x24 -fbdir "$work" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy

start_game() {
    : >"$work/game.log"
    "$exe" --save-dir "$save" --log info >>"$work/game.log" 2>&1 &
    game_pid=$!
}

stop_game() {
    kill -TERM "$game_pid"
    local rc=0
    wait "$game_pid" || rc=$?
    game_pid=""
    [ "$rc" -eq 0 ] || fail "the game exited with $rc when its window was closed"
}

# Waits until the log holds PATTERN at least COUNT times (default 1).
wait_log() {
    local pattern=$1 count=${2:-1} timeout=${3:-20}
    local end=$((SECONDS + timeout))
    while [ "$(grep -c -- "$pattern" "$work/game.log" || true)" -lt "$count" ]; do
        [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null && fail "the game stopped while waiting for '$pattern'"
        [ $SECONDS -lt $end ] || fail "no '$pattern' (x$count) in the log after ${timeout}s"
        sleep 0.1
    done
}

count_log() { grep -c -- "$1" "$work/game.log" || true; }

shot() { python3 "$here/xwd_to_png.py" "$work/Xvfb_screen0" "$out/$1.png"; echo "e2e: picture $out/$1.png"; }

click() {
    xdotool mousemove "$1" "$2"
    sleep 0.15
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.3
}

# A finger drag of 220 pixels across the board, in eight steps.
swipe() {
    local x=270 y=430 dx=0 dy=0
    case "$1" in
        U) dy=-220 ;; D) dy=220 ;; L) dx=-220 ;; R) dx=220 ;;
        *) fail "unknown swipe $1" ;;
    esac
    xdotool mousemove $((x - dx / 2)) $((y - dy / 2))
    sleep 0.1
    xdotool mousedown 1
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((x - dx / 2 + dx * i / 8)) $((y - dy / 2 + dy * i / 8))
        sleep 0.03
    done
    xdotool mouseup 1
    sleep 2.0  # the slide (and any chain) ends before the next swipe
}

saved() { "$exe" --save-dir "$save" save get "$1"; }

# Buttons (centres, window pixels).
settings_button="80 50"; restart_button="80 120"
sound_toggle="270 425"; vibration_toggle="270 520"; settings_close="270 635"
panel_button="270 560"      # Next on the win panel, Retry on the lose panel
ad_close="270 772"

# ---- run 1: a fresh save, level 1 won, on to level 2 -------------------------
start_game
wait_log "screens: level label 'Level 1'"
sleep 1.0
shot 01-level1-start
click $settings_button
sleep 0.4
shot 02-settings
pulses=$(count_log 'java: .*vibrate(20L)')  # the level start pulses too
click $vibration_toggle
wait_log 'java: .*vibrate(20L)' $((pulses + 1))
[ "$(saved Vibrate)" = 1 ] || fail "the vibration setting was not stored as on"
click $vibration_toggle
wait_log 'java: .*cancel()'
click $settings_close
[ "$(saved Vibrate)" = 0 ] || fail "the vibration setting was not stored as off"

swipe U
wait_log "screens: swipe hint hidden"
shot 03-after-first-swipe
swipe R
swipe U
wait_log "screens: win panel shown" 1 30
sleep 0.5
shot 04-win-panel
click $panel_button
wait_log "screens: next level, index 1"
wait_log "screens: level label 'Level 2'"
sleep 1.0
shot 05-level2
stop_game

[ "$(saved level)" = 1 ] || fail "level stored as $(saved level), not 1"
coins=$(saved coin)
[ "$coins" -gt 0 ] || fail "no coins were booked for the won level (coin = $coins)"
echo "e2e: run 1 won level 1: level 1 stored, $coins coins"

# ---- run 2: level 2 from the saved progress, restart, lose, retry ------------
start_game
wait_log "screens: level label 'Level 2'"
sleep 1.0
swipe L  # a wall is there: the character stays, the hint goes
wait_log "screens: swipe hint hidden"
click $restart_button
wait_log "screens: restart"
sleep 0.3
shot 06-restart-cover
wait_log "screens: level label 'Level 2'" 2
sleep 1.0
swipe U
wait_log "screens: lose panel shown" 1 30
sleep 0.5
shot 07-lose-panel
click $panel_button
wait_log "screens: retry"
wait_log "ads: interstitial shown"
wait_log "screens: level label 'Level 2'" 3
sleep 0.4
shot 08-interstitial
click $ad_close
grep -q "ads: interstitial closed" "$work/game.log" && fail "the interstitial closed before it allowed"
sleep 1.5
click $ad_close
wait_log "ads: interstitial closed"
sleep 0.5
shot 09-level2-again
stop_game

[ "$(saved level)" = 1 ] || fail "a lost level changed the stored level to $(saved level)"
[ "$(saved coin)" = "$coins" ] || fail "a lost level changed the coins"
echo "e2e: run 2 lost level 2 and restarted it; progress unchanged"
echo "e2e: passed"
