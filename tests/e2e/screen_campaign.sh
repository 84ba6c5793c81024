#!/usr/bin/env bash
# The campaign on screen under Xvfb, as a player meets it: title menu ->
# campaign -> the top screen -> the scenario of the day opens with its card
# -> the story is clicked through to its finish -> the title award -> the top
# screen marks the scenario finished. A second run finds it still finished
# (the progress store keeps it) and is offered the same scenario.
set -euo pipefail
bin="$1"
build="$2"
check="$build/tests/vm_imagecheck"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen
game="$work/game"
mkdir -p "$game"

{
  echo "40  click 512 300      # leave the title picture"
  echo "75  click 780 305      # row 2: campaign"
  echo "170 key sysrq          # 000: the top screen"
  echo "180 click 514 321      # the start area: the scenario of the day"
  echo "235 key sysrq          # 001: its card opens"
  echo "420 key sysrq          # 002: the story"
  # a click every fourth frame: every line that waits for the player gets one
  # (x 610 lies outside the start area, so the top screen ignores them)
  for f in $(seq 430 4 5400); do echo "$f click 610 250"; done
  echo "5500 key sysrq         # 003: back on the top screen"
  echo "5510 key escape        # back to the title"
} >"$work/input.txt"
xrun timeout 250 "$bin" --dir "$game" --speed 4 --frames 5600 --input "$work/input.txt" \
  >"$work/out.txt" 2>"$work/err.txt" || {
  echo "FAIL: vellmora ended with $?"; tail -5 "$work/out.txt"; head -20 "$work/err.txt"; exit 1; }
cat "$work/out.txt" "$work/err.txt" >"$work/log.txt"
started=$(sed -n 's/^campaign: scenario \([0-9]*\) started$/\1/p' "$work/log.txt" | head -1)
[ -n "$started" ] || { echo "FAIL: no scenario started"; grep campaign "$work/log.txt"; exit 1; }
grep -q "^campaign: scenario $started finished$" "$work/log.txt" || {
  echo "FAIL: scenario $started did not reach its finish"; grep campaign "$work/log.txt"; exit 1; }
grep -q "^campaign: award \[.*\]\[.*\]の称号を手に入れました。" "$work/log.txt" || {
  echo "FAIL: no title award"; grep campaign "$work/log.txt"; exit 1; }
grep -q "script error" "$work/log.txt" && { echo "FAIL: a script error"; exit 1; }
shots=("$game"/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 4 ] || { echo "FAIL: expected 4 screenshots, found ${#shots[@]}"; exit 1; }
[ -n "${VM_CAMPAIGN_SHOTS:-}" ] && cp "${shots[@]}" "$VM_CAMPAIGN_SHOTS"/
"$check" --diff "${shots[0]}" "${shots[2]}" | grep -q '^same' && { echo "FAIL: the story looks like the top screen"; exit 1; }

# the finished mark of the scenario's row: green once finished, red before
row=$(( started - 101 ))
mark() {  # screenshot -> "green" or "red"
  "$check" "$1" 930 $(( 156 + 34 * row )) 40 12 | awk '{ print ($2 > $1) ? "green" : "red" }'
}
[ "$(mark "${shots[0]}")" = red ] || { echo "FAIL: scenario $started was marked finished before it was played"; exit 1; }
[ "$(mark "${shots[3]}")" = green ] || { echo "FAIL: the top screen does not mark scenario $started finished"; exit 1; }

# A restart keeps it. This time by keys alone: Z leaves the title picture
# and chooses the highlighted campaign item, Z starts the scenario of the day
# (another one: the finished one is not offered while others are not) and
# shows its lines, Escape with ← and Z leaves the story for the top screen,
# Escape goes back to the title.
rm -rf "$game/ScreenShot"
{
  echo "40  key z"
  echo "75  key z"
  echo "170 key sysrq          # 000: the top screen after the restart"
  echo "200 key z"
  for f in $(seq 430 10 700); do echo "$f key z"; done
  echo "720 key escape"
  echo "740 key left"
  echo "750 key z"
  echo "800 key sysrq          # 001: back on the top screen"
  echo "820 key escape"
} >"$work/input2.txt"
xrun timeout 120 "$bin" --dir "$game" --speed 4 --frames 900 --input "$work/input2.txt" \
  >"$work/out2.txt" 2>"$work/err2.txt" || { echo "FAIL: the second run ended with $?"; exit 1; }
cat "$work/out2.txt" "$work/err2.txt" >"$work/log2.txt"
shots=("$game"/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 2 ] || { echo "FAIL: expected 2 screenshots in the second run, found ${#shots[@]}"; exit 1; }
[ "$(mark "${shots[0]}")" = green ] || { echo "FAIL: after a restart scenario $started is not marked finished"; exit 1; }
second=$(sed -n 's/^campaign: scenario \([0-9]*\) started$/\1/p' "$work/log2.txt" | head -1)
[ -n "$second" ] && [ "$second" != "$started" ] || {
  echo "FAIL: the keys did not start another scenario ($second)"; grep campaign "$work/log2.txt"; exit 1; }
grep -q "^campaign: scenario $second left for the top screen$" "$work/log2.txt" || {
  echo "FAIL: Escape did not leave the story"; grep campaign "$work/log2.txt"; exit 1; }
grep -q "finished" "$work/log2.txt" && { echo "FAIL: leaving finished the scenario"; exit 1; }
if command -v sqlite3 >/dev/null; then
  [ "$(sqlite3 "$game/MopsyProgress.db" 'SELECT group_concat(scenario) FROM finished_scenarios')" = "$row" ] || {
    echo "FAIL: the progress store does not hold scenario $started alone"; exit 1; }
fi

# A damaged install: a script with a gap in its ids. The scenario does not
# start; the player reads why and is back at the title, and the program goes on.
d="$work/damaged"
mkdir -p "$d/exe/Zozerero" "$d/game"
cp "$bin" "$d/exe/vellmora"
cp "$build"/*.dat "$d/exe/"
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/data"
awk -F, 'NR != 40' "$src/campaign01.csv" | iconv -f UTF-8 -t CP932 >"$d/exe/Zozerero/campaign01.csv"
cat >"$work/input3.txt" <<'IN'
40  click 512 300
75  click 780 305
180 click 514 321
330 key sysrq
340 click 512 300
400 key sysrq
IN
xrun timeout 120 "$d/exe/vellmora" --dir "$d/game" --speed 4 --frames 450 --input "$work/input3.txt" \
  >"$work/out3.txt" 2>"$work/err3.txt" || { echo "FAIL: the damaged install ended with $?"; exit 1; }
grep -q "^campaign: script error: IDに抜けがあります" "$work/out3.txt" "$work/err3.txt" || {
  echo "FAIL: no message for the gap"; grep campaign "$work/out3.txt" "$work/err3.txt"; exit 1; }
shots=("$d/game"/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 2 ] || { echo "FAIL: the damaged install took ${#shots[@]} screenshots"; exit 1; }
"$check" --diff "${shots[0]}" "${shots[1]}" | grep -q '^same' && { echo "FAIL: the message did not give way to the title"; exit 1; }
[ -n "${VM_CAMPAIGN_SHOTS:-}" ] && cp "${shots[@]}" "$VM_CAMPAIGN_SHOTS"/ && true
echo "campaign: scenario $started played to its finish and kept; $second started and left by keys; a damaged script goes back to the title"
