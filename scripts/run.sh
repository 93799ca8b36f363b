#!/usr/bin/env bash
# Installs what is needed, builds and starts the program on its embedded defaults.
# The program folder is $BREVOXTEL_HOME (default ~/.local/share/brevoxtel); on the first run it
# is created with a default main settings file (Asterisk.ini) and an SQLite database file.
# Without a display, run with QT_QPA_PLATFORM=offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "run: checking the Debian packages the program needs (installing those missing)" >&2
bash scripts/install-deps.sh programma
# Only the program: the tests and benchmarks are the test command's.
echo "run: building the program in build/ (target brevoxtel)" >&2
BUILD_TARGET=brevoxtel bash scripts/build.sh
echo "run: starting build/src/app/brevoxtel" >&2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display found; starting with QT_QPA_PLATFORM=offscreen" >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/src/app/brevoxtel "$@"
