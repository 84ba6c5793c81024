#!/usr/bin/env bash
# A person who never acts, under the host's per-decision limit (--turn-limit):
# every main and buy phase of theirs runs out and their own machine's computer
# player finishes it, so the game ends. First offline, then on two machines
# (the host's computer player on seat 1 or 2, the idle person on the guest):
# both end with the same game_end line, and the person's seat is never lost.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
run_args=(--speed 40)
printf 'manual\n' >"$work/idle.script"
pattern='^game_end checksum=[0-9a-f]{8} rounds=[0-9]+ winner=[1-4] desyncs=0$'

# 1. Offline: the person and one computer seat.
run offline --offline 2 --actions "$work/idle.script" --turn-limit 2
wait_line 240 offline '^game_end ' "$last" || fail "offline: the game did not end"
grep -Eq "$pattern" "$work/offline.txt" || fail "offline: ended with \"$(grep '^game_end ' "$work/offline.txt")\""
echo "ok offline: $(grep '^game_end ' "$work/offline.txt")"

# 2. Two machines: the limit is the host's; the guest gets it with the start.
open_host --players 2 --autoplay --turn-limit 2
join guest --actions "$work/idle.script"
guest=$last
for m in host guest; do
  wait_line 240 "$m" '^game_end ' "$([ $m = host ] && echo "$host" || echo "$guest")" || fail "$m did not end the game"
  grep -Eq "$pattern" "$work/$m.txt" || fail "$m ended with \"$(grep '^game_end ' "$work/$m.txt")\""
  ! grep -q '^seat_lost ' "$work/$m.txt" || fail "$m lost a seat"
done
[ "$(grep '^game_end ' "$work/host.txt")" = "$(grep '^game_end ' "$work/guest.txt")" ] ||
  fail "the machines ended differently"
echo "ok two machines: $(grep '^game_end ' "$work/host.txt")"
