#!/bin/sh
# Builds and runs the whole test suite: first with warnings as errors (and then every test
# program once more, shuffled and repeated in one process), then once more under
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

# ctest runs each test in a process of its own. Every test program runs once more here with its
# tests shuffled and repeated three times in one process, so that a test relying on what
# another left behind (or on running first) fails. The seed is printed; ZEPHYRA_SHUFFLE_SEED
# repeats an order.
seed=${ZEPHYRA_SHUFFLE_SEED:-$(( $(date +%s) % 99991 + 1 ))}
echo "== every test program shuffled and repeated three times in one process (seed $seed)"
logs=$(mktemp -d)
find build/tests -type f -name 'test_*' -perm -u+x | sort > "$logs/programs"
xargs -P "$jobs" -I{} sh -c '
    program=$1; logs=$2; seed=$3; name=$(basename "$program")
    if (cd "$(dirname "$program")" && ZEPHYRA_AUDIO=silent SDL_AUDIODRIVER=dummy timeout 900 \
        "./$name" --gtest_shuffle --gtest_repeat=3 --gtest_random_seed="$seed") >"$logs/$name.log" 2>&1; then
        echo "$name" >>"$logs/passed"
    else
        echo "$name" >>"$logs/failed"
        echo "-- $name failed (seed $seed):"
        grep -E "^\[  FAILED  \]|Failure|Note: Randomizing" "$logs/$name.log" | head -40
        tail -5 "$logs/$name.log"
    fi' sh {} "$logs" "$seed" <"$logs/programs" || true
passed=$(cat "$logs/passed" 2>/dev/null | wc -l)
failed=$(cat "$logs/failed" 2>/dev/null | wc -l)
rm -rf "$logs"
echo "shuffled: $passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then exit 1; fi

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
