#!/usr/bin/env bash
# The game's frames are drawn again only where they changed. Checked on the
# title and in a four-player game on both renderers: each frame is also drawn
# whole aside, and the two must agree to the pixel while most frames are drawn
# only in part.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

for renderer in software accelerated; do
  VELLMORA_RENDERER=$renderer VELLMORA_REDRAW=check xrun timeout 200 "$bin" --dir "$work/game" --offline 4 \
    --autoplay --frames 700 --stats >"$work/out.txt" 2>"$work/err.txt" || {
    echo "FAIL: vellmora ended with $? ($renderer)"; head -20 "$work/err.txt"; exit 1; }
  line=$(grep '^redraw ' "$work/out.txt") || { echo "FAIL: no redraw statistics ($renderer)"; exit 1; }
  echo "$renderer: $line"
  [[ "$line" =~ partial=([0-9]+) ]] && partial=${BASH_REMATCH[1]}
  [[ "$line" =~ frames=([0-9]+) ]] && frames=${BASH_REMATCH[1]}
  [[ "$line" == *" mismatch_frames=0 "* ]] || { echo "FAIL: frames differ from frames drawn whole ($renderer)"; exit 1; }
  [ "$partial" -ge $((frames / 2)) ] || { echo "FAIL: only $partial of $frames frames drawn in part ($renderer)"; exit 1; }
done
echo "ok"
