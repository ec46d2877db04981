#!/usr/bin/env bash
# Builds everything and runs every test headless: first the device and
# emulator tests once more under AddressSanitizer and UBSan, then the whole
# suite under CTest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen

# Sanitizer run: memory faults in the link, the engine and the model fail the run.
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON >/dev/null
cmake --build "$top/build-asan" -j"$(nproc)" --target test_device test_emulator
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in test_device test_emulator; do
  echo "== $t under ASan/UBSan"
  "$top/build-asan/tests/$t" --gtest_brief=1
done
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

cd "$top/build"
ctest --output-on-failure -j"$(nproc)" --timeout 300
