#!/usr/bin/env bash
# A guest that sends garbage: a host and a guest, both played by computer
# players, and a third machine (tests/tools/badpeer.cpp) that takes seat 3 and
# then sends sealed packets with random kinds, values, texts and now and then
# a false sender, and forged game requests (acting for another seat, prices
# below the pile's, refereed requests and answers it has no right to). Neither
# real machine may go down: both must end the game (a computer player takes
# the bad seat once it has gone) alike, with equal game_end lines, and leave
# with exit code 0. Three seeds; VM_BAD_PEER_SEEDS="11 12 ... 30" runs more.
set -euo pipefail
bin="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
peer="$build/tests/vm_badpeer"
[ -x "$peer" ] || fail "no $peer"

for seed in ${VM_BAD_PEER_SEEDS:-11 12 13}; do
  open_host --players 3 --autoplay --speed 40
  join guest --autoplay --speed 40; guest=$last
  "$peer" "$port" "$seed" 4 >"$work/peer.txt" 2>&1 || fail "seed $seed: the bad peer got no game: $(cat "$work/peer.txt")"
  wait_exit 120 "$host" "$guest"
  [ "${codes[*]}" = "0 0" ] || fail "seed $seed: exit codes ${codes[*]} (host guest), expected 0 0"
  for m in host guest; do
    grep -q '^game_end ' "$work/$m.txt" || fail "seed $seed: the $m did not end the game"
    ! grep -qi 'sanitizer\|terminate called' "$work/$m.err" || fail "seed $seed: the $m reported a fault"
    # Nothing another machine sends opens a box (a report box is logged as "[ERROR]").
    ! grep -q '^\[ERROR\]' "$work/$m.err" || fail "seed $seed: the $m showed a box: $(grep -m1 -A1 '^\[ERROR\]' "$work/$m.err")"
  done
  h=$(grep '^game_end ' "$work/host.txt"); g=$(grep '^game_end ' "$work/guest.txt")
  [ "$h" = "$g" ] || fail "seed $seed: the machines ended differently: host '$h', guest '$g'"
  echo "seed $seed: $(cat "$work/peer.txt") $h"
done
echo "ok"
