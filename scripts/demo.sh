#!/usr/bin/env bash
# Builds the suite, creates the demo data in ./demo/ when it is missing, and opens the
# partner maintenance program PTEDIT on it in a console window (needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ ! -e demo/ZZ-TRH ]; then
  scripts/demo-data.sh demo
fi
export DRVDAT="$PWD/demo/"
exec build/bin/PTEDIT "$@"
