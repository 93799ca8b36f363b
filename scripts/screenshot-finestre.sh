#!/usr/bin/env bash
# Runs the window tests of suite FinestreX on a virtual X display of each screen size, with a
# window manager (scripts/finestre-x.sh), and keeps the screenshots they take for reviewers:
# the message and park panel with the phone in the top right corner, the phone there with the
# agenda and the monitor that followed it, and the call budget's window beside the phone.
# Usage: screenshot-finestre.sh <build dir> <output folder>
set -euo pipefail
build=${1:-build}
out=$(realpath -m "${2:-$build/artifacts/finestre}")
mkdir -p "$out"
run=$(mktemp -d /tmp/brevoxtel-finestreshot.XXXXXX)
trap 'rm -rf "$run"' EXIT
chmod 700 "$run"
for schermo in 1024x768 1600x1000; do
  XDG_RUNTIME_DIR="$run" BREVOXTEL_FINESTRE_SCREENSHOT="$out" \
    bash "$(dirname "$0")/finestre-x.sh" "$schermo" "$build/tests/test_finestre" \
    --gtest_filter='FinestreX.TheMessagePanel*:FinestreX.DockedWindows*:FinestreX.TheBudgetWindow*' \
    >/dev/null 2>&1
done
echo "screenshots: $out"
