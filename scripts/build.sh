#!/usr/bin/env bash
# Configures and builds the program, the emulator and the tests into build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" cmake g++ make qt6-base-dev libqt6serialport6-dev libgtest-dev
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)"
