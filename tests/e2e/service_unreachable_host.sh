#!/usr/bin/env bash
# A rank match whose host is gone before its guest comes: the first machine
# is matched as host and dies at once, so its guest cannot join. The guest
# asks for a match again, naming the failed match (ng_match_id); the service
# keeps it away from the dead host and matches it with a third machine,
# which hosts, and the two play the game to its rated end.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/service.sh"
service_init "$@"
run_args=(--autoplay --speed 40)
start_service --set report_wait_ms=20000 --set match_fill_wait_ms=3000 --log-level debug

base=$(( 20000 + RANDOM % 20000 ))
# The dead host and the third machine ask to host: each is the host of its match.
machine_settings dead FORCE_HOST=1
machine_settings third FORCE_HOST=1
# Each machine creates its account and asks for a rank match.
match() {  # name, port
  run "$1" --service "$service_url" --create-account "$1" --account "$1@example.jp" \
      --password-file "$(password_file "$1" "pw $1 &=%")" --rank-match --port "$2"
}
# The first two are matched with each other (the third comes later).
match dead $(( base + 1 ))
dead=$last
match guest $(( base + 2 ))
guest=$last

# The host is matched and goes before its guest can come in.
wait_line 60 dead '^match host ' "$dead" || fail "the first machine was not matched as host"
kill_tree "$dead"
wait "$dead" 2>/dev/null || true
first=$(sed -n 's/^match host id=\([0-9]*\) .*/\1/p' "$work/dead.txt")
[ -n "$first" ] || fail "no match id: $(grep '^match' "$work/dead.txt")"

match third $(( base + 3 ))
third=$last

wait_line 60 guest "^match guest id=$first " "$guest" || fail "the guest was not matched with the first machine"
wait_line 60 guest "^match retry ng_match_id=$first\$" "$guest" || fail "the guest did not ask again avoiding match $first"
grep -Eq '^(join_failed|lobby_lost) ' "$work/guest.txt" || fail "the guest did not fail to join the dead host"
deadline=$(( SECONDS + 90 ))
until [ "$(grep -c '^match guest id=' "$work/guest.txt")" -ge 2 ]; do
  kill -0 "$guest" 2>/dev/null && [ $SECONDS -lt $deadline ] || fail "the guest was not matched again"
  sleep 0.1
done
second=$(sed -n 's/^match guest id=\([0-9]*\) .*/\1/p' "$work/guest.txt" | tail -1)
[ "$second" != "$first" ] || fail "the guest got match $first again"
wait_line 60 third "^match host id=$second " "$third" || fail "the third machine does not host match $second"

# The service: the second match holds the guest and the third machine, the
# dead host is in none but the first.
dead_id=$(db "SELECT id FROM users WHERE account = 'dead@example.jp'")
[ "$(db "SELECT host_user_id FROM matches WHERE id = $first")" = "$dead_id" ] || fail "match $first is not the dead host's"
[ "$(db "SELECT COUNT(*) FROM match_players WHERE match_id = $second")" = 2 ] ||
  fail "match $second: $(db "SELECT user_id FROM match_players WHERE match_id = $second")"
[ "$(db "SELECT COUNT(*) FROM match_players WHERE match_id = $second AND user_id = $dead_id")" = 0 ] ||
  fail "the dead host is in match $second"

for name in guest third; do
  pid=${!name}
  wait_line 150 "$name" '^game_end ' "$pid" || fail "$name did not end the game"
done
line=$(grep '^game_end ' "$work/guest.txt")
[[ "$line" =~ ^game_end\ checksum=[0-9a-f]{8}\ rounds=[0-9]+\ winner=[1-2]\ desyncs=0$ ]] || fail "guest: $line"
[ "$line" = "$(grep '^game_end ' "$work/third.txt")" ] || fail "the two machines ended differently"
grep -q '^game_start players=2 ' "$work/guest.txt" || fail "not a two-player game"
for name in guest third; do
  pid=${!name}
  wait_line 60 "$name" '^result ' "$pid" || fail "$name printed no result"
  grep -q '^result rank=[0-9]* rate=[0-9]*/[0-9]*$' "$work/$name.txt" || fail "$name: $(grep '^result' "$work/$name.txt")"
  wait "$pid" || fail "$name exited with $?"
done
[ "$(db "SELECT COUNT(*) FROM games WHERE state = 1 AND source_id = $second")" = 1 ] ||
  fail "games: $(db 'SELECT id, source_id, state FROM games')"
echo "ok unreachable host: match $first failed, match $second played ($line)"
