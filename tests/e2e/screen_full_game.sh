#!/usr/bin/env bash
# A whole game on screen from the title and back: an input script clicks
# from the title picture through the menu and the lobby screen into an
# offline two-player game, a computer player plays the local seat
# (--autoplay), the game reaches its accession and the results, the clicks
# go on through the results panels, and the title's menu comes back. No
# internal error may be reported on the way, and the battle log is written.
# A screenshot before each click from frame 8000 on catches the results: their
# panel is opaque and the local player's row is marked.
# Frames run 20 times faster (every 20th is drawn).
set -euo pipefail
bin="$1"
build="$2"
check="$build/tests/vm_imagecheck"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

last=60000
{
  cat <<'SCRIPT'
40  click 512 300      # leave the title picture
80  click 780 213      # menu row 1: versus page
95  click 780 397      # row 3: CPU game -> the lobby screen
145 click 249 498      # players - : 3
150 click 249 498      # players - : 2
170 click 915 500      # start
SCRIPT
  # A click every 400 frames: nothing for the autoplayed seat, on through the results.
  for (( f = 1000; f < last - 100; f += 400 )); do
    (( f < 8000 )) || echo "$(( f - 2 )) key sysrq"
    echo "$f click 300 150"
  done
  echo "$(( last - 10 )) key sysrq"
} >"$work/input.txt"

xrun timeout 280 "$bin" --dir "$work/game" --autoplay --speed 20 \
    --frames "$last" --input "$work/input.txt" >"$work/out.txt" 2>"$work/err.txt" || {
  echo "FAIL: vellmora ended with $?"; head -20 "$work/err.txt"; exit 1; }
! grep -q '^\[ERROR\]' "$work/err.txt" || { echo "FAIL: an error was reported"; grep -A4 '^\[ERROR\]' "$work/err.txt" | head -20; exit 1; }
logs=("$work"/game/Log/BattleLog_*.txt)
[ "${#logs[@]}" -eq 1 ] && [ -s "${logs[0]}" ] || { echo "FAIL: expected one battle log, found ${#logs[@]}"; exit 1; }
iconv -f CP932 -t UTF-8 "${logs[0]}" | grep -q "即位しました。\|大陸は混沌に包まれました。" ||
  { echo "FAIL: the battle log has no accession"; exit 1; }
shot=("$work"/game/ScreenShot/ScreenShot*.png)
# The results: between the ranking and the princess the panel shows one plain colour
# (nothing of the table through it), and one of the two rows carries the
# local player's band.
results=""
for s in "${shot[@]}"; do
  read -r r g b n < <("$check" "$s" 470 345 90 55)
  [ "$n" -eq 1 ] && [ "$r $g $b" = "18 22 46" ] && results="$s"
done
[ -n "$results" ] || { echo "FAIL: no screenshot shows an opaque results panel"; exit 1; }
read -r r0 g0 b0 n0 < <("$check" "$results" 744 198 10 20)
read -r r1 g1 b1 n1 < <("$check" "$results" 744 228 10 20)
[ "$r0 $g0 $b0" = "96 74 24" ] || [ "$r1 $g1 $b1" = "96 74 24" ] ||
  { echo "FAIL: the local player's row is not marked ($r0 $g0 $b0 / $r1 $g1 $b1)"; exit 1; }
# Back on the title: the main menu's header plate (700..880 x 25..45) is lit.
read -r r g b n < <("$check" "${shot[-1]}" 700 25 180 20)
[ $((r + g + b)) -ge 200 ] || { echo "FAIL: not back on the title's menu ($r $g $b)"; exit 1; }
echo "ok: the game ended, the results were left and the menu is back"
