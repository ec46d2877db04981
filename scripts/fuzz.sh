#!/usr/bin/env bash
# Runs fuzz targets for a while each, at most FUZZ_PARALLEL at a time (3 by
# default), niced. Usage:
#   scripts/fuzz.sh BUILD_DIR OUT_DIR SECONDS [TARGET...]
# TARGET is a name of fuzz/ without "fuzz_" (all targets when none is given).
# Everything lands under OUT_DIR, which outlives the run:
#   OUT_DIR/corpus/TARGET     the corpus, seeded from fuzz/corpus/TARGET
#   OUT_DIR/artifacts/TARGET/ crash, timeout and leak inputs (-artifact_prefix)
#   OUT_DIR/logs/TARGET/      the run's output (and the -jobs logs, when
#                             FUZZ_ARGS holds -jobs=N)
# and a line per target (runs, seconds, findings) in OUT_DIR/summary.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 3 ] || { sed -n '2,12p' "$0"; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
seconds=$3
shift 3
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$top"/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
parallel=${FUZZ_PARALLEL:-3}

max_len() {
  case $1 in
    service_decoders|command_replies) echo 300 ;;
    receive_engine|diag_log_file|statistics_decoder|language_file) echo 2048 ;;
    *) echo 4096 ;;
  esac
}

run() {
  local t=$1 exe="$build/fuzz/fuzz_$1"
  [ -x "$exe" ] || { echo "$t: no executable $exe" >>"$out/summary.txt"; return; }
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t" "$out/logs/$t"
  [ -d "$top/fuzz/corpus/$t" ] && cp -n "$top/fuzz/corpus/$t"/* "$out/corpus/$t"/ 2>/dev/null || true
  # Qt's one-time allocations are no finding of ours: leaks are left to the tests.
  (cd "$out/logs/$t" &&
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 nice -n 10 "$exe" "$out/corpus/$t" \
      -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=25 \
      -artifact_prefix="$out/artifacts/$t/" ${FUZZ_ARGS:-} >"$out/logs/$t/run.log" 2>&1) || true
  local done findings
  done=$(grep -ho 'Done [0-9]* runs in [0-9]* second' "$out/logs/$t"/*.log | tail -1 || true)
  findings=$(find "$out/artifacts/$t" -type f | wc -l)
  echo "$t: ${done:-no end line (see logs/$t)}, findings $findings" >>"$out/summary.txt"
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run "$t" &
done
wait
cat "$out/summary.txt"
