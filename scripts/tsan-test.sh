#!/bin/sh
# Builds the tests ThreadSanitizer can judge (preset tsan, build/tsan) and runs them: the plain-C++
# queues, pools, scheduler and key keeper (core_tests), and the compositor's workers, the picture
# cache's decoders and the bridge's lanes with their hand-overs to the UI thread (qt_tests,
# board_view_tests). Which programs are left out, and why: README, "Builds".
#   sh scripts/tsan-test.sh [JOBS]
set -eu
cd "$(dirname "$0")/.."
jobs=${1:-}
cmake --preset tsan
cmake --build --preset tsan ${jobs:+-j "$jobs"}
# die_after_fork=0: once a test has started a program through QProcess (pdftotext), the sanitizer
# refuses every later thread start in the test program, such as a new pool's first worker.
TSAN_OPTIONS="suppressions=$PWD/tests/tsan/suppressions.txt second_deadlock_stack=1 exitcode=66 die_after_fork=0${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
export TSAN_OPTIONS
export QT_QPA_PLATFORM=offscreen
failed=0
for program in core_tests qt_tests board_view_tests; do
    echo "== $program under ThreadSanitizer"
    if ! build/tsan/tests/$program --gtest_brief=1; then
        echo "== $program: failed or ThreadSanitizer reported (above)"
        failed=$((failed + 1))
    fi
done
passed=$((3 - failed))
echo "tsan: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
