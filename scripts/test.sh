#!/usr/bin/env bash
# Installs what is needed, builds and runs every test headless, then runs each benchmark once briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Every function of src/ is reached by the program or on the reviewed list with its reason.
bash scripts/reachability.sh "${BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
# A runtime folder of this run's own, whatever the session has: the tests and their private
# sound server live there, so nothing else running on the machine reaches or disturbs them.
XDG_RUNTIME_DIR=$(mktemp -d /tmp/brevoxtel-runtime.XXXXXX)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
# A private sound server with a null sink lets the tone tests and the voice engine really play
# and record audio. Without one the tests run with no sound device at all.
started_pulse=""
unset PULSE_SERVER
if command -v pulseaudio >/dev/null; then
  if pulseaudio --daemonize=yes --exit-idle-time=-1 -n --use-pid-file=yes \
       --load="module-null-sink sink_name=null" --load=module-native-protocol-unix \
       >/dev/null 2>&1; then
    started_pulse=1
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    # A microphone that hears the null sink, so the voice engine's tests carry audio through
    # both sound devices.
    pactl load-module module-remap-source source_name=microfono master=null.monitor >/dev/null 2>&1 &&
      pactl set-default-source microfono >/dev/null 2>&1 || true
  else
    echo "test: no sound server started, the tests run without sound devices" >&2
  fi
fi
# A stage that fails does not stop the later ones: every stage runs, and the command ends with
# the status of the first failure.
status=0
stage() {
  local rc=0
  "$@" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "test: FAILED ($rc): $*" >&2
    if [ "$status" -eq 0 ]; then status=$rc; fi
  fi
  return 0
}
PGDIR=""
cleanup() {
  if [ -n "$started_pulse" ]; then pulseaudio --kill >/dev/null 2>&1 || true; fi
  rm -rf "$XDG_RUNTIME_DIR"
  if [ -n "$PGDIR" ]; then
    bash scripts/pg-test-server.sh stop "$PGDIR/pg" || true
    rm -rf "$PGDIR"
  fi
}
trap cleanup EXIT
BUILD_DIR=${BUILD_DIR:-build}
# The main run includes the integration tests against the real PBX (label pbx); they skip
# themselves when the PBX bundle ../shared/pbx is not on this machine.
if [ -x ../shared/pbx/pbx ]; then
  echo "test: integration tests against the real PBX (label pbx)"
  # A series whose build stops on an instruction this processor lacks cannot run here: its
  # tests skip themselves.
  for serie in 1.4 22; do
    a=../shared/pbx/asterisk-$serie
    rc=0
    (LD_LIBRARY_PATH=$a/lib timeout 20 "$a/sbin/asterisk" -f -C /nonexistent/asterisk.conf \
      </dev/null >/dev/null 2>&1) 2>/dev/null || rc=$?
    if [ "$rc" -eq 132 ]; then
      echo "test: the bundle's Asterisk $serie stops on an illegal instruction on this processor: its real-PBX tests were skipped"
    fi
  done
else
  echo "test: ../shared/pbx not found, the real-PBX integration tests were skipped"
fi
stage ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300 -LE iax
# The voice engine's calls through the real PBXs (label iax) run one at a time: each starts its
# own PBX and times real calls, which a machine busy with the rest of the suite makes late.
# A call that a busy machine still made late gets one more try.
stage ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 300 -L iax --repeat until-pass:2

# The database tests (suites Db*) once more, through the ODBC driver against a PostgreSQL server:
# the one named by $BREVOXTEL_TEST_PG, else a private server started for the run.
# BREVOXTEL_REQUIRE_PG=1 (CI) makes a server that cannot start an error.
if [ -z "${BREVOXTEL_TEST_PG:-}" ]; then
  # The server runs as its own user when the tests run as root: its folder's parents must be
  # open to that user.
  pgbase=/tmp
  for b in /tmp /var/tmp /dev/shm; do
    if [ -d "$b" ] && [ "$(( 0$(stat -c %a "$b") & 1 ))" -eq 1 ]; then pgbase=$b; break; fi
  done
  PGDIR=$(mktemp -d "$pgbase/brevoxtel-pg.XXXXXX")
  chmod 755 "$PGDIR"
  if conn=$(bash scripts/pg-test-server.sh start "$PGDIR/pg"); then
    export BREVOXTEL_TEST_PG="$conn"
  elif [ "${BREVOXTEL_REQUIRE_PG:-0}" = 1 ]; then
    echo "test: the PostgreSQL server did not start" >&2
    cat "$PGDIR/pg/"*.log >&2 || true
    stage false
  else
    echo "test: no PostgreSQL server, database tests ran on SQLite only" >&2
  fi
fi
if [ -n "${BREVOXTEL_TEST_PG:-}" ]; then
  echo "test: database tests through ODBC against PostgreSQL"
  stage ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300 -R '^Db'
fi
for b in "$BUILD_DIR"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  stage "$b" --benchmark_min_time=0.01 >/dev/null
done
# A screenshot of the main window under a virtual display, for reviewers (not asserted).
bash scripts/screenshot.sh "$BUILD_DIR" "$BUILD_DIR/artifacts/main-window.png" \
  || echo "screenshot: not taken" >&2
# The program's own skin in the skinned phone window, shaped by the X server.
bash scripts/screenshot-skin.sh "$BUILD_DIR" "$BUILD_DIR/artifacts/skin-default.png" \
  || echo "screenshot: skin not taken" >&2
# The program in softphone mode with its own phone window.
bash scripts/screenshot-telefono.sh "$BUILD_DIR" "$BUILD_DIR/artifacts/telefono.png" \
  || echo "screenshot: phone window not taken" >&2
# The phone window of the program in the states of a call.
bash scripts/screenshot-stati-telefono.sh "$BUILD_DIR" "$BUILD_DIR/artifacts/telefono-stati" \
  || echo "screenshot: call states not taken" >&2
# The desk phone's call pop-ups in manager mode.
bash scripts/screenshot-popup.sh "$BUILD_DIR" "$BUILD_DIR/artifacts/popup" \
  || echo "screenshot: call pop-ups not taken" >&2
# An extension monitor of 40 tiles in several states.
bash scripts/screenshot-monitor.sh "$BUILD_DIR" "$BUILD_DIR/artifacts/monitor-40.png" \
  || echo "screenshot: monitor not taken" >&2
# The message and park panel and a received message.
bash scripts/screenshot-messaggi.sh "$BUILD_DIR" "$BUILD_DIR/artifacts/messaggi.png" \
  || echo "screenshot: messages not taken" >&2
# The agenda's four pages.
bash scripts/screenshot-agenda.sh "$BUILD_DIR" "$BUILD_DIR/artifacts" \
  || echo "screenshot: agenda not taken" >&2
# The windows beside the phone in the top right corner, on each screen size.
bash scripts/screenshot-finestre.sh "$BUILD_DIR" "$BUILD_DIR/artifacts/finestre" \
  || echo "screenshot: windows beside the phone not taken" >&2
if [ "$status" -ne 0 ]; then
  echo "test: some stage failed (see the FAILED lines above)" >&2
fi
exit "$status"
