#!/usr/bin/env bash
# A free room through the matching service: one machine hosts a room and
# registers it (its address check answers its address), another finds it in
# the room list by its name, asks the service for the host's address and
# joins; the game is played to the end with --autoplay. The room is listed
# while the lobby is open and disappears when the host leaves.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/service.sh"
service_init "$@"
run_args=(--autoplay --speed 40)
start_service

room="R&D = 100% 部屋"
port=$(( 20000 + RANDOM % 20000 ))
run host --service "$service_url" --create-account "ホスト" --account "host@example.jp" \
    --password-file "$(password_file host 'host pass')" --room "$room" --players 2 --port "$port"
host=$last
wait_line 30 host '^room registered id=' "$host" || fail "the room was not registered"
grep -q '^address ip=127.0.0.1$' "$work/host.txt" || fail "the address check did not answer the host's address"
[ "$(db 'SELECT name FROM rooms')" = "$room" ] || fail "rooms: $(db 'SELECT id, name FROM rooms')"

run guest --service "$service_url" --create-account "ゲスト" --account "guest@example.jp" \
    --password-file "$(password_file guest 'guest pass')" --join-room "$room" --port $(( port + 1 ))
guest=$last
wait_line 30 guest '^room found id=' "$guest" || fail "the guest did not find the room"

first=""
for m in host guest; do
  pid=$host; [ "$m" = guest ] && pid=$guest
  wait_line 150 "$m" '^game_end ' "$pid" || fail "$m did not end the game"
  line=$(grep '^game_end ' "$work/$m.txt")
  [ -n "$first" ] || first="$line"
  [ "$line" = "$first" ] || fail "$m ended with \"$line\", the host with \"$first\""
done
[[ "$first" =~ desyncs=0$ ]] || fail "$first"
grep -q '^game_start players=2 ' "$work/host.txt" || fail "not a two-player game"
[ "$(db "SELECT COUNT(*) FROM games WHERE kind = 1")" = 1 ] || fail "the free room's game was not registered"
for m in host guest; do
  wait_for 20 "$work/$m.err" '^progress: game 1 mode=2 ' || fail "$m did not record an Internet free game"
done

wait "$host" || fail "the host exited with $?"
grep -q '^room deleted id=[0-9]* status=200$' "$work/host.txt" || fail "the room was not deleted"
[ "$(db 'SELECT COUNT(*) FROM rooms')" = 0 ] || fail "the room is still listed"
wait "$guest" || fail "the guest exited with $?"
echo "ok free room: $first"
