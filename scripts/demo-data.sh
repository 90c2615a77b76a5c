#!/usr/bin/env bash
# Creates the demo data directory DIR (default: demo/ in the repository) with the master
# files ZZ-ADR, ZZ-TRH and ZZ-NEN and the category table TRHKBN.TBL. A relative DIR is
# taken from the current directory. Refuses to touch a directory that already holds any
# of them. Needs the build (scripts/setup.sh) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exec "$root/build/bin/demo-data" "${1:-$root/demo}"
