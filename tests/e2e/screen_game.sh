#!/usr/bin/env bash
# The game screen in a real window under Xvfb: an offline game shows its
# table (a screenshot that is neither blank nor the bare background) and a
# four-player game runs its turns on screen (cards used, bought, flying, rows
# laid out) without an internal error report.
set -euo pipefail
bin="$1"
build="$2"
check="$build/tests/vm_imagecheck"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

# Two players: the local seat is a human, so the game waits on its first turn
# with the hand, the supply board and the piles shown.
xrun "$bin" --dir "$work/two" --offline 2 --frames 700 --screenshot-at 600 >"$work/two.txt" 2>"$work/two.err" || {
  echo "vellmora failed"; cat "$work/two.err"; exit 1; }
cat "$work/two.txt"
grep -q '^game_start players=2 local=1$' "$work/two.txt" || { echo "the game did not start"; exit 1; }
grep -q '^round_start round=1$' "$work/two.txt" || { echo "no opening hands"; exit 1; }
if grep -q '^\[ERROR\]' "$work/two.err"; then echo "internal error reported"; cat "$work/two.err"; exit 1; fi
shot=("$work"/two/ScreenShot/ScreenShot*.png)
[ "${#shot[@]}" -eq 1 ] || { echo "expected one screenshot, found ${#shot[@]}"; exit 1; }
read -r w h colours < <("$check" "${shot[0]}")
echo "table: ${w}x${h}, $colours colours"
[ "$w" -eq 1024 ] && [ "$h" -eq 600 ] || { echo "screenshot is not 1024 x 600"; exit 1; }
[ "$colours" -ge 40 ] || { echo "the table looks empty"; exit 1; }

# Four players, the local seat played by a script that buys and ends its
# turns (the other seats are computer players). The script uses no card: a
# card whose effect asks a question would wait for a click in a window.
cat >"$work/play.txt" <<'EOF'
buy-best
end-turn
repeat
EOF
xrun "$bin" --dir "$work/four" --offline 4 --actions "$work/play.txt" --frames 900 --stats >"$work/four.txt" 2>"$work/four.err" || {
  echo "vellmora failed"; cat "$work/four.err"; exit 1; }
cat "$work/four.txt"
grep -q '^game_start players=4 local=1$' "$work/four.txt" || { echo "the four-player game did not start"; exit 1; }
grep -Eq '^net_game turns=([2-9]|[1-9][0-9]+) ' "$work/four.txt" || { echo "the turn never passed on"; exit 1; }
grep -q '^frames=' "$work/four.txt" || { echo "no statistics line"; exit 1; }
if grep -q '^\[ERROR\]' "$work/four.err"; then echo "internal error reported"; cat "$work/four.err"; exit 1; fi
echo "ok"
