#!/bin/sh
# Kills the game (SIGKILL) at random moments of a bot's game on one data folder, starting it
# again each time, and checks that every start after a kill finds one whole moment of the game
# (tests/game/KillTest.cpp). The test suite runs it with 50 kills; this runs it by hand:
#   scripts/kill-test.sh [--build DIR] [--kills N] [--seed S] [--keep]
set -eu
cd "$(dirname "$0")/.."
build=build
if [ "${1:-}" = "--build" ]; then
    build=$2
    shift 2
fi
cmake --build "$build" --target zephyra zephyra_kill_test -j "$(nproc 2>/dev/null || echo 2)" >&2
exec "$build/tests/game/zephyra_kill_test" --zephyra "$build/app/zephyra" "$@"
