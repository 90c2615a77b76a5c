#!/usr/bin/env bash
# Builds one program of the suite (PTEDIT when none is named) with what it needs, creates
# the demo data in ./demo/ when it is missing, and opens the program on it in a console
# window (needs a display). Usage: bash scripts/demo.sh [PROGRAM] [switches]
set -euo pipefail
cd "$(dirname "$0")/.."
prog=PTEDIT
if [ $# -gt 0 ] && [[ "$1" =~ ^[A-Z][A-Z0-9]*$ ]]; then
  prog="$1"
  shift
fi
if [ ! -f "masters/$prog/CMakeLists.txt" ] && [ ! -f "recfile/$prog/CMakeLists.txt" ] &&
   [ ! -f "devaids/$prog/CMakeLists.txt" ]; then
  echo "demo.sh: no program named $prog" >&2
  exit 2
fi
scripts/setup.sh "$prog" recmgr demo-data
if [ ! -e demo/ZZ-TRH ]; then
  scripts/demo-data.sh demo
fi
export DRVDAT="$PWD/demo/"
exec "build/bin/$prog" "$@"
