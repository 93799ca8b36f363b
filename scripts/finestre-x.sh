#!/usr/bin/env bash
# Runs a command on Qt's X platform under a virtual X display of the given size, with a window
# manager (openbox) and no tray: the windows are mapped, stacked and iconified as on an
# operator's desktop. Exit code 77 (skipped) when the virtual display or the window manager is
# not installed.
#   bash scripts/finestre-x.sh 1024x768 build/tests/test_finestre --gtest_filter='FinestreX.*'
set -u
schermo=$1
shift
for c in xvfb-run openbox xprop xwininfo; do
  if ! command -v "$c" >/dev/null; then
    echo "finestre-x: $c not installed: skipped"
    exit 77
  fi
done
exec xvfb-run -a -s "-screen 0 ${schermo}x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # The window manager has taken the display once it names itself on the root window.
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  exit $rc
' finestre-x "$@"
