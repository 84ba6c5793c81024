#!/usr/bin/env bash
# Games started from the command line go through the real lobby: an offline
# game through the local-only lobby whose host connects to itself, and a host
# and a guest as separate processes on 127.0.0.1 that start the same game.
# Every step waits for the line of the machine it depends on, never for a
# fixed time, so a slow machine only makes the test take longer.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init

# Offline: the local player and one computer seat.
"$bin" --headless --dir "$work/off" --offline 2 --frames 300 >"$work/off.txt" 2>"$work/off.err"
names+=(off)
grep -q '^game_start players=2 local=1$' "$work/off.txt" || fail "the offline game did not start"

# Host and guest. The host waits for two seated, ready players.
open_host --players 2
wait_line 20 host '^lobby_seat local=' "$host" || fail "the host took no seat"
join guest; guest=$last
for n in host guest; do
  pid=$([ "$n" = host ] && echo "$host" || echo "$guest")
  wait_line 30 "$n" '^game_start ' "$pid" || fail "$n did not start the game"
done
# Seats go first come, first served: the two machines hold seats 1 and 2,
# and each starts the game on the seat it was given in the lobby.
seats=""
for n in host guest; do
  seat=$(sed -n 's/^lobby_seat local=\([12]\)$/\1/p' "$work/$n.txt")
  [ -n "$seat" ] || fail "$n holds no seat 1 or 2"
  grep -q "^game_start players=2 local=$seat\$" "$work/$n.txt" || fail "$n started on another seat than $seat"
  seats+=$seat
done
[ "$seats" = 12 ] || [ "$seats" = 21 ] || fail "both machines hold the same seat ($seats)"

# A join to a port where nobody listens fails with a message, not a crash.
if "$bin" --headless --dir "$work/none" --join "127.0.0.1:1" >/dev/null 2>"$work/none.err"; then
  fail "a join without a host succeeded"
fi
grep -q 'could not join' "$work/none.err" || fail "a failed join gave no message"
echo "ok"
