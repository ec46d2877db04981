#!/usr/bin/env bash
# Builds everything and runs every test headless, once, under AddressSanitizer
# and UBSan: a memory fault, a leak, undefined behaviour or a failed check in
# any case fails the run. The desktop tests run on a private X server with a
# window manager, and start the optimised program folder of build/ against
# the emulator.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
"$top/scripts/deps.sh" libgtest-dev libxcb1-dev xvfb openbox x11-utils xdotool
"$top/scripts/configure.sh" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON \
  -DZOLT_SHIPPED_PROGRAM_DIR="$top/build/zolt-admin"
# One build graph: the test programs, the program and the emulator together.
cmake --build "$top/build-asan" -j"$(nproc)"
cd "$top/build-asan"
ctest --output-on-failure --no-tests=error -j"$(nproc)"
