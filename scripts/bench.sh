#!/bin/sh
# Builds and runs the benchmarks (optimised build).
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh >&2
cmake --preset default >&2
cmake --build --preset default --target bench_physics bench_render bench_board bench_backend bench_startup -j "$(nproc 2>/dev/null || echo 2)" >&2
./build/bench/physics/bench_physics "$@"
./build/bench/render/bench_render "$@"
./build/bench/board/bench_board "$@"
./build/bench/bench_backend "$@"
./build/bench/startup/bench_startup "$@"
