#!/usr/bin/env bash
# The program in manager mode under a virtual X display, on a scripted PBX: the desk phone's
# call pop-up for each kind of call (incoming, connected, missed calls, outgoing, congestion, no
# answer), one screenshot each, for reviewers. Usage: screenshot-popup.sh <build dir> <output
# folder>
set -euo pipefail
build=${1:-build}
out=${2:-$build/artifacts/popup}
mkdir -p "$out"
run=$(mktemp -d /tmp/brevoxtel-popupshot.XXXXXX)
trap 'rm -rf "$run"' EXIT
chmod 700 "$run"
XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=xcb BREVOXTEL_POPUP="$(realpath -m "$out")" \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tests/test_app" --gtest_filter='PopupProgramma.EveryCallOfTheDeskPhoneShowsItsPopUp' >/dev/null
echo "screenshots: $out"
