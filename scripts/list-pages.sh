#!/usr/bin/env bash
# Prints the three lists of the demo data headless (no display needed) and writes, for
# each, its PDF and a PNG picture of its first page into OUT (default ./print):
# OUT/[PTLIST]_*.pdf (partner-code order), OUT/[CGLIST]_*.pdf, OUT/[LCLIST]_*.pdf, and
# OUT/ptlist-page1.png, OUT/cglist-page1.png, OUT/lclist-page1.png. Runs on a fresh copy of
# the demo data. Needs the build and pdftoppm.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(mkdir -p "${1:-print}" && cd "${1:-print}" && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
build/bin/demo-data "$data" >/dev/null
# Kind 1, ESC in the first criteria field (every record), Enter at the start question,
# Enter in the printer set-up panel; then kind 9 and Enter at the end question. LCLIST
# comes back to its range entry after a run: cursor-up leads to its kind prompt.
for prog in PTLIST CGLIST LCLIST; do
  keys="1{Enter}{Esc}{Enter}{Enter}"
  [ "$prog" = LCLIST ] && keys+="{Up}"
  keys+="9{Enter}{Enter}"
  printf '%s' "$keys" > "$data/keys"
  mkdir -p "$data/print"
  DRVDAT="$data/" RENKIT_CONSOLE=headless RENKIT_KEYS="$data/keys" \
    RENKIT_PRINT_DIR="$data/print" "build/bin/$prog"
  pdf="$(ls "$data/print/"*.pdf)"
  png="$out/$(echo "$prog" | tr 'A-Z' 'a-z')-page1"
  pdftoppm -png -r 100 -f 1 -l 1 -singlefile "$pdf" "$png"
  mv "$pdf" "$out/"
  echo "$out/$(basename "$pdf")"
  echo "$png.png"
done
