#!/usr/bin/env bash
# Installs the Debian packages the system builds and tests with (only those missing),
# then configures and builds into ./build: the targets named on the command line, or
# everything when none is named; --packages-only stops after the packages. Safe to run
# again; never prompts.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libcairo2-dev libsqlite3-dev libfontconfig-dev libfreetype-dev
          fonts-ipafont-gothic fonts-ipafont-mincho poppler-utils xvfb xauth xdotool
          cups-client cups imagemagick x11-xkb-utils dbus-daemon ibus ibus-mozc
          clang libclang-rt-14-dev libfuzzer-14-dev)  # the sanitizer and fuzz runs

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = "--packages-only" ] && exit 0

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "$@"
else
  cmake --build build -j"$(nproc)"
fi
