#!/usr/bin/env bash
# The level editor as a player uses it: `slidestack edit` in a 540x960
# window on its own virtual X server, driven by mouse clicks and drags
# (xdotool), checked through its log and the file it saves.
#
#   edit_window.sh SLIDESTACK OUT_DIR
#
# On the new board (walls around floor, the start at the bottom left) the
# verdict is "unwinnable". A drag paints a row of walls under the top; the
# road's start and a last gap go in the top wall above, a cube on the row
# below: still unwinnable (nothing stops the character under the road).
# A stop tile under the road makes it "winnable in 3 swipes". Save writes
# the file, which `check` passes and `solve --check` finds at par 3. Play
# runs the level in the game; the three swipes win it, and the editor comes
# back with the board unchanged (a second save writes the same bytes).
# The header form opens and Escape closes it; a hole with no transfer point
# is one error, on its cell.
# Pictures of each step go to OUT_DIR.
set -euo pipefail

exe=$(realpath "$1")
out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
rm -f "$out"/edit_*.png
work=$(mktemp -d /tmp/slidestack-edit-XXXXXX)
game_pid=""
xvfb_pid=""

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "edit e2e: FAILED: $*" >&2
    [ -f "$work/game.log" ] && { echo "--- last lines of the editor's log:" >&2; tail -n 40 "$work/game.log" >&2; }
    exit 1
}

for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
done

Xvfb -displayfd 3 -screen 0 540x960x24 -fbdir "$work" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy

