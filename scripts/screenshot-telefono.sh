#!/usr/bin/env bash
# Starts the built program in softphone mode under a virtual X display on a temporary program
# folder (PQ71 run mode, complete operator profile, an IAX profile for a server on this
# machine, the default skin), and saves a screenshot of the whole screen with the program's own
# phone window for reviewers; then, on the test build of the program (scripted voice engine,
# registered), a second one after F7 slid the extension monitor down beside the phone.
# Usage: screenshot-telefono.sh <build dir> <output.png> [<output with the monitor.png>]
set -euo pipefail
build=${1:-build}
out=${2:-$build/artifacts/telefono.png}
out2=${3:-$(dirname "$out")/telefono-monitor.png}
mkdir -p "$(dirname "$out")" "$(dirname "$out2")"
source "$(dirname "$0")/programma-xvfb.sh"
prepara_cartella
export port
printf '[Asterisk]\r\nUsaTelefonoInterno=1\r\nUsaActiveX=1\r\nUsaDLL=0\r\n' > "$work/home/Asterisk.ini"
printf '201\r\nprova\r\n\r\n127.0.0.1\r\n201\r\nOperatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n' \
  > "$work/home/profilo.ini"
scatta "$build/src/app/brevoxtel" "$out" 800x700 4 : 0
printf '[posizione]\r\ntop=1500\r\nleft=6000\r\n' > "$work/home/pref_locali.ini"
scatta "$build/tests/brevoxtel_voce_prova" "$out2" 1000x750 3 'printf "tasto F7\n" > "$BREVOXTEL_HOME/operatore.txt"' 2
