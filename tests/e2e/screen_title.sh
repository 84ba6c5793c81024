#!/usr/bin/env bash
# The real binary in a real window under Xvfb, driven by an input script:
# from the title picture through the main menu, the versus page and the CPU
# item into the lobby screen, two clicks on "players -" (4 -> 2) and the start
# button, into a two-player game that the action script leaves after the
# first round. Screenshots at set frames are checked by sampling regions.
set -euo pipefail
bin="$1"
build="$2"
check="$build/tests/vm_imagecheck"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

# A bad script line stops the program before it starts, naming file and line.
printf '10 click 512 300\n20 clik 512 300\n' >"$work/bad.txt"
if "$bin" --headless --dir "$work/bad" --frames 5 --input "$work/bad.txt" >"$work/bad.out" 2>"$work/bad.err"; then
  echo "a bad input script was accepted"; exit 1
fi
grep -q "bad.txt:2: unknown command \"clik\"" "$work/bad.err" || { echo "no clear error:"; cat "$work/bad.err"; exit 1; }
[ ! -e "$work/bad" ] || { echo "the program started despite the bad script"; exit 1; }

# Rows of the menu lie at y 121 + 92 r right of x 555.
cat >"$work/input.txt" <<'EOF'
20  key sysrq          # 000: the title picture
40  click 512 300      # leave the picture (decide after 30 frames)
75  key sysrq          # 001: the main menu
80  click 780 213      # row 1: versus page
95  click 780 397      # row 3: CPU game -> the lobby screen
140 key sysrq          # 002: the lobby, four seats
145 click 249 498      # players - : 3
150 click 249 498      # players - : 2
165 key sysrq          # 003: the lobby, two seats
170 click 915 500      # start
260 key sysrq          # 004: the game scene
EOF
printf 'leave-after-round 1\n' >"$work/actions.txt"

# A port of its own, so that parallel runs do not meet.
mkdir -p "$work/game"
printf '[MISC]\nIniVersionData=107\n\n[USER]\nUsingPortNumber=%d\n' $((20000 + RANDOM % 20000)) >"$work/game/Vellmorapc.ini"

xrun "$bin" --dir "$work/game" --frames 3000 \
    --input "$work/input.txt" --actions "$work/actions.txt" >"$work/out.txt" 2>"$work/err.txt" || {
  echo "vellmora failed"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
cat "$work/out.txt"
grep -q '^game_state checksum=[0-9a-f]* rounds=2 desyncs=0$' "$work/out.txt" || { echo "the game did not run its first round"; cat "$work/err.txt"; exit 1; }

# Two players: the local player and one computer seat.
log=$(sed -n 's/^battle_log //p' "$work/out.txt")
[ -f "$work/game/$log" ] || { echo "no battle log"; exit 1; }
iconv -f CP932 -t UTF-8 "$work/game/$log" >"$work/log.txt"
grep -q 'CPU01' "$work/log.txt" || { echo "no computer seat in the battle log"; exit 1; }
if grep -q 'CPU02' "$work/log.txt"; then echo "more than two players"; exit 1; fi

shots=("$work"/game/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 5 ] || { echo "expected 5 screenshots, found ${#shots[@]}"; exit 1; }

# region SHOT X Y W H -> "r g b colours"
region() { "$check" "$work/game/ScreenShot/ScreenShot$1.png" "$2" "$3" "$4" "$5"; }
fail() { echo "$1"; exit 1; }

# The menu's page header plate (700..880 x 25..45): absent on the picture,
# lit on the menu; the labels of the rows (row 3 at 640..840 x 380..410).
read -r r g b n < <(region 000 700 25 180 20)
[ $((r + g + b)) -lt 150 ] || fail "000: the menu header shows over the title picture ($r $g $b)"
read -r r g b n < <(region 001 700 25 180 20)
[ $((r + g + b)) -ge 200 ] || fail "001: no menu header ($r $g $b)"
read -r r g b n < <(region 001 640 380 200 30)
[ "$n" -ge 300 ] || fail "001: no menu labels ($n colours)"

# The lobby: the gold start button (855..975 x 463..540).
for s in 002 003; do
  read -r r g b n < <(region $s 870 470 100 60)
  [ "$r" -ge 150 ] && [ "$r" -gt $((b + 50)) ] || fail "$s: no start button ($r $g $b)"
done
# The computer game's lobby lets nobody in: no box for letting players back.
read -r r g b n < <(region 002 380 488 20 20)
[ $((r + g + b)) -lt 300 ] || fail "002: a rejoin box in the computer game's lobby ($r $g $b)"
# Four seats show COMPUTER rows down to y 310; two seats leave row 3 (y 280) empty.
read -r r g b n < <(region 002 104 283 90 18)
[ "$n" -ge 100 ] || fail "002: the third player row is empty ($n colours)"
read -r r g b n < <(region 003 104 283 90 18)
[ "$n" -lt 60 ] || fail "003: a third player row is still shown ($n colours)"

# The game scene: the lobby's start button is gone.
read -r r g b n < <(region 004 870 470 100 60)
if [ "$r" -ge 150 ] && [ "$r" -gt $((b + 50)) ]; then fail "004: still on the lobby screen"; fi
echo "ok"
