#!/bin/sh
# Builds the libFuzzer targets and runs each for SECONDS (default 60) on a copy of its corpus; fails on any crash.
#   sh fuzz/run.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=$(grep -v "^#" fuzz/targets.txt)

sh scripts/install-deps.sh test
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build build/fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-fuzz.XXXXXX")
echo "fuzz: corpora, logs and crash inputs in $work"
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

passed=0
failed=0
for t in $targets; do
    # The checked-in corpus stays as it is; new finds go to the copy.
    mkdir -p "$work/corpus/$t" "$work/crashes/$t"
    cp fuzz/corpus/$t/* "$work/corpus/$t/"
    log="$work/$t.log"
    dict=""
    [ -f fuzz/$t.dict ] && dict="-dict=fuzz/$t.dict"
    if ./build/fuzz/fuzz_$t -max_total_time="$seconds" -print_final_stats=1 $dict \
        -artifact_prefix="$work/crashes/$t/" "$work/corpus/$t" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
        passed=$((passed + 1))
        echo "fuzz $t: ok, ${runs:-?} runs in ${seconds}s, coverage ${cov:-?}, corpus $(ls "$work/corpus/$t" | wc -l)"
    else
        failed=$((failed + 1))
        echo "fuzz $t: CRASH, input in $work/crashes/$t/, log $log"
        grep -m 1 -E 'ERROR: |runtime error: |property broken: ' "$log" || true
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ] || { echo "reproduce: ./build/fuzz/fuzz_TARGET FILE"; exit 1; }
