#!/usr/bin/env bash
# The sanitizer and fuzz runs. Builds the whole system with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (every compile also carries libFuzzer's coverage) into
# ./build-asan, then:
#   bash scripts/sanitize.sh              runs the whole test suite there
#   bash scripts/sanitize.sh fuzz [SECS]  builds only the fuzz targets (fuzz/) and runs each
#                                         for SECS seconds (default 20), all at once, from
#                                         its seed inputs; prints each one's executions
# Any sanitizer report fails the run; each is named with what it is: a memory error or
# undefined behaviour of ours, a leak, or a failure of the sanitizer itself (its own crash,
# which says nothing of our code). A fuzz input that breaks a target is kept in
# build-asan/fuzz-artifacts/ (rerun it: build-asan/bin/TARGET_fuzz FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}
secs=${2:-20}

bash scripts/setup.sh --packages-only --sanitizer

# Undefined behaviour stops the program through UBSAN_OPTIONS below.
san="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="${CFLAGS:-} $san -fsanitize=fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS="${CXXFLAGS:-} $san -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" \
  -DBUILD_FUZZ_TARGETS=ON >/dev/null

# Leaks are reported except inside the third-party libraries listed (and explained) there.
# The leak checker keeps no list of the thread-local blocks that pass through __tls_get_addr
# (intercept_tls_get_addr=0): the clang 14 runtime takes such a block that starts 16 bytes
# into a page for one of a C library older than 2.25 and reads its bounds from the heap
# header before it, then dies scanning wild addresses ("Tracer caught signal 11"). Every
# library loaded after start-up that has thread-local variables (Mesa's LLVM under the SDL
# window, the system's user-database module, ours before it kept them in the static block)
# gets such blocks, and where one lands depends on every earlier allocation. The blocks
# are still scanned as heap blocks, reached from the C library's table of them.
# Options already in these variables come after ours (LSAN_OPTIONS=verbosity=1:log_threads=1
# shows what the leak checker reads).
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# What the sanitizer output in file $1 is, by the sanitizers' own words.
report_kind() {
  if grep -q -e 'Sanitizer has encountered a fatal error' -e 'Tracer caught signal' \
    -e 'Sanitizer: CHECK failed' "$1"; then
    echo "a failure of the sanitizer itself, not a fault of ours nor a leak (see the sanitizer section of docs/DEVELOPING.md)"
  elif grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$1"; then
    echo "a memory leak"
  elif grep -q 'runtime error:' "$1"; then
    echo "undefined behaviour"
  elif grep -q 'ERROR: AddressSanitizer' "$1"; then
    echo "a memory error"
  elif grep -q 'ERROR: libFuzzer' "$1"; then
    echo "an input that crashed the target, took too long or too much memory"
  else
    echo "other sanitizer output"
  fi
}

if [ "$mode" = test ]; then
  cmake --build build-asan -j"$(nproc)"
  # Every report is also written to a file named after its program, so that one from a
  # program a test runs counts even where the test does not look at that program's exit
  # status.
  reports=$PWD/build-asan/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/asan:log_exe_name=1" \
    UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$reports/ubsan:log_exe_name=1" \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 300 && status=0 || status=$?
  if [ -n "$(ls -A "$reports")" ]; then
    for f in "$reports"/*; do
      echo "=== ${f##*/}: $(report_kind "$f")" >&2
      cat "$f" >&2
    done
    echo "sanitizer reports (program.pid: what each is):" >&2
    for f in "$reports"/*; do echo "  ${f##*/}: $(report_kind "$f")" >&2; done
    exit 1
  fi
  exit $status
fi

[ "$mode" = fuzz ] || { echo "usage: $0 [fuzz [SECONDS]]" >&2; exit 2; }
# fuzz/CMakeLists.txt lists the targets: fuzz_targets builds them all, fuzz-targets.txt
# names them (TARGET_fuzz, its seeds in fuzz/corpus/TARGET).
cmake --build build-asan -j"$(nproc)" --target fuzz_targets
mapfile -t targets < <(sed -n 's/_fuzz$//p' build-asan/fuzz-targets.txt)
[ "${#targets[@]}" -gt 0 ] || { echo "no fuzz targets in build-asan/fuzz-targets.txt" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-asan/fuzz-artifacts
pids=()
for t in "${targets[@]}"; do
  mkdir "$work/$t"
  # New inputs go to a scratch copy; the seeds in the tree stay as they are.
  build-asan/bin/${t}_fuzz -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-asan/fuzz-artifacts/$t-" "$work/$t" "fuzz/corpus/$t" \
    >"$work/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$t.log")"
  else
    failed=1
    tail -n 40 "$work/$t.log" >&2
    echo "$t: FAILED: $(report_kind "$work/$t.log")" >&2
  fi
done
exit $failed
