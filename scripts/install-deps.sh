#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Idempotent: when everything is already there it prints nothing and returns at once.
set -euo pipefail

# `programma`: only what building and running the program needs (the run command); with no
# argument everything, the tests' tools and servers included (the test command and CI).
programma=(
  # build (the test framework too: the build's configuration looks for it)
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  libgtest-dev libgmock-dev googletest
  # the IAX2 engine's codecs and audio processing
  libgsm1-dev libspeex-dev libspeexdsp-dev libbcg729-dev
  # runtime: Qt platform and SQL drivers
  libqt6sql6-sqlite libqt6sql6-odbc libqt6sql6-psql libqt6multimedia6 qt6-qpa-plugins
  unixodbc tdsodbc sqlite3
  # the phonebook of the database run mode: Access files read with the mdbtools library
  mdbtools-dev
)
prove=(
  clang-format libbenchmark-dev
  # fuzz targets and the sanitizer run: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # the ODBC path of the database tests
  odbc-postgresql libsqliteodbc
  # tests: headless display, tray host, audio sink, screenshots, PostgreSQL server
  xvfb xauth trayer pulseaudio imagemagick postgresql python3
  # window tests on a virtual X display: a window manager, and the X tools that read the stacking
  openbox x11-utils
  # integration tests: the real Asterisk 1.4 and 22 PBXes of ../shared/pbx and their launcher
  libc6 libtinfo6 libxml2 libxslt1.1 libsqlite3-0 libjansson4 libuuid1 libedit2 libssl3 libcrypt1
)
packages=("${programma[@]}")
if [ "${1:-}" != "programma" ]; then
  packages+=("${prove[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
