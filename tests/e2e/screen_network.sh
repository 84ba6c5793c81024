#!/usr/bin/env bash
# A local-network game on screen: a host and a guest, each in its own window
# under Xvfb, both seats played by computer players (--autoplay) through the
# real lobby, relay and TCP code; both machines must end the game with the
# same game_end line.
set -euo pipefail
bin="$1"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export VELLMORA_NO_DIALOGS=1 SDL_AUDIODRIVER=dummy

window() {  # name, options...
  local name="$1"; shift
  xvfb-run -a -s "-screen 0 1280x800x24" "$bin" --dir "$work/$name" --autoplay --speed 20 "$@" \
    >"$work/$name.txt" 2>"$work/$name.err" &
  pids+=("$!")
}
wait_line() {  # seconds, name, pattern
  local deadline=$(( SECONDS + $1 ))
  until grep -q "$3" "$work/$2.txt" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { echo "FAIL: $2 printed no \"$3\""; tail -5 "$work/$2.txt"; head -20 "$work/$2.err"; exit 1; }
    sleep 0.2
  done
}

port=$(( 20000 + RANDOM % 20000 ))
window host --host --port "$port" --players 2
wait_line 30 host '^lobby_open '
window guest --join "127.0.0.1:$port"
wait_line 240 host '^game_end '
wait_line 30 guest '^game_end '
h=$(grep '^game_end ' "$work/host.txt"); g=$(grep '^game_end ' "$work/guest.txt")
echo "host:  $h"; echo "guest: $g"
[[ "$h" =~ ^game_end\ checksum=[0-9a-f]{8}\ rounds=[0-9]+\ winner=[1-2]\ desyncs=0$ ]] || { echo "FAIL: host line"; exit 1; }
[ "$h" = "$g" ] || { echo "FAIL: the machines disagree"; exit 1; }
echo "ok"
