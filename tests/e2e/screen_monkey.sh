#!/usr/bin/env bash
# Clicks, drags, wheel turns and keys at random moments all over the game
# screen of an offline two-player game (during animations, dialogs and the
# computer player's turn alike), from a fixed seed: the game must neither
# crash nor report an internal error until the frames run out.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

RANDOM=4242
keys=(z x a s m b v n left right up down enter space home end escape tab)
{
  for (( f = 300; f < 3500; f += 1 + RANDOM % 9 )); do
    x=$(( RANDOM % 1024 )); y=$(( RANDOM % 600 ))
    # Not the leave button (top left): leaving is allowed and would end the test early.
    if (( x < 110 && y < 50 )); then continue; fi
    case $(( RANDOM % 7 )) in
      0|1) echo "$f click $x $y" ;;
      2) echo "$f rclick $x $y" ;;
      3) echo "$f press $x $y"; echo "$(( f + 2 )) move $(( RANDOM % 1024 )) $(( 60 + RANDOM % 540 ))"
         echo "$(( f + 4 )) release $(( RANDOM % 1024 )) $(( 60 + RANDOM % 540 ))"; f=$(( f + 5 )) ;;
      4) echo "$f wheel $(( RANDOM % 2 ? 1 : -1 ))" ;;
      *) echo "$f key ${keys[RANDOM % ${#keys[@]}]}" ;;
    esac
  done
} >"$work/input.txt"

xrun "$bin" --dir "$work/game" --offline 2 --frames 3600 \
    --input "$work/input.txt" >"$work/out.txt" 2>"$work/err.txt" || {
  echo "FAIL: vellmora ended with $?"; tail -5 "$work/out.txt"; head -30 "$work/err.txt"; exit 1; }
cat "$work/out.txt"
grep -q '^game_start players=2 local=1$' "$work/out.txt" || { echo "FAIL: the game did not start"; exit 1; }
! grep -q '^\[ERROR\]' "$work/err.txt" || { echo "FAIL: an error was reported"; grep -A4 '^\[ERROR\]' "$work/err.txt" | head -20; exit 1; }
echo "ok: $(wc -l <"$work/input.txt") input lines"
