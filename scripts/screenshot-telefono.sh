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
work=$(mktemp -d /tmp/brevoxtel-telshot.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
printf '127.0.0.1\r\n 5038 \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n' \
  > "$work/home/Brevox.ini"
printf '[Asterisk]\r\nUsaTelefonoInterno=1\r\nUsaActiveX=1\r\nUsaDLL=0\r\n' > "$work/home/Asterisk.ini"
printf '201\r\nprova\r\n\r\n127.0.0.1\r\n201\r\nOperatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n' \
  > "$work/home/profilo.ini"
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
pq71=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
export BREVOXTEL_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" BREVOXTEL_PORT="$port" \
       BREVOXTEL_PQ71_PORT="$pq71" QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 800x700x24" bash -c '
  "$0" "USER:A12|Operatore Uno*PQ71ADO" >/dev/null 2>&1 &
  pid=$!
  sleep 4
  import -window root "$1"
  printf "QUIT:" > /dev/udp/127.0.0.1/'"$port"' || true
  for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || exit 0; sleep 0.1; done
  kill $pid 2>/dev/null || true
' "$build/src/app/brevoxtel" "$out"
echo "screenshot: $out"
printf '[posizione]\r\ntop=1500\r\nleft=6000\r\n' > "$work/home/pref_locali.ini"
xvfb-run -a -s "-screen 0 1000x750x24" bash -c '
  "$0" "USER:A12|Operatore Uno*PQ71ADO" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  printf "tasto F7\n" > "$BREVOXTEL_HOME/operatore.txt"
  sleep 2
  import -window root "$1"
  printf "QUIT:" > /dev/udp/127.0.0.1/'"$port"' || true
  for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || exit 0; sleep 0.1; done
  kill $pid 2>/dev/null || true
' "$build/tests/brevoxtel_voce_prova" "$out2"
echo "screenshot: $out2"
