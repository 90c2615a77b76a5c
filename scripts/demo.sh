#!/usr/bin/env bash
# Builds one program of the suite (PTEDIT when none is named) with what it needs, creates
# the demo data in ./demo/ when it is missing, and opens the program on it in a console
# window (needs a display). Usage: bash scripts/demo.sh [PROGRAM] [switches]
# PROGRAM is a program's name in either case; a first argument that is not a switch (/..)
# must name a program, or the run stops with the list of names.
set -euo pipefail
cd "$(dirname "$0")/.."

# The programs: every directory of masters/, recfile/ and devaids/ with a build of its own.
programs=()
for dir in masters/*/ recfile/*/ devaids/*/; do
  name="$(basename "$dir")"
  [ "$name" != common ] && [ -f "$dir/CMakeLists.txt" ] && programs+=("$name")
done

prog=PTEDIT
if [ $# -gt 0 ] && [ "${1:0:1}" != / ]; then
  prog="${1^^}"
  if ! printf '%s\n' "${programs[@]}" | grep -qxF -- "$prog"; then
    echo "demo.sh: no program named '$1'; the programs: ${programs[*]}" >&2
    exit 2
  fi
  shift
fi

scripts/setup.sh --run "$prog" recmgr demo-data
if [ ! -e demo/ZZ-TRH ]; then
  scripts/demo-data.sh demo
fi
export DRVDAT="$PWD/demo/"
exec "build/bin/$prog" "$@"
