#!/usr/bin/env bash
# Shows an extension monitor of 40 tiles in several states (database rows, two extensions
# followed on the PBX, a find-box highlight) under a virtual X display and saves a screenshot
# for reviewers. Usage: screenshot-monitor.sh <build dir> <output.png>
set -euo pipefail
build=${1:-build}
out=${2:-$build/artifacts/monitor-40.png}
mkdir -p "$(dirname "$out")"
run=$(mktemp -d /tmp/brevoxtel-monshot.XXXXXX)
trap 'rm -rf "$run"' EXIT
chmod 700 "$run"
XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=xcb BREVOXTEL_MONITOR_SCREENSHOT="$(realpath -m "$out")" \
  xvfb-run -a -s "-screen 0 800x400x24" \
  "$build/tests/test_ui" --gtest_filter='Frm_Monitor_Asterisk.ScreenshotOfAMonitorOfFortyTiles' >/dev/null
echo "screenshot: $out"
