#!/usr/bin/env bash
# A machine lost in the middle of a game: a host and two scripted guests on
# 127.0.0.1, and once the first round runs the guest on seat 3 is killed
# (SIGKILL). The host and the other guest must see its seat taken over by a
# computer player ("seat_lost player=N"), keep running without a desync and
# either wait at the lost seat's turn (while computer players do not play) or
# play on to the script's leave.
set -euo pipefail
bin="$1"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do
    if kill -9 "$p" 2>/dev/null; then wait "$p" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/play.txt" <<'EOF'
use-all
buy-best
end-turn
repeat
leave-after-round 3
EOF

run() {  # name, options...: a machine in the background
  local name="$1"; shift
  "$bin" --headless --dir "$work/$name" --actions "$work/play.txt" "$@" >"$work/$name.txt" 2>"$work/$name.err" &
  last=$!
  pids+=("$last")
}
fail() {
  echo "FAIL: $*"
  for n in host g1 g2; do
    [ -f "$work/$n.txt" ] && { echo "--- $n stdout"; cat "$work/$n.txt"; echo "--- $n stderr"; head -40 "$work/$n.err"; }
  done
  exit 1
}
wait_for() {  # seconds, file, pattern
  local deadline=$(( SECONDS + $1 ))
  until grep -q "$3" "$2" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Waits until a machine prints a line; 1 when it ended first or took too long.
wait_line() {  # seconds, name, pattern, pid
  local deadline=$(( SECONDS + $1 ))
  until grep -q "$3" "$work/$2.txt" 2>/dev/null; do
    kill -0 "$4" 2>/dev/null && [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
# The host, on a random port (another one when that port is taken).
host=""
for _ in 1 2 3 4 5; do
  port=$(( 20000 + RANDOM % 20000 ))
  run host --host --port "$port" --players 3
  if wait_line 20 host '^lobby_open ' "$last"; then host=$last; break; fi
  kill -9 "$last" 2>/dev/null || true
done
[ -n "$host" ] || fail "the host could not open a lobby"
# The guests one after the other, each seated before the next comes in.
join() {
  for _ in 1 2 3; do
    run "$1" --join "127.0.0.1:$port"
    if wait_line 20 "$1" '^lobby_seat local=' "$last"; then return 0; fi
    kill -9 "$last" 2>/dev/null || true
  done
  fail "$1 could not join"
}
join g1; g1=$last
join g2; g2=$last

# Every machine has dealt: the first round runs.
for n in host g1 g2; do
  wait_for 20 "$work/$n.txt" '^round_start round=1$' || fail "$n did not start the first round"
done
# The victim: the guest that took the last seat (3). The other guest was in
# the lobby when that seat was taken, so both remaining machines know it as a
# human seat. (A guest is told only the seats taken after it came in.)
lost=3
if grep -q '^game_start players=3 local=3$' "$work/g1.txt"; then
  victim=$g1; victimName=g1; other=g2
else
  victim=$g2; victimName=g2; other=g1
fi
grep -q '^game_start players=3 local=3$' "$work/$victimName.txt" || fail "no guest holds seat 3"
# Let the first turns be played.
sleep 0.3
kill -0 "$victim" 2>/dev/null || fail "$victimName ended before it was killed"
kill -9 "$victim"
wait "$victim" 2>/dev/null || true
remaining=$( [ "$other" = g1 ] && echo "$g1" || echo "$g2" )

for n in host "$other"; do
  wait_for 20 "$work/$n.txt" "^seat_lost player=$lost " || fail "$n did not report the lost seat $lost"
done

# The game goes on with the computer player: both machines leave by
# themselves after round 3 with the same state, or, while computer players
# do not play yet, the game waits at the lost seat's turn with both machines
# alive. Either way nobody crashes; machines that make no progress for
# fifteen seconds (longer than a round with a computer player's turn) are
# taken as waiting.
progress() { cat "$work/host.txt" "$work/$other.txt" | md5sum; }
seen=$(progress); still=$SECONDS; deadline=$(( SECONDS + 35 ))
while kill -0 "$host" 2>/dev/null || kill -0 "$remaining" 2>/dev/null; do
  now=$(progress)
  if [ "$now" != "$seen" ]; then seen=$now; still=$SECONDS; fi
  [ $(( SECONDS - still )) -lt 15 ] && [ $SECONDS -lt $deadline ] || break
  sleep 0.2
done
outcome=""
for p in "$host" "$remaining"; do
  if kill -0 "$p" 2>/dev/null; then
    outcome+="waiting "
  else
    code=0; wait "$p" || code=$?
    [ "$code" = 0 ] || fail "a remaining machine exited with $code"
    outcome+="left "
  fi
done
case "$outcome" in
  "waiting waiting ") ;;
  "left left ")
    for n in host "$other"; do
      grep -q '^game_state checksum=[0-9a-f]\{8\} rounds=4 desyncs=0$' "$work/$n.txt" || fail "$n: bad game_state line"
    done
    [ "$(grep '^game_state ' "$work/host.txt")" = "$(grep '^game_state ' "$work/$other.txt")" ] ||
      fail "the remaining machines disagree on the game state" ;;
  *) fail "one remaining machine left and the other did not ($outcome)" ;;
esac
for n in host "$other"; do
  ! grep -q '^desync:' "$work/$n.err" || fail "$n reported a desync"
  [ "$(grep -c '^seat_lost ' "$work/$n.txt")" = 1 ] || fail "$n reported another seat lost"
done
echo "ok seat $lost taken over ($(grep -h '^seat_lost ' "$work/host.txt")), remaining machines: $outcome"
