#!/usr/bin/env bash
# The whole test suite (the README's test command) built with AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-sanitize; any error report fails its test. Takes longer
# than the plain run: meant for a nightly job or before a release, not for every change.
#
#   bash scripts/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
export BREVOXTEL_CMAKE_ARGS="-DBREVOXTEL_SANITIZE=ON -DBREVOXTEL_BUILD_BENCH=OFF"
# Qt keeps some memory to the end of the process on purpose: leak reports are off unless asked.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec bash scripts/test.sh
