#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in ./build-fuzz, and runs each for a bounded time, two at a time.
#
#   bash scripts/fuzz.sh               every target for $FUZZ_SECONDS seconds (default 60)
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh ami comandi
#
# Seeds: fuzz/corpus/<target>, fuzz/regression/<target>, the tests' PBX fixtures and, when it is
# there, the recorded traffic in ../shared/pbx-traffic. What a run finds is kept in
# build-fuzz/corpus/<target> (the grown corpus) and build-fuzz/crash/<target>-*; a crash input
# belongs in fuzz/regression/<target>/ once fixed, where the normal build's tests replay it.
# Prints each target's executions; fails when a target found a crash or a broken property.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_PER_TARGET=${FUZZ_SECONDS:-60}
JOBS=${FUZZ_JOBS:-2}
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(ami comandi ini profilo impostazioni currency connstring iaxframe iaxnucleo)
fi

# Debug keeps Qt's own assertions (index checks of its strings and arrays) on; -O1 and line
# tables only keep the build short.
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" -DBREVOXTEL_FUZZ=ON -DBREVOXTEL_BUILD_TESTS=OFF -DBREVOXTEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" \
  --target $(printf 'fuzz_%s ' "${TARGETS[@]}") >/dev/null

traffic=../shared/pbx-traffic
for t in "${TARGETS[@]}"; do
  corpus="$BUILD_DIR/corpus/$t"
  mkdir -p "$corpus" "$BUILD_DIR/crash" "$BUILD_DIR/log"
  cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  find fuzz/regression/"$t" -type f ! -name .gitkeep -exec cp -n {} "$corpus"/ \; 2>/dev/null || true
  if [ "$t" = ami ]; then
    cp -n tests/fixtures/pbx/*.stream "$corpus"/
    if [ -d "$traffic" ]; then
      for f in "$traffic"/*/*.stream; do cp -n "$f" "$corpus/traffic_$(basename "$f")"; done
    else
      echo "fuzz: $traffic not found, its recorded traffic is not among the seeds"
    fi
  fi
done

# Short allocation stacks: the targets allocate much, and a report still shows where.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:malloc_context_size=5}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# The targets write their files in temporary folders: in memory where there is /dev/shm, so that
# a file's sync to disk costs nothing.
shm=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then shm=/dev/shm; fi
TMPDIR=$(mktemp -d "$shm/brevoxtel-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
run_one() {
  local t=$1 max_len=4096
  # The framer's inputs are streams of many messages; the IAX2 frame parser's reach just past
  # the largest datagram it takes.
  if [ "$t" = ami ]; then max_len=65536; fi
  if [ "$t" = iaxframe ]; then max_len=4200; fi
  # The IAX2 engine is built and torn down for every input: what it leaves behind is a leak.
  if [[ "$t" = iax* ]] && [[ "$ASAN_OPTIONS" = *detect_leaks=0* ]]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS//detect_leaks=0/detect_leaks=1}
  fi
  "$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 \
    -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$BUILD_DIR/crash/$t-" "$BUILD_DIR/corpus/$t" >"$BUILD_DIR/log/$t.log" 2>&1
}
export -f run_one
export BUILD_DIR SECONDS_PER_TARGET
status=0
printf '%s\n' "${TARGETS[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one {}' || status=1
for t in "${TARGETS[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD_DIR/log/$t.log" | grep -o '[0-9]*$' || true)
  if grep -qE '^==[0-9]+==ERROR|property violated|runtime error|deadly signal|Test unit written' \
       "$BUILD_DIR/log/$t.log"; then
    echo "fuzz: $t FAILED after ${runs:-?} executions; see $BUILD_DIR/log/$t.log and $BUILD_DIR/crash/"
    status=1
  else
    echo "fuzz: $t ${runs:-?} executions in ${SECONDS_PER_TARGET} s"
  fi
done
exit $status
