#!/usr/bin/env bash
# Builds the program folder build/zolt-admin/ (optimised, with debug
# information) and the controller emulator build/zolt-emulator.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" cmake g++ ninja-build qt6-base-dev qt6-serialport-dev
"$top/scripts/configure.sh" "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_BUILD_TESTS=OFF
cmake --build "$top/build" -j"$(nproc)" --target zolt-admin zolt-emulator
