#!/usr/bin/env bash
# Builds the program and runs it against the controller emulator: the emulator
# opens a pseudo-terminal and the settings of a copy of the program folder
# point at it; the built folder's own settings are left as they are. Under Xvfb
# when there is no display. Ctrl-C stops the program, the emulator (and Xvfb).
# Arguments go to the program (for example -Debug).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
[ -n "${DISPLAY:-}" ] || "$top/scripts/deps.sh" xvfb xauth

prog="$top/build/zolt-admin"
emu_out=$(mktemp)
pids=()
cleanup() {
  trap - EXIT INT TERM
  # The program first, so it ends while its display and its controller are still there.
  [ -n "${app_pid:-}" ] && kill -TERM "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$emu_out"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Children run in sessions of their own: a Ctrl-C reaches this script only,
# which then stops them in order.
setsid "$top/build/zolt-emulator" >"$emu_out" &
pids+=($!)
for _ in $(seq 50); do [ -s "$emu_out" ] && break; sleep 0.1; done
pty=$(head -n 1 "$emu_out")
[ -n "$pty" ] || { echo "The emulator did not start"; exit 1; }
echo "Controller emulator on $pty"

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
  setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  echo "Display $DISPLAY (Xvfb)"
fi

# The run uses a program folder of its own, a fresh copy of the built one, so
# the user's settings in the built folder stay exactly as they are. Its
# settings point at the emulator's pty (direct mode).
run="$top/build/run-emulator"
rm -rf "$run"
cp -a "$prog" "$run"
printf '[USER]\r\nPort=%s\r\nMode=DIRECT\r\nLanguage=\r\n' "$pty" >"$run/ZOLT_Adm.ini"

cd "$run"
setsid ./zolt-admin "$@" &
app_pid=$!
wait "$app_pid" || true
app_pid=
