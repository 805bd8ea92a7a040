#!/bin/sh
# Builds and runs the whole test suite: first with warnings as errors, then once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz target for a short while
# (clang, libFuzzer). `--quick` skips the sanitizer and fuzz passes.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
sanitize=1
if [ "${1:-}" = "--quick" ]; then sanitize=0; fi

echo "== build (warnings as errors)"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

if [ "$sanitize" -eq 1 ]; then
    echo "== build (address + undefined-behaviour sanitizers)"
    cmake --preset asan
    cmake --build --preset asan -j "$jobs"
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --preset asan -j "$jobs"
    echo "== fuzz (each target for 15 s)"
    ./scripts/fuzz.sh --seconds 15 --jobs "$jobs"
fi
echo "== all tests passed"
