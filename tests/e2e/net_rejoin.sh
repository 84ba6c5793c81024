#!/usr/bin/env bash
# Players coming back to their seats, as separate processes on 127.0.0.1,
# with the host letting them (--allow-rejoin) and the game's silence timeout
# shortened in each machine's settings file.
# A guest frozen (SIGSTOP) for 15 s in mid-game is lost after the timeout and
# a computer player plays its seat; after SIGCONT the guest asks for its seat
# back with its token, catches up with the game so far and plays on
# ("seat_back"). A guest killed in mid-game and started again 8 s later in the
# same game folder (--join as before) does the same from its ticket. Every
# machine ends with the same game_end line. Without --allow-rejoin the ticket
# is never written and a guest started again is refused.
set -euo pipefail
bin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init

# Every named machine ended the game with the same line and no desync.
same_end() {  # names...
  local first="" n line
  for n in "$@"; do
    line=$(grep '^game_end ' "$work/$n.txt" || true)
    [ -n "$line" ] || fail "$n did not end the game"
    grep -q 'desyncs=0$' <<<"$line" || fail "$n: $line"
    [ -z "$first" ] || [ "$line" = "$first" ] || fail "$n ended differently: '$line', first '$first'"
    first=$line
  done
  echo "$first"
}

# A host letting players back and two guests, all in the second round.
start_three() {
  for n in host g1 g2; do machine_settings "$n" NET_TIMEOUT_GAME=3; done
  open_host --players 3 --autoplay --speed 12 --allow-rejoin
  join g1 --autoplay --speed 12; g1=$last
  join g2 --autoplay --speed 12; g2=$last
  for n in host g1 g2; do
    wait_for 30 "$work/$n.txt" '^round_start round=2$' || fail "$n did not reach the second round"
  done
}

# --- A guest frozen for 15 s --------------------------------------------------
start_three
[ -f "$work/g2/Rejoin.dat" ] || fail "g2 keeps no ticket for its seat"
[ "$(stat -c %a "$work/g2/Rejoin.dat")" = 600 ] || fail "the ticket is readable by others"
seat=$(sed -n 's/^game_start players=3 local=\([0-9]\)$/\1/p' "$work/g2.txt")
kill -STOP "$g2"
for n in host g1; do
  wait_for 20 "$work/$n.txt" "^seat_lost player=$seat " || fail "$n did not give the frozen seat $seat to a computer player"
done
sleep 12
kill -CONT "$g2"
back=$SECONDS
for n in host g1 g2; do
  wait_for 30 "$work/$n.txt" "^seat_back player=$seat " || fail "$n did not see seat $seat taken back"
done
echo "ok frozen seat $seat taken back $(( SECONDS - back ))s after SIGCONT"
wait_exit 200 "$host" "$g1" "$g2"
[ "${codes[*]}" = "0 0 0" ] || fail "exit codes ${codes[*]} (host g1 g2), expected 0 0 0"
echo "ok $(same_end host g1 g2)"
[ ! -f "$work/g2/Rejoin.dat" ] || fail "the ticket outlived the game"

# --- A guest killed and started again 8 s later ---------------------------------
names=()
rm -rf "$work"/host "$work"/g1 "$work"/g2
start_three
seat=$(sed -n 's/^game_start players=3 local=\([0-9]\)$/\1/p' "$work/g2.txt")
kill -9 "$g2"
wait "$g2" 2>/dev/null || true
for n in host g1; do
  wait_for 20 "$work/$n.txt" "^seat_lost player=$seat " || fail "$n did not give the killed seat $seat to a computer player"
done
sleep 8
mv "$work/g2.txt" "$work/g2-first.txt"
run g2 --join "127.0.0.1:$port" --autoplay --speed 12; g2=$last
back=$SECONDS
for n in host g1 g2; do
  wait_for 30 "$work/$n.txt" "^seat_back player=$seat " || fail "$n did not see seat $seat taken back"
done
grep -q "^game_start players=3 local=$seat$" "$work/g2.txt" || fail "the restarted guest did not come back to seat $seat"
echo "ok killed seat $seat taken back $(( SECONDS - back ))s after the restart"
wait_exit 200 "$host" "$g1" "$g2"
[ "${codes[*]}" = "0 0 0" ] || fail "exit codes ${codes[*]} (host g1 g2), expected 0 0 0"
echo "ok $(same_end host g1 g2)"

# --- Without --allow-rejoin -------------------------------------------------------
names=()
rm -rf "$work"/host "$work"/g1 "$work"/g2
for n in host g1 g2; do machine_settings "$n" NET_TIMEOUT_GAME=3; done
open_host --players 3 --autoplay --speed 12
join g1 --autoplay --speed 12; g1=$last
join g2 --autoplay --speed 12; g2=$last
wait_for 30 "$work/g2.txt" '^round_start round=1$' || fail "g2 did not start the first round"
[ ! -f "$work/g2/Rejoin.dat" ] || fail "a ticket was written although the host does not let players back"
kill -9 "$g2"
wait "$g2" 2>/dev/null || true
wait_for 20 "$work/host.txt" '^seat_lost player=' || fail "the host did not give the killed seat to a computer player"
run g2 --join "127.0.0.1:$port" --autoplay --speed 12; g2=$last
wait_exit 30 "$g2"
[ "${codes[*]}" = "1" ] || fail "the refused guest ended with ${codes[*]}"
grep -q '^lobby_lost reason=refused$' "$work/g2.txt" || fail "the guest was not refused"
wait_exit 200 "$host" "$g1"
[ "${codes[*]}" = "0 0" ] || fail "exit codes ${codes[*]} (host g1), expected 0 0"
echo "ok without --allow-rejoin: a new entry is refused; $(same_end host g1)"
