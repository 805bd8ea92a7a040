#!/bin/sh
# Builds and runs Zephyra. Arguments go to the program (see --help).
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh >&2
cmake --preset default >&2
cmake --build --preset default --target zephyra -j "$(nproc 2>/dev/null || echo 2)" >&2
exec ./build/app/zephyra "$@"
