#!/usr/bin/env bash
# `cmake --install` into a temporary prefix puts the game, its archives, the
# desktop entry, the icons and the metainfo in place; the installed game keeps
# its folder under $XDG_DATA_HOME/vellmora (or ~/.local/share/vellmora), or
# where --dir says, and never in the current directory.
set -euo pipefail
build="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.txt"
id=io.github.vellmora.Vellmora
expect=(bin/vellmora share/applications/$id.desktop share/metainfo/$id.metainfo.xml)
for a in Book Baggage Zozerero JukeBox; do expect+=("share/vellmora/$a.dat"); done
for s in 16 24 32 48 64 128 256; do expect+=("share/icons/hicolor/${s}x${s}/apps/vellmora.png"); done
for f in "${expect[@]}"; do
    [ -s "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
for s in 16 256; do
    # The PNG header's width is the folder's size.
    w=$(od -An -tu1 -j16 -N4 "$prefix/share/icons/hicolor/${s}x${s}/apps/vellmora.png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    [ "$w" = "$s" ] || { echo "icon ${s}x${s} is $w wide"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$prefix/share/applications/$id.desktop"; fi
if command -v appstreamcli >/dev/null; then appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"; fi

# Started from elsewhere with no XDG_DATA_HOME: ~/.local/share/vellmora.
mkdir -p "$work/cwd" "$work/home"
(cd "$work/cwd" && env -u XDG_DATA_HOME HOME="$work/home" "$prefix/bin/vellmora" --headless --frames 5)
folder="$work/home/.local/share/vellmora"
[ -f "$folder/Vellmorapc.ini" ] || { echo "no settings in $folder"; ls -la "$work/home" "$work/cwd"; exit 1; }
[ -d "$folder/UserBGM" ] || { echo "no UserBGM/ in $folder"; exit 1; }
[ -z "$(ls -A "$work/cwd")" ] || { echo "the installed game wrote into the current directory"; ls -la "$work/cwd"; exit 1; }

# XDG_DATA_HOME, then --dir, say where it goes.
(cd "$work/cwd" && HOME="$work/home" XDG_DATA_HOME="$work/xdg" "$prefix/bin/vellmora" --headless --frames 5)
[ -f "$work/xdg/vellmora/Vellmorapc.ini" ] || { echo "XDG_DATA_HOME not used"; exit 1; }
(cd "$work/cwd" && HOME="$work/home" XDG_DATA_HOME="$work/xdg" "$prefix/bin/vellmora" --headless --frames 5 --dir "$work/own")
[ -f "$work/own/Vellmorapc.ini" ] || { echo "--dir not used"; exit 1; }
[ -z "$(ls -A "$work/cwd")" ] || { echo "the installed game wrote into the current directory"; exit 1; }
echo "ok"
