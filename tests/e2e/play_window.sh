#!/usr/bin/env bash
# The whole game as a player plays it: the real executable in a 540x960
# window on its own virtual X server, driven by mouse drags and clicks
# (xdotool), checked through its log, its saved progress and pictures of
# the screen at each panel.
#
#   play_window.sh SLIDESTACK OUT_DIR
#
# Run 1 (a fresh save, the ads at their default pace): start-up, loading,
# level 1 with no vibration at its start (the setting is off); the settings
# open, the vibration and sound toggles are switched and back, they close;
# the first swipe hides the hint; the level's winning swipes (from
# `slidestack solve`) win it; the win panel comes with the reward screen
# (coins counting up); Escape over it opens the settings on top and a second
# Escape closes them; its next button shows no interstitial (one level played)
# and starts level 2. There the skin shop opens: clicks on the banner pay
# nothing, its FREE +40 above the banner pays 40, and Escape leaves the shop.
# After a swipe the corner restart button reloads level 2 behind its cover;
# it is won, and now (two levels played) the next button shows an
# interstitial, which closes only once it allows; level 3 starts.
# Run 2 (same save, `--ads-after-levels 0`): level 3 from the saved
# progress; a swipe that `slidestack play` finds losing runs onto a bridge
# gap with an empty stack: the lose panel comes; retry shows an interstitial
# over the restarted level. Lost again at once, the retry shows none (too
# soon after the last one). Then the level is won and the video button plays
# the 5 s rewarded video (the coins fly under it), whose end starts level 4.
# `save show` checks the store after each run. Pictures go to OUT_DIR.
#
# Buttons are clicked where `slidestack buttons` places them on a 540x960
# window; swipes are drags across the middle of the board, each made once
# the character stands and each one taken. Every check waits on the game's
# own log or its stored progress. The game's clock is the wall clock (its
# frames take the time that passed), so a pause after a logged moment is a
# pause on the game's time too; the few pauses after a click are for the
# pictures, which no check reads.
set -euo pipefail

exe=$(realpath "$1")
out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
rm -f "$out"/*.png
work=$(mktemp -d /tmp/slidestack-e2e-XXXXXX)
save="$work/save"
e2e_tag="e2e" e2e_who=game
source "$here/window_lib.sh"
window_start

start_game() {
    : >"$work/game.log"
    "$exe" --save-dir "$save" --log debug "$@" >>"$work/game.log" 2>&1 &
    game_pid=$!
}

stop_game() {
    kill -TERM "$game_pid"
    local rc=0
    wait "$game_pid" || rc=$?
    game_pid=""
    [ "$rc" -eq 0 ] || fail "the game exited with $rc when its window was closed"
}

click() {
    xdotool mousemove "$1" "$2"
    sleep 0.15
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.3
}

# Waits until the saved progress holds KEY = VALUE (the click is seen a frame or more later).
is_saved() { [ "$(saved "$1")" = "$2" ]; }
wait_saved() { wait_until "$1 stored as $2 (it is '$(saved "$1")')" is_saved "$1" "$2"; }

# Closes the interstitial: its close button works once the card allows it
# (1.5 s of the game's time after it showed), so it is clicked again, a
# second apart, until the ads service logs the close; a click more once it
# has closed lands on the level and is only a tap.
close_ad() {
    local want=$(($(count_log "ads: interstitial closed") + 1)) end=$((SECONDS + e2e_limit))
    while [ "$(count_log "ads: interstitial closed")" -lt $want ]; do
        [ $SECONDS -lt $end ] || fail "the interstitial did not close in ${e2e_limit}s of clicks"
        kill -0 "$game_pid" 2>/dev/null || fail "the game stopped while closing the interstitial"
        click $ad_close
        sleep 0.4
    done
}

# A level has started (its opening cover lifted for the Nth time in this run).
level_ready() { wait_log "screens: curtain lifted" "$1"; level_begins; }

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
skins_button=$(at Canvas/Swipe/Skins); free_coins=$(at Canvas/SkinsPanel/Bonus)
# The banner: a strip 75 pixels high along the bottom of the 540x960 window.
banner="270 930"

# Escape, as the phone's back button; the game logs what it did with it.
escape() { xdotool key Escape; }

# The shipped levels by index, their winning swipes and a losing one.
assets=$(cd "$here/../../assets" && pwd)
level_file() {
    python3 -c "import json,sys,os; d=json.load(open('$assets/layouts/levels.json'))
gm=[c for o in d['objects'] for c in o.get('components',[]) if c['class']=='GameManager'][0]
print(os.path.normpath(os.path.join('$assets/layouts', gm['LevelsContenu'][$1])))"
}
winning_swipes() { "$exe" --log warn solve "$1" | sed -n 's/.*: par [0-9]*: \(.*\) (.*/\1/p'; }
losing_swipe() {
    local d result
    for d in L R U D; do
        # Read whole, then matched (`| grep -q` under pipefail can fail the pipe).
        result=$("$exe" --log off play "$1" --swipes "$d" --json)
        if [[ $result == *'"outcome":"lost"'* ]]; then echo "$d"; return; fi
    done
}
level1=$(level_file 0); level2=$(level_file 1); level3=$(level_file 2)
win1=$(winning_swipes "$level1"); win2=$(winning_swipes "$level2"); win3=$(winning_swipes "$level3")
lose3=$(losing_swipe "$level3")
[ -n "$win1" ] && [ -n "$win2" ] && [ -n "$win3" ] && [ -n "$lose3" ] ||
    fail "no swipes found for the first levels (win: '$win1', '$win2', '$win3'; lose: '$lose3')"
