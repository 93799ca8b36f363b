# Shared by the screenshot scripts that start the built program under a virtual X display.
# Sourced, not run.

# A temporary program folder ($work/home: PQ71 run mode, complete operator profile) with its
# runtime folder, and free command and PQ71 ports; exported for the program started later.
prepara_cartella() {
  work=$(mktemp -d /tmp/brevoxtel-shot.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/run"
  chmod 700 "$work/run"
  printf '127.0.0.1\r\n 5038 \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n' \
    > "$work/home/Brevox.ini"
  port=$(porta_libera)
  pq71=$(porta_libera)
  export BREVOXTEL_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" BREVOXTEL_PORT="$port" \
         BREVOXTEL_PQ71_PORT="$pq71" QT_QPA_PLATFORM=xcb
}

porta_libera() {
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# scatta <program> <output.png> <screen WxH> <seconds before> <shell step> <seconds after>:
# starts the program logged in as PQ71 would, waits, runs the step (which may use $port and
# $BREVOXTEL_HOME), waits, saves the whole screen, and ends the program with "QUIT:".
scatta() {
  xvfb-run -a -s "-screen 0 ${3}x24" bash -c '
    "$0" "USER:A12|Operatore Uno*PQ71ADO" >/dev/null 2>&1 &
    pid=$!
    sleep "$2"
    eval "$3"
    sleep "$4"
    import -window root "$1"
    printf "QUIT:" > /dev/udp/127.0.0.1/$port || true
    for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || exit 0; sleep 0.1; done
    kill $pid 2>/dev/null || true
  ' "$1" "$2" "$4" "$5" "$6"
  echo "screenshot: $2"
}
