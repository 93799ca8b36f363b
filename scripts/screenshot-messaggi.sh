#!/usr/bin/env bash
# Shows the phone's message and park panel and a message received from another instance under
# a virtual X display and saves screenshots for reviewers: one from the window test, three
# from two real program processes exchanging a message and a park notice (the received message,
# the panel beside the park notice it sent, the refusal that came back), and one of a ringing
# call's pop-up completed by a colleague's caller identification.
# Usage: screenshot-messaggi.sh <build dir> <output.png>
set -euo pipefail
build=${1:-build}
out=${2:-$build/artifacts/messaggi.png}
mkdir -p "$(dirname "$out")"
outdir=$(realpath -m "$(dirname "$out")")
run=$(mktemp -d /tmp/brevoxtel-msgshot.XXXXXX)
trap 'rm -rf "$run"' EXIT
chmod 700 "$run"
XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=xcb BREVOXTEL_MESSAGGI_SCREENSHOT="$(realpath -m "$out")" \
  xvfb-run -a -s "-screen 0 800x400x24" \
  "$build/tests/test_ui" --gtest_filter='PicAvvisaInternoPerPark.ScreenshotOfThePanelAndAMessage' >/dev/null
echo "screenshot: $out"
mkdir -p "$outdir/messaggi-processi"
XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=offscreen \
  BREVOXTEL_MESSAGGI_PROCESSI_SCREENSHOT="$outdir/messaggi-processi" \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tests/test_shell" \
  --gtest_filter='ProgrammaMessaggi.TwoProcessesExchangeAMessageAParkNoticeAndItsAnswers:ProgrammaMessaggi.AColleaguesCallerIdentificationCompletesTheRingingCallsPopUp' \
  >/dev/null 2>&1
echo "screenshots: $outdir/messaggi-processi"
