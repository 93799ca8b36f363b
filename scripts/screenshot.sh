#!/usr/bin/env bash
# Starts the built program under a virtual X display on a temporary program folder (PQ71 run
# mode, complete operator profile), brings its main window up with "SHOW:", and saves a
# screenshot of the whole screen for reviewers. Usage: screenshot.sh <build dir> <output.png>
set -euo pipefail
build=${1:-build}
out=${2:-$build/artifacts/main-window.png}
mkdir -p "$(dirname "$out")"
source "$(dirname "$0")/programma-xvfb.sh"
prepara_cartella
export port
scatta "$build/src/app/brevoxtel" "$out" 1280x800 3 'printf "SHOW:" > /dev/udp/127.0.0.1/$port || true' 1
