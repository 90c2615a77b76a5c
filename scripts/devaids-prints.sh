#!/usr/bin/env bash
# Prints, headless, every sheet and sample page of the developer aids as PDFs and renders
# each as a PNG into DIR (default ./print/devaids/): SCGRID's sheet for 80 x 25, FMGRID's
# grid on A4 portrait at 10 points, KITEST's portrait and landscape sample pages.
# Usage: bash scripts/devaids-prints.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-print/devaids}"
scripts/setup.sh SCGRID FMGRID KITEST >/dev/null
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs PROGRAM with the key script KEYS; its PDFs land in $work/PROGRAM.
print_with() {
  mkdir -p "$work/$1"
  printf '%s' "$2" > "$work/$1.keys"
  RENKIT_CONSOLE=headless RENKIT_KEYS="$work/$1.keys" RENKIT_PRINT_DIR="$work/$1" \
    "build/bin/$1" >/dev/null
}
print_with SCGRID '1{Enter}{Down}{Down}{Enter}{Enter}9{Enter}{Enter}'
print_with FMGRID '1{Enter}{Down}{Down}{Down}{Enter}{Enter}9{Enter}{Enter}'
print_with KITEST '3{Enter}{Enter}{Enter}4{Enter}{Enter}{Enter}9{Enter}{Enter}'

for pdf in "$work"/*/*.pdf; do
  prog="$(basename "$(dirname "$pdf")")"
  if pdfinfo "$pdf" | grep -q "595.276 x 841.89"; then shape=portrait; else shape=landscape; fi
  name="$out/$prog-$shape"
  cp "$pdf" "$name.pdf"
  pdftoppm -png -r 100 -singlefile "$name.pdf" "$name"
  echo "$name.pdf $name.png"
done
