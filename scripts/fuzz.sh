#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ (the whole tree instrumented
# for coverage, with AddressSanitizer and UndefinedBehaviorSanitizer) and runs each one for a
# while over a fresh copy of its seed corpus. Fails when any target finds a crash; the input
# that crashed is kept under build-fuzz/fuzz-artifacts/<target>/.
#
#   scripts/fuzz.sh [--seconds N] [--target NAME] [--build-dir DIR] [--jobs N]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=15
only=""
build="$root/build-fuzz"
jobs=$(nproc 2>/dev/null || echo 2)

usage() {
    echo "usage: scripts/fuzz.sh [--seconds N] [--target NAME] [--build-dir DIR] [--jobs N]" >&2
    exit 2
}
positive() {
    case "$1" in
        '' | *[!0-9]* | 0) echo "fuzz: $2 needs a positive whole number, got '$1'" >&2; exit 2 ;;
    esac
}

while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) [ $# -ge 2 ] || usage; positive "$2" --seconds; seconds=$2; shift 2 ;;
        --target) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
        --build-dir) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
        --jobs) [ $# -ge 2 ] || usage; positive "$2" --jobs; jobs=$2; shift 2 ;;
        -h | --help) usage ;;
        *) echo "fuzz: unknown option '$1'" >&2; usage ;;
    esac
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac

# One target per fuzz/<name>.cpp.
targets=""
for source in fuzz/fuzz_*.cpp; do
    targets="$targets $(basename "$source" .cpp)"
done
if [ -n "$only" ]; then
    case " $targets " in
        *" $only "*) targets=$only ;;
        *) echo "fuzz: no target '$only'; the targets are:$targets" >&2; exit 2 ;;
    esac
fi

for tool in clang clang++; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "fuzz: $tool is missing; run scripts/setup.sh" >&2
        exit 1
    fi
done

# Coverage instrumentation and the sanitizers for every object; the fuzz targets add the
# libFuzzer driver themselves. Clang does not know gcc's -Wshadow=local of the shared warning
# list, hence the quiet unknown-option warning.
flags="-fsanitize=fuzzer-no-link -Wno-unknown-warning-option"
echo "== configure ($build)"
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DZEPHYRA_FUZZ=ON -DZEPHYRA_SANITIZE=ON \
    -DZEPHYRA_BUILD_TESTS=OFF -DZEPHYRA_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    echo "fuzz: configuring failed (a build folder made by another compiler must be removed first)" >&2
    exit 1
}

echo "== build:$targets"
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=""
for target in $targets; do
    work=$(mktemp -d "${TMPDIR:-/tmp}/zephyra-fuzz-$target-XXXXXX")
    mkdir -p "$work/corpus"
    if [ -d "fuzz/corpus/$target" ]; then cp -R "fuzz/corpus/$target/." "$work/corpus/"; fi
    artifacts="$build/fuzz-artifacts/$target"
    mkdir -p "$artifacts"
    echo "== $target: ${seconds}s"
    if (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" corpus >"$work/log" 2>&1); then
        grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$work/log" | sed "s/^/   /" || true
        rm -rf "$work"
    else
        tail -n 60 "$work/log" >&2
        echo "fuzz: $target failed; inputs in $artifacts, full log in $work/log" >&2
        echo "      reproduce: $build/fuzz/$target $artifacts/<crash-file>" >&2
        failed="$failed $target"
    fi
done

if [ -n "$failed" ]; then
    echo "== fuzzing found crashes in:$failed" >&2
    exit 1
fi
echo "== no crashes"
