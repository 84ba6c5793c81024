#!/usr/bin/env bash
# The configuration screen in a real window under Xvfb, driven by an input
# script: from the title menu into the screen, a new player name typed into
# its input, the sound-effect slider dragged, two check boxes clicked, and
# Escape. The settings file then holds the new values; a second start takes
# the window-size hotkey (written at once) and shows the values on the screen
# (checked by sampling screenshot regions).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
bin="$1" build="$2"
e2e_init
e2e_screen
check="$build/tests/vm_imagecheck"

mkdir -p "$work/game"
printf '[MISC]\r\nIniVersionData=107\r\n\r\n[USER]\r\nUsingPortNumber=%d\r\n' $((20000 + RANDOM % 20000)) \
    >"$work/game/Vellmorapc.ini"

# Menu rows lie at y 121 + 92 r right of x 555; the configuration is row 3.
# The sound slider's label is at (55, 287): its knob at level 7 stands at
# 279 + 7 x 20 = 419, and x 339 is level 3. Check rows: UseDoubleToSelect
# at (543, 187), ShowPlayerName at (543, 337).
cat >"$work/first.txt" <<'EOF'
40  click 512 300      # leave the title picture
80  click 780 397      # row 3: the configuration screen
180 key sysrq          # 000: the screen as it opened
190 click 180 177      # the name field
230 text Tester\n
260 press 419 300      # the sound slider's knob ...
265 move 380 300
270 release 339 300    # ... to level 3
280 click 600 199      # UseDoubleToSelect on
290 click 600 349      # ShowPlayerName off
320 key sysrq          # 001: the changed screen
330 key escape         # leave: the settings are written
380 key sysrq          # 002: the menu again
EOF
xrun "$bin" --dir "$work/game" --frames 400 --input "$work/first.txt" >"$work/first.out" 2>"$work/first.err" || {
  echo "vellmora failed"; cat "$work/first.out" "$work/first.err"; exit 1; }

fail() { echo "$1"; exit 1; }
ini() { tr -d '\r' <"$work/game/Vellmorapc.ini" | iconv -f CP932 -t UTF-8; }
for kv in PROFILE_NAME=Tester PLAY_SE=3 UseDoubleToSelect=1 ShowPlayerName=0 PLAY_BGM=6 ShowCautionWithNoLink=1; do
  ini | grep -qx "$kv" || { ini; fail "the settings file does not hold $kv"; }
done

# The second start also takes a hotkey that changes a setting (the window
# one size larger), which is written at once.
cat >"$work/second.txt" <<'EOF'
20  key ctrl+pgup
40  click 512 300
80  click 780 397
180 key sysrq          # 003: the screen on the second start
EOF
xrun "$bin" --dir "$work/game" --frames 200 --input "$work/second.txt" >"$work/second.out" 2>"$work/second.err" || {
  echo "vellmora failed"; cat "$work/second.out" "$work/second.err"; exit 1; }

ini | grep -qx WindowSize=1 || { ini; fail "the window-size hotkey was not written"; }

shots=("$work"/game/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 4 ] || fail "expected 4 screenshots, found ${#shots[@]}"
# region SHOT X Y W H -> "r g b colours"
region() { "$check" "$work/game/ScreenShot/ScreenShot$1.png" "$2" "$3" "$4" "$5"; }
green() { [ "$2" -gt $(($1 + 40)) ] && [ "$2" -gt $(($3 + 20)) ]; }

for s in 001 003; do
  # Ticks (green) on UseDoubleToSelect's box, none on ShowPlayerName's.
  read -r r g b n < <(region $s 550 194 12 12)
  green "$r" "$g" "$b" || fail "$s: no tick on the double-click row ($r $g $b)"
  read -r r g b n < <(region $s 550 344 12 12)
  if green "$r" "$g" "$b"; then fail "$s: a tick on the player-name row ($r $g $b)"; fi
  # The sound knob at level 3 (x 339), not at 7 (x 419); the track alone is
  # darker than the knob.
  read -r r3 g3 b3 n3 < <(region $s 333 292 12 14)
  read -r r7 g7 b7 n7 < <(region $s 413 292 12 14)
  [ $((r3 + g3 + b3)) -gt $((r7 + g7 + b7 + 60)) ] || fail "$s: the sound knob is not at level 3 ($r3 $g3 $b3 / $r7 $g7 $b7)"
  # The name field shows text (many colours on its dark box).
  read -r r g b n < <(region $s 118 168 60 18)
  [ "$n" -ge 40 ] || fail "$s: the name field is empty ($n colours)"
done
# Before the changes the knob stood at level 7 and the player-name row was ticked.
read -r r g b n < <(region 000 550 344 12 12)
green "$r" "$g" "$b" || fail "000: the player-name row was not ticked at first ($r $g $b)"
# Back on the menu the screen is gone: its left panel's gold frame no longer
# covers the left half's middle.
read -r r1 g1 b1 n1 < <(region 001 40 300 20 20)
read -r r2 g2 b2 n2 < <(region 002 40 300 20 20)
[ "$r1$g1$b1" != "$r2$g2$b2" ] || fail "002: the screen still shows after leaving"
echo "ok"
