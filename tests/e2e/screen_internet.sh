#!/usr/bin/env bash
# Internet play from the title on screen, under Xvfb, against the real
# matching service: the Internet item asks for an account, the account is
# created through its dialogs (typed by the input script), the login
# succeeds, the room list opens, and the rank match's pop-up leads to the
# service's matchmaking behind the connecting indicator. Screenshots at set
# frames are checked by sampling regions; the service's log shows the requests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/service.sh"
service_init "$@"
check="$build/tests/vm_imagecheck"
e2e_screen
# Matchmaking without an opponent ends after 20 s at the service; the game is
# closed while it waits.
start_service --log-level debug --set match_timeout_ms=20000

# A headless machine hosts a free room, so the list has a row to show.
room="R&D 部屋"
run roomhost --service "$service_url" --create-account "ホスト" --account "host@example.jp" \
    --password-file "$(password_file roomhost 'host pass')" --room "$room" --players 2 \
    --port $(( 20000 + RANDOM % 20000 ))
wait_line 30 roomhost '^room registered id=' "$last" || fail "the room was not registered"

# Rows of the menu lie at y 121 + 92 r right of x 555. A yes/no question
# takes a click left of the middle as yes, right of it as no.
cat >"$work/input.txt" <<'INPUT'
40  click 512 300      # leave the picture
80  click 780 213      # row 1: versus page
110 click 780 305      # row 2: Internet -> create an account?
140 key sysrq          # 000: the question
150 click 300 300      # yes
180 text ヴェルモラ
190 key sysrq          # 001: the name typed into its input
200 text \n
230 text screen@example.jp\n
260 text screen@example.jp\n
300 text secret12\n
330 text secret12\n
360 key sysrq          # 002: the confirmation
370 click 300 300      # yes: the account, the login
420 key sysrq          # 003: the login succeeded
430 click 512 300
460 key sysrq          # 004: rank match?
470 click 700 300      # no
500 click 700 300      # no room of our own: the room list
540 key sysrq          # 005: the room list
550 rclick 512 300     # back to the menu
580 click 780 305      # Internet again: the session is kept
610 click 300 300      # rank match
640 key sysrq          # 006: the matchmaking pop-up
650 click 740 275      # match
700 key sysrq          # 007: waiting for an opponent (the service holds the request)
INPUT
machine_settings game "SERVICE_URL=$service_url" "SERVICE_ALLOW_HTTP=1" \
  "[USER]" "UsingPortNumber=$((20000 + RANDOM % 20000))"
xrun "$bin" --dir "$work/game" --frames 760 --input "$work/input.txt" >"$work/out.txt" 2>"$work/err.txt" || {
  echo "vellmora failed"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
shots=("$work"/game/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 8 ] || fail "expected 8 screenshots, found ${#shots[@]}: $(cat "$work/err.txt")"
region() { "$check" "$work/game/ScreenShot/ScreenShot$1.png" "$2" "$3" "$4" "$5"; }

# The account is at the service, with its name; the room list and the
# matchmaking were asked for with the session.
[ "$(db "SELECT name FROM users WHERE account = 'screen@example.jp'")" = "ヴェルモラ" ] ||
  fail "no account: $(db 'SELECT * FROM users')"
wait_for 40 "$work/service.err" 'path=/matchings/match status=210' || fail "no matchmaking at the service"
for p in /users/checkaccount /users/add /auth/login /rooms/index; do
  grep -q "path=$p " "$work/service.err" || fail "no request to $p"
done
grep -q 'path=/rooms/index status=200' "$work/service.err" || fail "the room list was refused"

# Every dialog is a window over the menu's dark middle (300..720 x 200..400).
for s in 000 001 002 003 004; do
  read -r r g b n < <(region $s 300 220 420 160)
  [ "$n" -ge 40 ] || fail "$s: no dialog in the middle ($n colours)"
done
# The room list shows the hosted room in its first row (list area from y 133).
# Its text holds many more colours than the empty rows further down.
read -r r g b row < <(region 005 270 140 480 26)
read -r r g b empty < <(region 005 270 300 480 26)
[ "$row" -gt $(( empty * 4 )) ] || fail "005: no room row in the list ($row colours, $empty below)"
# The pop-up of the rank match (634..853 x 249..352) stays while the service
# matches; the run ends during the matchmaking.
for s in 006 007; do
  read -r r g b n < <(region $s 640 255 200 90)
  [ "$n" -ge 40 ] || fail "$s: no matchmaking pop-up ($n colours)"
done
# The connecting indicator (870..1000 x 0..25) turns while the service matches.
read -r r0 g0 b0 n0 < <(region 006 870 0 130 25)
read -r r1 g1 b1 n1 < <(region 007 870 0 130 25)
[ "$n1" -gt "$n0" ] || fail "007: no connecting indicator ($n0 -> $n1 colours)"

# The game started again in the same folder: the save file keeps the
# account without its password and is not read back, so the player logs in
# with the existing account (no new one) through the login input.
! grep -q 'secret12' "$work/game/MopsyMemory.dat" || fail "the save file holds the password"
cat >"$work/input2.txt" <<'INPUT'
40  click 512 300      # leave the picture
80  click 780 213      # versus page
110 click 780 305      # Internet: create an account?
140 click 700 300      # no: log in with an existing one
170 text screen@example.jp
180 key tab
190 text secret12
200 key sysrq          # 008: the login input
210 text \n
260 key sysrq          # 009: logged in again
INPUT
logins=$(grep -c 'path=/auth/login status=200' "$work/service.err")
xrun "$bin" --dir "$work/game" --frames 280 --input "$work/input2.txt" >"$work/out2.txt" 2>"$work/err2.txt" || {
  echo "vellmora failed"; cat "$work/out2.txt" "$work/err2.txt"; exit 1; }
[ "$(grep -c 'path=/auth/login status=200' "$work/service.err")" = $(( logins + 1 )) ] ||
  fail "the second start did not log in: $(grep 'path=/auth/login' "$work/service.err" | tail -2)"
read -r r g b n < <(region 008 300 220 420 160)
[ "$n" -ge 40 ] || fail "008: no login input in the middle ($n colours)"
echo "ok"
