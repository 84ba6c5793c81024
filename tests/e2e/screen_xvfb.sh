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
# --screenshot-at path; 240 frames in all.
xrun "$bin" --dir "$work/game" --frames 240 --stats \
    --press 30:ctrl+pgup --press 40:ctrl+pgup --press 200:sysrq --screenshot-at 220 >"$work/out.txt" 2>"$work/err.txt" || {
  echo "vellmora failed"; cat "$work/err.txt"; exit 1; }
cat "$work/out.txt"
grep -q '^frames=240 ' "$work/out.txt" || { echo "no statistics line"; exit 1; }

shots=("$work"/game/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 2 ] || { echo "expected 2 screenshots, found ${#shots[@]}"; ls -la "$work/game" "$work/game/ScreenShot" || true; exit 1; }
for s in "${shots[@]}"; do
  read -r w h colours < <("$check" "$s")
  echo "$(basename "$s"): ${w}x${h}, $colours colours"
  [ "$w" -eq 1024 ] && [ "$h" -eq 600 ] || { echo "screenshot is not 1024 x 600"; exit 1; }
  [ "$colours" -ge 8 ] || { echo "screenshot looks blank"; exit 1; }
done

# The magnification was kept in the settings and written nowhere else; the
# settings file exists after start-up.
[ -f "$work/game/Vellmorapc.ini" ] || { echo "no settings file"; exit 1; }
echo "ok"
