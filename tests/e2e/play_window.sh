#!/usr/bin/env bash
# The whole game as a player plays it: the real executable in a 540x960
# window on its own virtual X server, driven by mouse drags and clicks
# (xdotool), checked through its log, its saved progress and pictures of
# the screen at each panel.
#
#   play_window.sh SLIDESTACK OUT_DIR
#
# Run 1 (a fresh save): start-up, loading, level 1; the settings open, the
# vibration and sound toggles are switched and back, they close; the first swipe hides
# the hint; the level's winning swipes (from `slidestack solve`) win it; the
# win panel comes with the reward screen (coins counting up); its next button
# shows an interstitial and starts level 2 with the label one higher.
# Run 2 (same save): level 2 starts from the saved progress; after a swipe
# the corner restart button reloads it behind its cover; it is won; on the
# reward screen the video button plays the 5 s rewarded video (the coins fly
# under it) and its end starts level 3; a swipe that `slidestack play` finds losing runs onto a bridge
# gap with an empty stack: the lose panel comes; retry shows an interstitial
# over the restarted level, which closes only once it allows. `save show`
# checks the store after each run. Pictures go to OUT_DIR.
#
# Buttons are clicked where `slidestack buttons` places them on a 540x960
# window; swipes are drags across the middle of the board.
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
    "$exe" --save-dir "$save" --log debug >>"$work/game.log" 2>&1 &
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
drag() {
    local x=270 y=430 dx=0 dy=0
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

# Waits until the saved progress holds KEY = VALUE (the click is seen a frame or more later).
wait_saved() {
    local end=$((SECONDS + 10))
    until [ "$(saved "$1")" = "$2" ]; do
        [ $SECONDS -lt $end ] || fail "$1 was not stored as $2 (it is '$(saved "$1")')"
        sleep 0.1
    done
}

# Closes the interstitial: its close button works once the card allows it,
# so it is clicked again until the ads service logs the close.
close_ad() {
    local want=$(($(count_log "ads: interstitial closed") + 1)) tries=0 end
    while :; do
        click $ad_close
        end=$((SECONDS + 1))
        while [ "$(count_log "ads: interstitial closed")" -lt $want ] && [ $SECONDS -lt $end ]; do sleep 0.1; done
        [ "$(count_log "ads: interstitial closed")" -ge $want ] && return
        tries=$((tries + 1))
        [ $tries -lt 20 ] || fail "the interstitial did not close in $tries clicks"
    done
}

# A value of the saved progress, as `slidestack save show` lists it ("KEY TYPE VALUE").
saved() { "$exe" --save-dir "$save" save show | awk -v k="$1" '$1 == k { print $3 }'; }

# Buttons: where the game itself says they are (`slidestack buttons`: path,
# centre in window pixels, method), so a changed layout moves the clicks too.
"$exe" --log warn --save-dir "$work/buttons-save" buttons --size 540 960 >"$work/buttons" ||
    fail "slidestack buttons failed"
at() {
    local p
    p=$(awk -v path="$1" '$1 == path { print $2, $3; exit }' "$work/buttons")
    [ -n "$p" ] || fail "no button $1 (the buttons: $(cut -d' ' -f1 "$work/buttons" | tr '\n' ' '))"
    echo "$p"
}
settings_button=$(at Canvas/TopBar/SettingsButton); restart_button=$(at Canvas/InGame/Restart)
sound_toggle=$(at Canvas/Settings/Card/Sound); vibration_toggle=$(at Canvas/Settings/Card/Vibration)
settings_close=$(at Canvas/Settings/Card/Close)
panel_button=$(at Canvas/LosePanel/Retry)
next_button=$(at Canvas/WinPanel/Reward/Buttons/Next); video_button=$(at Canvas/WinPanel/Reward/Buttons/Video)
ad_close=$(at AdsOverlay/Interstitial/Card/Close)

# The shipped levels by index, their winning swipes and a losing one.
assets=$(cd "$here/../../assets" && pwd)
level_file() {
    python3 -c "import json,sys,os; d=json.load(open('$assets/layouts/levels.json'))
gm=[c for o in d['objects'] for c in o.get('components',[]) if c['class']=='GameManager'][0]
print(os.path.normpath(os.path.join('$assets/layouts', gm['LevelsContenu'][$1])))"
}
winning_swipes() { "$exe" --log warn solve "$1" | sed -n 's/.*: par [0-9]*: \(.*\) (.*/\1/p'; }
losing_swipe() {
    for d in L R U D; do
        if "$exe" --log off play "$1" --swipes "$d" --json | grep -q '"outcome":"lost"'; then echo "$d"; return; fi
    done
}
level1=$(level_file 0); level2=$(level_file 1); level3=$(level_file 2)
win1=$(winning_swipes "$level1"); win2=$(winning_swipes "$level2"); lose3=$(losing_swipe "$level3")
[ -n "$win1" ] && [ -n "$win2" ] && [ -n "$lose3" ] || fail "no swipes found for the first levels (win: '$win1', '$win2'; lose: '$lose3')"
echo "e2e: level 1 wins with $win1, level 2 with $win2, level 3 loses with $lose3"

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
wait_saved Vibrate 1
click $vibration_toggle
wait_log 'java: .*cancel()'
wait_saved Vibrate 0
click $sound_toggle
wait_saved MUTED 1
click $sound_toggle
wait_saved MUTED 0
click $settings_close

first=1
for d in $win1; do
    swipe "$d"
    if [ $first = 1 ]; then
        wait_log "screens: swipe hint hidden"
        shot 03-after-first-swipe
        first=0
    fi
done
wait_log "screens: win panel shown" 1 30
wait_log "rewards: reward screen, level 1"
sleep 0.3
shot 04-reward-screen-counting
sleep 1.5
shot 04-reward-screen
click $next_button
wait_log "ads: interstitial shown"
wait_log "rewards: next level, index 1"
wait_log "screens: level label 'Level 2'"
close_ad
sleep 1.0
shot 05-level2
stop_game

[ "$(saved level)" = 1 ] || fail "level stored as $(saved level), not 1"
coins=$(saved coin)
[ "$coins" -gt 0 ] || fail "no coins were booked for the won level (coin = $coins)"
echo "e2e: run 1 won level 1: level index 1 stored, $coins coins"

# ---- run 2: level 2 from the saved progress: restart, win; level 3: lose, retry
start_game
wait_log "screens: level label 'Level 2'"
sleep 1.0
swipe "${win2%% *}"
wait_log "screens: swipe hint hidden"
click $restart_button
wait_log "screens: restart"
sleep 0.3
shot 06-restart-cover
wait_log "screens: level label 'Level 2'" 2
sleep 1.0
for d in $win2; do swipe "$d"; done
wait_log "screens: win panel shown" 1 30
wait_log "rewards: reward screen, level 2"
sleep 0.5
click $video_button
wait_log "ads: rewarded video started"
sleep 1.8
shot 06b-rewarded-video
wait_log "Closed rewarded from: simulated -> Completed True" 1 15
wait_log "rewards: next level, index 2"
wait_log "screens: level label 'Level 3'"
sleep 1.0
swipe "$lose3"
wait_log "screens: lose panel shown" 1 30
sleep 0.5
shot 07-lose-panel
closed=$(count_log "ads: interstitial closed"); shown=$(count_log "ads: interstitial shown")
click $panel_button
wait_log "screens: retry"
wait_log "ads: interstitial shown" $((shown + 1))
click $ad_close  # at once: the card does not allow it yet
[ "$(count_log "ads: interstitial closed")" -gt "$closed" ] && fail "the interstitial closed before it allowed"
wait_log "screens: level label 'Level 3'" 2
shot 08-interstitial
close_ad
sleep 0.5
shot 09-level3-again
stop_game

[ "$(saved level)" = 2 ] || fail "level stored as $(saved level), not 2"
[ "$(saved coin)" -gt "$coins" ] || fail "the second win booked no coins"
echo "e2e: run 2 restarted and won level 2, lost level 3 and restarted it; level index 2 stored, $(saved coin) coins"
echo "e2e: passed"