echo "e2e: level 1 wins with $win1, level 2 with $win2, level 3 with $win3 and loses with $lose3"

# ---- run 1: a fresh save, level 1 won, level 2 restarted and won ---------------
start_game
wait_log "screens: level label 'Level 1'"
level_ready 1
shot 01-level1-start
[ "$(count_log 'java: .*vibrate(')" -eq 0 ] || fail "the level start vibrated with vibration off"
click $settings_button
sleep 0.4
shot 02-settings
click $vibration_toggle
wait_log 'java: .*vibrate(20L)'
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
wait_log "screens: win panel shown"
wait_log "rewards: reward screen, level 1"
sleep 0.3
shot 04-reward-screen-counting
sleep 1.5
shot 04-reward-screen
escape
wait_log "screens: back opens the settings"
sleep 0.5
shot 04b-settings-over-reward-screen
escape
wait_log "screens: back closes 'Settings'"
click $next_button
wait_log "ads: interstitial paced: too few levels played yet"
wait_log "rewards: next level, index 1"
wait_log "screens: level label 'Level 2'"
[ "$(count_log "ads: interstitial shown")" -eq 0 ] && [ "$(count_log "ads: banner at the bottom")" -ge 1 ] ||
    fail "an interstitial after the first level, or no banner"
level_ready 2
shot 05-level2

# The banner takes its presses: with the skin shop open, clicks on it pay
# nothing; FREE +40 above it pays 40 (so the stored total is 40 more, never 80 or 120).
coins=$(saved coin)
click $skins_button
sleep 0.5  # the shop's pop-in; the banner's two clicks give it 1.2 s more before FREE +40
click $banner
click $banner
click $free_coins
wait_saved coin $((coins + 40))
shot 05b-skin-shop
escape
wait_log "screens: back closes 'SkinsPanel'"
wait_log "screens: level label 'Level 2'" 2
coins=$((coins + 40))
level_ready 3

swipe "${win2%% *}"
wait_log "screens: swipe hint hidden" 2
click $restart_button
wait_log "screens: restart"
sleep 0.3
shot 06-restart-cover
wait_log "screens: level label 'Level 2'" 3
wait_log "screens: restart cover gone"  # it takes the pointer while it shrinks away
level_ready 4
for d in $win2; do swipe "$d"; done
wait_log "screens: win panel shown"
wait_log "rewards: reward screen, level 2"
sleep 1.5
click $next_button
wait_log "ads: interstitial shown (level end)"
click $ad_close  # at once: the card does not allow it yet
wait_log "screens: level label 'Level 3'"  # the game has seen that click by now
[ "$(count_log "ads: interstitial closed")" -gt 0 ] && fail "the interstitial closed before it allowed"
shot 07-interstitial
close_ad
sleep 0.5
shot 08-level3
stop_game

[ "$(saved level)" = 2 ] || fail "level stored as $(saved level), not 2"
[ "$(saved coin)" -gt "$coins" ] || fail "the second win booked no coins"
coins=$(saved coin)
echo "e2e: run 1 won levels 1 and 2 with one interstitial; level index 2 stored, $coins coins"

# ---- run 2: level 3 from the saved progress: lost and retried twice, won by the video
start_game --ads-after-levels 0
wait_log "screens: level label 'Level 3'"
level_ready 1
swipe "$lose3"
wait_log "screens: lose panel shown"
sleep 0.5
shot 09-lose-panel
click $panel_button
wait_log "screens: retry"
wait_log "ads: interstitial shown (retry)"
wait_log "screens: level label 'Level 3'" 2
shot 10-interstitial-on-retry
close_ad
level_ready 2
swipe "$lose3"
wait_log "screens: lose panel shown" 2
sleep 0.5  # the card's pop-in (0.25 s of the game's time) is over
click $panel_button
wait_log "screens: retry" 2
wait_log "ads: interstitial paced: .*(retry;"
wait_log "screens: level label 'Level 3'" 3
[ "$(count_log "ads: interstitial shown")" -eq 1 ] || fail "a second interstitial right after the first"
level_ready 3
for d in $win3; do swipe "$d"; done
wait_log "screens: win panel shown"
wait_log "rewards: reward screen, level 3"
sleep 0.5
click $video_button
wait_log "ads: rewarded video started"
sleep 1.8
shot 11-rewarded-video
wait_log "Closed rewarded from: simulated -> Completed True"
wait_log "rewards: next level, index 3"
wait_log "screens: level label 'Level 4'"
level_ready 4
shot 12-level4
stop_game

[ "$(saved level)" = 3 ] || fail "level stored as $(saved level), not 3"
[ "$(saved coin)" -gt "$coins" ] || fail "the third win booked no coins"
echo "e2e: run 2 lost level 3 twice (one interstitial), won it through the video; level index 3 stored, $(saved coin) coins"
echo "e2e: passed"
