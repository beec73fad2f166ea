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
e2e_tag="edit e2e" e2e_who=editor
source "$here/window_lib.sh"
window_start

# Where the editor logged a button: "editor: button 'NAME' at X,Y".
button_at() {
    local line
    line=$(grep -m 1 -F "editor: button '$1' at " "$work/game.log") || fail "no button '$1' in the log"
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
last_verdict() { grep "editor: verdict for revision" "$work/game.log" | tail -n 1 || true; }
verdict_is() { [[ $(last_verdict) == *"$1"* ]]; }
wait_verdict() { wait_until "the verdict to become '$1' (last: $(last_verdict))" verdict_is "$1"; }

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
wait_log "editor: drew '#' up to cell 7,1"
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
level_begins
drag_y=480
for s in U R U; do swipe "$s"; done
wait_log "editor: play-test won"
shot edit_4_play_won
wait_log "editor: play-test ended: won"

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
