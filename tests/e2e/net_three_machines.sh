#!/usr/bin/env bash
# Three machines as separate processes on 127.0.0.1: a host and two guests,
# every seat human and played by the same action script. When the round
# counter passes 3 each machine prints its world checksum and leaves; the
# three state lines must be identical, without a desync, and the battle logs
# written at the leave must tell the same game.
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
# every turn: use the hand, buy the best card, end the turn
use-all
buy-best
end-turn
repeat
leave-after-round 3
EOF

run() {  # name, options...: a machine in the background
  local name="$1"; shift
  "$bin" --headless --dir "$work/$name" --actions "$work/play.txt" --stats "$@" >"$work/$name.txt" 2>"$work/$name.err" &
  last=$!
  pids+=("$last")
}
# Waits until the given processes have exited (a hung one fails the test and
# is killed on the way out); their exit codes go to $codes.
wait_exit() {
  local deadline=$(( SECONDS + 45 )) p code
  for p in "$@"; do
    while kill -0 "$p" 2>/dev/null; do
      [ $SECONDS -lt $deadline ] || fail "a machine did not leave in time"
      sleep 0.2
    done
  done
  codes=()
  for p in "$@"; do code=0; wait "$p" || code=$?; codes+=("$code"); done
}
fail() {
  echo "FAIL: $*"
  for n in host g1 g2; do
    [ -f "$work/$n.txt" ] && { echo "--- $n stdout"; cat "$work/$n.txt"; echo "--- $n stderr"; head -40 "$work/$n.err"; }
  done
  exit 1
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

# Every machine leaves by itself once round 3 is over.
wait_exit "$host" "$g1" "$g2"
[ "${codes[*]}" = "0 0 0" ] || fail "exit codes ${codes[*]} (host g1 g2), expected 0 0 0"

seats=""
for n in host g1 g2; do
  grep -q '^game_start players=3 local=[123]$' "$work/$n.txt" || fail "$n did not start a three-player game"
  seats+=$(sed -n 's/^game_start players=3 local=\([123]\)$/\1/p' "$work/$n.txt")
  [ "$(grep -c '^game_state ' "$work/$n.txt")" = 1 ] || fail "$n printed no single game_state line"
  grep -q '^game_state checksum=[0-9a-f]\{8\} rounds=4 desyncs=0$' "$work/$n.txt" || fail "$n: bad game_state line"
  ! grep -q '^desync:' "$work/$n.err" || fail "$n reported a desync"
done
[ "$(echo "$seats" | fold -w1 | sort | tr -d '\n')" = "123" ] || fail "the machines hold seats $seats"
h=$(grep '^game_state ' "$work/host.txt")
for n in g1 g2; do
  [ "$(grep '^game_state ' "$work/$n.txt")" = "$h" ] || fail "$n and the host disagree on the game state"
done

# The battle logs: the same turns, the same uses and purchases. Player names
# and the supply set's name are masked: a guest knows only the names the
# lobby told it, which is not the game's course.
normalize() {
  local text="$2.utf8"
  iconv -f CP932 -t UTF-8 "$1" | tr -d '\r' >"$text"
  awk '
    function repl(s, a, b,   i, out) {
      out = ""
      while (a != "" && (i = index(s, a)) > 0) { out = out substr(s, 1, i - 1) b; s = substr(s, i + length(a)) }
      return out s
    }
    NR == FNR {
      if ($0 ~ /^プレイヤー：/) { inNames = 1 }
      else if (inNames && $0 == "") { inNames = 0 }
      else if (inNames) { n = $0; sub(/^　/, "", n); names[++count] = n }
      next
    }
    /^使用サプライ：/ { print "使用サプライ：<set>"; next }
    { line = $0; for (k = 1; k <= count; ++k) line = repl(line, names[k], "<player>"); print line }
  ' "$text" "$text" >"$2"
}
for n in host g1 g2; do
  log=$(sed -n 's/^battle_log //p' "$work/$n.txt")
  [ -n "$log" ] && [ -f "$work/$n/$log" ] || fail "$n wrote no battle log at the leave"
  normalize "$work/$n/$log" "$work/$n.log"
  grep -q '^= Turn 03 =' "$work/$n.log" || fail "$n: the battle log lacks round 3"
done
for n in g1 g2; do
  diff -u "$work/host.log" "$work/$n.log" >"$work/diff.txt" || { cat "$work/diff.txt"; fail "$n's battle log differs from the host's"; }
done

# The counts of the connection (printed for the record of the run).
for n in host g1 g2; do echo "$n: $(grep -h '^net_game\|^seat ' "$work/$n.txt" | tr '\n' ' ')"; done
echo "ok $h"
