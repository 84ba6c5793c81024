# Helpers of the end-to-end scripts that run the game as separate processes.
# Sourced (never run by ctest: it globs tests/e2e/*.sh only). The sourcing
# script sets `bin` (the game binary) before calling e2e_init, and may set
# `run_args` (options every machine gets, e.g. an action script).

# A fresh work folder, removed with every machine still running on exit.
e2e_init() {
  work=$(mktemp -d)
  names=()
  run_args=()
  trap e2e_cleanup EXIT
}

# A machine's settings file ($work/NAME/Vellmorapc.ini) of the program's
# settings version with the given [OPTION] lines (the silence timeouts of
# network tests, say).
machine_settings() {  # name, KEY=VALUE...
  local name="$1" version; shift
  version=$(sed -n 's/.*kIniVersion = \([0-9]*\);.*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../../app/Config.h")
  [ -n "$version" ] || fail "no settings version in app/Config.h"
  mkdir -p "$work/$name"
  { printf '[MISC]\nIniVersionData=%s\n[OPTION]\n' "$version"; printf '%s\n' "$@"; } >"$work/$name/Vellmorapc.ini"
}

# Only the machines this shell still knows as running are killed: the number
# of one that ended may already belong to another process (tests run side by
# side, and process numbers come round again quickly). A window runs under
# xvfb-run, so a job's children (the game and its X server) go with it.
e2e_cleanup() {
  local p
  for p in $(jobs -pr); do
    kill_tree "$p"
    wait "$p" 2>/dev/null || true
  done
  [ -n "${VM_E2E_KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}

# Stops a process and everything it started, children first (they are looked
# up before their parent goes, while their numbers are still theirs).
kill_tree() {  # pid
  local c
  kill -STOP "$1" 2>/dev/null || return 0
  for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do kill_tree "$c"; done
  kill -9 "$1" 2>/dev/null || true
}

# A machine in the background: stdout to $work/NAME.txt, stderr to
# $work/NAME.err, its own folder $work/NAME. Its pid is in $last.
run() {  # name, options...
  local name="$1"; shift
  # Emptied here, before the machine starts: its own redirection happens only
  # once the background job runs, and a wait for a line must never find the
  # line of an earlier machine of that name.
  : >"$work/$name.txt"
  : >"$work/$name.err"
  "$bin" --headless --dir "$work/$name" "${run_args[@]}" "$@" >"$work/$name.txt" 2>"$work/$name.err" &
  last=$!
  case " ${names[*]} " in *" $name "*) ;; *) names+=("$name") ;; esac
}

# Fails the test with the output of every machine.
fail() {
  echo "FAIL: $*"
  local n
  for n in "${names[@]}"; do
    [ -f "$work/$n.txt" ] && { echo "--- $n stdout"; cat "$work/$n.txt"; echo "--- $n stderr"; head -20 "$work/$n.err"; echo "[...]"; grep -v '^net: dropped kind' "$work/$n.err" | tail -30; }
  done
  exit 1
}

# Waits until a file holds a line; 1 when it took too long.
wait_for() {  # seconds, file, pattern
  local deadline=$(( SECONDS + $1 ))
  until grep -q "$3" "$2" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Waits until a machine prints a line; 1 when it ended first or took too long.
wait_line() {  # seconds, name, pattern, pid
  local deadline=$(( SECONDS + $1 ))
  until grep -q "$3" "$work/$2.txt" 2>/dev/null; do
    kill -0 "$4" 2>/dev/null && [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# The host (name "host"), on a random port of 127.0.0.1, another one when
# that port is taken. Sets $port and $host (its pid).
open_host() {  # options...
  host=""
  local _
  for _ in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 20000 ))
    run host --host --port "$port" "$@"
    if wait_line 20 host '^lobby_open ' "$last"; then host=$last; return 0; fi
    kill -9 "$last" 2>/dev/null || true
  done
  fail "the host could not open a lobby"
}

# The fault-injecting proxy of the test tools, from the build folder: $proxy.
use_proxy() {  # build folder
  proxy="$1/tests/vm_netproxy"
  [ -x "$proxy" ] || fail "no $proxy"
}

# The fault-injecting proxy ($proxy) in front of the host, on a random port
# of 127.0.0.1 (another one when that port is taken), with the given fault
# options; its lines go to $work/proxy.txt. Sets $pport and $proxied (its pid).
open_proxy() {  # options...
  local _
  for _ in 1 2 3 4 5; do
    pport=$(( 20000 + RANDOM % 20000 ))
    [ "$pport" != "$port" ] || continue
    "$proxy" --listen "$pport" --to "127.0.0.1:$port" "$@" </dev/null >"$work/proxy.txt" 2>"$work/proxy.err" &
    proxied=$!
    wait_for 10 "$work/proxy.txt" '^proxy_ready ' && break
    kill -9 "$proxied" 2>/dev/null || true
    wait "$proxied" 2>/dev/null || true
  done
  grep -q "^proxy_ready port=$pport$" "$work/proxy.txt" || fail "the proxy did not open a port"
}

# A guest that joins the host and is seated before the caller goes on (the
# next guest comes in only then). Its pid is in $last.
join() {  # name, options...
  local name="$1" _; shift
  for _ in 1 2 3; do
    run "$name" --join "127.0.0.1:$port" "$@"
    if wait_line 20 "$name" '^lobby_seat local=' "$last"; then return 0; fi
    kill -9 "$last" 2>/dev/null || true
  done
  fail "$name could not join"
}

# Waits until the given processes have exited (a hung one fails the test);
# their exit codes go to $codes, in order.
wait_exit() {  # seconds, pids...
  local deadline=$(( SECONDS + $1 )) p code; shift
  for p in "$@"; do
    while kill -0 "$p" 2>/dev/null; do
      [ $SECONDS -lt $deadline ] || fail "a machine did not leave in time"
      sleep 0.2
    done
  done
  codes=()
  for p in "$@"; do code=0; wait "$p" || code=$?; codes+=("$code"); done
}

# Screen tests: message boxes go to stderr and no audio device is needed.
e2e_screen() {
  export VELLMORA_NO_DIALOGS=1 SDL_AUDIODRIVER=dummy
}

# Runs a command in a window of its own Xvfb server (screen size in
# $xvfb_screen, 1280x800 by default).
xrun() {
  xvfb-run -a -s "-screen 0 ${xvfb_screen:-1280x800x24}" "$@"
}
