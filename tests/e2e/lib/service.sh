# Helpers of the end-to-end scripts that play against the matching service.
# Sourced after common.sh.

# The head of such a script: the game binary and the build folder (its
# arguments), a fresh work folder.
service_init() {  # bin, build
  bin="$1"
  build="$2"
  e2e_init
}

# The matching service on a free port of 127.0.0.1 over plain HTTP (HTTPS
# with $service_cert and $service_key set), its
# database a SQLite file in the work folder (or MATCHD_TEST_DB), cheap password hashing. Sets
# $service_url, $service_db and $service (its pid).
start_service() {  # extra options of the service (--set KEY=VALUE, ...)...
  local matchd="$build/server/vellmora-matchd" scheme=http tls=(--http)
  [ -x "$matchd" ] || { echo "SKIP: vellmora-matchd is not built"; exit 0; }
  if [ -n "${service_cert:-}" ]; then scheme=https; tls=(--cert "$service_cert" --key "$service_key"); fi
  service_db="$work/matchd.sqlite"
  # With MATCHD_TEST_DB (a PostgreSQL URL: tests/server/pg_cluster.sh runs
  # the script against a throwaway cluster) the service keeps its data there.
  local url="sqlite:$service_db"
  [ -z "${MATCHD_TEST_DB:-}" ] || url=$MATCHD_TEST_DB
  "$matchd" --db "$url" --port 0 "${tls[@]}" --address 127.0.0.1 \
    --set argon2_memory_kib=1024 --set argon2_iterations=1 "$@" >"$work/service.txt" 2>"$work/service.err" &
  service=$!
  wait_for 20 "$work/service.txt" '^listening on port ' || fail "the service did not start: $(cat "$work/service.err")"
  service_url="$scheme://127.0.0.1:$(sed -n 's/^listening on port \([0-9]*\)$/\1/p' "$work/service.txt")"
}

# A password file for a machine.
password_file() {  # name, password
  printf '%s\n' "$2" >"$work/$1.pw"
  echo "$work/$1.pw"
}

# One value of the service's database.
db() {  # sql
  if [ -n "${MATCHD_TEST_DB:-}" ]; then
    psql "$MATCHD_TEST_DB" -AtX -c "$1"
  else
    sqlite3 "$service_db" "$1"
  fi
}
