#!/usr/bin/env bash
# 200 simulated 4-player games with fixed seeds, played in two separate
# processes, one game at a time and then two games at a time on two threads:
# every game must end the same way with the same checksum, printed in the same
# order, without a stall or a desync. (The same seeds twice within one process
# are checked by the unit tests.)
set -euo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

games() { grep '^game=' "$1" | sed 's/^game=[0-9]* //'; }

"$bin" --simulate 200 --players 4 --seed 7001 --jobs 1 >"$work/a.txt"
"$bin" --simulate 200 --players 4 --seed 7001 --jobs 2 >"$work/b.txt"

for f in a b; do
  [ "$(grep -c '^game=' "$work/$f.txt")" = 200 ] || { echo "FAIL: $f did not play 200 games"; cat "$work/$f.txt"; exit 1; }
  grep -q '^games=200 players=4 .* desyncs=0 ' "$work/$f.txt" || { echo "FAIL: $f summary"; tail -3 "$work/$f.txt"; exit 1; }
  grep -q '^stalls=0$' "$work/$f.txt" || { echo "FAIL: $f stalled"; grep stall "$work/$f.txt"; exit 1; }
done
if ! diff <(games "$work/a.txt") <(games "$work/b.txt") >"$work/diff.txt"; then
  echo "FAIL: the same seeds gave different games (--jobs 1 against --jobs 2)"
  head -20 "$work/diff.txt"
  exit 1
fi
grep -q ' jobs=2$' "$work/b.txt" || { echo "FAIL: --jobs 2 did not run two jobs"; tail -1 "$work/b.txt"; exit 1; }
echo "ok: 200 games equal in two processes, with one job and with two"
