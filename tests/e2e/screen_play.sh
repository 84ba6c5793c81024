#!/usr/bin/env bash
# A person's first game, played by an input script in a real window under
# Xvfb: from the title through the menu and the lobby screen into an offline
# two-player game; the hand shows five cards; on the local player's turns the
# script drags the hand cards onto the play area (the villages are used, the
# others refused) and clicks the city pile to buy, then ends the phase. The
# battle log written after round 4 must show a village used and a card bought
# in the local player's turns. The game's seed is fixed: the opening hands
# decide whether a village's coins reach the city's price.
set -euo pipefail
bin="$1"
build="$2"
check="$build/tests/vm_imagecheck"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

{
  cat <<'SCRIPT'
40  click 512 300      # leave the title picture
80  click 780 213      # menu row 1: versus page
95  click 780 397      # row 3: CPU game -> the lobby screen
145 click 249 498      # players - : 3
150 click 249 498      # players - : 2
170 click 915 500      # start
520 key sysrq          # the opening hand
SCRIPT
  # Whoever begins, the local turns come round: every 300 frames the script
  # tries its turn. Cards are dragged from the right end of the hand, so a
  # used card never moves the ones still to come; a refused one goes back.
  # The drags and the click on the city pile (cost 3; a purchase in the main
  # phase ends it) come twice before the phase button, so a turn that begins
  # in the middle of a try is still played.
  for (( f = 600; f < 7600; f += 300 )); do
    for t in 0 75; do
      for i in 4 3 2 1 0; do
        b=$(( f + t + (4 - i) * 12 ))
        x=$(( 263 + 100 * i ))
        echo "$b press $x 537"
        echo "$(( b + 3 )) move 400 430"
        echo "$(( b + 6 )) move 512 331"
        echo "$(( b + 9 )) release 512 331"
      done
      echo "$(( f + t + 65 )) click 314 143"
    done
    echo "$(( f + 150 )) click 889 564     # the phase button"
  done
} >"$work/input.txt"
printf 'manual\nleave-after-round 4\n' >"$work/actions.txt"

xrun "$bin" --dir "$work/game" --seed 1 --frames 8000 \
    --input "$work/input.txt" --actions "$work/actions.txt" >"$work/out.txt" 2>"$work/err.txt" || {
  echo "FAIL: vellmora ended with $?"; cat "$work/out.txt"; head -20 "$work/err.txt"; exit 1; }
cat "$work/out.txt"
grep -q '^game_state checksum=[0-9a-f]* rounds=5 desyncs=0$' "$work/out.txt" || {
  echo "FAIL: the game did not reach round 5"; head -20 "$work/err.txt"; exit 1; }
! grep -q '^\[ERROR\]' "$work/err.txt" || { echo "FAIL: an error was reported"; grep -A3 '^\[ERROR\]' "$work/err.txt" | head; exit 1; }

# The opening hand: five cards at x 263 + 100 i, y 537, each a picture of many colours.
shot="$work/game/ScreenShot/ScreenShot000.png"
[ -f "$shot" ] || { echo "FAIL: no screenshot"; exit 1; }
for i in 0 1 2 3 4; do
  read -r r g b n < <("$check" "$shot" $(( 263 + 100 * i - 30 )) 500 60 70)
  [ "$n" -ge 40 ] || { echo "FAIL: no card at hand place $i ($n colours)"; exit 1; }
done

# The battle log: in the local player's turns a village was used and a card bought.
log=$(sed -n 's/^battle_log //p' "$work/out.txt")
iconv -f CP932 -t UTF-8 "$work/game/$log" | tr -d '\r' >"$work/log.txt"
local_name=$(awk '/^プレイヤー：/ { getline; sub(/^　/, ""); print; exit }' "$work/log.txt")
[ -n "$local_name" ] || { echo "FAIL: no player in the battle log"; exit 1; }
awk -v me="$local_name" '
  /のターンになりました。/ { mine = index($0, me "のターンになりました。") > 0 }
  mine && /\[農村\] カードを手札から使用しました。/ { used = 1 }
  mine && index($0, me "は") && /を購入しました。/ { bought = 1 }
  END { exit !(used && bought) }' "$work/log.txt" || {
  echo "FAIL: no village used and card bought by $local_name"; cat "$work/log.txt"; exit 1; }
echo "ok: $local_name used a village and bought a card"
