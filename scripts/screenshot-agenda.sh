#!/usr/bin/env bash
# Saves the agenda's four pages (calls, phonebook, notes, speed keys) filled from the tests'
# fixtures, as images for reviewers. Usage: screenshot-agenda.sh <build dir> <output folder>
set -euo pipefail
build=${1:-build}
out=${2:-$build/artifacts}
mkdir -p "$out"
run=$(mktemp -d /tmp/brevoxtel-agendashot.XXXXXX)
trap 'rm -rf "$run"' EXIT
chmod 700 "$run"
XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=offscreen BREVOXTEL_AGENDA_SCREENSHOTS="$(realpath -m "$out")" \
  "$build/tests/test_ui" --gtest_filter='Frm_Chiamate_Agenda.ScreenshotsOfTheFourPages' >/dev/null
echo "screenshots: $out/agenda-*.png"
