#!/usr/bin/env bash
# Creates the demo data directory (default ./demo/): the master files ZZ-ADR (the 47
# prefectures and some municipalities), ZZ-TRH (a few made-up partners) and ZZ-NEN
# (empty), and the category table TRHKBN.TBL. Refuses to touch a directory that already
# holds any of them. Needs the build (scripts/setup.sh) first.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-demo}"
exec build/bin/demo-data "$dir"
