#!/usr/bin/env bash
# Router port mapping of a hosted lobby, against a fake UPnP gateway on
# 127.0.0.1 (tests/tools/fakeigd.cpp) that the host is pointed at through
# VELLMORA_UPNP_URL. A host with USE_UPNP=1 maps its game port when it opens
# the lobby, once, and removes the mapping when it ends (after a short game
# with a guest). A host whose gateway does not answer says so at once with
# the no-gateway caption, answers the question (headless: yes) by switching
# USE_UPNP off in its settings file, and goes on hosting: a guest still
# joins and plays.
set -euo pipefail
bin="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
igd="$build/tests/vm_fakeigd"
[ -x "$igd" ] || fail "vm_fakeigd is not built ($igd)"

cat >"$work/play.txt" <<'SCRIPT'
use-all
buy-best
end-turn
repeat
leave-after-round 1
SCRIPT
run_args=(--actions "$work/play.txt")

# The host's settings: automatic port opening on.
upnp_host_settings() {
  rm -rf "$work/host"
  mkdir -p "$work/host"
  printf '[MISC]\r\nIniVersionData=107\r\n[USER]\r\nUSE_UPNP=1\r\n' >"$work/host/Vellmorapc.ini"
}
ini_upnp() { tr -d '\r' <"$work/host/Vellmorapc.ini" | sed -n 's/^USE_UPNP=//p'; }

"$igd" >"$work/igd.txt" 2>"$work/igd.err" &
igdpid=$!
names+=(igd)
wait_for 10 "$work/igd.txt" '^fakeigd url=' || fail "the fake gateway did not start"
url=$(sed -n 's/^fakeigd url=//p' "$work/igd.txt")

# Mapped at hosting, while the lobby waits for its guest.
upnp_host_settings
export VELLMORA_UPNP_URL="$url"
open_host --players 2
unset VELLMORA_UPNP_URL
wait_for 20 "$work/igd.txt" "^AddPortMapping TCP $port -> [0-9.]*:$port VellmoraPC ok\$" ||
  fail "the host did not map its port $port"
kill -0 "$host" 2>/dev/null || fail "the host ended while mapping"
wait_line 20 host '^lobby_seat local=' "$host" || fail "the host took no seat"
join guest; guest=$last
wait_exit 90 "$host" "$guest"
[ "${codes[*]}" = "0 0" ] || fail "exit codes ${codes[*]}, expected 0 0"
grep -q '^game_state ' "$work/host.txt" || fail "the host played no game"
# Removed at exit, and mapped only once.
grep -q "^DeletePortMapping TCP $port ok\$" "$work/igd.txt" || fail "the host did not remove the mapping at exit"
[ "$(grep -c "^AddPortMapping TCP $port " "$work/igd.txt")" = 1 ] || fail "the port was mapped more than once"
grep -q "^upnp: removed the mapping of TCP port $port\$" "$work/host.err" || fail "the host did not say it removed the mapping"
[ "$(ini_upnp)" = 1 ] || fail "USE_UPNP changed without a failure"
! grep -q '^upnp: .* failed' "$work/host.err" || fail "a mapping step failed"
echo "ok mapped and removed port $port ($(grep -c . "$work/igd.txt") gateway lines)"

# No gateway: nobody listens at the description address.
upnp_host_settings
export VELLMORA_UPNP_URL="http://127.0.0.1:1/rootDesc.xml"
open_host --players 2
unset VELLMORA_UPNP_URL
wait_for 15 "$work/host.err" "^upnp: map of TCP port $port failed at get_StaticPortMappingCollection: " ||
  fail "no no-gateway answer"
wait_for 15 "$work/host.err" '^upnp: automatic port opening switched off$' || fail "the answer did not switch UPnP off"
[ "$(ini_upnp)" = 0 ] || fail "USE_UPNP=0 was not written to the settings file"
kill -0 "$host" 2>/dev/null || fail "the host ended after the failed mapping"
join guest; guest=$last
wait_exit 90 "$host" "$guest"
[ "${codes[*]}" = "0 0" ] || fail "exit codes ${codes[*]} after the failed mapping, expected 0 0"
grep -q '^game_state ' "$work/guest.txt" || fail "the guest played no game after the failed mapping"
! grep -q "^upnp: unmap\|^upnp: removed" "$work/host.err" || fail "the host removed a mapping it never made"

kill "$igdpid"
wait "$igdpid" || true
grep -q '^fakeigd mappings=0$' "$work/igd.txt" || fail "the gateway still holds a mapping"
echo "ok no gateway: $(grep -m1 '^upnp: map of' "$work/host.err")"
