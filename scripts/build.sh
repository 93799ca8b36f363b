#!/usr/bin/env bash
# Configures and builds the program, the tests and the benchmarks in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# BREVOXTEL_CMAKE_ARGS: further options for the configuration (scripts/sanitize.sh sets them).
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  ${BREVOXTEL_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
