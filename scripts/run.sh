#!/usr/bin/env bash
# Installs what is needed, builds and starts the program on its embedded defaults.
# The program folder is $BREVOXTEL_HOME (default ~/.local/share/brevoxtel); on the first run it
# is created with a default main settings file (Asterisk.ini) and an SQLite database file.
# Without a display, run with QT_QPA_PLATFORM=offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display found; starting with QT_QPA_PLATFORM=offscreen" >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/src/app/brevoxtel "$@"
