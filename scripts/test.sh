#!/usr/bin/env bash
# Builds everything with the tests (installing the missing Debian packages that the
# programs and the tests need first) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build
ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 300
