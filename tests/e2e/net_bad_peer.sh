#!/usr/bin/env bash
# A guest that sends garbage: a host and a guest, both played by computer
# players, and a third machine (tests/tools/badpeer.cpp) that takes seat 3 and
# then sends sealed packets with random kinds, values, texts and now and then
# a false sender. Neither real machine may go down: both must end the game (a
# computer player takes the bad seat once it has gone) and leave with exit
# code 0. Three seeds.
set -euo pipefail
bin="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
peer="$build/tests/vm_badpeer"
[ -x "$peer" ] || fail "no $peer"

for seed in 11 12 13; do
  open_host --players 3 --autoplay --speed 40
  join guest --autoplay --speed 40; guest=$last
  "$peer" "$port" "$seed" 4 >"$work/peer.txt" 2>&1 || fail "seed $seed: the bad peer got no game: $(cat "$work/peer.txt")"
  wait_exit 120 "$host" "$guest"
  [ "${codes[*]}" = "0 0" ] || fail "seed $seed: exit codes ${codes[*]} (host guest), expected 0 0"
  for m in host guest; do
    grep -q '^game_end ' "$work/$m.txt" || fail "seed $seed: the $m did not end the game"
    ! grep -qi 'sanitizer\|terminate called' "$work/$m.err" || fail "seed $seed: the $m reported a fault"
  done
  echo "seed $seed: $(cat "$work/peer.txt")"
done
echo "ok"
