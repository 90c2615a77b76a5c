#!/usr/bin/env bash
# Creates the demo data directory DIR (default: demo/ in the repository) with the master
# files ZZ-ADR, ZZ-TRH and ZZ-NEN and the category table TRHKBN.TBL. A relative DIR is
# taken from the current directory. Refuses to touch a directory that already holds any
# of them. Builds what it runs first (the writer and the record manager, through
# scripts/setup.sh --run, which installs the programs' packages where they are missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --run demo-data recmgr
exec "$root/build/bin/demo-data" "${1:-$root/demo}"
