#!/usr/bin/env bash
# A hosting lobby under load from misbehaving connections: 500 idle
# connections and a peer that sends entry request after entry request
# without ever reading. The host stays up with bounded memory, closes the
# flooding peer, and a real guest still takes its seat and plays the game
# to an end equal with the host's. The host's frame work time over the whole
# run (the 500 connections stay open throughout) is printed as a figure.
set -euo pipefail
bin="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
use_proxy "$build"
play=(--autoplay --speed 40)
ulimit -n 4096 2>/dev/null || true

open_host --players 2 --stats "${play[@]}"
names+=(flood spam)
"$proxy" --flood "127.0.0.1:$port" --connections 500 --hold-s 120 >"$work/flood.txt" 2>"$work/flood.err" &
flood=$!
"$proxy" --spam-entries "127.0.0.1:$port" --count 400000 --no-read --hold-s 5 >"$work/spam.txt" 2>"$work/spam.err" &
spam=$!
wait_for 30 "$work/flood.txt" '^flood_open ' || fail "the flood did not report its connections"
wait_for 60 "$work/spam.txt" '^spam_sent ' || fail "the entry spam did not end"
grep '^flood_open \|^spam_sent ' "$work/flood.txt" "$work/spam.txt"
grep -q 'end=closed\|end=blocked' "$work/spam.txt" || fail "the host took every entry request: $(cat "$work/spam.txt")"
kill -0 "$host" 2>/dev/null || fail "the host went down under the load"
peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$host/status")
echo "host peak memory: $(( peak / 1024 )) MB"
(( peak < 100 * 1024 )) || fail "the host's memory grew to $(( peak / 1024 )) MB"

run guest --join "127.0.0.1:$port" "${play[@]}"; guest=$last
wait_line 20 guest '^lobby_seat local=' "$guest" || fail "the guest got no seat beside the load"
for m in host guest; do wait_for 120 "$work/$m.txt" '^game_end ' || fail "the $m did not end the game"; done
h=$(grep '^game_end ' "$work/host.txt"); g=$(grep '^game_end ' "$work/guest.txt")
[[ "$h" =~ desyncs=0$ ]] && [ "$g" = "$h" ] || fail "the host ended with \"$h\", the guest with \"$g\""
kill -TERM "$flood" 2>/dev/null || true
wait_exit 30 "$host" "$guest"
echo "host frame time under the load: $(grep '^frames=' "$work/host.txt" | head -1)"
echo "ok: $h"
