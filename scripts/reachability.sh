#!/usr/bin/env bash
# The reachability check: links the program once more with every object of its libraries and
# the linker's garbage collection on, and lists each function defined in src/ that nothing
# reaches from main(). Fails when one is not on the reviewed list
# (scripts/reachability-reviewed.txt, one entry a line: the function as listed here, " # ", the
# reason it stays), and when an entry of that list is reached after all (remove it).
# Usage: bash scripts/reachability.sh [build folder]   (after scripts/build.sh or a configure)
set -euo pipefail
cd "$(dirname "$0")/.."
# One collation for sort and comm.
export LC_ALL=C
BUILD_DIR=${1:-${BUILD_DIR:-build}}
reviewed=scripts/reachability-reviewed.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Relinking is the check: remove the last link so that the linker runs and speaks again.
rm -f "$BUILD_DIR/src/app/brevoxtel_raggiungibilita"
if ! cmake --build "$BUILD_DIR" --target brevoxtel_raggiungibilita >"$work/link.log" 2>&1; then
  cat "$work/link.log" >&2
  echo "reachability: the check's link failed" >&2
  exit 1
fi

# Code sections of the project's own objects that the link removed. A section named with a
# group ("[...]") holds an inline or template function that any object may carry (Qt's and the
# standard library's among them), so only the functions a src/ file itself defines are kept.
# Compiler clones and instances of Qt and standard templates are left out as well.
sed -nE "s/.*removing unused section '\.text\.(unlikely\.|startup\.|hot\.|exit\.)?([^'[]*)' in file '([^']*)'.*/\2 \3/p" \
    "$work/link.log" |
  awk '{ n = index($0, " "); f = substr($0, n + 1) }
       f ~ /(^|\/)src\/[a-z]+\/libbrevoxtel_[a-z]+\.a\(/ { print substr($0, 1, n - 1) }' |
  sort -u | c++filt |
  awk '!/^(std::|QtPrivate::|__gnu_cxx::|Q[A-Za-z]*<)/ && !/\[clone /' |
  sort -u >"$work/unreached.txt"

sed -E '/^[[:space:]]*(#|$)/d' "$reviewed" >"$work/entries.txt"
if grep -vE ' # [^[:space:]]' "$work/entries.txt" >"$work/noreason.txt"; then
  echo "reachability: entries of $reviewed without a reason (\"function # reason\"):" >&2
  cat "$work/noreason.txt" >&2
  exit 1
fi
sed -E 's/ # .*//; s/[[:space:]]+$//' "$work/entries.txt" | sort -u >"$work/allowed.txt"

new=$(comm -23 "$work/unreached.txt" "$work/allowed.txt")
stale=$(comm -13 "$work/unreached.txt" "$work/allowed.txt")
echo "reachability: $(wc -l <"$work/unreached.txt") functions of src/ unreached, $(wc -l <"$work/allowed.txt") on the reviewed list"
status=0
if [ -n "$new" ]; then
  echo "reachability: functions defined in src/ that the program never reaches (wire them, delete them, or add them to $reviewed with the reason):" >&2
  sed 's/^/  /' <<<"$new" >&2
  status=1
fi
if [ -n "$stale" ]; then
  echo "reachability: entries of $reviewed that the program reaches now (remove them):" >&2
  sed 's/^/  /' <<<"$stale" >&2
  status=1
fi
exit $status
