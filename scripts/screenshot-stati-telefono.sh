#!/usr/bin/env bash
# The program in softphone mode under a virtual X display, its phone window in the states of a
# call (ringing, connected, on hold, muted, the transfer prompt, voicemail waiting, the list
# window under the phone), one screenshot each, for reviewers.
# Usage: screenshot-stati-telefono.sh <build dir> <output folder>
set -euo pipefail
build=${1:-build}
out=${2:-$build/artifacts/telefono-stati}
mkdir -p "$out"
run=$(mktemp -d /tmp/brevoxtel-statishot.XXXXXX)
trap 'rm -rf "$run"' EXIT
chmod 700 "$run"
XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=xcb BREVOXTEL_STATI_TELEFONO="$(realpath -m "$out")" \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tests/test_app" --gtest_filter='TelefonoProgramma.ScreenshotsOfTheCallStates' >/dev/null
echo "screenshots: $out"
