#!/usr/bin/env bash
# Configures and builds the program, the tests and the benchmarks in ./build (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# BREVOXTEL_CMAKE_ARGS: further options for the configuration (scripts/sanitize.sh sets them).
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  ${BREVOXTEL_CMAKE_ARGS:-} >/dev/null
# BUILD_TARGET: one target only (the run command builds the program alone).
if [ -n "${BUILD_TARGET:-}" ]; then
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "$BUILD_TARGET"
else
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
fi
