#!/usr/bin/env bash
# A guest whose connection the proxy (tests/tools/netproxy.cpp) cuts every
# 700 ms (about once a round) for a whole game, taking new connections again
# 300 ms after each cut:
# the guest comes back each time within the host's window, nothing sent at a
# break is lost or doubled, and both machines end with equal game_end lines
# and no desync. Three games are played
# (VM_CUT_GAMES=N plays N, VM_CUT_EVERY_MS=M cuts every M ms: the measure of
# many games under frequent cuts is run by hand).
set -euo pipefail
bin="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
use_proxy "$build"
play=(--autoplay --speed 40)

total=0
games=${VM_CUT_GAMES:-3}
every=${VM_CUT_EVERY_MS:-700}
for game in $(seq 1 "$games"); do
  rm -rf "${work:?}"/*
  names=()
  open_host --players 2 "${play[@]}"
  names+=(proxy)
  open_proxy --cut-every-ms "$every" --cut-for-ms 300 --seed "$((6 + game))"
  run guest --join "127.0.0.1:$pport" "${play[@]}"; guest=$last
  wait_line 20 guest '^lobby_seat local=' "$guest" || fail "the guest could not join through the proxy"
  for m in host guest; do
    if ! wait_for 50 "$work/$m.txt" '^game_end '; then
      tail -n 5 "$work/host.txt" "$work/guest.txt" | sed 's/^/  /'
      fail "the $m did not end the game"
    fi
  done
  h=$(grep '^game_end ' "$work/host.txt"); g=$(grep '^game_end ' "$work/guest.txt")
  [[ "$h" =~ ^game_end\ checksum=[0-9a-f]{8}\ rounds=[0-9]+\ winner=[12]\ desyncs=0$ ]] || fail "the host ended with \"$h\""
  [ "$g" = "$h" ] || fail "the guest ended with \"$g\", the host with \"$h\""
  cuts=$(grep -c '^proxy_cut ' "$work/proxy.txt" || true)
  conns=$(grep -c '^proxy_conn ' "$work/proxy.txt" || true)
  (( cuts >= 1 )) || fail "the proxy cut the guest only $cuts times"
  # (A cut that falls after the end of the game may find the guest gone.)
  (( conns >= cuts )) || fail "the guest came back $((conns - 1)) times after $cuts cuts"
  total=$((total + cuts))
  echo "ok game $game: $h after $cuts cuts and $conns connections"
  wait_exit 30 "$host" "$guest"
  kill -TERM "$proxied" 2>/dev/null || true
  wait "$proxied" 2>/dev/null || true
done
(( total >= games + 1 )) || fail "only $total cuts in $games games"
echo "ok: $total cuts"
