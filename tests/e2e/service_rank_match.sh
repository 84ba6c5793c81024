#!/usr/bin/env bash
# A rank match through the matching service: four headless machines create
# their accounts (names and passwords holding "&", "=", "%", spaces and
# full-width characters), log in, ask for a rank match, and the service
# groups them with one of them hosting. Each plays with --autoplay; every
# machine ends with the same game_end line, the service rates the game once
# (the host's report confirmed by the others), every machine prints its new
# rank, and no save file holds a password. Then two of them play a match
# of two.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/service.sh"
service_init "$@"
run_args=(--autoplay --speed 40)
start_service --set report_wait_ms=20000 --set match_fill_wait_ms=5000 --log-level debug

base=$(( 20000 + RANDOM % 20000 ))
pids=()
for i in 1 2 3 4; do
  pw=$(password_file "m$i" "p &=%Ｐ$i")
  run "m$i" --service "$service_url" --create-account "名&=% $i" --account "m$i&=%@ex ample.jp" \
      --password-file "$pw" --rank-match --port $(( base + i ))
  pids+=("$last")
done

# Every machine logged in under the name it created, full-width included.
for i in 1 2 3 4; do
  wait_line 30 "m$i" '^login ok ' "${pids[$(( i - 1 ))]}" || fail "m$i did not log in"
  grep -q "^login ok user=[0-9]* name=名&=% $i rank=[0-9]* rate=[0-9]*/[0-9]* title=無名の従者$" "$work/m$i.txt" ||
    fail "m$i: $(grep '^login ok' "$work/m$i.txt")"
done
[ "$(db "SELECT COUNT(*) FROM users WHERE account LIKE 'm_&=\%@ex ample.jp' ESCAPE '\\'")" = 4 ] ||
  fail "the accounts are not stored as typed: $(db 'SELECT account FROM users')"

# One host, three guests, all in the same match.
hosts=0
for i in 1 2 3 4; do
  wait_line 90 "m$i" '^match ' "${pids[$(( i - 1 ))]}" || fail "m$i was not matched"
  grep -q '^match host ' "$work/m$i.txt" && hosts=$(( hosts + 1 ))
done
[ "$hosts" = 1 ] || fail "$hosts hosts"
[ "$(sed -n 's/^match [a-z]* id=\([0-9]*\) .*/\1/p' "$work"/m?.txt | sort -u | wc -l)" = 1 ] || fail "not one match"

first=""
for i in 1 2 3 4; do
  wait_line 150 "m$i" '^game_end ' "${pids[$(( i - 1 ))]}" || fail "m$i did not end the game"
  line=$(grep '^game_end ' "$work/m$i.txt")
  [[ "$line" =~ ^game_end\ checksum=[0-9a-f]{8}\ rounds=[0-9]+\ winner=[1-4]\ desyncs=0$ ]] || fail "m$i: $line"
  ! grep -q '^game: dropped' "$work/m$i.err" || fail "m$i dropped records: $(grep -m1 '^game: dropped' "$work/m$i.err")"
  [ -n "$first" ] || first="$line"
  [ "$line" = "$first" ] || fail "m$i ended with \"$line\", m1 with \"$first\""
done
grep -q '^game_start players=4 ' "$work/m1.txt" || fail "not a four-player game"

# The rank change reaches every machine once the service rated the game.
for i in 1 2 3 4; do
  wait_line 60 "m$i" '^result ' "${pids[$(( i - 1 ))]}" || fail "m$i printed no result"
  grep -q '^result rank=[0-9]* rate=[0-9]*/[0-9]*$' "$work/m$i.txt" || fail "m$i: $(grep '^result' "$work/m$i.txt")"
done
[ "$(db 'SELECT COUNT(*) FROM games WHERE state = 1')" = 1 ] || fail "games: $(db 'SELECT id, state FROM games')"
[ "$(db 'SELECT COUNT(*) FROM users WHERE games = 1')" = 4 ] || fail "not every rating changed"
[ "$(db 'SELECT COUNT(DISTINCT rating) FROM users')" -gt 1 ] || fail "the ratings did not change"

for i in 1 2 3 4; do
  wait "${pids[$(( i - 1 ))]}" || fail "m$i exited with $?"
  grep -q '^progress: game 1 mode=3 ' "$work/m$i.err" || fail "m$i did not record a ranked game"
  [ -f "$work/m$i/MopsyMemory.dat" ] || fail "m$i wrote no save file"
  if grep -qa "p &=%" "$work/m$i/MopsyMemory.dat"; then fail "m$i saved its password"; fi
  if grep -qa "p &=%" "$work/m$i.txt" "$work/m$i.err" "$work/service.err"; then fail "a password was logged"; fi
done
echo "ok rank match: $first"

# Two of them again, logging in to their accounts: the service makes a match
# of two after its fill wait, and the matching room starts with two players.
rm -rf "$work/m1" "$work/m2"
pids=()
for i in 1 2; do
  run "m$i" --service "$service_url" --account "m$i&=%@ex ample.jp" --password-file "$work/m$i.pw" --rank-match \
      --port $(( base + 10 + i ))
  pids+=("$last")
done
for i in 1 2; do
  wait_line 60 "m$i" '^result ' "${pids[$(( i - 1 ))]}" || fail "m$i: the two-player match did not end"
  grep -q '^match [a-z]* id=[0-9]* players=2 ' "$work/m$i.txt" || fail "m$i: $(grep '^match' "$work/m$i.txt")"
  grep -q '^game_start players=2 ' "$work/m$i.txt" || fail "m$i did not start a two-player game"
  grep -q '^result rank=' "$work/m$i.txt" || fail "m$i: $(grep '^result' "$work/m$i.txt")"
  wait "${pids[$(( i - 1 ))]}" || fail "m$i exited with $?"
done
[ "$(db 'SELECT COUNT(*) FROM games WHERE state = 1')" = 2 ] || fail "games: $(db 'SELECT id, state FROM games')"
[ "$(db 'SELECT COUNT(*) FROM users WHERE games = 2')" = 2 ] || fail "the second game was not rated"
echo "ok two-player rank match"
