#!/usr/bin/env bash
# The host's lobby of a network room on screen, under Xvfb: the "途中復帰を許可"
# box (players lost for good may come back to their seats) shows beside the
# player count, unchecked by default, and a click checks it. The computer
# game's lobby, which nobody else can enter, has no such box (screen_title).
set -euo pipefail
bin="$1"
build="$2"
check="$build/tests/vm_imagecheck"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

# Rows of the menu lie at y 121 + 92 r right of x 555; the host/join choice
# opens beside the versus page's first row.
cat >"$work/input.txt" <<'INPUT'
40  click 512 300      # leave the picture
80  click 780 213      # row 1: versus page
110 click 780 213      # row 1: host or join
140 click 800 178      # host
250 move 600 300
260 key sysrq          # 000: the lobby, the box unchecked
270 click 450 498      # the box
290 move 600 300
300 key sysrq          # 001: checked
INPUT
mkdir -p "$work/game"
printf '[MISC]\nIniVersionData=107\n\n[USER]\nUsingPortNumber=%d\n' $((20000 + RANDOM % 20000)) >"$work/game/Vellmorapc.ini"
xrun "$bin" --dir "$work/game" --frames 320 --input "$work/input.txt" >"$work/out.txt" 2>"$work/err.txt" || {
  echo "vellmora failed"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
shots=("$work"/game/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 2 ] || { echo "expected 2 screenshots, found ${#shots[@]}"; cat "$work/err.txt"; exit 1; }
region() { "$check" "$work/game/ScreenShot/ScreenShot$1.png" "$2" "$3" "$4" "$5"; }
fail() { echo "$1"; exit 1; }

# The lobby: the gold start button (855..975 x 463..540).
read -r r g b n < <(region 000 870 470 100 60)
[ "$r" -ge 150 ] && [ "$r" -gt $((b + 50)) ] || fail "000: not the lobby ($r $g $b)"
# The label right of the box (408..520 x 489..507) and the box (380..400 x 488..508).
read -r r g b n < <(region 000 408 489 110 18)
[ "$n" -ge 40 ] || fail "000: no label beside the player count ($n colours)"
read -r r g b n < <(region 000 380 488 20 20)
[ $((g - r)) -lt 10 ] && [ $((r + g + b)) -ge 300 ] || fail "000: the box is not an empty white box ($r $g $b)"
read -r r g b n < <(region 001 380 488 20 20)
[ $((g - r)) -ge 15 ] || fail "001: the click did not check the box ($r $g $b)"
echo "ok"
