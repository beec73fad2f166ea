#!/usr/bin/env bash
# Every swipe counts: the real executable in a 540x960 window on its own
# virtual X server plays the par solutions of five shipped levels (from
# `slidestack solve`) as ordinary mouse drags (xdotool), one drag per swipe
# and never a second try, and each level must be won.
#
#   swipe_window.sh SLIDESTACK
#
# Before each drag the script waits until the character stands (the game's
# log: the level's opening cover lifted, or "player: standing" after the
# previous swipe); after it, until the player logs that it took the swipe
# (window_lib.sh's level_begins and swipe, with this script's drag). A drag
# the game loses fails the test.
set -euo pipefail

exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/slidestack-swipes-XXXXXX)
save="$work/save"
e2e_tag=swipes e2e_who=game
source "$here/window_lib.sh"
window_start

# An ordinary finger drag of 180 pixels across the board: six even steps
# about 20 ms apart (the drag's own speed), pressed and released in place.
drag() {
    local x=270 y=480 dx=0 dy=0
    case "$1" in
        U) dy=-180 ;; D) dy=180 ;; L) dx=-180 ;; R) dx=180 ;;
        *) fail "unknown swipe $1" ;;
    esac
    local x0=$((x - dx / 2)) y0=$((y - dy / 2))
    xdotool mousemove $x0 $y0 mousedown 1
    for i in 1 2 3 4 5 6; do xdotool sleep 0.02 mousemove $((x0 + dx * i / 6)) $((y0 + dy * i / 6)); done
    xdotool mouseup 1
}

# The shipped levels by index, and their par solutions.
assets=$(cd "$here/../../assets" && pwd)
level_file() {
    python3 -c "import json,os; d=json.load(open('$assets/layouts/levels.json'))
gm=[c for o in d['objects'] for c in o.get('components',[]) if c['class']=='GameManager'][0]
print(os.path.normpath(os.path.join('$assets/layouts', gm['LevelsContenu'][$1])))"
}
par() { "$exe" --log warn solve "$1" | sed -n 's/.*: par [0-9]*: \(.*\) (.*/\1/p'; }

for index in 0 4 8 17 24; do
    file=$(level_file $index)
    swipes=$(par "$file")
    [ -n "$swipes" ] || fail "no par solution for level index $index ($file)"
    "$exe" --log warn save --save-dir "$save" set level "$index" >/dev/null || fail "cannot store level $index"
    : >"$work/game.log"
    "$exe" --save-dir "$save" --log debug >>"$work/game.log" 2>&1 &
    game_pid=$!
    wait_log "screens: level label 'Level $((index + 1))'"
    wait_log "screens: curtain lifted"  # the level's opening cover (and its bar) has gone
    level_begins
    n=0
    for d in $swipes; do
        n=$((n + 1))
        swipe "$d"
    done
    wait_log "screens: win panel shown" 1 "level $((index + 1)) was not won by '$swipes'"
    [ "$(count_log "$taken")" -eq "$n" ] || fail "level $((index + 1)): $(count_log "$taken") swipes taken for $n drags"
    echo "swipes: level $((index + 1)) won with $swipes ($n drags, every one taken)"
    kill -TERM "$game_pid"
    wait "$game_pid" || fail "the game exited with $? when its window was closed"
    game_pid=""
done
echo "swipes: passed"
