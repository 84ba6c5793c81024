#!/usr/bin/env bash
# The real binary in a real window under Xvfb: frames run, Ctrl+Page Up
# magnifies the window, the screenshot key saves a 1024 x 600 picture that is
# not blank, and the frame statistics are printed.
set -euo pipefail
bin="$1"
build="$2"
check="$build/tests/vm_imagecheck"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

# The window is magnified: a larger screen.
xvfb_screen=2200x1400x24

# Ctrl+PageUp twice (magnification 1.25), then Print Screen, then the
# --screenshot-at path twice (one file each); 240 frames in all.
xrun "$bin" --dir "$work/game" --frames 240 --stats --press 30:ctrl+pgup --press 40:ctrl+pgup \
    --press 200:sysrq --screenshot-at 220 --screenshot-at 230 >"$work/out.txt" 2>"$work/err.txt" || {
  echo "vellmora failed"; cat "$work/err.txt"; exit 1; }
cat "$work/out.txt"
grep -q '^frames=240 ' "$work/out.txt" || { echo "no statistics line"; exit 1; }

shots=("$work"/game/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 3 ] || { echo "expected 3 screenshots, found ${#shots[@]}"; ls -la "$work/game" "$work/game/ScreenShot" || true; exit 1; }
for s in "${shots[@]}"; do
  read -r w h colours < <("$check" "$s")
  echo "$(basename "$s"): ${w}x${h}, $colours colours"
  [ "$w" -eq 1024 ] && [ "$h" -eq 600 ] || { echo "screenshot is not 1024 x 600"; exit 1; }
  [ "$colours" -ge 8 ] || { echo "screenshot looks blank"; exit 1; }
done

# --frames ends the run while a dialog waits: the leave button of an offline
# game asks whether to leave, and nobody answers.
mkdir -p "$work/game2"
echo "240 click 50 20" >"$work/leave.txt"
timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" "$bin" --dir "$work/game2" --offline 2 --seed 5 \
    --input "$work/leave.txt" --frames 400 >"$work/out2.txt" 2>"$work/err2.txt" || {
  echo "the run did not end at its frame limit inside the dialog"; cat "$work/err2.txt"; exit 1; }

# Holding the secondary button over a hand card shows the card large at the
# right of the table (a light card face where the dark table was); letting go
# hides it again. The D key does the same for the card under the cursor.
mkdir -p "$work/game3"
printf '230 move 460 540\n240 rpress 460 540\n280 rrelease 460 540\n320 down d\n340 up d\n' >"$work/detail.txt"
timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" "$bin" --dir "$work/game3" --offline 2 --seed 5 \
    --input "$work/detail.txt" --frames 370 --screenshot-at 270 --screenshot-at 300 --screenshot-at 335 \
    >"$work/out3.txt" 2>"$work/err3.txt" || { echo "the card detail run failed"; cat "$work/err3.txt"; exit 1; }
shots=("$work"/game3/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 3 ] || { echo "expected 3 card detail screenshots, found ${#shots[@]}"; exit 1; }
bright() { read -r r g b _ < <("$check" "$1" 800 180 160 240); echo $(( (r + g + b) / 3 )); }
for i in 0 2; do
  [ "$(bright "${shots[$i]}")" -ge 120 ] || { echo "no card detail in $(basename "${shots[$i]}")"; exit 1; }
done
[ "$(bright "${shots[1]}")" -lt 90 ] || { echo "the card detail stayed after the button was let go"; exit 1; }

# The magnification was kept in the settings and written nowhere else; the
# settings file exists after start-up.
[ -f "$work/game/Vellmorapc.ini" ] || { echo "no settings file"; exit 1; }
echo "ok"
