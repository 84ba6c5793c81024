#!/usr/bin/env bash
# A matching service that answers badly: no answer at all, 500, 503, an
# HTML page, a non-integer value, a 4 MB body, garbage at matchmaking. Each
# time the machine says what went wrong (the game's message, or a clear one)
# and ends without crashing; no request is sent again and again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/service.sh"
service_init "$@"
fake="$build/tests/vm_fakematchd"
[ -x "$fake" ] || fail "vm_fakematchd is not built"
pw="$work/pw"
printf 'password\n' >"$pw"

msg500='Internal Server Error!(500)\\nサーバと接続できませんでした。'
msg503='サーバと接続できませんでした。(503)\\nサーバメンテナンス中です。'
msgvalues='ログイン情報を正常に受け取ることが出来ませんでした。'
msgbad='サーバから正しい応答を受け取れませんでした。'
while read -r mode want; do
  "$fake" --mode "$mode" >"$work/fake-$mode.txt" 2>&1 &
  fakepid=$!
  wait_for 10 "$work/fake-$mode.txt" '^fakematchd port=' || fail "$mode: the fake service did not start"
  url="http://127.0.0.1:$(sed -n 's/^fakematchd port=//p' "$work/fake-$mode.txt")"
  run "$mode" --service "$url" --account "a@b.jp" --password-file "$pw" --rank-match --autoplay --speed 40 \
      --port $(( 20000 + RANDOM % 20000 ))
  pid=$last
  wait_line 40 "$mode" '^service_error ' "$pid" || fail "$mode: no message"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" = 1 ] || fail "$mode: exit code $rc"
  grep -q "^service_error ${!want}" "$work/$mode.txt" || fail "$mode: $(grep '^service_error' "$work/$mode.txt")"
  [ "$(grep -c '^request ' "$work/fake-$mode.txt")" -le 3 ] || fail "$mode: requests repeated"
  kill "$fakepid"
  wait "$fakepid" 2>/dev/null || true
  echo "ok $mode"
done <<'MODES'
500 msg500
503 msg503
garbage msgvalues
nonint msgvalues
huge msg500
match-garbage msgbad
timeout msg500
MODES
