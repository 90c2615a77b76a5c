#!/usr/bin/env bash
# Builds the suite and opens a console window on the demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "No program is built yet." >&2
exit 1
