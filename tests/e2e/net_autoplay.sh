#!/usr/bin/env bash
# Whole network games played by computer players on every seat: a host and
# three guests as separate processes on 127.0.0.1, each with --autoplay (the
# guests' computer players act through the relay like people). Every machine
# must end the game with the same game_end line. Then the same with the guest
# on seat 3 killed in the middle of the game: a computer player takes its seat
# on every remaining machine and the game still ends there, equally. Last,
# four machines on a supply of attacks and defence cards (set 13: the scout,
# the archer and the curser against the castle wall and the qunoichi), where
# every seat defends, shows walls and reveals its hand for the others.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
# Frames run 40 times faster than on screen; every wait counted in frames
# keeps its proportions.
run_args=(--autoplay --speed 40)

# A host for four players and three guests, each seated before the next comes.
play() {
  open_host --players 4 "$@"
  guests=()
  local g
  for g in g1 g2 g3; do join "$g"; guests+=("$last"); done
}
# Waits until every named machine has printed its game_end line, then checks
# that the lines are equal and without a desync.
ended_equal() {  # game, machines...
  local game="$1" first="" line m deadline=$(( SECONDS + 240 )); shift
  for m in "$@"; do
    wait_for $(( deadline - SECONDS )) "$work/$m.txt" '^game_end ' || fail "$game: $m did not end the game"
    line=$(grep '^game_end ' "$work/$m.txt")
    [[ "$line" =~ ^game_end\ checksum=[0-9a-f]{8}\ rounds=[0-9]+\ winner=[1-4]\ desyncs=0$ ]] ||
      fail "$game: $m ended with \"$line\""
    [ -n "$first" ] || first="$line"
    [ "$line" = "$first" ] || fail "$game: $m ended with \"$line\", the host with \"$first\""
  done
  echo "ok $game: $first"
}

# 1. Four machines to the end.
play
ended_equal full host g1 g2 g3
for p in $(jobs -pr); do kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
rm -rf "${work:?}"/*
names=()

# 2. The guest on seat 3 is killed once round 3 has begun.
play
wait_line 60 host '^round_start round=3$' "$host" || fail "round 3 never began"
survivors=(host)
victim=""
for i in 0 1 2; do
  g="g$(( i + 1 ))"
  if grep -q '^game_start players=4 local=3$' "$work/$g.txt"; then
    kill -9 "${guests[$i]}"
    wait "${guests[$i]}" 2>/dev/null || true
    victim=$g
  else
    survivors+=("$g")
  fi
done
[ -n "$victim" ] || fail "no guest held seat 3"
ended_equal lost "${survivors[@]}"
for m in "${survivors[@]}"; do
  grep -q '^seat_lost player=3 ' "$work/$m.txt" || fail "$m did not report seat 3 lost"
done
for p in $(jobs -pr); do kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
rm -rf "${work:?}"/*
names=()

# 3. Four machines to the end on supply set 13: nothing dropped anywhere.
play --set 13
ended_equal attacks host g1 g2 g3
for m in host g1 g2 g3; do
  ! grep -q '^game: dropped' "$work/$m.err" || fail "attacks: $m dropped records: $(grep -m1 '^game: dropped' "$work/$m.err")"
done
