#!/usr/bin/env bash
# Writes PNG pictures of PTEDIT's two pages with a demo partner shown, headless (no
# display needed): OUT/ptedit-page1.png and OUT/ptedit-page2.png (OUT defaults to ./print).
# Runs on a fresh copy of the demo data and writes nothing else. Needs the build.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(mkdir -p "${1:-print}" && cd "${1:-print}" && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
build/bin/demo-data "$data" >/dev/null
# Change of partner 000101: page 1 at its kana field; page 2 at its first flag; then
# back up through every field to the kind prompt and end, writing nothing.
keys="2{Enter}000101{Enter}{Snap:$out/ptedit-page1.png}"
keys+="{Enter}{Enter}{Enter}{Enter}{Down}{Down}{Enter}{Enter}{Enter}{Enter}"
keys+="{Snap:$out/ptedit-page2.png}"
keys+="{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}9{Enter}{Enter}"
printf '%s' "$keys" > "$data/keys"
DRVDAT="$data/" RENKIT_CONSOLE=headless RENKIT_KEYS="$data/keys" build/bin/PTEDIT
echo "$out/ptedit-page1.png"
echo "$out/ptedit-page2.png"
