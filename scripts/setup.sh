#!/bin/sh
# Installs every Debian package Zephyra needs to build, test and run.
# Safe to run again: packages already present are skipped. Works as root or through sudo.
set -eu

PACKAGES="
build-essential
cmake
ninja-build
pkg-config
git
libbox2d-dev
libsdl2-dev
libsdl2-image-dev
libsdl2-ttf-dev
libsdl2-mixer-dev
fonts-wqy-microhei
nlohmann-json3-dev
libsqlite3-dev
libcurl4-openssl-dev
libssl-dev
libcpp-httplib-dev
libgtest-dev
xvfb
libgmock-dev
libbenchmark-dev
clang
libclang-rt-14-dev
"

missing=""
for pkg in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done

if [ -z "$missing" ]; then
    echo "setup: all packages present"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "setup: need root or sudo to install:$missing" >&2
    exit 1
fi

echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
