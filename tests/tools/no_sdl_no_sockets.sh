#!/bin/bash
# Usage: no_sdl_no_sockets.sh BINARY CONTROL_BINARY
# Fails when BINARY calls a function of SDL or a socket function, or when
# CONTROL_BINARY (which links the game) shows neither: the check would see
# nothing.
set -u
pattern=' U (SDL_[A-Za-z0-9_]+|socket|connect|bind|listen|accept4?)(@|$)'
uses() { nm -u "$1" | grep -E "$pattern"; }
if found=$(uses "$1"); then
    echo "$1 uses SDL or sockets:"
    echo "$found"
    exit 1
fi
if ! uses "$2" >/dev/null; then
    echo "no SDL or socket function found in $2: the check sees nothing"
    exit 1
fi
echo "ok: $1 calls nothing of SDL and no socket function"
