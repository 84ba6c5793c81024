#!/usr/bin/env bash
# The fault-injecting proxy (tests/tools/netproxy.cpp) in front of real games.
# 1. A host and a guest, both played by computer players, the guest joining
#    through the proxy with every chunk held back 30..50 ms: both machines
#    must end the game with equal game_end lines and no desync, and the proxy
#    must have carried the game both ways.
# 2. Its load mode against a hosting lobby: 50 idle connections, then a real
#    guest joins and the game starts on both machines (idle connections give
#    way to newer ones once the room is full).
set -euo pipefail
bin="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
use_proxy "$build"
play=(--autoplay --speed 40)

# 1. A delayed guest.
open_host --players 2 "${play[@]}"
names+=(proxy)
open_proxy --delay-ms 30 --jitter-ms 20 --seed 7
run guest --join "127.0.0.1:$pport" "${play[@]}"; guest=$last
wait_line 20 guest '^lobby_seat local=' "$guest" || fail "the guest could not join through the proxy"
grep -q '^proxy_conn id=1$' "$work/proxy.txt" || fail "the proxy did not report the guest's connection"
for m in host guest; do wait_for 120 "$work/$m.txt" '^game_end ' || fail "the $m did not end the game"; done
h=$(grep '^game_end ' "$work/host.txt"); g=$(grep '^game_end ' "$work/guest.txt")
[[ "$h" =~ ^game_end\ checksum=[0-9a-f]{8}\ rounds=[0-9]+\ winner=[12]\ desyncs=0$ ]] || fail "the host ended with \"$h\""
[ "$g" = "$h" ] || fail "the guest ended with \"$g\", the host with \"$h\""
echo "ok delayed: $h"
wait_exit 30 "$host" "$guest"
kill -TERM "$proxied"
wait "$proxied" || fail "the proxy left with code $?"
stats=$(grep '^proxy_stats ' "$work/proxy.txt") || fail "the proxy printed no stats"
[[ "$stats" =~ bytes_up=([0-9]+)\ bytes_down=([0-9]+) ]] || fail "stats without byte counts: $stats"
(( BASH_REMATCH[1] >= 268 * 4 && BASH_REMATCH[2] >= 268 * 4 )) || fail "the proxy carried too little: $stats"
echo "$stats"

# 2. A lobby under 50 idle connections.
rm -rf "${work:?}"/*
names=()
open_host --players 2 "${play[@]}"
names+=(flood)
"$proxy" --flood "127.0.0.1:$port" --connections 50 --hold-s 120 >"$work/flood.txt" 2>"$work/flood.err" &
flood=$!
wait_for 20 "$work/flood.txt" '^flood_open ' || fail "the flood did not report its connections"
line=$(grep '^flood_open ' "$work/flood.txt")
[[ "$line" =~ ^flood_open\ n=([0-9]+)\ refused=([0-9]+)\ failed=([0-9]+) ]] || fail "flood: \"$line\""
(( BASH_REMATCH[1] + BASH_REMATCH[2] + BASH_REMATCH[3] == 50 )) || fail "flood: the attempts do not add up: $line"
echo "$line"
problem=""
run guest --join "127.0.0.1:$port" "${play[@]}"; guest=$last
if ! wait_line 20 guest '^lobby_seat local=' "$guest"; then
  problem="the guest got no seat beside 50 idle connections ($line)"
elif ! wait_for 20 "$work/host.txt" '^game_start ' || ! wait_for 20 "$work/guest.txt" '^game_start '; then
  problem="the game beside 50 idle connections did not start on both machines ($line)"
else
  echo "ok flood: the guest is seated and the game started beside 50 idle connections"
fi
kill -0 "$host" 2>/dev/null || problem="${problem:+$problem; }the host went down under the flood"
kill -TERM "$flood" 2>/dev/null || true
wait "$flood" 2>/dev/null || true
grep '^flood_done ' "$work/flood.txt" || true
if [ -n "$problem" ]; then
  tail -n 5 "$work/host.txt" "$work/guest.txt" | sed 's/^/  /'
  fail "$problem"
fi
echo "ok"
