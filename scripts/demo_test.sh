#!/usr/bin/env bash
# Tests of scripts/demo.sh's command line: which program it builds and opens, with which
# switches, and that a name that is no program is refused with the list of names before
# anything is built; and of scripts/demo-data.sh: that it builds the demo data writer and
# the record manager before it runs the writer on the directory given. Runs both in a
# scratch copy of the repository whose setup script, demo data writer and programs are
# stand-ins that log how they were called.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts" "$work/build/bin" "$work/demo"
cp "$root/scripts/demo.sh" "$root/scripts/demo-data.sh" "$work/scripts/"
ln -s "$root/masters" "$root/recfile" "$root/devaids" "$work/"
touch "$work/demo/ZZ-TRH"
# The stand-in setup fails while the file setup-fails lies in the scratch copy.
printf '#!/bin/sh\necho "setup $*" >>"%s/log"\n[ ! -e "%s/setup-fails" ]\n' "$work" "$work" \
  >"$work/scripts/setup.sh"
printf '#!/bin/sh\necho "run $(basename "$0")${*:+ $*}" >>"%s/log"\n' "$work" >"$work/build/bin/stub"
chmod +x "$work/scripts/setup.sh" "$work/build/bin/stub"
for dir in "$root"/masters/*/ "$root"/recfile/*/ "$root"/devaids/*/; do
  ln -sf stub "$work/build/bin/$(basename "$dir")"
done
ln -s stub "$work/build/bin/demo-data"

failed=0
script=demo.sh
# check NAME STATUS EXPECTED_LOG ARGS...: runs $script with ARGS, expects the exit status
# and the stand-ins' log.
check() {
  local name=$1 status=$2 expected=$3 got=0
  shift 3
  rm -f "$work/log"
  bash "$work/scripts/$script" "$@" >"$work/out" 2>&1 || got=$?
  local log
  log="$(cat "$work/log" 2>/dev/null || true)"
  if [ "$got" != "$status" ] || [ "$log" != "$expected" ]; then
    failed=1
    printf 'FAIL %s: status %s (expected %s)\n  log:      %s\n  expected: %s\n  output: %s\n' \
      "$name" "$got" "$status" "$log" "$expected" "$(cat "$work/out")"
  fi
}
built() { printf 'setup --run %s recmgr demo-data\nrun %s' "$1" "$1${2:+ $2}"; }

check "no name opens PTEDIT" 0 "$(built PTEDIT)"
check "lower-case name" 0 "$(built PTVIEW /FS:12)" ptview /FS:12
check "mixed-case name" 0 "$(built DBDUMP)" DbDump
check "upper-case name" 0 "$(built KITEST /CC:1)" KITEST /CC:1
check "switches alone go to PTEDIT" 0 "$(built PTEDIT '/FS:12 /FN:1')" /FS:12 /FN:1
check "unknown name refused" 2 "" ptviewer /FS:12
check "shared code directory is no program" 2 "" common
check "empty name refused" 2 "" ""
rm "$work/demo/ZZ-TRH"
check "missing demo data made after the build" 0 \
  "$(printf '%s\nsetup --run demo-data recmgr\nrun demo-data demo\nrun PTEDIT /FS:12' \
    "setup --run PTEDIT recmgr demo-data")" /FS:12
touch "$work/demo/ZZ-TRH"

# demo-data.sh builds what it runs, then runs the writer on the directory as given.
script=demo-data.sh
made() { printf 'setup --run demo-data recmgr\nrun demo-data %s' "$1"; }
check "demo data into a directory" 0 "$(made /tmp/office)" /tmp/office
check "relative directory passed as typed" 0 "$(made data/new)" data/new
check "no directory: the repository's demo" 0 "$(made "$work/demo")"
touch "$work/setup-fails"
check "failed build runs no writer" 1 "setup --run demo-data recmgr" /tmp/office
rm "$work/setup-fails"

# The refusal names every program.
bash "$work/scripts/demo.sh" nosuch >/dev/null 2>"$work/err" || true
for prog in PTEDIT PTVIEW PTLIST CGLIST LCEDIT LCLIST ERAEDT DBMAKE DBDUMP DBFILL SCGRID \
            FMGRID KITEST; do
  grep -qw "$prog" "$work/err" || { failed=1; echo "FAIL refusal lacks $prog: $(cat "$work/err")"; }
done
grep -q "'nosuch'" "$work/err" || { failed=1; echo "FAIL refusal lacks the name typed"; }
exit $failed
