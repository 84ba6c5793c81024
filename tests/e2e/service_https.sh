#!/usr/bin/env bash
# The matching service over HTTPS with a certificate of its own certificate
# authority: the game refuses it while that authority is not trusted, and
# logs in once SERVICE_CA_FILE names it. Plain HTTP to another machine is
# refused without SERVICE_ALLOW_HTTP.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/service.sh"
service_init "$@"
command -v openssl >/dev/null || { echo "SKIP: no openssl"; exit 0; }

# A certificate authority and the service's certificate for 127.0.0.1.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=test ca" -keyout "$work/ca.key" -out "$work/ca.pem" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$work/key.pem" -out "$work/req.pem" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\n' >"$work/ext.cnf"
openssl x509 -req -in "$work/req.pem" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
  -extfile "$work/ext.cnf" -out "$work/cert.pem" 2>/dev/null
service_cert="$work/cert.pem" service_key="$work/key.pem" start_service
[[ "$service_url" == https://* ]] || fail "not HTTPS: $service_url"
pw=$(password_file pw 'secret pass')
login() {  # name, settings...
  local name="$1"; shift
  machine_settings "$name" "$@"
  run "$name" --service "${url:-$service_url}" --create-account "$name" --account "$name@example.jp" \
      --password-file "$pw" --room "room $name" --players 2 --port $(( 20000 + RANDOM % 20000 ))
  wait_line 30 "$name" '^service_error \|^room registered ' "$last" || fail "$name: no answer"
  kill "$last" 2>/dev/null || true
  wait "$last" 2>/dev/null || true
}

login untrusted
grep -q '^service_error Internal Server Error!(500)' "$work/untrusted.txt" || fail "an untrusted certificate was accepted"
grep -q 'certificate is not trusted' "$work/untrusted.txt" || fail "the refusal does not name the certificate"
login trusted "SERVICE_CA_FILE=$work/ca.pem"
grep -q '^login ok ' "$work/trusted.txt" || fail "the trusted service was refused"
url="http://192.0.2.1:80" login plain
grep -q '^service_error .*plain HTTP is used only for a service on this machine' "$work/plain.txt" ||
  fail "plain HTTP to another machine: $(cat "$work/plain.txt")"
echo "ok https"
