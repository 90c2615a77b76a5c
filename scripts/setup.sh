#!/usr/bin/env bash
# Installs the Debian packages the system needs (only those missing), then configures and
# builds into ./build: the targets named on the command line, or everything when none is
# named. Safe to run again; never prompts.
#   bash scripts/setup.sh [TARGET...]        what the programs and the tests need; the
#                                            tests are part of the build
#   bash scripts/setup.sh --run [TARGET...]  only what building and running the programs
#                                            needs (scripts/demo.sh); the tests are built
#                                            only where GoogleTest is already installed
#   --packages-only                          stops after the packages
#   --sanitizer                              adds the sanitizer and fuzz runs' packages
#   --format                                 adds the layout check's clang-format
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the programs: compiler, libraries, the IPA fonts, and the print
# queue commands (lpstat, lp).
RUN_PACKAGES=(
  build-essential
  cmake
  pkg-config
  libsdl2-dev
  libx11-dev
  libxkbcommon-dev
  libcairo2-dev
  libsqlite3-dev
  libfontconfig-dev
  libfreetype-dev
  fonts-ipafont-gothic
  fonts-ipafont-mincho
  cups-client
)
# The tests and benchmarks: GoogleTest, Google Benchmark, PDF tools, and the window tests'
# virtual X server, key events, screenshots, keyboard layouts and input method, and a
# private print scheduler for the real-queue test, with strace to watch what it writes; and
# the tools that make and mount the record manager's small full disk (run as root).
TEST_PACKAGES=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  poppler-utils
  xvfb
  xauth
  xdotool
  imagemagick
  x11-xkb-utils
  dbus-daemon
  ibus
  ibus-mozc
  cups
  strace
  e2fsprogs
  mount
)
# The sanitizer and fuzz runs (scripts/sanitize.sh).
SANITIZER_PACKAGES=(
  clang
  libclang-rt-14-dev
  libfuzzer-14-dev
)
# The layout check (scripts/format-check.sh).
FORMAT_PACKAGES=(
  clang-format
)

packages=("${RUN_PACKAGES[@]}")
tests=ON
packages_only=
while [ $# -gt 0 ]; do
  case "$1" in
    --run) tests=AUTO ;;
    --packages-only) packages_only=1 ;;
    --sanitizer) packages+=("${SANITIZER_PACKAGES[@]}") ;;
    --format) packages+=("${FORMAT_PACKAGES[@]}") ;;
    *) break ;;
  esac
  shift
done
[ "$tests" = ON ] && packages+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ -n "$packages_only" ] && exit 0

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS="$tests" >/dev/null
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
if [ $# -gt 0 ]; then
  cmake --build build -j"$jobs" --target "$@"
else
  cmake --build build -j"$jobs"
fi
