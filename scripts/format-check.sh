#!/usr/bin/env bash
# Checks that every C and C++ source in the repository is laid out as .clang-format says;
# names each place that is not, and fails. `clang-format -i FILE` lays a file out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --run --packages-only --format  # clang-format; no test packages
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "layout: every source as .clang-format says"
