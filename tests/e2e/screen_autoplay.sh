#!/usr/bin/env bash
# A whole four-player offline game on screen under Xvfb, the local seat
# played by a computer player (--autoplay): it must reach the results, write
# the battle log and print its frame statistics. Frames run 20 times faster
# than on screen (every 20th frame is drawn), every wait keeping its
# proportions.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

xrun timeout 280 "$bin" --dir "$work/game" --offline 4 --autoplay --speed 20 \
  --stats --screenshot-at 1800 --screenshot-at 2000 --screenshot-at 2200 >"$work/out.txt" 2>"$work/err.txt" || {
  echo "FAIL: vellmora ended with $?"; tail -5 "$work/out.txt"; head -20 "$work/err.txt"; exit 1; }
grep -v '^round_start' "$work/out.txt"
grep -Eq '^game_end checksum=[0-9a-f]{8} rounds=[0-9]+ winner=[1-4] desyncs=0$' "$work/out.txt" ||
  { echo "FAIL: no game_end line"; head -20 "$work/err.txt"; exit 1; }
grep -q '^frames=[0-9]* mean_us=' "$work/out.txt" || { echo "FAIL: no frame statistics"; exit 1; }
logs=("$work"/game/Log/BattleLog_*.txt)
[ -s "${logs[0]}" ] || { echo "FAIL: no battle log"; exit 1; }
grep -q "即位しました。\|大陸は混沌に包まれました。" <(iconv -f CP932 -t UTF-8 "${logs[0]}") ||
  { echo "FAIL: the battle log does not end with an accession"; exit 1; }
# Mid-game, with cards used: the round plate and the turn state under it are
# not covered (the plate's many colours; a dark box with text). The game's
# computer players differ from run to run, so a shot may fall on a passing
# white flash or cut-in: one of three shots 200 frames apart must show them.
shots=("$work"/game/ScreenShot/ScreenShot*.png)
check="$(dirname "$bin")/tests/vm_imagecheck"
seen=""
for shot in "${shots[@]}"; do
  read -r pr pg pb plate < <("$check" "$shot" 622 52 120 100)
  read -r r g b box < <("$check" "$shot" 560 157 160 42)
  seen="$seen ($pr $pg $pb, $plate colours / $r $g $b, $box colours)"
  if [ "$plate" -ge 1000 ] && [ $(( (pr + pg + pb) / 3 )) -le 115 ] &&
     [ $(( (r + g + b) / 3 )) -le 90 ] && [ "$box" -ge 200 ]; then seen=ok; break; fi
done
[ "$seen" = ok ] || { echo "FAIL: the round plate or the turn state under it is covered in every shot:$seen"; exit 1; }
! grep -q '^\[ERROR\]' "$work/err.txt" || { echo "FAIL: an error was reported"; grep -A3 '^\[ERROR\]' "$work/err.txt" | head; exit 1; }
echo "ok"
