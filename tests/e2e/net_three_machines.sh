#!/usr/bin/env bash
# Three machines as separate processes on 127.0.0.1: a host and two guests,
# every seat human and played by the same action script from the first deal
# on. When the round counter passes 3 each machine prints its world checksum
# and leaves; the three state lines must be identical, without a desync, and
# the battle logs written at the leave must be the same text: the same
# players (a guest knows the seats taken before it came in), the same supply
# set and the same course of the game.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init

cat >"$work/play.txt" <<'SCRIPT'
# every turn: use the hand, buy the best card, end the turn
use-all
buy-best
end-turn
repeat
leave-after-round 3
SCRIPT
run_args=(--actions "$work/play.txt" --stats)

open_host --players 3
join g1; g1=$last
join g2; g2=$last

# Every machine leaves by itself once round 3 is over.
wait_exit 45 "$host" "$g1" "$g2"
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

for n in host g1 g2; do
  log=$(sed -n 's/^battle_log //p' "$work/$n.txt")
  [ -n "$log" ] && [ -f "$work/$n/$log" ] || fail "$n wrote no battle log at the leave"
  iconv -f CP932 -t UTF-8 "$work/$n/$log" | tr -d '\r' >"$work/$n.log"
  grep -q '^= Turn 03 =' "$work/$n.log" || fail "$n: the battle log lacks round 3"
  grep -q '^使用サプライ：.' "$work/$n.log" || fail "$n: the battle log names no supply set"
  ! grep -q 'CPU[0-9][0-9]' "$work/$n.log" || fail "$n: a human seat is named as a computer player"
done
for n in g1 g2; do
  diff -u "$work/host.log" "$work/$n.log" >"$work/diff.txt" || { cat "$work/diff.txt"; fail "$n's battle log differs from the host's"; }
done

# The counts of the connection (printed for the record of the run).
for n in host g1 g2; do echo "$n: $(grep -h '^net_game\|^seat ' "$work/$n.txt" | tr '\n' ' ')"; done
echo "ok $h"
