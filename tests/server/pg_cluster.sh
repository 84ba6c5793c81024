#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster:
#   pg_cluster.sh COMMAND [ARGS...]
# The cluster lives in a temporary folder, listens on a free port of
# 127.0.0.1 only, and is owned by an unprivileged user (initdb refuses root):
# the current user, or "nobody" when run as root. MATCHD_TEST_DB holds its
# URL for the command. Without the PostgreSQL binaries the script prints a
# SKIP line and succeeds.
set -euo pipefail

bindir=""
for d in ${PG_BINDIR:-} /usr/lib/postgresql/*/bin; do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir=$d; fi
done
if [ -z "$bindir" ]; then
  echo "SKIP: PostgreSQL binaries (initdb, pg_ctl) not found; the PostgreSQL backend was not tested"
  exit 0
fi

as_owner=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
  as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  command -v setpriv >/dev/null || as_owner=(runuser -u nobody --)
fi

dir=$(mktemp -d /tmp/matchd-pg-XXXXXX)
chmod 755 "$dir"
chown "$owner" "$dir"
cleanup() {
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

cd "$dir"
"${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U matchd --auth=trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log"; exit 1; }
# A random port; another try when it is taken.
started=0
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  if "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=200" start >/dev/null; then
    started=1
    break
  fi
done
[ "$started" -eq 1 ] || { cat "$dir/server.log"; exit 1; }
cd - >/dev/null
"${as_owner[@]}" "$bindir/createdb" -h 127.0.0.1 -p "$port" -U matchd matchd

export MATCHD_TEST_DB="postgresql://matchd@127.0.0.1:$port/matchd"
echo "throwaway cluster: $("$bindir/pg_ctl" --version), port $port"
"$@"
