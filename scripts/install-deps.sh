#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libboost-dev libboost-thread-dev libboost-regex-dev
  libssl-dev libcpp-httplib-dev libminiupnpc-dev libzip-dev libsqlite3-dev sqlite3
  libpqxx-dev libargon2-dev postgresql
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth sox libsox-fmt-base
  desktop-file-utils appstream
  fonts-horai-umefont fonts-motoya-l-maruberi
)

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "install-deps: run as root or install sudo" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y --no-install-recommends "${PACKAGES[@]}"
