#!/usr/bin/env bash
# Builds everything and runs every test headless: first every test program
# once more under AddressSanitizer and UBSan, then the whole suite under CTest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen

# Sanitizer run: memory faults, leaks and undefined behaviour anywhere in the
# program's code fail the run. Every test program runs under ASan and UBSan.
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON >/dev/null
sanitized=(test_platform test_device test_emulator test_wiring test_frame test_mainwin test_service)
cmake --build "$top/build-asan" -j"$(nproc)" --target "${sanitized[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One after the other: the window tests' scaled deadlines do not stand seven
# sanitized programs competing for the cores.
# A sanitizer finding aborts the program and fails the run at once. Tests that
# merely failed (a scaled deadline missed on a busy machine) run once more, on
# their own; they fail the run when they fail again.
sanitized_run() {
  local t=$1 log
  log=$(mktemp)
  if (cd "$top/build-asan/tests" && "./$t" --gtest_brief=1 "${@:2}") 2>&1 | tee "$log"; then
    rm -f "$log"
    return 0
  fi
  local failed
  failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\)\(, where .*\| ([0-9]* ms)\)\{0,1\}$/\1/p' "$log" | sort -u | paste -sd: -)
  if [ $# -gt 1 ] || [ -z "$failed" ] || ! grep -q '^\[==========\] .* ran\.' "$log"; then
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  echo "== $t: once more, on their own: $failed"
  sanitized_run "$t" --gtest_filter="$failed"
}
for t in "${sanitized[@]}"; do
  echo "== $t under ASan/UBSan"
  sanitized_run "$t"
done
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

cd "$top/build"
# Many tests talk to the emulator over a real pseudo-terminal against scaled
# real-time deadlines; with every core busy a kernel pause can now and then
# outlast one of them. A test gets a second run, and fails the suite when
# that fails too: a fault that shows on every run still fails the suite.
ctest --output-on-failure -j"$(nproc)" --timeout 300 --repeat until-pass:2
