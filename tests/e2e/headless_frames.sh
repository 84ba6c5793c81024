#!/usr/bin/env bash
# --headless --frames 600 exits 0 quickly, prints its statistics, and a damaged
# settings file or a missing game folder does not stop it.
set -euo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$(date +%s%N)
"$bin" --headless --dir "$work/game" --frames 600 --stats >"$work/out.txt"
end=$(date +%s%N)
cat "$work/out.txt"
grep -q '^frames=600 ' "$work/out.txt"
echo "wall time: $(( (end - start) / 1000000 )) ms"

# Garbage settings: replaced by the shipped default, the run goes on.
head -c 3000 /dev/urandom > "$work/game/Vellmorapc.ini"
"$bin" --headless --dir "$work/game" --frames 10 >/dev/null
grep -q 'IniVersionData=107' "$work/game/Vellmorapc.ini"

# Bad options are refused with a message, not a crash.
if "$bin" --frames nope 2>"$work/err.txt"; then echo "bad option accepted"; exit 1; fi
grep -q 'non-negative' "$work/err.txt"
echo "ok"
