#!/usr/bin/env bash
# Shows the program's own skin in the skinned phone window under a virtual X display (at rest,
# and with line, mute, record and hover pictures), shaped by the X server, and saves a
# screenshot for reviewers. Usage: screenshot-skin.sh <build dir> <output.png>
set -euo pipefail
build=${1:-build}
out=${2:-$build/artifacts/skin-default.png}
mkdir -p "$(dirname "$out")"
run=$(mktemp -d /tmp/brevoxtel-skinshot.XXXXXX)
trap 'rm -rf "$run"' EXIT
chmod 700 "$run"
XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=xcb BREVOXTEL_SKIN_SCREENSHOT="$(realpath -m "$out")" \
  xvfb-run -a -s "-screen 0 640x600x24" \
  "$build/tests/test_ui" --gtest_filter='Frm_Solo_Telefono.ScreenshotOfTheDefaultSkin' >/dev/null
echo "screenshot: $out"
