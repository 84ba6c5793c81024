#!/usr/bin/env bash
# Games started from the command line go through the real lobby: an offline
# game through the local-only lobby whose host connects to itself, and a host
# and a guest as separate processes on 127.0.0.1 that start the same game.
set -euo pipefail
bin="$1"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Offline: the local player and one computer seat.
"$bin" --headless --dir "$work/off" --offline 2 --frames 300 >"$work/off.txt" 2>"$work/off.err"
grep -q '^game_start players=2 local=1$' "$work/off.txt" || { echo "offline game did not start"; cat "$work/off.txt" "$work/off.err"; exit 1; }

# Host and guest. The host waits for two seated, ready players.
port=$(( 20000 + RANDOM % 20000 ))
"$bin" --headless --dir "$work/host" --host --port "$port" --players 2 >"$work/host.txt" 2>"$work/host.err" &
pids+=($!)
# The guest retries until the host listens.
for _ in $(seq 1 50); do
  sleep 0.2
  "$bin" --headless --dir "$work/guest" --join "127.0.0.1:$port" >"$work/guest.txt" 2>"$work/guest.err" &
  guest=$!
  sleep 0.3
  if kill -0 "$guest" 2>/dev/null; then pids+=("$guest"); break; fi
done
for _ in $(seq 1 200); do
  if grep -q '^game_start' "$work/host.txt" && grep -q '^game_start' "$work/guest.txt"; then break; fi
  sleep 0.1
done
# Seats go first come, first served: the two machines hold seats 1 and 2.
h=$(grep -o '^game_start players=2 local=[12]$' "$work/host.txt" || true)
g=$(grep -o '^game_start players=2 local=[12]$' "$work/guest.txt" || true)
[ -n "$h" ] || { echo "host did not start"; cat "$work/host.txt" "$work/host.err"; exit 1; }
[ -n "$g" ] || { echo "guest did not start"; cat "$work/guest.txt" "$work/guest.err"; exit 1; }
[ "$h" != "$g" ] || { echo "both machines hold the same seat: $h"; exit 1; }

# A join to a port where nobody listens fails with a message, not a crash.
if "$bin" --headless --dir "$work/none" --join "127.0.0.1:1" >/dev/null 2>"$work/none.err"; then
  echo "a join without a host succeeded"; exit 1
fi
grep -q 'could not join' "$work/none.err"
echo "ok"
