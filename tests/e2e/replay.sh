#!/usr/bin/env bash
# Replays reproduce their games. 200 simulated games write a replay each; one
# replay run plays them all again and must end every game with the line the
# game ended with (checksum, rounds, winner). Then a network game: a host and
# a guest, both played by computer players, each write a replay beside the
# battle log; each replay, played on its own, ends with the game_end line its
# machine printed.
set -euo pipefail
bin="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init

data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../data" && pwd)"
mkdir -p "$work/replays"
"$bin" --simulate 200 --players 4 --seed 7001 --data "$data" --replay-dir "$work/replays" >"$work/sim.txt" \
  || fail "the simulation failed: $(tail -3 "$work/sim.txt")"
files=()
while read -r seed; do files+=("$work/replays/game_$seed.replay"); done \
  < <(sed -n 's/^game=[0-9]* seed=\([0-9]*\) .*/\1/p' "$work/sim.txt")
[ "${#files[@]}" = 200 ] || fail "the simulation printed ${#files[@]} games"
sed -n 's/^game=[0-9]* seed=[0-9]* rounds=\([0-9]*\) winner=\([0-9]*\) .* checksum=\([0-9a-f]*\)$/game_end checksum=\3 rounds=\1 winner=\2 desyncs=0/p' \
  "$work/sim.txt" >"$work/expected.txt"
"$bin" --data "$data" --replay "${files[@]}" >"$work/replayed.txt" 2>"$work/replayed.err" \
  || fail "a replay failed: $(head -3 "$work/replayed.err")"
diff "$work/expected.txt" "$work/replayed.txt" >"$work/diff.txt" \
  || fail "replays ended differently from their games: $(head -4 "$work/diff.txt")"

open_host --players 2 --autoplay --speed 40
join guest --autoplay --speed 40; guest=$last
wait_exit 120 "$host" "$guest"
[ "${codes[*]}" = "0 0" ] || fail "exit codes ${codes[*]} (host guest), expected 0 0"
for m in host guest; do
  line=$(grep '^game_end ' "$work/$m.txt") || fail "the $m did not end the game"
  replay=$(ls "$work/$m"/Log/BattleLog_*.replay 2>/dev/null | head -1)
  [ -n "$replay" ] || fail "the $m wrote no replay beside its battle log"
  again=$("$bin" --data "$data" --replay "$replay" 2>"$work/$m.replay.err") \
    || fail "the $m's replay failed: $(head -3 "$work/$m.replay.err")"
  [ "$again" = "$line" ] || fail "the $m's replay ended '$again', the game '$line'"
  echo "$m: $line"
done
echo "ok"
