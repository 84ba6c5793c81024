#!/usr/bin/env bash
# Broken data files, as a damaged or hand-edited install would have them
# (plain files beside the executable are read before the archives): each case
# gives its message and the program ends or goes on as stated, within
# seconds, and writes nothing in a loop.
set -euo pipefail
bin="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_init
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/data"

# A copy of the installed game with one file broken.
install_copy() {  # name
  local d="$work/$1"
  mkdir -p "$d/exe/Zozerero/Note/AICharacters" "$d/game"
  cp "$bin" "$d/exe/vellmora"
  cp "$build"/*.dat "$d/exe/"
}
cp932() { iconv -f UTF-8 -t CP932; }

# case, file under exe/, expected outcome (end|title|on), message pattern
check() {
  local name="$1" expect="$2" pattern="$3" rc=0
  local d="$work/$name"
  VELLMORA_NO_DIALOGS=1 timeout 60 "$d/exe/vellmora" --headless --dir "$d/game" --offline 4 --autoplay \
    --frames 900 >"$d/out.txt" 2>"$d/err.txt" || rc=$?
  [ "$rc" -ne 124 ] || fail "$name: still running after 60 s"
  grep -q -- "$pattern" "$d/err.txt" "$d/out.txt" || { head -5 "$d/err.txt"; fail "$name: no message like '$pattern'"; }
  local logs; logs=$(find "$d/game" -name 'BattleLog_*.txt' 2>/dev/null | wc -l)
  [ "$logs" -le 2 ] || fail "$name: $logs battle logs written"
  case "$expect" in
    end) [ "$rc" -ne 0 ] || fail "$name: ended with 0" ;;
    title) ! grep -q '^game_end ' "$d/out.txt" || fail "$name: a game was played" ;;
    on) [ "$rc" -eq 0 ] || fail "$name: ended with $rc" ;;
  esac
  echo "$name: rc=$rc logs=$logs ok"
}

install_copy short_row
awk -F, 'NR==10{print $1","$2","$3; next} {print}' "$src/CardDataMaster.csv" | cp932 \
  >"$work/short_row/exe/Zozerero/Note/CardDataMaster.csv"
check short_row end "line 10 has 3 columns"

install_copy utf8_master
cp "$src/CardDataMaster.csv" "$work/utf8_master/exe/Zozerero/Note/CardDataMaster.csv"
check utf8_master end "the file is UTF-8 text"

install_copy bad_card_id
sed -E '3,$ s/^([0-9]+,[^,]*,)[0-9]+,/\1999,/' "$src/SupplyDataBase.csv" | cp932 \
  >"$work/bad_card_id/exe/Zozerero/Note/SupplyDataBase.csv"
check bad_card_id title "card id 999 is not within"

# The master lacks a card that the supply sets deal.
install_copy unknown_card
grep -v '^18,' "$src/CardDataMaster.csv" | cp932 >"$work/unknown_card/exe/Zozerero/Note/CardDataMaster.csv"
check unknown_card title "card 18 is not in the card master"

install_copy profile_text
sed -E '3 s/^([^,]*),[^,]*,/\1,abc,/' "$src/AICharacters/01_Mopsy.csv" | cp932 \
  >"$work/profile_text/exe/Zozerero/Note/AICharacters/01_Mopsy.csv"
check profile_text end "is not an integer"

install_copy book_cut
head -c 100000 "$build/Book.dat" >"$work/book_cut/exe/Book.dat"
check book_cut on "Book.dat が見つからないか壊れています"

echo "ok"
