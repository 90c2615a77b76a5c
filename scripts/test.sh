#!/usr/bin/env bash
# Builds everything (installing missing Debian packages first) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
