#!/usr/bin/env bash
# A local-network game on screen: a host and a guest, each in its own window
# under Xvfb, both seats played by computer players (--autoplay) through the
# real lobby, relay and TCP code; both machines must end the game with the
# same game_end line.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen

window() {  # name, options...
  local name="$1"; shift
  xrun "$bin" --dir "$work/$name" --autoplay --speed 20 "$@" \
    >"$work/$name.txt" 2>"$work/$name.err" &
  names+=("$name")
}

port=$(( 20000 + RANDOM % 20000 ))
window host --host --port "$port" --players 2
wait_for 30 "$work/host.txt" '^lobby_open ' || fail "the host could not open a lobby"
window guest --join "127.0.0.1:$port"
wait_for 240 "$work/host.txt" '^game_end ' || fail "the host did not end the game"
wait_for 30 "$work/guest.txt" '^game_end ' || fail "the guest did not end the game"
h=$(grep '^game_end ' "$work/host.txt"); g=$(grep '^game_end ' "$work/guest.txt")
echo "host:  $h"; echo "guest: $g"
[[ "$h" =~ ^game_end\ checksum=[0-9a-f]{8}\ rounds=[0-9]+\ winner=[1-2]\ desyncs=0$ ]] || fail "host line"
[ "$h" = "$g" ] || fail "the machines disagree"
echo "ok"
