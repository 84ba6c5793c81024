#!/usr/bin/env bash
# Machines that stop answering, as separate processes on 127.0.0.1, with the
# silence settings shortened in each machine's settings file.
# In a game: a host and two guests played by computer players; once the first
# round runs, one guest is frozen (SIGSTOP). Its connection stays open, but
# nothing comes from it any more: after the game's timeout the host treats it
# as lost, a computer player takes its seat ("seat_lost"), and the host and
# the other guest finish the game alike.
# A guest whose host is frozen in a game leaves it ("host_lost"). In the
# lobby: a guest whose host is frozen, or killed, does not wait for ever: it
# leaves within the lobby's timeout ("lobby_lost reason=...") with a non-zero
# exit code.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
for n in host g1 g2; do machine_settings "$n" NET_TIMEOUT_GAME=3 NET_TIMEOUT_LOBBY=3; done

open_host --players 3 --autoplay --speed 40 --stats
join g1 --autoplay --speed 40; g1=$last
join g2 --autoplay --speed 40; g2=$last
for n in host g1 g2; do
  wait_for 30 "$work/$n.txt" '^round_start round=1$' || fail "$n did not start the first round"
done
kill -STOP "$g2"
stopped=$SECONDS
seat=$(sed -n 's/^game_start players=3 local=\([0-9]\)$/\1/p' "$work/g2.txt")
[ -n "$seat" ] || fail "g2 has no seat"
for n in host g1; do
  wait_for 20 "$work/$n.txt" "^seat_lost player=$seat " || fail "$n did not give the frozen seat $seat to a computer player"
done
took=$(( SECONDS - stopped ))
wait_exit 150 "$host" "$g1"
[ "${codes[*]}" = "0 0" ] || fail "exit codes ${codes[*]} (host g1), expected 0 0"
h=$(grep '^game_end ' "$work/host.txt" || true); g=$(grep '^game_end ' "$work/g1.txt" || true)
[ -n "$h" ] || fail "the host did not end the game"
[ "$h" = "$g" ] || fail "the machines ended differently: host '$h', g1 '$g'"
grep -q 'desyncs=0$' <<<"$h" || fail "desyncs: $h"
grep -q '^net_closed silent=1 faulty=0 ' "$work/host.txt" || fail "the host did not count one silent machine"
kill -CONT "$g2" 2>/dev/null || true
echo "ok frozen seat $seat taken over after ${took}s; $h"

# A host frozen in a game: its guest hears nothing, tries it once more (the
# frozen machine's system still takes the connection), hears nothing there
# either and leaves the game ("host_lost") instead of waiting for ever.
names=()
for n in host g1; do machine_settings "$n" NET_TIMEOUT_GAME=3 NET_TIMEOUT_LOBBY=3; done
open_host --players 2 --autoplay --speed 40
join g1 --autoplay --speed 40; g1=$last
wait_for 30 "$work/g1.txt" '^round_start round=1$' || fail "g1 did not start the first round"
kill -STOP "$host"
start=$SECONDS
wait_exit 20 "$g1"
[ "${codes[*]}" = "0" ] || fail "the guest of a frozen host ended with ${codes[*]}"
grep -q '^host_lost round=' "$work/g1.txt" || fail "the guest of a frozen host did not say that the host was lost"
echo "ok host frozen in a game: guest left after $(( SECONDS - start ))s"
kill -9 "$host" 2>/dev/null || true
wait "$host" 2>/dev/null || true

# The lobby: a guest of a frozen host, then of a killed host.
for fault in STOP KILL; do
  names=()
  for n in host g1; do machine_settings "$n" NET_TIMEOUT_LOBBY=3; done
  run_args=()
  open_host --players 3
  join g1; g1=$last
  kill -"$fault" "$host"
  start=$SECONDS
  wait_exit 15 "$g1"
  [ "${codes[*]}" != "0" ] || fail "host $fault: the guest left with exit code 0"
  line=$(grep '^lobby_lost reason=' "$work/g1.txt" || true)
  [ -n "$line" ] || fail "host $fault: the guest did not say why it left the lobby"
  case "$fault" in
    STOP) [ "$line" = "lobby_lost reason=silent" ] || fail "host STOP: '$line'" ;;
    KILL) [ "$line" = "lobby_lost reason=closed" ] || fail "host KILL: '$line'" ;;
  esac
  echo "ok host $fault: guest left after $(( SECONDS - start ))s ($line)"
  kill -9 "$host" 2>/dev/null || true
  wait "$host" 2>/dev/null || true
done
echo "ok"
