#!/usr/bin/env bash
# Whole network games played by computer players on every seat: a host and
# three guests as separate processes on 127.0.0.1, each with --autoplay (the
# guests' computer players act through the relay like people). Every machine
# must end the game with the same game_end line. Then the same with one guest
# killed in the middle of the game: a computer player takes its seat and the
# game still ends, equally, on the three remaining machines.
set -euo pipefail
bin="$1"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do
    if kill -9 "$p" 2>/dev/null; then wait "$p" 2>/dev/null || true; fi
  done
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# Frames run 40 times faster than on screen; every wait counted in frames
# keeps its proportions.
speed=40

fail() {
  echo "FAIL: $*"
  for f in "$work"/*/out.txt; do
    [ -f "$f" ] || continue
    echo "--- $f"; tail -n 5 "$f"; echo "--- stderr"; head -n 20 "${f%out.txt}err.txt"
  done
  exit 1
}
machine() {  # folder, options...: one machine in the background
  local dir="$work/$1"; shift
  mkdir -p "$dir"
  "$bin" --headless --dir "$dir" --autoplay --speed "$speed" "$@" >"$dir/out.txt" 2>"$dir/err.txt" &
  last=$!
  pids+=("$last")
}
wait_line() {  # seconds, folder, pattern, pid: 1 when the machine ended first or took too long
  local deadline=$(( SECONDS + $1 ))
  until grep -q "$3" "$work/$2/out.txt" 2>/dev/null; do
    kill -0 "$4" 2>/dev/null && [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# A host for four players and three guests, each seated before the next comes.
play() {  # game name
  local game="$1" port=""
  for _ in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 20000 ))
    machine "$game/host" --host --port "$port" --players 4
    if wait_line 20 "$game/host" '^lobby_open ' "$last"; then break; fi
    kill -9 "$last" 2>/dev/null || true
    port=""
  done
  [ -n "$port" ] || fail "$game: the host could not open a lobby"
  host_pid=$last
  guest_pids=()
  for g in g1 g2 g3; do
    machine "$game/$g" --join "127.0.0.1:$port"
    wait_line 20 "$game/$g" '^lobby_seat local=' "$last" || fail "$game: $g could not join"
    guest_pids+=("$last")
  done
}
ended_equal() {  # game name, machines...
  local game="$1"; shift
  local first=""
  for m in "$@"; do
    line=$(grep '^game_end ' "$work/$game/$m/out.txt" || true)
    [[ "$line" =~ ^game_end\ checksum=[0-9a-f]{8}\ rounds=[0-9]+\ winner=[1-4]\ desyncs=0$ ]] ||
      fail "$game: $m ended with \"$line\""
    [ -z "$first" ] && first="$line"
    [ "$line" = "$first" ] || fail "$game: $m ended with \"$line\", the host with \"$first\""
  done
  echo "ok $game: $first"
}

# Waits until every named machine has printed its game_end line.
all_ended() {  # game name, machines...
  local game="$1"; shift
  local deadline=$(( SECONDS + 240 ))
  for m in "$@"; do
    until grep -q '^game_end ' "$work/$game/$m/out.txt" 2>/dev/null; do
      [ $SECONDS -lt $deadline ] || fail "$game: $m did not end the game"
      sleep 0.2
    done
  done
}

# 1. Four machines to the end.
play full
all_ended full host g1 g2 g3
ended_equal full host g1 g2 g3

# 2. The guest on seat 3 is killed once round 3 has begun.
play lost
victim=""
wait_line 60 lost/host '^round_start round=3$' "$host_pid" || fail "lost: round 3 never began"
survivors=(host)
for i in 0 1 2; do
  g="g$(( i + 1 ))"
  if ! grep -q '^game_start players=4 local=3$' "$work/lost/$g/out.txt"; then survivors+=("$g"); continue; fi
  kill -9 "${guest_pids[$i]}"
  wait "${guest_pids[$i]}" 2>/dev/null || true
  victim=$g
done
[ -n "$victim" ] || fail "lost: no guest held seat 3"
all_ended lost "${survivors[@]}"
grep -q '^seat_lost player=3 ' "$work/lost/host/out.txt" || fail "lost: the host did not report seat 3 lost"
ended_equal lost "${survivors[@]}"
