#!/usr/bin/env bash
# Builds the program folder build/zolt-admin/ (optimised, with line tables)
# and the controller emulator build/zolt-emulator.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" cmake g++ ninja-build qt6-base-dev qt6-serialport-dev
# Line tables only (-g1): a crash's backtrace still names file and line.
"$top/scripts/configure.sh" "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DZOLT_BUILD_TESTS=OFF
cmake --build "$top/build" -j"$(nproc)" --target zolt-admin zolt-emulator
