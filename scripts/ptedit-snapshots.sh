#!/usr/bin/env bash
# Writes PNG pictures of PTEDIT's two pages with a demo partner shown, headless (no
# display needed): OUT/ptedit-page1.png and OUT/ptedit-page2.png (OUT defaults to ./print).
# With --window instead: screenshots of PTEDIT's window with the cursor in a filled field at
# font sizes 16 and 12, OUT/window-fs16.png and OUT/window-fs12.png, the program run in a
# virtual X server (xvfb-run) and typed at with real key events (xdotool).
# Runs on a fresh copy of the demo data and writes nothing else. Needs the build.
set -euo pipefail
cd "$(dirname "$0")/.."
window=
if [ "${1:-}" = --window ]; then
  window=1
  shift
fi
out="$(mkdir -p "${1:-print}" && cd "${1:-print}" && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
build/bin/demo-data "$data" >/dev/null
if [ -n "$window" ]; then
  cat >"$data/shot.sh" <<'EOF'
set -eu
data=$1; out=$2; size=$3
DRVDAT="$data/" RENKIT_CONSOLE=sdl build/bin/PTEDIT "/FS:$size" /FN:1 >"$data/ptedit.log" 2>&1 &
pid=$!
wid=
for i in $(seq 200); do
  wid=$(xdotool search --name '^PTEDIT$' 2>/dev/null | head -1) && [ -n "$wid" ] && break
  sleep 0.05
done
sleep 1
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
# Change of partner 000101: its kana field shows filled; the cursor moves into it.
xdotool type --delay 80 2
xdotool key Return
sleep 0.5
xdotool type --delay 80 000101
xdotool key Return
sleep 0.8
xdotool key --delay 80 Right Right
sleep 0.05
import -window "$wid" "$out/window-fs$size.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
EOF
  for size in 16 12; do
    timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24' bash "$data/shot.sh" "$data" "$out" "$size"
    echo "$out/window-fs$size.png"
  done
  exit 0
fi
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
