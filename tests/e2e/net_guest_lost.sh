#!/usr/bin/env bash
# Machines lost in the middle of a game, as separate processes on 127.0.0.1.
# A guest: a host and two scripted guests, and once the first round runs the
# guest on seat 3 is killed (SIGKILL). The host and the other guest must see
# its seat taken over by a computer player ("seat_lost player=N") and play on
# to the script's leave with the same state and without a desync.
# The host: a host and one guest, and the host is killed during the game.
# The guest must leave the game by itself, say so ("host_lost") and end
# normally, soon after the reconnection try.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init

cat >"$work/play.txt" <<'SCRIPT'
use-all
buy-best
end-turn
repeat
leave-after-round 3
SCRIPT
run_args=(--actions "$work/play.txt")

open_host --players 3
join g1; g1=$last
join g2; g2=$last

# Every machine has dealt: the first round runs.
for n in host g1 g2; do
  wait_for 20 "$work/$n.txt" '^round_start round=1$' || fail "$n did not start the first round"
done
# The victim: the guest on seat 3 (the one that came in last).
lost=3
if grep -q '^game_start players=3 local=3$' "$work/g1.txt"; then
  victim=$g1; victimName=g1; other=g2; remaining=$g2
else
  victim=$g2; victimName=g2; other=g1; remaining=$g1
fi
grep -q '^game_start players=3 local=3$' "$work/$victimName.txt" || fail "no guest holds seat 3"
kill -0 "$victim" 2>/dev/null || fail "$victimName ended before it was killed"
kill -9 "$victim"
wait "$victim" 2>/dev/null || true

for n in host "$other"; do
  wait_for 20 "$work/$n.txt" "^seat_lost player=$lost " || fail "$n did not report the lost seat $lost"
done
# The computer player plays the lost seat: both machines leave by themselves
# after round 3 with the same state.
wait_exit 60 "$host" "$remaining"
[ "${codes[*]}" = "0 0" ] || fail "exit codes ${codes[*]} (host $other), expected 0 0"
for n in host "$other"; do
  grep -q '^game_state checksum=[0-9a-f]\{8\} rounds=4 desyncs=0$' "$work/$n.txt" || fail "$n: bad game_state line"
  ! grep -q '^desync:' "$work/$n.err" || fail "$n reported a desync"
  [ "$(grep -c '^seat_lost ' "$work/$n.txt")" = 1 ] || fail "$n reported another seat lost"
done
[ "$(grep '^game_state ' "$work/host.txt")" = "$(grep '^game_state ' "$work/$other.txt")" ] ||
  fail "the remaining machines disagree on the game state"
echo "ok seat $lost taken over ($(grep -h '^seat_lost ' "$work/host.txt"))"

# The host is lost: a new star of two, a longer game.
cat >"$work/long.txt" <<'SCRIPT'
use-all
buy-best
end-turn
repeat
leave-after-round 40
SCRIPT
run_args=(--actions "$work/long.txt")
names=()
open_host --players 2
join guest; guest=$last
wait_for 20 "$work/guest.txt" '^round_start round=1$' || fail "guest did not start the first round"
kill -0 "$host" 2>/dev/null || fail "the host ended before it was killed"
kill -9 "$host"
wait "$host" 2>/dev/null || true
# The guest tries the host once more after a second, then leaves.
wait_exit 15 "$guest"
[ "${codes[*]}" = "0" ] || fail "the guest ended with ${codes[*]} after the host was lost"
grep -q '^host_lost round=[0-9]*$' "$work/guest.txt" || fail "the guest did not say that the host was lost"
! grep -q '^game_state \|^game_end ' "$work/guest.txt" || fail "the guest played on without the host"
echo "ok $(grep -h '^host_lost ' "$work/guest.txt")"
