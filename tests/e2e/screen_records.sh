#!/usr/bin/env bash
# The player's progress across runs: two offline games played headless (the
# local seat by a computer player) are written to the progress store of the
# game folder; a third run, on screen under Xvfb, opens the records screen
# from the title menu, the list of the last games and the battle log of the
# latest game. The store's rows are read with the sqlite3 program.
set -euo pipefail
bin="$1"
build="$2"
check="$build/tests/vm_imagecheck"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
e2e_screen
command -v sqlite3 >/dev/null || { echo "SKIP: no sqlite3 program"; exit 0; }

game="$work/game"
for players in 2 3; do
  timeout 250 "$bin" --headless --dir "$game" --offline "$players" --autoplay --seed "$players" \
    >"$work/play$players.txt" 2>"$work/play$players.err" || {
    echo "FAIL: the game of $players ended with $?"; tail -5 "$work/play$players.txt"; head -20 "$work/play$players.err"; exit 1; }
  grep -Eq '^game_end checksum=[0-9a-f]{8} rounds=[0-9]+ winner=[1-4] desyncs=0$' "$work/play$players.txt" ||
    { echo "FAIL: the game of $players did not end"; exit 1; }
done

db="$game/MopsyProgress.db"
[ -f "$db" ] || { echo "FAIL: no progress store"; exit 1; }
sqlite3 -separator ' ' "$db" 'SELECT id, mode, seats, place, points, rounds, points_early + points_middle + points_late, battle_log FROM games ORDER BY id' >"$work/games.txt"
cat "$work/games.txt"
[ "$(wc -l <"$work/games.txt")" -eq 2 ] || { echo "FAIL: expected two games"; exit 1; }
while read -r id mode seats place points rounds gained log; do
  [ "$mode" -eq 0 ] || { echo "FAIL: game $id is not an offline game"; exit 1; }
  [ "$place" -ge 1 ] && [ "$place" -le "$seats" ] || { echo "FAIL: game $id place $place of $seats"; exit 1; }
  [ "$rounds" -ge 1 ] || { echo "FAIL: game $id has no rounds"; exit 1; }
  [ -f "$game/$log" ] || { echo "FAIL: game $id names a missing battle log $log"; exit 1; }
done <"$work/games.txt"
cut -d' ' -f3 "$work/games.txt" | tr '\n' ' ' | grep -q '^2 3 $' || { echo "FAIL: the seat counts are not 2 and 3"; exit 1; }
[ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM card_uses')" -gt 0 ] || { echo "FAIL: no card uses"; exit 1; }
[ "$(sqlite3 "$db" 'SELECT experience FROM progress')" -gt 0 ] || { echo "FAIL: no experience"; exit 1; }
[ "$(sqlite3 "$db" 'SELECT version FROM schema_version')" -eq 1 ] || { echo "FAIL: schema version"; exit 1; }

# On screen: title picture -> menu -> records (row 0) -> last games -> the
# latest game's battle log.
cat >"$work/input.txt" <<'EOF'
40  click 512 300      # leave the title picture
75  click 780 121      # row 0: records
150 key sysrq          # 000: the records screen
160 click 840 91       # the last games
190 key sysrq          # 001: the list
200 click 500 140      # the latest game
260 key sysrq          # 002: its battle log
270 key escape         # close the log
290 key escape         # close the list
310 key escape         # back to the menu
340 key sysrq          # 003: the menu
EOF
xrun timeout 120 "$bin" --dir "$game" --frames 360 --input "$work/input.txt" >"$work/out.txt" 2>"$work/err.txt" || {
  echo "FAIL: vellmora ended with $?"; cat "$work/out.txt"; head -20 "$work/err.txt"; exit 1; }
shots=("$game"/ScreenShot/ScreenShot*.png)
[ "${#shots[@]}" -eq 4 ] || { echo "FAIL: expected 4 screenshots, found ${#shots[@]}"; exit 1; }
[ -n "${VM_RECORDS_SHOTS:-}" ] && cp "${shots[@]}" "$VM_RECORDS_SHOTS"/

region() { "$check" "$game/ScreenShot/ScreenShot$1.png" "$2" "$3" "$4" "$5"; }
# The placing bar of offline games stands (a gold bar left of x 660), the
# LAN bar has none (the panel's cream there).
read -r r g b n < <(region 000 648 300 10 12)
read -r r2 g2 b2 n2 < <(region 000 720 300 10 12)
[ "$r" -ne "$r2" ] || [ "$g" -ne "$g2" ] || [ "$b" -ne "$b2" ] || { echo "FAIL: no placing bar for the offline games"; exit 1; }
# The list and the log each change the picture.
for pair in "000 001" "001 002" "002 003"; do
  set -- $pair
  cmp -s "$game/ScreenShot/ScreenShot$1.png" "$game/ScreenShot/ScreenShot$2.png" && { echo "FAIL: screenshots $1 and $2 are the same"; exit 1; }
done
! grep -q '^\[ERROR\]' "$work/err.txt" || { echo "FAIL: an error was reported"; grep -A3 '^\[ERROR\]' "$work/err.txt" | head; exit 1; }

# A damaged store is kept aside, said so, and a fresh one starts.
head -c 2048 /dev/urandom >"$db"
"$bin" --headless --dir "$game" --frames 40 >"$work/damaged.txt" 2>"$work/damaged.err" || { echo "FAIL: the run on a damaged store ended with $?"; exit 1; }
grep -q '戦績データが壊れていた' "$work/damaged.err" || { echo "FAIL: no notice of the damaged store"; cat "$work/damaged.err"; exit 1; }
kept=("$game"/MopsyProgress.db.damaged-*)
[ -f "${kept[0]}" ] || { echo "FAIL: the damaged store was not kept"; ls "$game"; exit 1; }
[ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM games')" -eq 0 ] || { echo "FAIL: the fresh store is not empty"; exit 1; }
echo "ok"