# Waits until the log holds PATTERN at least COUNT times (default 1).
wait_log() {
    local pattern=$1 count=${2:-1} timeout=${3:-30}
    local end=$((SECONDS + timeout))
    while [ "$(grep -c -- "$pattern" "$work/game.log" || true)" -lt "$count" ]; do
        [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null && fail "the editor stopped while waiting for '$pattern'"
        [ $SECONDS -lt $end ] || fail "no '$pattern' (x$count) in the log after ${timeout}s"
        sleep 0.1
    done
}
count_log() { grep -c -- "$1" "$work/game.log" || true; }
shot() { python3 "$here/xwd_to_png.py" "$work/Xvfb_screen0" "$out/$1.png"; echo "edit e2e: picture $out/$1.png"; }

# Where the editor logged a button: "editor: button 'NAME' at X,Y".
button_at() {
    local line
    line=$(grep -F "editor: button '$1' at " "$work/game.log" | head -n 1) || fail "no button '$1' in the log"
    echo "${line##* at }" | tr ',' ' '
}
# Pixel centre of cell COL ROW from "cell 0,0 at X,Y, cell size S".
cell_at() {
    local line x0 y0 size
    line=$(grep -F "editor: board " "$work/game.log" | tail -n 1)
    x0=$(echo "$line" | sed -n 's/.*cell 0,0 at \([0-9]*\),\([0-9]*\),.*/\1/p')
    y0=$(echo "$line" | sed -n 's/.*cell 0,0 at \([0-9]*\),\([0-9]*\),.*/\2/p')
    size=$(echo "$line" | sed -n 's/.*cell size \([0-9.]*\).*/\1/p')
    python3 -c "print(round($x0 + $1 * $size), round($y0 + $2 * $size))"
}

press_at() {  # x y: a click; the pauses let a frame see the press before the release
    xdotool mousemove "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}
# Chooses a palette piece and waits for the editor to take it.
choose() {
    local want=$(($(count_log "editor: drawing with '$1'") + 1))
    press_at $(button_at "palette $1")
    wait_log "editor: drawing with '$1'" "$want"
}
# Draws the chosen piece on a cell: waits for the stroke to end.
draw() {
    local want=$(($(count_log "editor: drew ") + 1))
    press_at $(cell_at "$1" "$2")
    wait_log "editor: drew " "$want"
}
# The verdict once the level has settled: the newest verdict line holds TEXT.
wait_verdict() {
    local end=$((SECONDS + 30))
    while ! grep "editor: verdict for revision" "$work/game.log" | tail -n 1 | grep -q -- "$1"; do
        [ $SECONDS -lt $end ] || fail "the verdict never became '$1' (last: $(grep 'editor: verdict' "$work/game.log" | tail -n 1))"
        sleep 0.1
    done
}

level="$work/made.level"
: >"$work/game.log"
"$exe" --log debug edit "$level" >>"$work/game.log" 2>&1 &
game_pid=$!
wait_log "editor: board 9x11"
wait_verdict ": unwinnable"
shot edit_1_new

# A row of walls under the top, painted in one drag from cell 1,1 to 7,1.
choose '#'
want=$(($(count_log "editor: drew ") + 1))
read -r x y < <(cell_at 1 1)
read -r x2 _ < <(cell_at 7 1)
xdotool mousemove "$x" "$y"
sleep 0.1
xdotool mousedown 1
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    xdotool mousemove $((x + (x2 - x) * i / 12)) "$y"
    sleep 0.05
done
xdotool mouseup 1
wait_log "editor: drew '#' up to cell 7,1" 1
choose '!'
draw 3 1
choose '-'
draw 3 0
choose 0
draw 2 2
wait_verdict ": unwinnable"
shot edit_2_unwinnable

choose X
draw 3 2
wait_verdict ": winnable in 3 swipes"
shot edit_3_winnable

want=$(($(count_log "editor: saved ") + 1))
press_at $(button_at Save)
wait_log "editor: saved " "$want"
cp "$level" "$work/first.level"
"$exe" --log warn check "$level" || fail "the saved level does not pass check"
"$exe" --log warn solve --check --par-only "$level" | tee "$work/solve.out"
grep -q ': par 3: ' "$work/solve.out" || fail "solve does not find par 3 for the saved level"
grep -q '^par: 3$' "$level" || fail "the saved file does not record par 3"

# Play-test: the game from the level's start, won by its three swipes.
press_at $(button_at Play)
wait_log "editor: play-test started"
drag() {  # a drag of 220 pixels across the middle of the window
    local x=270 y=480 dx=0 dy=0
    case "$1" in U) dy=-220 ;; D) dy=220 ;; L) dx=-220 ;; R) dx=220 ;; esac
    xdotool mousemove $((x - dx / 2)) $((y - dy / 2))
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((x - dx / 2 + dx * i / 8)) $((y - dy / 2 + dy * i / 8))
        sleep 0.05
    done
    xdotool mouseup 1
}
for s in U R U; do
    tries=0
    # A drag while the character still slides is not taken: drag again until the level moves on.
    taken="\] swipe \(left\|right\|up\|down\)\$"
    want=$(($(count_log "$taken") + 1))
    while [ "$(count_log "$taken")" -lt "$want" ]; do
        [ $tries -lt 10 ] || fail "the character took no swipe $s in $tries drags"
        drag "$s"
        tries=$((tries + 1))
        end=$((SECONDS + 3))
        while [ "$(count_log "$taken")" -lt "$want" ] && [ $SECONDS -lt $end ]; do sleep 0.1; done
    done
    sleep 0.6  # most slides are over by now; a longer one makes the next drag be taken late
done
wait_log "editor: play-test won" 1 60
shot edit_4_play_won
wait_log "editor: play-test ended: won" 1 60

want=$(($(count_log "editor: saved ") + 1))
press_at $(button_at Save)
wait_log "editor: saved " "$want"
cmp "$work/first.level" "$level" || fail "the board changed through the play-test"
shot edit_5_back

# The header form, and an error on its cell: a hole with no transfer point.
press_at $(button_at Info)
wait_log "editor: panel header"
shot edit_6_header
want=$(($(count_log "editor: panels closed") + 1))
xdotool key Escape
wait_log "editor: panels closed" "$want"
choose O
draw 6 5
wait_verdict ": 1 error"
shot edit_7_error

kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=""
echo "edit e2e: ok"
