#!/usr/bin/env bash
# Writes a PNG picture of a maintenance program's screen with a demo record shown,
# headless (no display needed): OUT/lcedit.png (address 13101, 東京都 千代田区, at its
# name field) or OUT/eraedt.png (era 03, 昭和, at its Latin name); OUT defaults to
# ./print. PTEDIT's two pages come from scripts/ptedit-snapshots.sh, which this runs for
# PTEDIT. Runs on a fresh copy of the demo data and writes nothing else. Needs the build.
# Usage: bash scripts/snapshots.sh LCEDIT|ERAEDT|PTEDIT [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
prog="${1:-}"
case "$prog" in
  PTEDIT) exec scripts/ptedit-snapshots.sh "${2:-print}" ;;
  # Change of the record: the picture at the first data field, then back to the kind
  # prompt and the end, writing nothing.
  LCEDIT) keys='2{Enter}13{Enter}101{Enter}{Snap:OUT}{Up}{Up}9{Enter}{Enter}' ;;
  ERAEDT) keys='2{Enter}03{Enter}{Snap:OUT}{Up}{Up}9{Enter}{Enter}' ;;
  *) echo "usage: bash scripts/snapshots.sh LCEDIT|ERAEDT|PTEDIT [OUT]" >&2; exit 2 ;;
esac
out="$(mkdir -p "${2:-print}" && cd "${2:-print}" && pwd)"
png="$out/$(echo "$prog" | tr '[:upper:]' '[:lower:]').png"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
build/bin/demo-data "$data" >/dev/null
printf '%s' "${keys//OUT/$png}" > "$data/keys"
DRVDAT="$data/" RENKIT_CONSOLE=headless RENKIT_KEYS="$data/keys" "build/bin/$prog"
echo "$png"
